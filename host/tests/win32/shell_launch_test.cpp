// The installer hand-off: the shell's "open" action starts a program that records the command
// line it received.
#include <gtest/gtest.h>

#include "app/updater/windows_args.hpp"
#include "platform/win32/process_info.hpp"
#include "platform/win32/shell_launch.hpp"
#include "win32_test_support.hpp"

namespace tovira {
namespace {

using platform::win32::shell_open;

struct Recorded {
  std::string command_line;
  std::vector<std::string> argv;  // as the C run time split it, program first
};

// Runs `program` through the shell with `arguments` and reads what it recorded.
std::optional<Recorded> launch_and_record(const test::fs::path& program,
                                          const std::vector<std::string>& arguments,
                                          const test::TempFolder& folder) {
  auto record = folder.path() / L"recorded.bin";
  // The started program learns where to write from the environment it inherits, so the variable
  // has to be set before the launch. It is put back when this function returns.
  test::ScopedEnvironment to(L"TOVIRA_RECORD_ARGS_TO", record.wstring());
  auto line = updater::join_windows_arguments(arguments);
  if (auto s = shell_open(program, line); !s) {
    ADD_FAILURE() << s.error();
    return std::nullopt;
  }
  auto bytes = test::wait_for_file(record, 30);
  if (!bytes) return std::nullopt;
  // The conversion has to come before the split: in UTF-16 an ASCII character has a zero high
  // byte, and splitting the raw bytes would cut at each of those. The first part is the raw
  // command line and the rest is argv.
  auto parts = test::split_nul(test::utf8_of_utf16(*bytes));
  return Recorded{parts.front(), {parts.begin() + 1, parts.end()}};
}

// Drops the program entry, which the composed arguments do not contain. The list must not be
// empty.
std::vector<std::string> tail(const std::vector<std::string>& v) {
  return {v.begin() + 1, v.end()};
}

TEST(InstallerLaunch, TheInstallerReceivesExactlyTheComposedArguments) {
  test::TempFolder folder;
  // Each value tries a different quoting hazard: spaces, embedded quotes, a trailing backslash
  // that could swallow a closing quote, an empty argument that could vanish, and characters
  // outside ASCII.
  std::vector<std::string> own{
      "--autostart", "C:\\Users\\Ana Maria\\notas", "say \"oi\"", "ends\\", "", "ção"};
  auto composed = updater::exe_installer_arguments(updater::InstallMode::Passive, true, own);
  ASSERT_EQ(composed.size(), 10u);

  auto recorded =
      launch_and_record(test::test_program(L"tovira_record_args.exe"), composed, folder);
  ASSERT_TRUE(recorded) << "the installer never ran";
  EXPECT_EQ(tail(recorded->argv), composed);
  // Only the end is compared, because the raw line starts with the program as the shell chose to
  // write it.
  EXPECT_TRUE(recorded->command_line.ends_with(" " + updater::join_windows_arguments(composed)))
      << recorded->command_line;
}

TEST(InstallerLaunch, AQuietInstallWithoutRestartPassesOnlyTheModeAndUpdate) {
  test::TempFolder folder;
  auto composed = updater::exe_installer_arguments(updater::InstallMode::Quiet, false, {});
  auto recorded =
      launch_and_record(test::test_program(L"tovira_record_args.exe"), composed, folder);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(tail(recorded->argv), (std::vector<std::string>{"/S", "/UPDATE"}));
}

// The MSI form runs msiexec from the Windows folder. A stand-in msiexec under a private
// SYSTEMROOT records what the real one would be given.
TEST(InstallerLaunch, AnMsiPackageGoesToMsiexecUnderTheSystemRoot) {
  test::TempFolder root(L"tovira-systemroot");
  test::fs::create_directories(root.path() / L"System32");
  test::fs::copy_file(test::test_program(L"tovira_record_args.exe"),
                      root.path() / L"System32" / L"msiexec.exe");
  // Has to be set before the command is composed, since the lookup below reads it to find the
  // msiexec to run.
  test::ScopedEnvironment system_root(L"SYSTEMROOT", root.path().wstring());
  std::string package = "C:\\Users\\Ana Maria\\AppData\\Local\\Temp\\tovira-updater-1\\Tovira.msi";

  auto command = updater::msi_installer_command(platform::win32::environment_variable("SYSTEMROOT"),
                                                package, updater::InstallMode::Passive);
  EXPECT_EQ(test::fs::path(command.program), root.path() / L"System32" / L"msiexec.exe");
  auto recorded = launch_and_record(command.program, command.arguments, root);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(tail(recorded->argv),
            (std::vector<std::string>{"/i", package, "/passive", "AUTOLAUNCHAPP=True"}));
}

TEST(InstallerLaunch, TheRealSystemRootHoldsTheMsiexecItNames) {
  // Needs the real value, which the previous test's ScopedEnvironment puts back when both run in
  // one process.
  auto root = platform::win32::environment_variable("SYSTEMROOT");
  ASSERT_FALSE(root.empty());
  auto command = updater::msi_installer_command(root, "x.msi", updater::InstallMode::Passive);
  EXPECT_TRUE(test::fs::exists(test::fs::u8path(command.program))) << command.program;
}

TEST(InstallerLaunch, AMissingInstallerIsTheShellsError) {
  test::TempFolder folder;
  // The folder is new and nothing is written to it, so the program cannot exist.
  auto started = shell_open(folder.path() / L"absent.exe", "/P /UPDATE");
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().starts_with("Could not start the installer: ")) << started.error();
}

}  // namespace
}  // namespace tovira
