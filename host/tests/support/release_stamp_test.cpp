/*
 * Checks the release stamp at two levels: as a block of bytes formatted and parsed in memory, and
 * as data that the packaging tool rewrites inside a program file. For the second level the fixture
 * copies the probe program to a temporary directory; a test runs the tool on that copy and then
 * runs the copy to see what it prints. A refused value must leave the copy with its old stamp and
 * size.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "build_config.hpp"
#include "support/release_stamp.hpp"

namespace tovira::support {
namespace {

namespace fs = std::filesystem;

// A stamp that can't be formatted makes value() throw, which fails the calling test.
StampBytes bytes_of(const ReleaseStamp& stamp) {
  return format_stamp(stamp).value();
}

TEST(ReleaseStamp, RoundTripsAndRefusesWhatDoesNotFit) {
  // The version field spans bytes 24 to 63 and needs one of its 40 for a NUL, so 39 characters is
  // the longest version that fits.
  for (const ReleaseStamp& s :
       {ReleaseStamp{"0.16.0", "deb"}, ReleaseStamp{"1.0.0-rc.1+b7", "appimage"},
        ReleaseStamp{std::string(39, '9'), "unknown"}})
    EXPECT_EQ(parse_stamp(bytes_of(s)).value(), s) << s.version;
  struct Bad {
    ReleaseStamp stamp;
    const char* why;
  };
  for (const auto& [stamp, why] :
       {Bad{{std::string(40, '1'), "deb"}, "version overruns its field"},
        Bad{{"", "deb"}, "empty version"}, Bad{{"1.0 beta", "deb"}, "space in the version"},
        Bad{{"1.0.0", "snap"}, "unknown kind"}, Bad{{"1.0.0", ""}, "empty kind"}})
    EXPECT_FALSE(format_stamp(stamp).has_value()) << why;
}

TEST(ReleaseStamp, RefusesForeignOrDamagedBlocks) {
  auto good = bytes_of({"0.15.0", "deb"});
  auto foreign = good;
  foreign[0] = 'X';
  auto overrun = good;
  for (std::size_t i = 24; i < 64; ++i) overrun[i] = '7';  // no NUL left in the version
  auto kind = good;
  kind[64] = 'x';  // "xeb"
  for (const auto& [block, why] :
       {std::pair{foreign, "magic"}, std::pair{overrun, "version"}, std::pair{kind, "kind"}})
    EXPECT_FALSE(parse_stamp(block).has_value()) << why;
  EXPECT_FALSE(parse_stamp(std::span(good).first(95)).has_value());
}

TEST(ReleaseStamp, AnUnpackagedBuildReadsItsOwnVersionAndUnknown) {
  EXPECT_EQ(release_stamp(), (ReleaseStamp{build::kVersion, "unknown"}));
}

// The packaging tool rewrites the stamp inside a real program file, and that program then
// reads the new values at run time.
class StampTool : public ::testing::Test {
 protected:
  // Each test gets a fresh copy, so a rewrite reaches neither the built probe nor another test.
  // mkdtemp fills in the pattern in place, which is why it is a writable array.
  void SetUp() override {
    char pattern[] = "/tmp/tovira-stamp-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = dir_ / "probe";
    fs::copy_file(TOVIRA_STAMP_PROBE, program_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a command; gives its exit code and standard output.
  static std::pair<int, std::string> run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    int status = pipe ? ::pclose(pipe) : -1;
    // -1 means that the pipe could not be opened or the shell did not exit normally; a real exit
    // code is never negative.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }
  std::string tool(const std::string& args) { return std::string(TOVIRA_STAMP_TOOL) + " " + args; }

  fs::path dir_, program_;
};

TEST_F(StampTool, WritesWhatTheProgramReadsAtRunTime) {
  std::string built = std::string(build::kVersion) + " unknown\n";
  EXPECT_EQ(run(program_.string()).second, built);
  EXPECT_EQ(run(tool(program_.string())), std::pair(0, built));

  // Giving one option keeps the other field: the version stays as built while the kind changes.
  EXPECT_EQ(run(tool(program_.string() + " --bundle-type deb")).first, 0);
  EXPECT_EQ(run(program_.string()).second, std::string(build::kVersion) + " deb\n");
  EXPECT_EQ(run(tool(program_.string() + " --version 0.16.0 --bundle-type appimage")),
            std::pair(0, std::string("0.16.0 appimage\n")));
  EXPECT_EQ(run(program_.string()).second, "0.16.0 appimage\n");
}

TEST_F(StampTool, RefusesBadValuesAndFilesWithoutAStamp) {
  auto before = fs::file_size(program_);
  EXPECT_EQ(run(tool(program_.string() + " --bundle-type snap")).first, 1);
  EXPECT_EQ(run(tool(program_.string() + " --version " + std::string(40, '1'))).first, 1);
  // The copy still runs and prints its built stamp, so neither refused call left a partial write
  // behind.
  EXPECT_EQ(run(program_.string()).second, std::string(build::kVersion) + " unknown\n");
  EXPECT_EQ(fs::file_size(program_), before);

  EXPECT_EQ(run(tool("/bin/true --bundle-type deb")).first, 1);  // an ELF file without the section
  EXPECT_EQ(run(tool(std::string(TOVIRA_SOURCE_ROOT) + "/README.md")).first, 1);
  // A call that names no program file exits with 2, apart from the 1 for a refused value or file.
  EXPECT_EQ(run(tool("--bundle-type deb")).first, 2);
}

}  // namespace
}  // namespace tovira::support
