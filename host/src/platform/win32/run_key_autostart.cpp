#include "platform/win32/run_key_autostart.hpp"

#include "app/updater/windows_args.hpp"
#include "platform/win32/process_info.hpp"
#include "platform/win32/registry_key.hpp"
#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {

bool startup_approved_allows(const std::vector<unsigned char>& record) {
  return record.empty() || (record[0] & 1) == 0;
}

void RunKeyAutostart::configure(std::string entry_name, std::vector<std::string> launch_args) {
  entry_name_ = std::move(entry_name);
  args_ = std::move(launch_args);
}

Result<std::wstring> RunKeyAutostart::value_name() const {
  return widen(entry_name_);
}

Result<std::wstring> RunKeyAutostart::command_line() const {
  std::wstring program = program_;
  if (program.empty()) {
    auto own = executable_path();
    if (!own) return fail(own.error());
    program = std::move(*own);
  }
  // A Windows path cannot hold a quote, so quoting it whole is always right.
  std::wstring line = L"\"" + program + L"\"";
  if (!args_.empty()) {
    auto args = widen(updater::join_windows_arguments(args_));
    if (!args) return fail(args.error());
    line += L" " + *args;
  }
  return line;
}

Result<bool> RunKeyAutostart::is_enabled() {
  auto name = value_name();
  if (!name) return fail(name.error());
  auto run = RegistryKey::open(HKEY_CURRENT_USER, kRunKey, KEY_QUERY_VALUE);
  if (!run) return fail(run.error());
  if (!*run) return false;
  auto value = (*run)->read(*name);
  if (!value) return fail(value.error());
  if (!*value || !string_of(**value)) return false;

  auto approved = RegistryKey::open(HKEY_CURRENT_USER, kStartupApprovedKey, KEY_QUERY_VALUE);
  if (!approved) return fail(approved.error());
  if (!*approved) return true;
  auto record = (*approved)->read(*name);
  if (!record) return fail(record.error());
  return !*record || (**record).type != REG_BINARY || startup_approved_allows((**record).data);
}

Status RunKeyAutostart::enable() {
  auto name = value_name();
  if (!name) return fail(name.error());
  auto line = command_line();
  if (!line) return fail(line.error());
  auto run = RegistryKey::create(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
  if (!run) return fail(run.error());
  return run->write_string(*name, *line);
}

Status RunKeyAutostart::disable() {
  auto name = value_name();
  if (!name) return fail(name.error());
  auto run = RegistryKey::open(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
  if (!run) return fail(run.error());
  if (!*run) return {};
  return (*run)->remove(*name);
}

Status RunKeyAutostart::renew_if_stale() {
  return {};
}

}  // namespace tovira::platform::win32
