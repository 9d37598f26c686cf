#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovira::test {

namespace fs = std::filesystem;

// A program built next to the test binary.
fs::path test_program(const std::wstring& name);

// A fresh folder under the user's temporary folder, removed with its owner.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& hint = L"tovira-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Waits for a file to appear; its bytes, or nothing after `seconds`.
std::optional<std::string> wait_for_file(const fs::path& path, int seconds);

// Splits at NUL bytes.
std::vector<std::string> split_nul(const std::string& bytes);

// UTF-16LE bytes as UTF-8 (for what the argument recorder writes).
std::string utf8_of_utf16(const std::string& bytes);

// A started program; `wait` gives its exit code, or nothing when it does not end in time.
class Child {
 public:
  Child(const fs::path& program, const std::wstring& arguments, const fs::path& cwd = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return process_ != nullptr; }
  std::optional<DWORD> wait(int seconds);

 private:
  HANDLE process_ = nullptr;
};

// Sets an environment variable for this process and the programs it starts; restores it after.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::wstring name, const std::wstring& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> previous_;
};

}  // namespace tovira::test
