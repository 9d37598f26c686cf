/*
 * Asks Windows about the running process through its UTF-16 calls. The executable path stays wide,
 * while arguments, working folder and environment values are converted to UTF-8. Failures carry
 * the system's error text, except for environment variables, where they read as empty.
 */
#include "platform/win32/process_info.hpp"

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {

Result<std::wstring> executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  // Longer paths than the buffer are cut and reported with ERROR_INSUFFICIENT_BUFFER.
  while (path.size() <= 32768) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return fail("Could not find the program file: " + last_error_text());
    // On success the length leaves out the terminator, so it is below the buffer size; 260 out of
    // 260 means the path was cut and 520 is tried next.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
  return fail("Could not find the program file: its path is too long");
}

Result<std::vector<std::string>> command_line_arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return fail("Could not read the command line: " + last_error_text());
  std::vector<std::string> args;
  Status converted;
  for (int i = 0; i < count && converted; ++i) {
    auto arg = narrow(argv[i]);
    if (arg)
      args.push_back(std::move(*arg));
    else
      converted = fail("Could not read the command line: " + arg.error());
  }
  // Freed before the check below, so a word that fails to convert does not leak the array.
  LocalFree(argv);
  if (!converted) return fail(converted.error());
  return args;
}

Result<std::string> current_directory() {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return fail("Could not read the working folder: " + last_error_text());
  std::wstring dir(length, L'\0');
  length = GetCurrentDirectoryW(length, dir.data());
  // The first call counted the terminator and a successful second one does not, so a result this
  // large means the folder's path grew in between.
  if (length == 0 || length >= dir.size())
    return fail("Could not read the working folder: " + last_error_text());
  dir.resize(length);
  return narrow(dir);
}

std::string environment_variable(std::string_view name) {
  auto wide_name = widen(name);
  if (!wide_name) return {};
  DWORD length = GetEnvironmentVariableW(wide_name->c_str(), nullptr, 0);
  if (length == 0) return {};
  std::wstring value(length, L'\0');
  length = GetEnvironmentVariableW(wide_name->c_str(), value.data(), length);
  // A variable set to nothing also ends here: the size query gives 1, the read gives 0.
  if (length == 0 || length >= value.size()) return {};
  value.resize(length);
  return narrow(value).value_or("");
}

}  // namespace tovira::platform::win32
