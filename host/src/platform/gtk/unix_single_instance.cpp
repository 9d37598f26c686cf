#include "platform/gtk/unix_single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "platform/gtk/launch_message.hpp"

namespace tovira::platform::gtk {

namespace {

// How long a later launch waits for the running instance: to take the connection, then to
// read the hand-over and close. A holder slower than this is treated as not answering.
constexpr int kHandOverTimeoutMs = 2000;

struct Address {
  sockaddr_un addr{};
  socklen_t length = 0;
};

Address abstract_address(const std::string& name) {
  Address a;
  a.addr.sun_family = AF_UNIX;
  std::size_t n = std::min(name.size(), sizeof(a.addr.sun_path) - 1);
  std::memcpy(a.addr.sun_path + 1, name.data(), n);  // sun_path[0] == 0: abstract
  a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return a;
}

Address path_address(const std::string& path) {
  Address a;
  a.addr.sun_family = AF_UNIX;
  std::memcpy(a.addr.sun_path, path.data(), path.size());  // fits: checked by socket_path
  a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return a;
}

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Writes everything before the deadline (the socket is non-blocking).
bool send_all(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    pollfd p{fd, POLLOUT, 0};
    if (errno != EAGAIN || poll(&p, 1, ms_left(deadline)) <= 0) return false;
  }
  return true;
}

// Waits until the running instance has read the message and closed its end. A reset is no
// hand-over: the instance closed without reading it all (it was ending, or refused it). Nor is
// a reply: the instance read it but is ending and will not act on it.
bool await_close(int fd, Clock::time_point deadline) {
  char reply = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, ms_left(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::read(fd, &reply, 1);
    if (n == 0) return true;
    if (n > 0 || (errno != EINTR && errno != EAGAIN)) return false;
  }
}

// Connects without blocking: a holder whose queue is full, or that never accepts, must not
// stall start-up. -1 with errno when nobody listens (ECONNREFUSED, ENOENT) or time ran out.
int connect_before(const Address& address, Clock::time_point deadline) {
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0)
      return fd;
    int error = errno;
    close(fd);
    // A Unix socket answers EAGAIN at once when the holder's queue is full: try again shortly.
    if (error != EAGAIN || ms_left(deadline) == 0) {
      errno = error == EAGAIN ? ETIMEDOUT : error;
      return -1;
    }
    poll(nullptr, 0, 20);
  }
}

enum class Holder { Ours, Foreign, Silent, Nobody };

// Hands the launch to whoever holds the name, within the time-out.
Holder hand_over(const Address& address, const LaunchMessage& message) {
  auto deadline = Clock::now() + std::chrono::milliseconds(kHandOverTimeoutMs);
  support::UniqueFd fd(connect_before(address, deadline));
  if (!fd) return errno == ETIMEDOUT ? Holder::Silent : Holder::Nobody;
  if (!peer_is_current_user(fd.get())) return Holder::Foreign;
  bool delivered = send_all(fd.get(), encode_launch_message(message), deadline);
  if (delivered) shutdown(fd.get(), SHUT_WR);
  return delivered && await_close(fd.get(), deadline) ? Holder::Ours : Holder::Silent;
}

// A listening socket bound to `address`, or none with errno.
support::UniqueFd bind_listener(const Address& address) {
  support::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fd;
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0 &&
      listen(fd.get(), 16) == 0)
    return fd;
  int error = errno;
  fd.reset();
  errno = error;
  return fd;
}

std::optional<ino_t> inode_of(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_ino;
}

}  // namespace

std::string UnixSingleInstance::runtime_dir_from_environment() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  return dir && dir[0] == '/' ? dir : "";
}

std::string UnixSingleInstance::socket_path(const std::string& runtime_dir,
                                            std::string_view app_id) {
  if (runtime_dir.empty()) return {};
  struct stat st {};
  // Only a folder of our own that nobody else may enter keeps the name ours.
  if (stat(runtime_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return {};
  std::string path = runtime_dir + "/" + instance_socket_name(getuid(), app_id);
  return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : std::string();
}

UnixSingleInstance::UnixSingleInstance(std::shared_ptr<MainQueue> main, std::string runtime_dir)
    : main_(std::move(main)), runtime_dir_(std::move(runtime_dir)) {}

UnixSingleInstance::~UnixSingleInstance() {
  listener_.reset();  // stops answering before the name goes
  // Only the file this instance made: a later primary may have taken the name over.
  if (!bound_path_.empty() && inode_of(bound_path_) == bound_inode_) unlink(bound_path_.c_str());
}

// The launch is read on the listener thread; only the handler runs on the main thread. Once
// the main loop has ended the queue refuses it, and so the launch is refused too.
void UnixSingleInstance::serve(support::UniqueFd listening, Handler handler) {
  auto deliver = [main = main_, handler = std::move(handler)](LaunchMessage launch) {
    if (!handler) return true;
    return main->post([handler, launch = std::move(launch)]() mutable {
      handler(std::move(launch.args), std::move(launch.cwd));
    });
  };
  auto started = HandOverListener::start(std::move(listening), std::move(deliver));
  if (!started) {
    std::cerr << started.error() << "; later launches of Tovira will run on their own\n";
    return;
  }
  listener_ = std::move(*started);
}

Result<bool> UnixSingleInstance::acquire(std::string_view app_id, std::vector<std::string> args,
                                         std::string cwd, Handler on_second_launch) {
  std::string path = socket_path(runtime_dir_, app_id);
  Address address =
      path.empty() ? abstract_address(instance_socket_name(getuid(), app_id)) : path_address(path);
  // Two tries: the holder may be gone (a stale file, or a primary that was just exiting).
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (support::UniqueFd fd = bind_listener(address)) {
      if (!path.empty()) {
        bound_path_ = path;
        bound_inode_ = inode_of(path);
      }
      serve(std::move(fd), std::move(on_second_launch));
      return true;
    }
    if (errno != EADDRINUSE) return fail(std::string("single instance: ") + std::strerror(errno));
    Holder holder = hand_over(address, LaunchMessage{args, cwd});
    if (holder == Holder::Ours) return false;
    if (path.empty() && holder != Holder::Nobody) break;  // an abstract name we cannot reclaim
    // Our own folder: nobody answering, a holder that hangs or one that is ending gives up
    // the name.
    if (!path.empty()) unlink(path.c_str());
  }
  std::cerr << "Another process holds the Tovira instance socket without answering; "
               "running on its own\n";
  return true;
}

}  // namespace tovira::platform::gtk
