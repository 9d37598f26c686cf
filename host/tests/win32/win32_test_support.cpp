/*
 * Helpers for tests that work with real processes: they start programs built beside the test
 * binary, give them fresh folders and environment values, and collect the results. A started
 * program reports through files, which are polled for, and through its exit code. Folders, process
 * handles and environment changes are undone by destructors, so a test that returns early on a
 * failed ASSERT still cleans up.
 */
#include "win32_test_support.hpp"

#include <fstream>
#include <sstream>

#include "platform/win32/process_info.hpp"
#include "platform/win32/wide.hpp"

namespace tovira::test {

fs::path test_program(const std::wstring& name) {
  return fs::path(platform::win32::executable_path().value()).parent_path() / name;
}

TempFolder::TempFolder(const std::wstring& hint) {
  static int counter = 0;
  path_ = fs::temp_directory_path() / (hint + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(++counter));
  // Process ids are reused, so an earlier run may have left a folder of the same name.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code form keeps a failed removal, such as a file still open, from throwing out of
  // the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::optional<std::string> wait_for_file(const fs::path& path, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (fs::exists(path)) {
      // Reads at the first sighting, so a writer must rename the finished file into place.
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      return bytes.str();
    }
    Sleep(50);
  }
  return std::nullopt;
}

std::vector<std::string> split_nul(const std::string& bytes) {
  // Starts with one empty part, so the result is never empty: "a\0b" gives two parts and no bytes
  // give one empty part.
  std::vector<std::string> parts{""};
  for (char c : bytes) {
    if (c == '\0')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

std::string utf8_of_utf16(const std::string& bytes) {
  std::wstring units(bytes.size() / 2, L'\0');
  // The low byte comes first: E7 00 becomes 0x00E7. Without the unsigned casts, E7 would be
  // sign-extended and spoil the high byte.
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return platform::win32::narrow(units).value();
}

Child::Child(const fs::path& program, const std::wstring& arguments, const fs::path& cwd) {
  // CreateProcessW may write to the command line, so it needs a mutable buffer.
  std::wstring line = L"\"" + program.wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     cwd.empty() ? nullptr : cwd.wstring().c_str(), &startup, &info)) {
    CloseHandle(info.hThread);
    process_ = info.hProcess;
  }
}

Child::~Child() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
  CloseHandle(process_);
}

std::optional<DWORD> Child::wait(int seconds) {
  if (!process_ || WaitForSingleObject(process_, seconds * 1000) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

ScopedEnvironment::ScopedEnvironment(std::wstring name, const std::wstring& value)
    : name_(std::move(name)) {
  wchar_t buffer[4096];
  DWORD n = GetEnvironmentVariableW(name_.c_str(), buffer, 4096);
  if (n > 0 && n < 4096) previous_ = std::wstring(buffer, n);
  SetEnvironmentVariableW(name_.c_str(), value.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  // A null value deletes the variable, which restores one that was not set before.
  SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}

}  // namespace tovira::test
