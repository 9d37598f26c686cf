/*
 * Drives the login callback wait over real loopback sockets and checks both what the browser
 * receives and how the attempt ends. The fixture binds one port, `start` launches the wait as a
 * coroutine on the runtime's threads and hands back a future, and the test thread then plays the
 * browser with blocking `browse` calls. The future stays pending while requests are refused, and
 * becomes ready on a callback with the right state or at the deadline. Threads that are still
 * connecting after that need the acceptor closed before they are joined.
 */
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <future>
#include <thread>

#include "auth/auth_test_support.hpp"
#include "auth/loopback_receiver.hpp"
#include "auth/result_pages.hpp"

namespace tovira::auth {
namespace {

using namespace std::chrono_literals;
using authtest::browse;

constexpr std::string_view kState = "the-state";

// The query and headers are pasted in raw, so a test percent-encodes its own values and ends each
// extra header with CRLF.
std::string callback(std::string query, std::string headers = "") {
  return "GET /callback?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

class LoopbackReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a single candidate port there is nothing to fall back on: if it is taken in the
    // meantime, setup fails here instead of later in the test.
    auto ports = std::vector<std::uint16_t>{authtest::free_port()};
    auto bound = bind_login_listener(runtime_.executor(), ports);
    ASSERT_TRUE(bound.has_value()) << bound.error();
    listener_.emplace(std::move(*bound));
  }

  // `limit` becomes an absolute deadline at the moment of this call and covers the whole attempt;
  // `read_timeout` is passed as a duration. The listener is taken from the fixture, so the future
  // has to finish before the fixture goes away.
  std::future<Result<std::string>> start(std::chrono::milliseconds limit = 60s,
                                         std::chrono::milliseconds read_timeout = 5s) {
    CallbackWait wait{std::string(kState), std::chrono::steady_clock::now() + limit, read_timeout};
    return asio::co_spawn(runtime_.executor(), wait_for_callback(*listener_, std::move(wait)),
                          asio::use_future);
  }

  std::uint16_t port() const { return listener_->port; }

  struct Visit {
    Result<std::string> outcome;
    std::vector<std::string> answers;
  };
  // Sends the requests one after another from a browser thread until the attempt ends; the
  // listener is then closed, so requests the attempt no longer serves fail instead of hanging.
  Visit visit_in_order(std::future<Result<std::string>> result, std::vector<std::string> requests) {
    std::vector<std::string> answers;
    // The thread borrows `requests` and `answers` from this frame. That holds because it is joined
    // before the return, and `answers` is read only after that join, so it needs no lock.
    std::thread browser([&] {
      for (const auto& request : requests) answers.push_back(browse(port(), request));
    });
    // The outcome comes first: closing the acceptor before it is ready would cut off the attempt
    // under test.
    auto outcome = result.get();
    listener_->acceptor.close();
    browser.join();
    return {std::move(outcome), std::move(answers)};
  }

