#include "platform/win32/shell_launch.hpp"

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {

Status shell_open(const std::filesystem::path& program, const std::string& arguments) {
  auto parameters = widen(arguments);
  if (!parameters) return fail("Could not start the installer: " + parameters.error());
  std::wstring file = program.wstring();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // No dialogs of the shell's own (the caller reports the error), and no return before the
  // start has succeeded or failed.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters->empty() ? nullptr : parameters->c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return fail("Could not start the installer: " + last_error_text());
  if (info.hProcess) CloseHandle(info.hProcess);
  return {};
}

}  // namespace tovira::platform::win32
