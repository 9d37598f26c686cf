#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace tovira::updater {

// What an install needs from the operating system and the running program. The real one is
// wired by the application; tests record the calls.
class InstallHost {
 public:
  virtual ~InstallHost() = default;

  // The file the program was started from; for an AppImage, the AppImage file itself.
  virtual std::filesystem::path executable_path() = 0;
  // The program's own command-line arguments, without the program name.
  virtual std::vector<std::string> program_arguments() = 0;
  virtual std::string environment(std::string_view name) = 0;

  // Closes the windows and lets the services finish their exit work.
  virtual void run_exit_cleanup() = 0;
  // Windows: the shell's "open" action on `program` with a visible window.
  virtual Status shell_open(const std::filesystem::path& program, const std::string& arguments) = 0;
  // Hands a file to the system's default handler (a package installer for a .deb).
  virtual Status open_with_default_handler(const std::filesystem::path& file) = 0;
  // Starts the program file again as a new process.
  virtual Status start_program(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments) = 0;
  // Ends the process; the real one does not return.
  virtual void exit(int code) = 0;
};

}  // namespace tovira::updater
