#include "support/program_file.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/release_stamp.hpp"

extern char** environ;

namespace tovira::support {

std::filesystem::path program_file(std::string_view bundle_type, const char* appimage,
                                   std::string_view self_link) {
  // APPIMAGE is only this program's own when it was packaged as one; otherwise it may be
  // inherited from another AppImage that started this one.
  if (bundle_type == "appimage" && appimage && appimage[0] == '/') return appimage;
  constexpr std::string_view kDeleted = " (deleted)";
  if (self_link.ends_with(kDeleted)) self_link.remove_suffix(kDeleted.size());
  return std::filesystem::path(self_link);
}

std::filesystem::path program_file() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return program_file(release_stamp().bundle_type, std::getenv("APPIMAGE"),
                      ec ? std::string() : self.string());
}

namespace {

// Runs in the forked copy of this process, so only system calls: no allocation, no locks.
[[noreturn]] void wait_then_start(int watched, char* const* argv) {
  // The program gets the signal handling of a fresh start, and so does the wait.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &plain, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Nothing of this process may stay open in the next one (its single-instance socket least).
  if (watched > 3) ::close_range(3, static_cast<unsigned>(watched) - 1, 0);
  ::close_range(static_cast<unsigned>(watched) + 1, ~0U, 0);
  // A process descriptor turns readable once every thread has ended and every file of the
  // process is closed - whether or not its parent has reaped it yet.
  pollfd ended{watched, POLLIN, 0};
  while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
  }
  ::execve(argv[0], argv, environ);  // the descriptor is close-on-exec
  ::_exit(127);
}

}  // namespace

Status start_after_exit(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments) {
  auto cannot = [&](int error) {
    return fail("could not start " + program.string() + ": " + std::strerror(error));
  };
  if (::access(program.c_str(), X_OK) != 0) return cannot(errno);
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int self = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
  if (self < 0) return cannot(errno);
  pid_t pid = ::fork();
  if (pid == 0) wait_then_start(self, argv.data());
  int error = errno;
  ::close(self);
  if (pid < 0) return cannot(error);
  return {};
}

}  // namespace tovira::support
