#include "platform/gtk/unix_single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iostream>

#include "platform/gtk/launch_message.hpp"

namespace tovira::platform::gtk {

namespace {

constexpr int kHandOverTimeoutMs = 5000;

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

bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == getuid();
}

Status send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return fail(std::strerror(errno));
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

// Waits until the running instance has read the message and closed its end.
void await_close(int fd) {
  char sink[64];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, kHandOverTimeoutMs) > 0) {
    ssize_t n = ::read(fd, sink, sizeof sink);
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

enum class Connected { Ours, Foreign, Nobody };

Connected hand_over(const Address& address, const LaunchMessage& message) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Connected::Nobody;
  Connected result = Connected::Nobody;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0) {
    result = Connected::Foreign;
    if (peer_is_us(fd) && send_all(fd, encode_launch_message(message))) {
      shutdown(fd, SHUT_WR);
      await_close(fd);
      result = Connected::Ours;
    }
  }
  close(fd);
  return result;
}

}  // namespace

UnixSingleInstance::~UnixSingleInstance() {
  for (auto& [fd, connection] : connections_) {
    g_source_remove(connection.source);
    close(fd);
  }
  if (listener_source_) g_source_remove(listener_source_);
  if (listener_ >= 0) close(listener_);
}

Result<bool> UnixSingleInstance::acquire(std::string_view app_id, std::vector<std::string> args,
                                         std::string cwd, Handler on_second_launch) {
  Address address = abstract_address(instance_socket_name(getuid(), app_id));
  // Two tries: a primary that is just exiting may refuse the connection and free the name.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(std::string("single instance: ") + std::strerror(errno));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address.addr), address.length) == 0 &&
        listen(fd, 16) == 0) {
      listener_ = fd;
      handler_ = std::move(on_second_launch);
      listener_source_ = g_unix_fd_add(fd, G_IO_IN, on_listener, this);
      return true;
    }
    int bind_error = errno;
    close(fd);
    if (bind_error != EADDRINUSE) {
      return fail(std::string("single instance: ") + std::strerror(bind_error));
    }
    switch (hand_over(address, LaunchMessage{args, cwd})) {
      case Connected::Ours:
        return false;
      case Connected::Foreign:
        // Someone else holds our name; run on our own rather than talk to them.
        std::cerr << "Another user's process holds the Tovira instance socket; running alone\n";
        return true;
      case Connected::Nobody:
        break;
    }
  }
  return fail("single instance: the running instance does not answer");
}

gboolean UnixSingleInstance::on_listener(gint, GIOCondition, gpointer self) {
  static_cast<UnixSingleInstance*>(self)->accept_one();
  return G_SOURCE_CONTINUE;
}

void UnixSingleInstance::accept_one() {
  int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  if (!peer_is_us(fd)) {
    close(fd);
    return;
  }
  guint source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                               on_connection, this);
  connections_.emplace(fd, Connection{fd, source, {}});
}

gboolean UnixSingleInstance::on_connection(gint fd, GIOCondition, gpointer self) {
  auto* instance = static_cast<UnixSingleInstance*>(self);
  auto& connection = instance->connections_.at(fd);
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      connection.received.append(buffer, static_cast<std::size_t>(n));
      if (connection.received.size() > kMaxLaunchMessageBytes) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (n == 0) {
      auto message = decode_launch_message(connection.received);
      if (message && instance->handler_) instance->handler_(message->args, message->cwd);
    }
    break;
  }
  // Closing tells the second launch that it may exit.
  connection.source = 0;
  instance->drop(fd);
  return G_SOURCE_REMOVE;
}

void UnixSingleInstance::drop(int fd) {
  auto found = connections_.find(fd);
  if (found == connections_.end()) return;
  if (found->second.source) g_source_remove(found->second.source);
  close(fd);
  connections_.erase(found);
}

}  // namespace tovira::platform::gtk
