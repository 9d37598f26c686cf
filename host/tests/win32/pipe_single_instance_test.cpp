// One instance per user session: real processes racing for the per-session objects.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/win32/pipe_single_instance.hpp"
#include "platform/win32/wide.hpp"
#include "win32_test_support.hpp"

namespace tovira {
namespace {

using test::Child;
using test::TempFolder;

const std::wstring kAppId = L"com.brivon.tovira.instancetest";

test::fs::path probe() {
  return test::test_program(L"tovira_win32_probe.exe");
}

std::wstring quoted(const test::fs::path& p) {
  return L"\"" + p.wstring() + L"\"";
}

TEST(SingleInstance, ASecondLaunchHandsItsArgumentsAndFolderToTheFirstAndEnds) {
  TempFolder first_dir(L"tovira-first"), second_cwd(L"tovira second cwd");
  // The first instance alone gets --first-only, so the comparison below fails if the probe records
  // its own arguments instead of the ones handed to it.
  Child first(probe(), L"run " + kAppId + L" " + quoted(first_dir.path()) + L" --first-only");
  // The probe writes this file only after it has acquired the instance. Without the wait the two
  // processes would race and either could become the first.
  ASSERT_TRUE(test::wait_for_file(first_dir.path() / L"ready", 20)) << "first instance not up";

  TempFolder second_dir(L"tovira-second");
  Child second(probe(),
               L"run " + kAppId + L" " + quoted(second_dir.path()) +
                   L" --autostart \"C:\\Docs and Notes\\a b.txt\" ção",
               second_cwd.path());
  // The probe ends with 3 when it handed over and with 5 when acquiring failed, so the code tells
  // the two apart.
  EXPECT_EQ(second.wait(20), 3u) << "the second launch did not hand over and end";
  EXPECT_FALSE(test::fs::exists(second_dir.path() / L"ready"));

  ASSERT_EQ(first.wait(20), 0u) << "the first instance never received the hand-off";
  // The probe ends with 0 only after the received file is in place, so the file is already there
  // and the result can be dereferenced without a check.
  auto received = test::split_nul(*test::wait_for_file(first_dir.path() / L"received", 1));
  ASSERT_EQ(received.size(), 8u);  // folder, program, six arguments
  EXPECT_EQ(test::fs::u8path(received[0]), second_cwd.path());
  EXPECT_EQ(test::fs::u8path(received[1]), probe());
  std::vector<std::string> args(received.begin() + 2, received.end());
  auto second_dir_utf8 = platform::win32::narrow(second_dir.path().wstring()).value();
  EXPECT_EQ(args,
            (std::vector<std::string>{"run", "com.brivon.tovira.instancetest", second_dir_utf8,
                                      "--autostart", "C:\\Docs and Notes\\a b.txt", "ção"}));
}

TEST(SingleInstance, TheNextLaunchAfterTheFirstEndedRunsOnItsOwn) {
  TempFolder a, b, c;
  {
    Child first(probe(), L"run " + kAppId + L" " + quoted(a.path()));
    ASSERT_TRUE(test::wait_for_file(a.path() / L"ready", 20));
    // This launch is also what lets the first instance end, since the probe waits for one hand-off
    // before it returns 0.
    Child second(probe(), L"run " + kAppId + L" " + quoted(b.path()));
    ASSERT_EQ(second.wait(20), 3u);
    ASSERT_EQ(first.wait(20), 0u);
  }
  Child again(probe(), L"run " + kAppId + L" " + quoted(c.path()));
  EXPECT_TRUE(test::wait_for_file(c.path() / L"ready", 20)) << "the ended instance still blocks";
}

// A first instance that holds the session's mutex but never answers (hung) must not keep the
// program from starting: the later launch gives up looking after a few seconds and runs.
TEST(SingleInstance, AHolderThatNeverAnswersDoesNotBlockTheStart) {
  // The folders are declared before the processes and so destroyed after them: a launch still
  // waiting for a hand-off is terminated before its folder is removed.
  TempFolder holder_dir, launch_dir;
  Child holder(probe(), L"hold " + kAppId + L" " + quoted(holder_dir.path()));
  ASSERT_TRUE(test::wait_for_file(holder_dir.path() / L"ready", 20));
  Child launch(probe(), L"run " + kAppId + L" " + quoted(launch_dir.path()));
  EXPECT_TRUE(test::wait_for_file(launch_dir.path() / L"ready", 20));
  // The holder polls for this file, then closes the mutex and returns 0.
  std::ofstream(holder_dir.path() / L"release");
  EXPECT_EQ(holder.wait(20), 0u);
}

TEST(SingleInstance, ObjectNamesAreSessionLocalAndNameTheUser) {
  auto names = platform::win32::instance_names("com.brivon.tovira").value();
  EXPECT_TRUE(names.mutex.starts_with(L"Local\\tovira-instance-S-1-")) << names.mutex;
  EXPECT_TRUE(names.pipe.starts_with(L"\\\\.\\pipe\\tovira-instance-S-1-")) << names.pipe;
  auto odd = platform::win32::instance_names("a\\b/c:d").value();
  // The search starts at index 6, just past the backslash that ends "Local\" at index 5, so a hit
  // could only come from the rest of the name. Windows allows no backslash there.
  EXPECT_EQ(odd.mutex.find(L'\\', 6), std::wstring::npos) << odd.mutex;
}

}  // namespace
}  // namespace tovira
