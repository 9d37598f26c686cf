/*
 * Builds the command lines that start a Windows installer. Arguments are kept as separate strings,
 * and become one quoted text only when they are joined.
 */
#include "app/updater/windows_args.hpp"

namespace tovira::updater {
namespace {

// Backslashes are counted and held back until the next character shows whether they need doubling.
// One backslash before a quote becomes three, so it reads back as a backslash and a literal quote.
std::string quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace

Result<InstallMode> parse_install_mode(std::string_view name) {
  if (name == "passive") return InstallMode::Passive;
  if (name == "quiet") return InstallMode::Quiet;
  return fail("unknown install mode \"" + std::string(name) + "\"");
}

std::vector<std::string> exe_installer_arguments(InstallMode mode, bool restart,
                                                 std::span<const std::string> program_arguments) {
  std::vector<std::string> args{mode == InstallMode::Passive ? "/P" : "/S", "/UPDATE"};
  if (restart) {
    args.insert(args.end(), {"/R", "/ARGS"});
    args.insert(args.end(), program_arguments.begin(), program_arguments.end());
  }
  return args;
}

Command msi_installer_command(std::string_view system_root, const std::string& package,
                              InstallMode mode) {
  std::string root = system_root.empty() ? "C:\\Windows" : std::string(system_root);
  return {
      root + "\\System32\\msiexec.exe",
      {"/i", package, mode == InstallMode::Passive ? "/passive" : "/quiet", "AUTOLAUNCHAPP=True"}};
}

std::string join_windows_arguments(std::span<const std::string> arguments) {
  std::string line;
  for (const auto& arg : arguments) {
    // An empty first argument is quoted as "", so an empty line really means that nothing has been
    // added yet.
    if (!line.empty()) line += ' ';
    line += quote(arg);
  }
  return line;
}

}  // namespace tovira::updater
