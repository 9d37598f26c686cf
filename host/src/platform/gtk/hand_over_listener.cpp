#include "platform/gtk/hand_over_listener.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace tovira::platform::gtk {

namespace {

// One later launch whose message is still arriving.
struct Connection {
  support::UniqueFd fd;
  std::string received;
};

// The launch has sent everything: hand it on, or tell it that it was refused.
void finish(const Connection& connection, const HandOverListener::Deliver& deliver) {
  auto message = decode_launch_message(connection.received);
  if (message && !deliver(std::move(*message)))
    (void)::send(connection.fd.get(), &kLaunchRefused, 1, MSG_NOSIGNAL);
}

// Reads what has arrived. False once the connection is done with: handed on, or dropped.
bool keep_reading(Connection& connection, const HandOverListener::Deliver& deliver) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(connection.fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      connection.received.append(buffer, static_cast<std::size_t>(n));
      // Too long: closed with data unread, which the launch sees as a reset, not a hand-over.
      if (connection.received.size() > kMaxLaunchMessageBytes) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n == 0) finish(connection, deliver);
    return false;
  }
}

void accept_waiting(int listening, std::vector<Connection>& connections) {
  for (;;) {
    support::UniqueFd fd(accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: the socket stays readable, so wait rather than spin.
      if (errno != EAGAIN && errno != EWOULDBLOCK) poll(nullptr, 0, 100);
      return;
    }
    if (peer_is_current_user(fd.get())) connections.push_back({std::move(fd), {}});
  }
}

}  // namespace

bool peer_is_current_user(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == getuid();
}

HandOverListener::HandOverListener(support::UniqueFd listening, support::UniqueFd wake,
                                   Deliver deliver)
    : listening_(std::move(listening)), wake_(std::move(wake)), deliver_(std::move(deliver)) {}

Result<std::unique_ptr<HandOverListener>> HandOverListener::start(support::UniqueFd listening,
                                                                  Deliver deliver) {
  support::UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return fail(std::string("single instance: ") + std::strerror(errno));
  std::unique_ptr<HandOverListener> listener(
      new HandOverListener(std::move(listening), std::move(wake), std::move(deliver)));
  try {
    listener->thread_ = std::thread([self = listener.get()] { self->serve(); });
  } catch (const std::system_error& e) {
    return fail(std::string("single instance: ") + e.what());
  }
  return listener;
}

HandOverListener::~HandOverListener() {
  if (!thread_.joinable()) return;
  std::uint64_t one = 1;
  (void)!::write(wake_.get(), &one, sizeof one);
  thread_.join();
}

void HandOverListener::serve() {
  std::vector<Connection> connections;
  std::vector<pollfd> watched;
  for (;;) {
    watched.assign({{wake_.get(), POLLIN, 0}, {listening_.get(), POLLIN, 0}});
    for (const auto& connection : connections) watched.push_back({connection.fd.get(), POLLIN, 0});
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      std::cerr << "The Tovira instance socket stopped answering: " << std::strerror(errno) << "\n";
      break;
    }
    if (watched[0].revents != 0) break;
    // Backwards, so that erasing keeps the places of those still to look at.
    for (std::size_t i = connections.size(); i-- > 0;) {
      if (watched[i + 2].revents != 0 && !keep_reading(connections[i], deliver_))
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (watched[1].revents != 0) accept_waiting(listening_.get(), connections);
  }
  // A launch that already sent everything would take a plain close for a hand-over.
  for (const auto& connection : connections)
    (void)::send(connection.fd.get(), &kLaunchRefused, 1, MSG_NOSIGNAL);
}

}  // namespace tovira::platform::gtk
