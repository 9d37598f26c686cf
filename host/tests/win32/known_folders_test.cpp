/*
 * Runs against the real user profile: an application id must become a folder directly under
 * roaming AppData, an id that is not one folder name must be refused, and the test process must
 * have no package identity.
 */
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include <fstream>

#include "platform/win32/known_folders.hpp"
#include "platform/win32/package_identity.hpp"

namespace tovira {
namespace {

namespace fs = std::filesystem;

TEST(AppDataFolder, IsTheApplicationIdUnderTheRoamingAppDataFolderAndIsCreated) {
  wchar_t* roaming = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming), S_OK);
  fs::path expected = fs::path(roaming) / L"com.brivon.tovira.foldertest";
  CoTaskMemFree(roaming);
  // Clears what an aborted run may have left, so that the folder found below can only come from
  // the call under test.
  fs::remove_all(expected);

  auto dir = platform::win32::app_data_dir("com.brivon.tovira.foldertest");
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, expected);
  EXPECT_TRUE(fs::is_directory(*dir));
  std::ofstream(*dir / "desktop-settings.json") << "{}";
  EXPECT_TRUE(fs::exists(*dir / "desktop-settings.json"));
  EXPECT_EQ(platform::win32::app_data_dir("com.brivon.tovira.foldertest"), expected);  // exists
  fs::remove_all(expected);
}

TEST(AppDataFolder, RefusesIdentifiersThatAreNotOneFolderName) {
  // An empty id or "." would resolve to the roaming folder itself and ".." to its parent.
  for (const char* id : {"", ".", "..", "a\\b", "a/b", "c:x", "a*b"})
    EXPECT_FALSE(platform::win32::app_data_dir(id)) << id;
}

TEST(PackageIdentity, APlainProgramHasNone) {
  EXPECT_FALSE(platform::win32::has_package_identity());
}

}  // namespace
}  // namespace tovira
