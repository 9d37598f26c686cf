#pragma once

#include <filesystem>
#include <string>

#include "support/result.hpp"

namespace tovira::platform::win32 {

// Starts `program` through the shell's "open" action with a visible window, handing it
// `arguments` as one command-line text. Does not wait for the program.
Status shell_open(const std::filesystem::path& program, const std::string& arguments);

}  // namespace tovira::platform::win32
