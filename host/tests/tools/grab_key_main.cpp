// Another X client holding a key combination, for the host end-to-end tests:
//   tovira_test_grab_key ctrl+shift k
// prints "grabbed" once the X server granted the grab (or "refused") and holds it until
// SIGTERM or SIGINT.
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "foreign_key_grab.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODIFIERS KEYSYM\n", argv[0]);
    return 2;
  }
  tovira::testing::ForeignKeyGrab grab(argv[1], argv[2]);
  std::printf(grab.held() ? "grabbed\n" : "refused\n");
  std::fflush(stdout);
  if (!grab.held()) return 1;
  sigset_t wait_for;
  sigemptyset(&wait_for);
  sigaddset(&wait_for, SIGTERM);
  sigaddset(&wait_for, SIGINT);
  sigprocmask(SIG_BLOCK, &wait_for, nullptr);
  int signal_number = 0;
  sigwait(&wait_for, &signal_number);
  return 0;
}
