/*
 * Converts text between UTF-8 and the UTF-16 of Windows, and builds error messages from Windows
 * codes.
 */
#include "platform/win32/wide.hpp"

#include <windows.h>

#include "support/utf8.hpp"

namespace tovira::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W calls take UTF-16 code units");

Result<std::wstring> widen(std::string_view utf8) {
  auto units = support::utf8_to_utf16(utf8);
  if (!units) return fail(units.error());
  return std::wstring(units->begin(), units->end());
}

Result<std::string> narrow(std::wstring_view utf16) {
  return support::utf16_to_utf8(std::u16string(utf16.begin(), utf16.end()));
}

std::string windows_error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own block through this argument, hence
  // the cast. IGNORE_INSERTS leaves placeholders such as %1 alone, since no values are supplied
  // for them.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) {
    std::wstring_view message(buffer, length);
    // System messages end in a full stop and a line break; cutting them lets the code follow
    // directly, as in "Element not found (1168)".
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.'))
      message.remove_suffix(1);
    text = narrow(message).value_or("");
  }
  if (buffer) LocalFree(buffer);
  if (text.empty()) text = "Windows error";
  return text + " (" + std::to_string(code) + ")";
}

// Call it straight after the failed call, as a later Windows call may overwrite the code.
std::string last_error_text() {
  return windows_error_text(GetLastError());
}

}  // namespace tovira::platform::win32
