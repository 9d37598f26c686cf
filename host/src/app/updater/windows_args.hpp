#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace tovira::updater {

// How much of the Windows installer's interface the user sees.
enum class InstallMode { Passive, Quiet };

// "passive" (progress shown, no questions) or "quiet" (nothing shown).
Result<InstallMode> parse_install_mode(std::string_view name);

struct Command {
  std::string program;
  std::vector<std::string> arguments;
};

// The executable installer's arguments: the mode ("/P" passive, "/S" quiet), "/UPDATE", and
// when the program should start again, "/R", "/ARGS" and the program's own arguments.
std::vector<std::string> exe_installer_arguments(InstallMode mode, bool restart,
                                                 std::span<const std::string> program_arguments);

// msiexec under `system_root` installing `package`; the package starts the program again.
Command msi_installer_command(std::string_view system_root, const std::string& package,
                              InstallMode mode);

// One command-line text, quoted so that the C run time splits it back into the same arguments.
std::string join_windows_arguments(std::span<const std::string> arguments);

}  // namespace tovira::updater
