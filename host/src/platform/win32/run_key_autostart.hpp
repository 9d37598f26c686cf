#pragma once

#include <string>
#include <vector>

#include "platform/services.hpp"

namespace tovira::platform::win32 {

// The current user's Run key and the key where the system's start-up settings record that the
// user turned an entry off.
inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kStartupApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Start at login through a value of the current user's Run key: the quoted program path and
// the launch arguments. An entry the user turned off in the system's start-up settings counts
// as not enabled; it is left as the user set it. So does one whose command does not start this
// program (another install's, say), which the start-up renewal points at this program.
class RunKeyAutostart : public Autostart {
 public:
  // `program`: the executable to start; empty means this process's own executable.
  explicit RunKeyAutostart(std::wstring program = {}) : program_(std::move(program)) {}

  Status initialize() override { return {}; }
  void configure(std::string entry_name, std::vector<std::string> launch_args) override;
  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;
  Status renew_if_stale() override;

  // The command the Run value holds.
  Result<std::wstring> command_line() const;

 private:
  // Stale: on, but its command starts another program file.
  enum class Registration { Off, Ours, Stale };
  Result<Registration> registration() const;
  Result<std::wstring> value_name() const;
  Result<std::wstring> program() const;

  std::wstring program_;
  std::string entry_name_ = "Tovira";
  std::vector<std::string> args_;
};

// A StartupApproved record: the lowest bit of its first byte marks an entry turned off.
bool startup_approved_allows(const std::vector<unsigned char>& record);

}  // namespace tovira::platform::win32
