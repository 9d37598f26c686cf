// Start at login: which mechanism answers, and the startup task's states read and requested.
#include <gtest/gtest.h>

#include "desktop/autostart.hpp"

namespace tovira::desktop {
namespace {

using platform::StartupTaskState;

// A start-at-login service that records what it is asked.
struct ScriptedService : platform::Autostart {
  Status initialize() override { return {}; }
  void configure(std::string, std::vector<std::string>) override {}
  Result<bool> is_enabled() override {
    // The call is recorded before the failure check, so refused calls show up in the list too.
    calls.push_back("is_enabled");
    if (failing) return fail("registry unavailable");
    return enabled;
  }
  Status enable() override { return set(true); }
  Status disable() override { return set(false); }
  Status renew_if_stale() override {
    calls.push_back("renew_if_stale");
    if (failing) return fail("registry unavailable");
    return {};
  }
  // Backs both enable() and disable(). A failure returns before the assignment, so the
  // registration keeps its former value.
  Status set(bool on) {
    calls.push_back(on ? "enable" : "disable");
    if (failing) return fail("registry unavailable");
    enabled = on;
    return {};
  }
  bool enabled = false;
  bool failing = false;
  std::vector<std::string> calls;
};

// A startup task whose answers the test sets.
struct ScriptedTask : platform::StartupTask {
  Result<StartupTaskState> state() override {
    calls.push_back("state");
    return current;
  }
  Result<StartupTaskState> request_enable() override {
    calls.push_back("request_enable");
    // A successful answer also becomes the state that later reads see; a failed one leaves the
    // current state as it was.
    if (after_enable) current = *after_enable;
    return after_enable;
  }
  Status disable() override {
    calls.push_back("disable");
    // A set failure is handed back with the state untouched; success moves the task to Disabled.
    if (!disable_result) return disable_result;
    current = StartupTaskState::Disabled;
    return {};
  }
  // By default the task starts disabled and an enable request succeeds. Both fields can also hold
  // an error, which is then what the call returns.
  Result<StartupTaskState> current = StartupTaskState::Disabled;
  Result<StartupTaskState> after_enable = StartupTaskState::Enabled;
  Status disable_result;
  std::vector<std::string> calls;
};

// A task state with what is expected of it: whether reading counts it as on, and whether a request
// to enable ends in the "blocked" error.
struct StateCase {
  StartupTaskState state;
  bool counts_as_enabled;
  bool enable_is_blocked;
};

// gtest finds this by the argument's type and uses it to describe a failing case, instead of
// dumping the struct's bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
  *os << "state" << static_cast<int>(c.state);
}

class TaskState : public ::testing::TestWithParam<StateCase> {};

TEST_P(TaskState, ReadsAndAnswersAnEnableRequest) {
  const auto& c = GetParam();
  ScriptedService service;
  ScriptedTask task;
  task.current = c.state;
  task.after_enable = c.state;  // the system keeps the state it has
  StartAtLogin login{service, &task};

  EXPECT_EQ(is_autostart_enabled(login), c.counts_as_enabled);
  // Enabling is tried from the state in question. Disabled is not blocked, yet the task stays
  // Disabled, so the answer is a success holding false.
  auto answer = set_desktop_autostart(login, true);
  if (c.enable_is_blocked) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "a inicialização automática foi bloqueada nas configurações do Windows.");
  } else {
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, c.counts_as_enabled);  // what the system reports, not what was asked
  }
  // With a task present, renewal succeeds without reaching the service, which the empty call list
  // then confirms.
  EXPECT_TRUE(renew_stale_registration(login));
  EXPECT_TRUE(service.calls.empty()) << "a packaged installation asked the service";
}

// Both states that the user or a policy switched off refuse the request. EnabledByPolicy counts as
// on and is not blocked, just as Enabled is.
INSTANTIATE_TEST_SUITE_P(
    States, TaskState,
    ::testing::Values(StateCase{StartupTaskState::Disabled, false, false},
                      StateCase{StartupTaskState::DisabledByUser, false, true},
                      StateCase{StartupTaskState::Enabled, true, false},
                      StateCase{StartupTaskState::DisabledByPolicy, false, true},
                      StateCase{StartupTaskState::EnabledByPolicy, true, false}));

// Reading has no way to report an error, so it falls back to off; changing passes the task's own
// text on.
TEST(StartupTask, FailuresAreTheirOwnTextWhenChangingAndOffWhenReading) {
  ScriptedService service;
  ScriptedTask task;
  StartAtLogin login{service, &task};

  task.current = fail("task not declared");
  EXPECT_FALSE(is_autostart_enabled(login));
  EXPECT_EQ(set_desktop_autostart(login, true).error(), "task not declared");
  // One "state" comes from the reading and one from the attempted change, which stops at the
  // failed state before any request.
  EXPECT_EQ(task.calls, (std::vector<std::string>{"state", "state"}));  // never asked to enable

  task.current = StartupTaskState::Enabled;
  task.after_enable = fail("request refused");
  // The state here is already Enabled, yet the refusal still comes back: the request is made
  // without a shortcut for a task that is on.
  EXPECT_EQ(set_desktop_autostart(login, true).error(), "request refused");

  task.disable_result = fail("disable refused");
  EXPECT_EQ(set_desktop_autostart(login, false).error(), "disable refused");
  // An empty Status is success, so the next disable goes through, the task becomes Disabled and
  // the answer is false. An error would not compare equal to false.
  task.disable_result = {};
  EXPECT_EQ(set_desktop_autostart(login, false), false);
  EXPECT_TRUE(service.calls.empty());
}

TEST(StartAtLoginService, ChangesOnlyWhatDiffersAndNeverAsksTheTask) {
  ScriptedService service;
  ScriptedTask task;
  // A null task makes the service the mechanism in use.
  StartAtLogin login{service, nullptr};

  EXPECT_EQ(set_desktop_autostart(login, true), true);
  EXPECT_EQ(set_desktop_autostart(login, true), true);
  EXPECT_EQ(set_desktop_autostart(login, false), false);
  EXPECT_TRUE(renew_stale_registration(login));
  // The first change reads off, enables and reads again. The second reads on, skips enable and
  // reads again. The third reads on, disables and reads again, and the renewal adds the last
  // entry: 3 + 2 + 3 + 1 = 9 calls.
  EXPECT_EQ(service.calls, (std::vector<std::string>{"is_enabled", "enable", "is_enabled",
                                                     "is_enabled", "is_enabled", "is_enabled",
                                                     "disable", "is_enabled", "renew_if_stale"}));
  EXPECT_TRUE(task.calls.empty());

  service.failing = true;
  // The same failure reads as off here, but reaches the caller as text from the change and the
  // renewal below.
  EXPECT_FALSE(is_autostart_enabled(login));
  EXPECT_EQ(set_desktop_autostart(login, true).error(), "registry unavailable");
  EXPECT_EQ(renew_stale_registration(login).error(), "registry unavailable");
}

}  // namespace
}  // namespace tovira::desktop