  // Declared before the listener so that it is destroyed after it: the acceptor is bound to this
  // runtime's executor.
  support::Runtime runtime_{2, 2};
  std::optional<LoginListener> listener_;
};

TEST_F(LoopbackReceiver, AnswersAFaviconAndKeepsWaitingForTheCallback) {
  auto result = start();
  EXPECT_EQ(browse(port(), "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
            html_response("404 Not Found", error_page(PageLanguage::Pt, "Caminho inválido.")));
  // The repeated `code` shows that the last value wins (a, then b, gives "b"), and the upper-case
  // language tag still selects the Spanish page.
  EXPECT_EQ(browse(port(), callback("code=a&state=the-state&code=b", "Accept-Language: ES-es\r\n")),
            html_response("200 OK", success_page(PageLanguage::Es)));
  EXPECT_EQ(result.get(), "b");
}

// Requests without the attempt's state come from anyone who can reach the port (a page in the
// browser, a local process): they are refused and the real callback still signs in.
TEST_F(LoopbackReceiver, RefusesCallbacksWithoutTheStateAndKeepsWaiting) {
  // The five refused requests cover a wrong state and a missing one, each with an error and with a
  // code. "the-state2" begins with the right value, so a comparison by prefix would let it
  // through.
  auto visit = visit_in_order(start(), {
                                           callback("error=access_denied&state=other"),
                                           callback("error=access_denied"),
                                           callback("code=forged&state=other"),
                                           callback("code=forged&state=the-state2"),
                                           callback("code=forged"),
                                           callback("code=right&state=the-state"),
                                       });
  EXPECT_EQ(visit.outcome, "right");
  auto refused = html_response("400 Bad Request",
                               error_page(PageLanguage::Pt, "O estado do login não confere."));
  ASSERT_EQ(visit.answers.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(visit.answers[i], refused) << "request " << i;
  EXPECT_EQ(visit.answers[5], html_response("200 OK", success_page(PageLanguage::Pt)));
}

TEST_F(LoopbackReceiver, AProviderErrorWithTheStateEndsTheAttemptWithItsDescription) {
  auto result = start();
  // The description arrives form-encoded: %C3%A1 is the UTF-8 for "á" and "+" is a space. The page
  // shows the decoded text alone, while the outcome puts a sentence in front of it.
  auto answer =
      browse(port(), callback("error=access_denied&error_description=Usu%C3%A1rio+cancelou&"
                              "state=the-state"));
  EXPECT_EQ(answer,
            html_response("400 Bad Request", error_page(PageLanguage::Pt, "Usuário cancelou")));
  EXPECT_EQ(result.get().error(), "O login Brivon foi recusado: Usuário cancelou");
}

TEST_F(LoopbackReceiver, ClosesASilentConnectionWithoutAnswerAndCarriesOn) {
  // The short read timeout drops the silent connection after 100 ms, long before the 60 s attempt
  // would end.
  auto result = start(60s, 100ms);
  EXPECT_EQ(browse(port(), ""), "");  // connects, sends nothing, gets nothing
  // The method is not limited to GET, and the values are still taken from the query, not from the
  // body "x=y".
  EXPECT_EQ(browse(port(), "POST /callback?state=the-state&code=c HTTP/1.1\r\n\r\nx=y"),
            html_response("200 OK", success_page(PageLanguage::Pt)));
  EXPECT_EQ(result.get(), "c");
}

TEST_F(LoopbackReceiver, JudgesOnlyTheFirstReadOfAnOversizedRequest) {
  auto result = start();
  // The padding follows the request line, so the state and code are already in the first bytes to
  // arrive and the 40,000 bytes after them are not needed.
  std::string big =
      callback("state=the-state&code=big", "X-Pad: " + std::string(40000, 'p') + "\r\n");
  // The answer is not compared: closing a socket with unread input can reset the connection before
  // the client has read the reply.
  browse(port(), big);
  EXPECT_EQ(result.get(), "big");
}

TEST_F(LoopbackReceiver, EndsAtTheDeadlineWithoutConnections) {
  // Nobody connects, so the deadline has to interrupt a pending accept, not just be checked
  // between connections.
  auto result = start(50ms);
  EXPECT_EQ(result.get().error(), "O login demorou demais. Tente novamente.");
}

TEST_F(LoopbackReceiver, EndsAtTheDeadlineEvenWhileConnectionsKeepArriving) {
  // The read timeout is longer than the whole attempt, so it cannot be what ends the wait at 300
  // ms.
  auto result = start(300ms, 1s);
  std::atomic<bool> done = false;
  std::thread flood([&] {
    while (!done) browse(port(), "GET /favicon.ico HTTP/1.1\r\n\r\n");
  });
  auto outcome = result.get();
  // Raised before the close, so the flood thread leaves its loop once its current request returns.
  done = true;
  listener_->acceptor.close();  // resets the connections nobody will accept any more
  flood.join();
  EXPECT_EQ(outcome.error(), "O login demorou demais. Tente novamente.");
}

TEST_F(LoopbackReceiver, AFloodOfJunkNeverEndsTheAttemptNorPassesAWrongState) {
  auto result = start(60s, 50ms);
  std::vector<std::string> junk = {
      "",
      std::string("\x00\xff\xfe\r\n\r\n", 6),
      "GET",
      "GET :99999/callback HTTP/1.1\r\n\r\n",
      "GET //127.0.0.1/callback HTTP/1.1\r\n\r\n",
      "GET /callback/../favicon.ico?code=x HTTP/1.1\r\n\r\n",
      std::string(20000, 'A'),
      "BREW /coffee HTTP/1.1\r\nAccept-Language: " + std::string(5000, 'e') + "\r\n\r\n",
  };
  std::vector<std::thread> floods;
  for (int t = 0; t < 4; ++t) {
    floods.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        // Each thread starts at a different entry, so different kinds of junk overlap: thread 3 at
        // i = 6 sends entry 9 % 8 = 1. Together they make 4 * 30 = 120 connections.
        browse(port(), junk[(i + t) % junk.size()]);
      }
    });
  }
  for (auto& f : floods) f.join();
  // Polls without blocking: a timeout means that none of the junk has ended the attempt, either
  // with a code or with an error.
  EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
  browse(port(), callback("state=the-state&code=right"));
  EXPECT_EQ(result.get(), "right");
}

TEST(LoginListener, TakesTheNextPortWhenTheFirstIsBusyAndFailsWhenAllAre) {
  support::Runtime runtime(1, 1);
  asio::io_context io;
  // Port 0 lets the system choose. The acceptor stays open until the end of the test, which keeps
  // `taken` busy for both binds.
  asio::ip::tcp::acceptor busy(io, {asio::ip::address_v4::loopback(), 0});
  std::uint16_t taken = busy.local_endpoint().port();
  std::uint16_t free = authtest::free_port();

  std::vector<std::uint16_t> ports = {taken, free};
  auto second = bind_login_listener(runtime.executor(), ports);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(second->port, free);
  EXPECT_EQ(second->redirect_uri(), "http://127.0.0.1:" + std::to_string(free) + "/callback");

  // `second` is still alive and holds `free`, so the same list now has no port left.
  auto none = bind_login_listener(runtime.executor(), ports);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(),
            "As portas locais do login estão ocupadas. Feche outro Tovira e tente novamente.");
}

}  // namespace
}  // namespace tovira::auth
