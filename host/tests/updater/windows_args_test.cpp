/*
 * Checks the command lines that start the Windows installers, as plain string work that needs no
 * Windows. The install mode and the relaunch choice decide the switches, and a separate function
 * joins an argument list into one quoted line.
 */
#include "app/updater/windows_args.hpp"

#include <gtest/gtest.h>

namespace tovira::updater {
namespace {

using Args = std::vector<std::string>;

TEST(WindowsInstaller, ComposesTheExecutableInstallersArguments) {
  const Args own{"--autostart", "C:\\Users\\Ana Maria\\doc"};
  EXPECT_EQ(exe_installer_arguments(InstallMode::Passive, true, own),
            (Args{"/P", "/UPDATE", "/R", "/ARGS", "--autostart", "C:\\Users\\Ana Maria\\doc"}));
  // With a relaunch, /ARGS comes last even when nothing follows it, since everything after it
  // belongs to the application. Without one, the application's own arguments are dropped.
  EXPECT_EQ(exe_installer_arguments(InstallMode::Passive, true, {}),
            (Args{"/P", "/UPDATE", "/R", "/ARGS"}));
  EXPECT_EQ(exe_installer_arguments(InstallMode::Passive, false, own), (Args{"/P", "/UPDATE"}));
  EXPECT_EQ(exe_installer_arguments(InstallMode::Quiet, false, {}), (Args{"/S", "/UPDATE"}));
}

TEST(WindowsInstaller, RunsMsiexecFromTheWindowsFolder) {
  auto command = msi_installer_command("D:\\Win", "C:\\Temp\\tovira-updater-1\\tovira.msi",
                                       InstallMode::Passive);
  EXPECT_EQ(command.program, "D:\\Win\\System32\\msiexec.exe");
  EXPECT_EQ(command.arguments, (Args{"/i", "C:\\Temp\\tovira-updater-1\\tovira.msi", "/passive",
                                     "AUTOLAUNCHAPP=True"}));
  // An empty Windows folder falls back to C:\Windows.
  EXPECT_EQ(msi_installer_command("", "p", InstallMode::Passive).program,
            "C:\\Windows\\System32\\msiexec.exe");
}

TEST(WindowsInstaller, JoinsArgumentsSoTheyParseBackUnchanged) {
  struct Case {
    Args args;
    std::string line;
  };
  // Quotes appear only where needed: around spaces, an embedded quote or an empty argument. A
  // backslash before the closing quote is doubled so that it does not escape the quote, while
  // those in C:\a\b stay single.
  const std::vector<Case> cases{
      {{"/P", "/UPDATE", "/R", "/ARGS"}, "/P /UPDATE /R /ARGS"},
      {{"/i", "C:\\Program Files\\x.msi"}, "/i \"C:\\Program Files\\x.msi\""},
      {{"a\"b"}, "\"a\\\"b\""},
      {{"dir with space\\"}, "\"dir with space\\\\\""},
      {{"C:\\a\\b"}, "C:\\a\\b"},
      {{""}, "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(join_windows_arguments(c.args), c.line);
}

}  // namespace
}  // namespace tovira::updater
