#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace tovira::platform::win32 {

// The full path of this process's executable.
Result<std::wstring> executable_path();

// This process's command line split the way the C run time splits it, program first, as UTF-8.
Result<std::vector<std::string>> command_line_arguments();

Result<std::string> current_directory();

// An environment variable as UTF-8; empty when unset.
std::string environment_variable(std::string_view name);

}  // namespace tovira::platform::win32
