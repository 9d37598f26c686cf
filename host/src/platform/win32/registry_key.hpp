#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace tovira::platform::win32 {

// An open registry key, closed with its owner.
class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens an existing key; absent when it does not exist.
  static Result<std::optional<RegistryKey>> open(HKEY root, const std::wstring& path,
                                                 REGSAM access);
  static Result<RegistryKey> create(HKEY root, const std::wstring& path, REGSAM access);

  struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };
  // Absent when there is no value of that name.
  Result<std::optional<Value>> read(const std::wstring& name) const;
  Status write_string(const std::wstring& name, const std::wstring& text);
  Status write_binary(const std::wstring& name, const std::vector<BYTE>& data);
  // Removing a value that is not there is no error.
  Status remove(const std::wstring& name);

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The text of a REG_SZ or REG_EXPAND_SZ value without its terminating zero; absent otherwise.
std::optional<std::wstring> string_of(const RegistryKey::Value& value);

}  // namespace tovira::platform::win32
