#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform::win32 {

// UTF-8 ↔ the UTF-16 of the W calls; invalid text is an error, never replaced.
Result<std::wstring> widen(std::string_view utf8);
Result<std::string> narrow(std::wstring_view utf16);

// The system's description of a Windows error code, with the code: "Element not found. (1168)".
std::string windows_error_text(unsigned long code);
// The same for the calling thread's last error.
std::string last_error_text();

}  // namespace tovira::platform::win32
