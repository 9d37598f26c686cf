/*
 * Turns start at login on and off through one value under the current user's Run key.
 * registration() reads that value, the StartupApproved record and the program path, and sorts the
 * entry into Off, Ours or Stale; is_enabled() and renew_if_stale() both act on its answer.
 * configure() sets the value's name and arguments, so it has to come before the calls that should
 * use them.
 */
#include "platform/win32/run_key_autostart.hpp"

#include <windows.h>

#include <shellapi.h>

#include "app/updater/windows_args.hpp"
#include "platform/win32/process_info.hpp"
#include "platform/win32/registry_key.hpp"
#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {

// No record means the user never switched the entry off. A first byte of 2 allows the start (2 & 1
// = 0), a 3 forbids it (3 & 1 = 1).
bool startup_approved_allows(const std::vector<unsigned char>& record) {
  return record.empty() || (record[0] & 1) == 0;
}

namespace {

bool same_path(const std::wstring& a, const std::wstring& b) {
  // An ordinal comparison does not depend on the user's locale; TRUE makes it ignore letter case.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether one of the command's words is `program` (letter case aside): the program itself,
// or what a wrapper the user put around it runs.
bool command_names(const std::wstring& command, const std::wstring& program) {
  // An empty command line would be read as this process's own path.
  if (command.find_first_not_of(L" \t") == std::wstring::npos) return false;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(command.c_str(), &count);
  if (!words) return false;
  bool found = false;
  for (int i = 0; i < count && !found; ++i) found = same_path(words[i], program);
  LocalFree(words);
  return found;
}

}  // namespace

void RunKeyAutostart::configure(std::string entry_name, std::vector<std::string> launch_args) {
  entry_name_ = std::move(entry_name);
  args_ = std::move(launch_args);
}

Result<std::wstring> RunKeyAutostart::value_name() const {
  return widen(entry_name_);
}

Result<std::wstring> RunKeyAutostart::program() const {
  if (!program_.empty()) return program_;
  return executable_path();
}

Result<std::wstring> RunKeyAutostart::command_line() const {
  auto program = this->program();
  if (!program) return fail(program.error());
  // A Windows path cannot hold a quote, so quoting it whole is always right.
  std::wstring line = L"\"" + *program + L"\"";
  if (!args_.empty()) {
    // The arguments are joined into one text first, and an argument that is not valid UTF-8 fails
    // the whole command instead of being dropped.
    auto args = widen(updater::join_windows_arguments(args_));
    if (!args) return fail(args.error());
    line += L" " + *args;
  }
  return line;
}

Result<RunKeyAutostart::Registration> RunKeyAutostart::registration() const {
  auto name = value_name();
  if (!name) return fail(name.error());
  auto run = RegistryKey::open(HKEY_CURRENT_USER, kRunKey, KEY_QUERY_VALUE);
  if (!run) return fail(run.error());
  if (!*run) return Registration::Off;
  auto value = (*run)->read(*name);
  if (!value) return fail(value.error());
  auto command = *value ? string_of(**value) : std::nullopt;
  // A value that is not a string type counts as no entry, just like a missing one.
  if (!command) return Registration::Off;

  auto approved = RegistryKey::open(HKEY_CURRENT_USER, kStartupApprovedKey, KEY_QUERY_VALUE);
  if (!approved) return fail(approved.error());
  if (*approved) {
    auto record = (*approved)->read(*name);
    if (!record) return fail(record.error());
    // Only a binary record can veto the entry; a missing key, a missing record or another type
    // leaves it on.
    if (*record && (**record).type == REG_BINARY && !startup_approved_allows((**record).data))
      return Registration::Off;
  }
  auto program = this->program();
  if (!program) return fail(program.error());
  return command_names(*command, *program) ? Registration::Ours : Registration::Stale;
}

Result<bool> RunKeyAutostart::is_enabled() {
  auto found = registration();
  if (!found) return fail(found.error());
  return *found == Registration::Ours;
}

Status RunKeyAutostart::enable() {
  auto name = value_name();
  if (!name) return fail(name.error());
  auto line = command_line();
  if (!line) return fail(line.error());
  // Creating also covers a user without a Run key. The StartupApproved record is not touched, so
  // is_enabled() can still say false after this succeeds.
  auto run = RegistryKey::create(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
  if (!run) return fail(run.error());
  return run->write_string(*name, *line);
}

Status RunKeyAutostart::disable() {
  auto name = value_name();
  if (!name) return fail(name.error());
  auto run = RegistryKey::open(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
  if (!run) return fail(run.error());
  // Without the key there is no entry to remove, which is success.
  if (!*run) return {};
  return (*run)->remove(*name);
}

Status RunKeyAutostart::renew_if_stale() {
  auto found = registration();
  if (!found) return fail(found.error());
  // Off must not lead to enable(), or a start-up renewal would bring back an entry that was
  // removed.
  return *found == Registration::Stale ? enable() : Status{};
}

}  // namespace tovira::platform::win32
