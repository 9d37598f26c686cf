/*
 * Builds and creates the application's folder below the roaming application data folder, after
 * checking that the identifier is a single path component.
 */
#include "platform/win32/known_folders.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "platform/win32/wide.hpp"

namespace tovira::platform::win32 {
namespace {

struct TaskMemFreer {
  void operator()(wchar_t* p) const { CoTaskMemFree(p); }
};

// Refuses separators, colons and dot names because appending them could leave the base folder:
// ".." would climb to its parent, and an absolute path such as "C:\x" would replace it altogether.
bool is_plain_name(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:*?\"<>|") == std::wstring_view::npos;
}

}  // namespace

Result<std::filesystem::path> app_data_dir(std::string_view app_id) {
  auto name = widen(app_id);
  if (!name || !is_plain_name(*name))
    return fail("The application identifier cannot name a folder: " + std::string(app_id));
  wchar_t* raw = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &raw);
  // Takes ownership before the result is checked, since the buffer must be freed even when the
  // call fails.
  std::unique_ptr<wchar_t, TaskMemFreer> base(raw);
  if (FAILED(hr))
    return fail("Could not find the application data folder: " +
                windows_error_text(static_cast<unsigned long>(hr)));
  std::filesystem::path dir = std::filesystem::path(base.get()) / *name;
  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("Could not create " + dir.string() + ": " + ec.message());
  return dir;
}

}  // namespace tovira::platform::win32
