#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/program_file.hpp"

namespace tovira::support {
namespace {

TEST(ProgramFile, NamesTheFileAPersonStartsTheProgramFrom) {
  struct Case {
    const char* why;
    const char* kind;
    const char* appimage;
    const char* self;
    const char* expected;
  };
  for (const auto& c : {
           Case{"installed from a package", "deb", nullptr, "/usr/bin/tovira-desktop",
                "/usr/bin/tovira-desktop"},
           Case{"upgraded under the running process", "deb", nullptr,
                "/usr/bin/tovira-desktop (deleted)", "/usr/bin/tovira-desktop"},
           Case{"an AppImage runs from memory", "appimage", "/home/a/Apps/Tovira.AppImage",
                "/memfd:tovira-desktop (deleted)", "/home/a/Apps/Tovira.AppImage"},
           Case{"APPIMAGE inherited by a program that is not one", "deb", "/opt/Other.AppImage",
                "/usr/bin/tovira-desktop", "/usr/bin/tovira-desktop"},
           Case{"unpackaged build", "unknown", "/opt/Other.AppImage", "/src/build/tovira-desktop",
                "/src/build/tovira-desktop"},
           Case{"a relative APPIMAGE is not trusted", "appimage", "Tovira.AppImage",
                "/memfd:x (deleted)", "/memfd:x"},
       })
    EXPECT_EQ(program_file(c.kind, c.appimage, c.self), c.expected) << c.why;
}

// The program starts only after the process that asked has ended - also while that one is
// not reaped yet - with none of its files and no signal blocked.
TEST(StartAfterExit, WaitsForTheCallerAndLeavesItsFilesBehind) {
  char dir[] = "/tmp/tovira-relaunch-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string out = std::string(dir) + "/out";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fds[2];
    // Not close-on-exec, and one far above whatever the call opens itself.
    if (::pipe(fds) != 0 || ::dup2(fds[1], 100) != 100) ::_exit(3);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, nullptr);
    auto pid = std::to_string(::getpid());
    // A caller that has ended is gone or a zombie; anything else is still running.
    std::string script = "case $(sed -n 's/^State:[[:space:]]*\\(.\\).*/\\1/p' /proc/" + pid +
                         "/status 2>/dev/null) in ''|Z) r=after;; *) r=early;; esac; " +
                         "if [ -e /proc/self/fd/" + std::to_string(fds[0]) +
                         " ] || [ -e /proc/self/fd/100 ]; then f=leaked; else f=closed; fi; " +
                         "b=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$$/status); " +
                         "echo \"$r $f $b $0 $1\" > " + out;
    auto started = start_after_exit("/bin/sh", {"-c", script, "name", "one two"});
    ::usleep(300 * 1000);
    ::_exit(started ? 0 : 4);
  }
  // The caller stays a zombie until the program has run: waiting must not depend on reaping.
  std::string line;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (line.empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::getline(in, line);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(line, "after closed 0000000000000000 name one two");
  std::filesystem::remove_all(dir);
}

TEST(StartAfterExit, RefusesAProgramThatCannotBeStarted) {
  auto started = start_after_exit("/nonexistent/tovira-desktop", {});
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("/nonexistent/tovira-desktop"), std::string::npos);
}

}  // namespace
}  // namespace tovira::support
