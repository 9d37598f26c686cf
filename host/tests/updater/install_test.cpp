/*
 * Tests hand raw package bytes to install_update and check what it stages, replaces or refuses.
 * The content and the platform's bundle type together decide the path: a Windows installer,
 * msiexec, the default handler for a Debian package, or replacing an AppImage in place. The fake
 * host records the hand-off, clean-up and exit, whose order differs between these paths. Fixture
 * folders show whether files were left behind or written where they should not be.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "app/updater/install.hpp"
#include "updater/fake_install_host.hpp"
#include "updater/test_support.hpp"

namespace tovira::updater {
namespace {
namespace fs = std::filesystem;
using testing::bytes_of;
using testing::FakeInstallHost;
using testing::files_under;
using testing::read_text;
using testing::TempDir;
using Calls = std::vector<std::string>;

// The length is given because the text holds a zero byte, which would otherwise end the string
// early.
const std::string kExe = std::string("MZ\x90\x00", 4) + " windows installer";
const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + " msi package";
const std::string kDeb = "!<arch>\ndebian-binary   package";
// The literal is split because a hex escape takes in all hex digits after it: the E after \x7f and
// the A after \x00 would be swallowed. The length, 1 + 7 + 3 = 11, keeps the zero byte.
const std::string kAppImage = std::string(
                                  "\x7f"
                                  "ELF\x02\x01\x01\x00"
                                  "AI\x02",
                                  11) +
                              " new build";

struct ZipEntry {
  std::string name;
  std::string data;
  bool symlink = false;
};

// A zip archive written by libzip, names taken as given.
std::string make_zip(const std::vector<ZipEntry>& entries) {
  // Removed on return, so the archive is read into memory before that.
  TempDir dir;
  auto path = (dir.path() / "a.zip").string();
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& e : entries) {
    // With 0 as the last argument libzip neither copies nor frees the data, so the entries must
    // stay alive until zip_close.
    zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
    auto index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << e.name << ": " << zip_strerror(archive);
    // Zip keeps the Unix mode in the upper 16 bits of the external attributes, hence the shift;
    // the file type there makes the entry a link, with its data as the target.
    if (e.symlink)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       (S_IFLNK | 0777u) << 16);
  }
  // libzip writes the archive when it is closed, so the file can be read only after this.
  EXPECT_EQ(zip_close(archive), 0);
  return read_text(path);
}

class InstallTest : public ::testing::Test {
 protected:
  Status install(const std::string& bytes, PlatformValues platform) {
    // The last value, 1048576 bytes, is the limit that the "too big" archive below runs into.
    InstallOptions options{std::move(platform), InstallMode::Passive, true, temp_.path(), 1 << 20};
    return install_update(bytes_of(bytes), options, host_);
  }
  // The one file staged under the temp root, in a "-updater-" folder.
  std::string staged() {
    auto files = files_under(temp_.path());
    EXPECT_EQ(files.size(), 2u);  // the folder and the file
    if (files.size() != 2) return "";
    EXPECT_NE(files[0].find("tovira-updater-"), std::string::npos);
    return read_text(temp_.path() / files[1]);
  }

  TempDir temp_;
  TempDir outside_;  // a neighbour that archives try to reach
  FakeInstallHost host_;
};

const PlatformValues kNsis = windows_platform_values("nsis");
// The third value, the bundle type, decides which kinds of package are accepted and how they are
// installed.
const PlatformValues kDebBuild{"linux", "x86_64", "deb"};
const PlatformValues kAppImageBuild{"linux", "x86_64", "appimage"};

TEST_F(InstallTest, StartsTheWindowsInstallerAfterTheExitCleanUp) {
  ASSERT_TRUE(install(kExe, kNsis));
  // Here the clean-up comes before the hand-off, unlike for a Debian package or an AppImage.
  EXPECT_EQ(host_.calls,
            (Calls{"cleanup", "shell_open tovira-setup.exe /P /UPDATE /R /ARGS x", "exit 0"}));
  EXPECT_EQ(staged(), kExe);
}

TEST_F(InstallTest, RunsMsiexecOnAnMsiPackage) {
  // Differs from the fake's default, so the msiexec path below proves that the variable is really
  // read.
  host_.env["SYSTEMROOT"] = "C:\\Win";
  ASSERT_TRUE(install(kMsi, windows_platform_values("msi")));
  ASSERT_EQ(host_.calls.size(), 3u);
  auto package = host_.handed_files.back();  // what the fake saw as the program
  EXPECT_EQ(package, "C:\\Win\\System32\\msiexec.exe");
  // The fake records just the file name, but where a backslash is no path separator the whole
  // Windows path counts as one name.
  EXPECT_TRUE(host_.calls[1].starts_with("shell_open C:\\Win\\System32\\msiexec.exe /i "));
  EXPECT_TRUE(host_.calls[1].ends_with("tovira.msi /passive AUTOLAUNCHAPP=True"));
  EXPECT_EQ(staged(), kMsi);
}

TEST_F(InstallTest, KeepsRunningAndRemovesTheStagedInstallerWhenTheHandOffFails) {
  host_.fail_with = "ShellExecute failed: access denied";
  auto result = install(kExe, kNsis);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ShellExecute failed: access denied");
  // The clean-up has already run by the time the hand-off fails, but there must be no exit.
  EXPECT_EQ(host_.calls, (Calls{"cleanup", "shell_open tovira-setup.exe /P /UPDATE /R /ARGS x"}));
  ASSERT_EQ(host_.handed_files.size(), 1u);
  EXPECT_FALSE(fs::exists(host_.handed_files[0].parent_path()));
  EXPECT_TRUE(files_under(temp_.path()).empty());

  host_.fail_with = "no handler for .deb files";
  host_.calls.clear();
  EXPECT_EQ(install(kDeb, kDebBuild).error(), "no handler for .deb files");
  // The handler is asked first on this path, so after a refusal neither clean-up nor exit is
  // recorded.
  EXPECT_EQ(host_.calls, (Calls{"open tovira-desktop.deb"}));
  EXPECT_TRUE(files_under(temp_.path()).empty());
}

TEST_F(InstallTest, HandsADebianPackageToTheDefaultHandler) {
  ASSERT_TRUE(install(kDeb, kDebBuild));
  EXPECT_EQ(host_.calls, (Calls{"open tovira-desktop.deb", "cleanup", "exit 0"}));
  EXPECT_EQ(staged(), kDeb);
}

TEST_F(InstallTest, ReplacesTheAppImageInPlaceKeepingItsMode) {
  // The folder stands for the place the running AppImage was started from, apart from the temp
  // root.
  auto self = outside_.path() / "Tovira.AppImage";
  testing::write_bytes(self, "old build");
  // A mode unlike a plain default, so that the check below shows it was carried over to the new
  // file.
  fs::permissions(self, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  host_.executable = self;
  ASSERT_TRUE(install(kAppImage, kAppImageBuild));
  EXPECT_EQ(read_text(self), kAppImage);
  EXPECT_EQ(fs::status(self).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // No temporary or backup file may remain beside the replaced one.
  EXPECT_EQ(files_under(outside_.path()), (std::vector<std::string>{"Tovira.AppImage"}));
  EXPECT_EQ(host_.calls, (Calls{"start Tovira.AppImage x", "cleanup", "exit 0"}));
}

// The new build is in place; the windows stay to report that it will not start.
TEST_F(InstallTest, AnAppImageThatCannotStartAgainLeavesTheWindowsToSaySo) {
  auto self = outside_.path() / "Tovira.AppImage";
  testing::write_bytes(self, "old build");
  host_.executable = self;
  host_.fail_with = "pidfd_open: Function not implemented";
  auto installed = install(kAppImage, kAppImageBuild);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(),
            "The update was installed but Tovira could not start again: "
            "pidfd_open: Function not implemented");
  EXPECT_EQ(read_text(self), kAppImage);
  // A failed start comes before the clean-up and the exit, so neither may run.
  EXPECT_EQ(host_.calls, (Calls{"start Tovira.AppImage x"}));
}

// A restart the user asked for by installing is not a start at login: the restarted program
// must show its window, so the start-at-login argument is never passed on.
TEST_F(InstallTest, RestartsWithTheOwnArgumentsButNotAsAStartAtLogin) {
  struct Case {
    std::vector<std::string> own;
    // Starts with a space when not empty, so it can be added straight after /ARGS or the program
    // name.
    std::string passed_on;
  };
  // Only an exact `--autostart` is dropped, wherever and however often it occurs, and the rest
  // keeps its order: x, --autostart, y, --autostart becomes x y. Other spellings, and the form
  // with a value, are passed on.
  const std::vector<Case> cases{
      {{"--autostart"}, ""},
      {{"--autostart", "x"}, " x"},
      {{"x", "--autostart", "y", "--autostart"}, " x y"},
      {{"--Autostart", "--autostart=1", "-autostart"}, " --Autostart --autostart=1 -autostart"},
      {{"x", "y"}, " x y"},
      {{}, ""},
  };
  auto self = outside_.path() / "Tovira.AppImage";
  host_.executable = self;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.own));
    host_.arguments = c.own;
    host_.calls.clear();
    ASSERT_TRUE(install(kExe, kNsis));
    EXPECT_EQ(host_.calls,
              (Calls{"cleanup", "shell_open tovira-setup.exe /P /UPDATE /R /ARGS" + c.passed_on,
                     "exit 0"}));

    // Puts an old build back, since the round before replaced the file.
    testing::write_bytes(self, "old build");
    host_.calls.clear();
    ASSERT_TRUE(install(kAppImage, kAppImageBuild));
    EXPECT_EQ(host_.calls, (Calls{"start Tovira.AppImage" + c.passed_on, "cleanup", "exit 0"}));
  }
}

TEST_F(InstallTest, RefusesWhatThisBuildCannotInstall) {
  struct Case {
    std::string name, bytes;
    PlatformValues platform;
    std::string error;
  };
  // The first case refuses a valid Debian package because of the build alone. The others compare
  // the kind found in the bytes with what the platform accepts, and the last one matches no known
  // kind.
  const std::vector<Case> cases{
      {"unpackaged",
       kDeb,
       {"linux", "x86_64", "unknown"},
       "This build of Tovira cannot install updates: it was not packaged."},
      {"exe for deb", kExe, kDebBuild,
       "The downloaded update is a Windows installer, not a Debian package"},
      {"deb for windows", kDeb, kNsis,
       "The downloaded update is a Debian package, not a Windows installer or an MSI package"},
      {"deb for appimage", kDeb, kAppImageBuild,
       "The downloaded update is a Debian package, not an AppImage"},
      {"text", "just text", kDebBuild,
       "The downloaded update is not an installer, a package or a zip archive"},
  };
  for (const auto& c : cases) {
    auto result = install(c.bytes, c.platform);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  EXPECT_TRUE(files_under(temp_.path()).empty());
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(InstallTest, TakesTheOneInstallerOutOfAZipArchive) {
  // The folder entry and the text file must be passed over, leaving one installer to stage.
  auto zip =
      make_zip({{"Tovira/", ""}, {"Tovira/README.txt", "read me"}, {"Tovira/setup.exe", kExe}});
  ASSERT_TRUE(install(zip, kNsis));
  EXPECT_EQ(staged(), kExe);
  EXPECT_EQ(host_.calls.back(), "exit 0");
}

TEST_F(InstallTest, RefusesHostileArchivesWithoutWritingAnything) {
  struct Case {
    std::string name;
    std::vector<ZipEntry> entries;
    std::string error;
  };
  // One bad entry refuses the whole archive, even next to a valid installer as in "symlink".
  // Backslashes and drive letters count as leaving the folder on any system. "too big" holds over
  // 2097152 unpacked bytes against a limit of 1048576, though its zeros compress to very little.
  const std::vector<Case> cases{
      {"parent",
       {{"../evil.exe", kExe}},
       "The update archive has an entry outside its folder: ../evil.exe"},
      {"deep parent",
       {{"a/../../evil.exe", kExe}},
       "The update archive has an entry outside its folder: a/../../evil.exe"},
      {"absolute",
       {{"/tmp/evil.exe", kExe}},
       "The update archive has an entry outside its folder: /tmp/evil.exe"},
      {"backslash",
       {{"..\\evil.exe", kExe}},
       "The update archive has an entry outside its folder: ..\\evil.exe"},
      {"drive",
       {{"C:evil.exe", kExe}},
       "The update archive has an entry outside its folder: C:evil.exe"},
      {"symlink",
       {{"setup.exe", kExe}, {"link", "/etc/passwd", true}},
       "The update archive has a symbolic link: link"},
      {"two installers",
       {{"a.exe", kExe}, {"b.msi", kMsi}},
       "The update archive holds more than one installer"},
      {"no installer", {{"notes.txt", "hello"}}, "The update archive holds no installer"},
      {"too big",
       {{"setup.exe", kExe + std::string(2 << 20, '\0')}},
       "The update archive unpacks to more than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    auto result = install(make_zip(c.entries), kNsis);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  // Checked once after the loop, so a file left by any of the cases would show here.
  EXPECT_TRUE(files_under(temp_.path()).empty());
  EXPECT_TRUE(files_under(outside_.path()).empty());
  EXPECT_TRUE(host_.calls.empty());
  // Has the start of a zip file but no readable archive behind it; only the failure matters, not
  // its wording.
  EXPECT_FALSE(install("PK\x03\x04 broken", kNsis));
}

}  // namespace
}  // namespace tovira::updater
