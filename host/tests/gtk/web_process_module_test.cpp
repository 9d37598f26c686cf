/*
 * Checks how a WebKit web process module is installed from bytes in memory into a folder under a
 * given base, and how that base is chosen. The tests work on real folders: each makes its own
 * temporary one, installs, then alters files, links or modes and installs again to see whether the
 * copy is kept, replaced or refused. Results carry either the folder's path or an error text, so a
 * refusal is checked through the missing value and, in places, its wording.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gtk/app_folders.hpp"
#include "platform/gtk/web_process_module.hpp"
#include "webkit_fixture.hpp"

namespace tovira::platform::gtk::testing {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Tells a kept file from a replaced one: a new file renamed over the old one has another inode
// number even when the bytes match. 0 means that stat failed.
ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(WebProcessModule, WritesTheModuleAloneInAFolderNamedAfterIt) {
  TempDir base;
  auto dir = install_web_process_module("module one", base.path() + "/app");
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(fs::path(*dir).parent_path(), fs::path(base.path() + "/app"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(*dir)) names.push_back(entry.path().filename());
  // Comparing the whole list also fails on leftovers such as a temporary file. With one expected
  // name, the order of the directory listing does not matter.
  EXPECT_EQ(names, std::vector<std::string>{"tovira-bridge.so"}) << "WebKit loads every module";
  EXPECT_EQ(read_text(*dir + "/tovira-bridge.so"), "module one");
  EXPECT_EQ(fs::status(*dir).permissions() & fs::perms::all, fs::perms::owner_all);

  auto other = install_web_process_module("module two", base.path() + "/app");
  ASSERT_TRUE(other);
  EXPECT_NE(*other, *dir) << "another version's module must not replace a running one's";
}

TEST(WebProcessModule, KeepsAnIntactCopyAndReplacesADamagedOne) {
  TempDir base;
  auto dir = install_web_process_module("module", base.path());
  ASSERT_TRUE(dir);
  auto file = *dir + "/tovira-bridge.so";
  auto first = inode_of(file);
  ASSERT_EQ(install_web_process_module("module", base.path()), dir);
  EXPECT_EQ(inode_of(file), first) << "an intact copy is not written again";

  // One copy is too short, one too long, and "MODULE" has the right six bytes in length but other
  // contents, so comparing sizes alone would miss it.
  for (const char* damaged : {"modu", "module and more", "MODULE"}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    ASSERT_EQ(install_web_process_module("module", base.path()), dir);
    EXPECT_EQ(read_text(file), "module") << damaged;
  }
}

TEST(WebProcessModule, ReplacesACopyThatIsNotAPlainFileOfItsOwn) {
  TempDir base;
  auto dir = install_web_process_module("module", base.path());
  ASSERT_TRUE(dir);
  auto file = *dir + "/tovira-bridge.so";
  auto elsewhere = base.path() + "/elsewhere.so";
  // Holds the same bytes as the module, so a check of contents alone would accept either link made
  // below.
  std::ofstream(elsewhere) << "module";
  // A link to a file with the right bytes, and a second name of the file: either could be
  // changed through a path the check never looked at.
  for (auto make : {+[](const char*from, const char*to) { return symlink(from, to); },
                    +[](const char*from, const char*to) { return link(from, to); }}) {
    // Both symlink and link fail when the target name exists, so the copy from the previous
    // install has to go first.
    fs::remove(file);
    ASSERT_EQ(make(elsewhere.c_str(), file.c_str()), 0);
    ASSERT_EQ(install_web_process_module("module", base.path()), dir);
    struct stat st {};
    // Unlike stat, lstat does not follow a symbolic link, so a link left in place would fail the
    // regular file check. A leftover hard link would pass that one but show a link count of 2.
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(read_text(file), "module");
  }
}

TEST(WebProcessModule, RefusesFoldersOthersMayWriteTo) {
  TempDir base;
  ASSERT_EQ(chmod(base.path().c_str(), 0777), 0);
  auto dir = install_web_process_module("module", base.path());
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().find("open to other users"), std::string::npos) << dir.error();

  // The base must be closed again first, since folders above the install folder are checked too
  // and "shared" lies inside it.
  ASSERT_EQ(chmod(base.path().c_str(), 0700), 0);
  ASSERT_TRUE(install_web_process_module("module", base.path()));
  auto shared = base.path() + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_TRUE(install_web_process_module("module", shared));
  ASSERT_EQ(chmod(shared.c_str(), 0770), 0);
  EXPECT_FALSE(install_web_process_module("module", shared)) << "a group-writable folder";

  std::ofstream(base.path() + "/file") << "x";
  EXPECT_FALSE(install_web_process_module("module", base.path() + "/file"));
}

TEST(WebProcessModule, RefusesAFolderBelowOneOthersCouldRenameItIn) {
  TempDir top;
  auto base = top.path() + "/home/.cache/app";
  ASSERT_TRUE(install_web_process_module("module", base));
  // Only a folder two levels above the base is opened; the base and .cache keep their modes, so
  // the refusal must come from looking at the ancestors.
  ASSERT_EQ(chmod((top.path() + "/home").c_str(), 0777), 0);
  auto dir = install_web_process_module("module", base);
  ASSERT_FALSE(dir) << "another user could rename .cache and put their own module there";
  EXPECT_NE(dir.error().find(top.path() + "/home is open"), std::string::npos) << dir.error();
  // With the sticky bit, only an entry's owner, the folder's owner or root may rename or remove
  // it, so write access for all no longer lets others swap .cache.
  ASSERT_EQ(chmod((top.path() + "/home").c_str(), 01777), 0);
  EXPECT_TRUE(install_web_process_module("module", base)) << "a sticky folder, as /tmp";
}

TEST(WebProcessModule, UsesTheRuntimeFolderOnlyWhenNobodyElseCanChangeIt) {
  TempDir runtime;
  ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
  EXPECT_EQ(web_process_module_base("a.b", runtime.path()), runtime.path() + "/a.b");
  ASSERT_EQ(chmod(runtime.path().c_str(), 0777), 0);
  EXPECT_EQ(web_process_module_base("a.b", runtime.path()), app_cache_dir("a.b"));
  // A relative or empty runtime path falls back to the cache folder, just as one open to others
  // does.
  EXPECT_EQ(web_process_module_base("a.b", "relative"), app_cache_dir("a.b"));
  EXPECT_EQ(web_process_module_base("a.b", ""), app_cache_dir("a.b"));
  ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
