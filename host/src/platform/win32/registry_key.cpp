/*
 * Gives registry access through an owned key handle and turns Windows status codes into error
 * texts. Opening or creating yields a RegistryKey, and its reads and writes go through the handle
 * it holds, within the access asked for at that point. A missing key or value is kept apart from a
 * failure when opening, reading and removing.
 */
#include "platform/win32/registry_key.hpp"

#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {
namespace {

std::string failure(const char* what, LSTATUS status) {
  return std::string(what) + ": " + windows_error_text(static_cast<unsigned long>(status));
}

}  // namespace

RegistryKey::~RegistryKey() {
  if (key_) RegCloseKey(key_);
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  // Without this check a self-move would close the key and leave the object empty.
  if (this != &other) {
    if (key_) RegCloseKey(key_);
    key_ = std::exchange(other.key_, nullptr);
  }
  return *this;
}

Result<std::optional<RegistryKey>> RegistryKey::open(HKEY root, const std::wstring& path,
                                                     REGSAM access) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, access, &key);
  if (status == ERROR_FILE_NOT_FOUND) return std::optional<RegistryKey>{};
  if (status != ERROR_SUCCESS) return fail(failure("Could not open a registry key", status));
  return std::optional<RegistryKey>(RegistryKey(key));
}

Result<RegistryKey> RegistryKey::create(HKEY root, const std::wstring& path, REGSAM access) {
  HKEY key = nullptr;
  // A key that already exists is opened with its values intact, so callers need not test for it
  // first.
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                   nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return fail(failure("Could not create a registry key", status));
  return RegistryKey(key);
}

Result<std::optional<RegistryKey::Value>> RegistryKey::read(const std::wstring& name) const {
  // The value can grow between asking its size and reading it: then ask again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    Value value;
    DWORD size = 0;
    // Without a buffer this call reports just the type and the size in bytes.
    LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
      value.data.resize(size);
      status = RegQueryValueExW(key_, name.c_str(), nullptr, &value.type, value.data.data(), &size);
    }
    if (status == ERROR_SUCCESS) {
      // The value may have shrunk since the size was asked, so the data is cut to the bytes really
      // read.
      value.data.resize(size);
      return std::optional<Value>(std::move(value));
    }
    if (status == ERROR_FILE_NOT_FOUND) return std::optional<Value>{};
    if (status != ERROR_MORE_DATA) return fail(failure("Could not read a registry value", status));
  }
  return fail("Could not read a registry value: it keeps changing");
}

Status RegistryKey::write_string(const std::wstring& name, const std::wstring& text) {
  // The size is in bytes and counts the terminating zero: "ab" gives (2 + 1) * 2 = 6.
  auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  LSTATUS status = RegSetValueExW(key_, name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(text.c_str()), bytes);
  if (status != ERROR_SUCCESS) return fail(failure("Could not write a registry value", status));
  return {};
}

Status RegistryKey::write_binary(const std::wstring& name, const std::vector<BYTE>& data) {
  LSTATUS status = RegSetValueExW(key_, name.c_str(), 0, REG_BINARY, data.data(),
                                  static_cast<DWORD>(data.size()));
  if (status != ERROR_SUCCESS) return fail(failure("Could not write a registry value", status));
  return {};
}

Status RegistryKey::remove(const std::wstring& name) {
  LSTATUS status = RegDeleteValueW(key_, name.c_str());
  // A missing value is already the wanted end state, so removal can be repeated.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    return fail(failure("Could not remove a registry value", status));
  return {};
}

std::optional<std::wstring> string_of(const RegistryKey::Value& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return std::nullopt;
  // The registry may hold strings with no terminator or with several, so the length comes from the
  // byte count and the zeros are dropped afterwards: 6 bytes for "ab" make 3 units, then 2. An odd
  // last byte is lost in the division.
  std::wstring text(reinterpret_cast<const wchar_t*>(value.data.data()),
                    value.data.size() / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

}  // namespace tovira::platform::win32
