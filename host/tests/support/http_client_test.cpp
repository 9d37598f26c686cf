/*
 * Checks how a transfer ends when no answer comes: by a stop request during it, by one made before
 * it, or by its time-out. Each test has its own local server that lets connections in and stays
 * silent, so the client can't finish in the ordinary way. The error value tells the cases apart: a
 * stop gives kCancelled, a time-out something else.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "support/http_client.hpp"

namespace tovira::support {
namespace {

// A server that takes connections (the kernel's backlog does) and never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    // addr still holds port 0, which lets the kernel pick a free port; getsockname then writes
    // that port back into addr for url().
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      ADD_FAILURE() << "could not listen";
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

// A stop request is how the program ends transfers when it exits: a stalled server must not
// keep it waiting for the request's time-out.
TEST(HttpCancellation, AStopEndsAStalledTransferAtOnce) {
  SilentServer server;
  std::stop_source stop;
  auto client = HttpClient::create({.timeout = std::chrono::seconds(60), .stop = stop.get_token()});
  ASSERT_TRUE(client);
  // The task uses client and server by reference. The future is declared after both, so it is
  // destroyed first and waits for the task even when an assertion leaves the test early.
  auto sent = std::async(std::launch::async, [&] { return client->send({.url = server.url()}); });
  EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "the server never answers";
  stop.request_stop();
  // Ten seconds is far below the 60-second time-out, so a transfer that ends within it was not
  // ended by the time-out.
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto result = sent.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kCancelled);
}

TEST(HttpCancellation, AStopBeforeTheRequestSendsNothing) {
  SilentServer server;
  std::stop_source stop;
  stop.request_stop();
  auto client = HttpClient::create({.timeout = std::chrono::seconds(60), .stop = stop.get_token()});
  auto result = client->send({.url = server.url()});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kCancelled);
}

TEST(HttpCancellation, WithoutAStopTheTimeOutStillApplies) {
  SilentServer server;
  auto client = HttpClient::create({.timeout = std::chrono::milliseconds(200)});
  auto result = client->send({.url = server.url()});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error(), kCancelled);
}

}  // namespace
}  // namespace tovira::support
