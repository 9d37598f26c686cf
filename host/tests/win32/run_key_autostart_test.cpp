// Start at login through the current user's Run key, read back the way the system reads it.
#include <gtest/gtest.h>

#include <cwctype>

#include "desktop/autostart.hpp"
#include "platform/win32/process_info.hpp"
#include "platform/win32/registry_key.hpp"
#include "platform/win32/run_key_autostart.hpp"

namespace tovira {
namespace {

using namespace platform::win32;

const std::wstring kEntry = L"ToviraWinTest";

class RunKeyStart : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.configure("ToviraWinTest", {"--autostart"});
    TearDown();
  }
  void TearDown() override {
    for (const wchar_t* key : {kRunKey, kStartupApprovedKey})
      if (auto k = RegistryKey::open(HKEY_CURRENT_USER, key, KEY_SET_VALUE); k && *k)
        (void)(*k)->remove(kEntry);
  }

  static std::optional<RegistryKey::Value> run_value() {
    auto run = RegistryKey::open(HKEY_CURRENT_USER, kRunKey, KEY_QUERY_VALUE).value();
    return run ? run->read(kEntry).value() : std::nullopt;
  }

  static void mark_in_startup_settings(std::vector<BYTE> record) {
    auto key = RegistryKey::create(HKEY_CURRENT_USER, kStartupApprovedKey, KEY_SET_VALUE).value();
    ASSERT_TRUE(key.write_binary(kEntry, record));
  }

  RunKeyAutostart service_;
  desktop::StartAtLogin login_{service_, nullptr};
};

TEST_F(RunKeyStart, RegistersTheProgramWithTheArgumentAndRemovesIt) {
  EXPECT_EQ(desktop::is_autostart_enabled(login_), false);

  EXPECT_EQ(desktop::set_desktop_autostart(login_, true), true);
  auto value = run_value();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(string_of(*value), L"\"" + executable_path().value() + L"\" --autostart");
  EXPECT_TRUE(service_.is_enabled().value());

  // Asking again changes nothing and answers the same.
  EXPECT_EQ(desktop::set_desktop_autostart(login_, true), true);
  EXPECT_EQ(string_of(*run_value()), string_of(*value));

  EXPECT_EQ(desktop::set_desktop_autostart(login_, false), false);
  EXPECT_FALSE(run_value());
  EXPECT_FALSE(service_.is_enabled().value());
  EXPECT_EQ(desktop::set_desktop_autostart(login_, false), false);  // already off: no error
}

TEST_F(RunKeyStart, QuotesAProgramPathWithSpaces) {
  RunKeyAutostart service(L"C:\\Program Files\\Tovira\\Tovira.exe");
  service.configure("ToviraWinTest", {"--autostart"});
  ASSERT_TRUE(service.enable());
  EXPECT_EQ(string_of(*run_value()), L"\"C:\\Program Files\\Tovira\\Tovira.exe\" --autostart");
}

struct ApprovalCase {
  const char* name;
  std::vector<BYTE> record;
  bool enabled;
};
void PrintTo(const ApprovalCase& c, std::ostream* os) {
  *os << c.name;
}

class StartupSettingsRecord : public RunKeyStart,
                              public ::testing::WithParamInterface<ApprovalCase> {};

// The system's start-up settings turn an entry off by setting the lowest bit of the first byte
// of its record (the rest is the time of the change).
TEST_P(StartupSettingsRecord, DecidesWhetherARegisteredEntryCounts) {
  ASSERT_TRUE(service_.enable());
  mark_in_startup_settings(GetParam().record);
  EXPECT_EQ(service_.is_enabled().value(), GetParam().enabled);
  EXPECT_EQ(desktop::is_autostart_enabled(login_), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Records, StartupSettingsRecord,
    ::testing::Values(
        ApprovalCase{"on", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        ApprovalCase{"onOtherFlag", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        ApprovalCase{"offByUser", {3, 0, 0, 0, 0x17, 0x79, 0xBD, 1, 0x17, 0xD9, 0xD1, 1}, false},
        ApprovalCase{"offOtherFlag", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's choice in the system's settings stands: the request registers the entry, and the
// answer is what the system will do at the next login.
TEST_F(RunKeyStart, AnEntryTurnedOffInTheSystemSettingsStaysOff) {
  mark_in_startup_settings({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(desktop::set_desktop_autostart(login_, true), false);
  EXPECT_TRUE(run_value());
}

TEST_F(RunKeyStart, ANonTextValueIsNotARegistration) {
  auto key = RegistryKey::create(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE).value();
  ASSERT_TRUE(key.write_binary(kEntry, {1, 2, 3}));
  EXPECT_FALSE(service_.is_enabled().value());
  EXPECT_EQ(desktop::set_desktop_autostart(login_, true), true);
  EXPECT_EQ(run_value()->type, static_cast<DWORD>(REG_SZ));
}

// A Run value left by another copy of the program (an older install in another folder) does not
// start this program: it reads as off, enabling writes it anew, and the start-up renewal
// rewrites it while leaving alone an entry the user turned off or a wrapper around this program.
TEST_F(RunKeyStart, AValueForAnotherProgramFileIsRenewed) {
  const std::wstring self = executable_path().value();
  std::wstring shouted = self;
  for (auto& c : shouted) c = static_cast<wchar_t>(towupper(c));
  const std::wstring ours = L"\"" + self + L"\" --autostart";
  struct Case {
    const char* name;
    std::wstring value;
    bool turned_off;  // in the system's start-up settings
    bool ours;
    bool renewed;
  };
  const std::vector<Case> cases{
      {"this program", ours, false, true, false},
      {"other letter case", L"\"" + shouted + L"\" --autostart", false, true, false},
      {"wrapped by the user", L"cmd.exe /c start \"\" \"" + self + L"\" --autostart", false, true,
       false},
      {"older install", L"\"C:\\Old Place\\Tovira.exe\" --autostart", false, false, true},
      {"empty", L"", false, false, true},
      {"older install turned off", L"\"C:\\Old Place\\Tovira.exe\" --autostart", true, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    auto run = RegistryKey::create(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE).value();
    ASSERT_TRUE(run.write_string(kEntry, c.value));
    if (c.turned_off) mark_in_startup_settings({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(service_.is_enabled().value(), c.ours);
    ASSERT_TRUE(service_.renew_if_stale());
    EXPECT_EQ(string_of(*run_value()), c.renewed ? ours : c.value);
  }

  TearDown();
  ASSERT_TRUE(service_.renew_if_stale());
  EXPECT_FALSE(run_value()) << "the renewal registered a program that was not registered";

  auto run = RegistryKey::create(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE).value();
  ASSERT_TRUE(run.write_string(kEntry, L"\"C:\\Old Place\\Tovira.exe\" --autostart"));
  EXPECT_EQ(desktop::is_autostart_enabled(login_), false);
  EXPECT_EQ(desktop::set_desktop_autostart(login_, true), true);
  EXPECT_EQ(string_of(*run_value()), ours);
}

}  // namespace
}  // namespace tovira
