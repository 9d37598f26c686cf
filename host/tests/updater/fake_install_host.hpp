/*
 * Stands in for the system in install tests: it answers queries from public fields that a test
 * sets beforehand, and turns actions into text lines in `calls` so that their order can be
 * compared. Exit and clean-up are only recorded, so the test carries on after them.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/updater/install_host.hpp"

namespace tovira::updater::testing {

// Records what an install asks of the system, in order; a failure can be set per call.
class FakeInstallHost : public InstallHost {
 public:
  std::filesystem::path executable;
  // An install drops `--autostart`, so tests that keep these defaults expect only `x` to be passed
  // on.
  std::vector<std::string> arguments{"--autostart", "x"};
  std::map<std::string, std::string, std::less<>> env{{"SYSTEMROOT", "C:\\Windows"}};
  std::optional<std::string> fail_with;  // for shell_open, open_with_default_handler, start_program
  std::vector<std::string> calls;
  std::vector<std::filesystem::path> handed_files;

  std::filesystem::path executable_path() override { return executable; }
  std::vector<std::string> program_arguments() override { return arguments; }
  std::string environment(std::string_view name) override {
    auto it = env.find(name);
    return it == env.end() ? "" : it->second;
  }
  void run_exit_cleanup() override { calls.push_back("cleanup"); }
  Status shell_open(const std::filesystem::path& program, const std::string& args) override {
    // Kept as a full path, even when the call is set to fail, since the recorded line has only the
    // file name.
    handed_files.push_back(program);
    return record("shell_open " + program.filename().string() + " " + args);
  }
  Status open_with_default_handler(const std::filesystem::path& file) override {
    handed_files.push_back(file);
    return record("open " + file.filename().string());
  }
  Status start_program(const std::filesystem::path& program,
                       const std::vector<std::string>& args) override {
    std::string line = "start " + program.filename().string();
    for (const auto& a : args) line += " " + a;
    return record(line);
  }
  void exit(int code) override { calls.push_back("exit " + std::to_string(code)); }

 private:
  Status record(std::string call) {
    // Recorded before a failure is returned, so a refused call still shows in `calls`.
    calls.push_back(std::move(call));
    if (fail_with) return fail(*fail_with);
    return {};
  }
};

}  // namespace tovira::updater::testing
