#include "auth/loopback_receiver.hpp"

#include <array>
#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <memory>
#include <optional>
#include <stop_token>

#include "auth/callback_request.hpp"
#include "auth/messages.hpp"
#include "support/http_client.hpp"

namespace tovira::auth {
namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto kNoThrow = asio::experimental::as_tuple(asio::use_awaitable);

Status try_bind(tcp::acceptor& acceptor, std::uint16_t port) {
  asio::error_code ec;
  tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return fail(ec.message());
  // Lets a new attempt reuse the port while closed connections linger; a live listener
  // still makes the bind fail.
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    acceptor.close(ec);
    return fail(ec.message());
  }
  return {};
}

// Expires when the program asks the wait to stop; every wait of the loop races it.
using StopAlarm = asio::steady_timer;

// The connection, or nullopt when the deadline passed first.
asio::awaitable<Result<std::optional<tcp::socket>>> accept_until(tcp::acceptor& acceptor,
                                                                 std::chrono::nanoseconds limit,
                                                                 StopAlarm& alarm) {
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto first = co_await (acceptor.async_accept(kNoThrow) || timer.async_wait(kNoThrow) ||
                         alarm.async_wait(kNoThrow));
  if (first.index() == 1) co_return std::optional<tcp::socket>{};
  if (first.index() == 2)
    co_return fail(messages::with_detail(messages::kAcceptFailed, support::kCancelled));
  auto& [ec, socket] = std::get<0>(first);
  if (ec) co_return fail(messages::with_detail(messages::kAcceptFailed, ec.message()));
  co_return std::optional<tcp::socket>(std::move(socket));
}

// The bytes of one read; nullopt when it failed, took longer than `limit` or was stopped.
asio::awaitable<std::optional<std::string>> read_once(tcp::socket& socket,
                                                      std::chrono::milliseconds limit,
                                                      StopAlarm& alarm) {
  std::string buffer(kCallbackReadBytes, '\0');
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto first = co_await (socket.async_read_some(asio::buffer(buffer), kNoThrow) ||
                         timer.async_wait(kNoThrow) || alarm.async_wait(kNoThrow));
  if (first.index() != 0) co_return std::nullopt;
  auto [ec, n] = std::get<0>(first);
  if (ec == asio::error::eof)
    n = 0;  // an empty read is an empty request
  else if (ec)
    co_return std::nullopt;
  buffer.resize(n);
  co_return buffer;
}

asio::awaitable<Result<std::string>> callback_loop(LoginListener& listener, CallbackWait wait,
                                                   StopAlarm& alarm) {
  for (;;) {
    auto remaining = wait.deadline - std::chrono::steady_clock::now();
    if (remaining <= std::chrono::steady_clock::duration::zero())
      co_return fail(std::string(messages::kLoginTimedOut));
    auto accepted = co_await accept_until(listener.acceptor, remaining, alarm);
    if (!accepted) co_return fail(accepted.error());
    if (!*accepted) co_return fail(std::string(messages::kLoginTimedOut));
    tcp::socket socket = std::move(**accepted);

    auto request = co_await read_once(socket, wait.read_timeout, alarm);
    if (!request) continue;  // closed without an answer
    auto verdict = judge_callback_request(*request, wait.expected_state);
    co_await write_html_response(socket, verdict.status, verdict.page);
    if (verdict.outcome) co_return std::move(*verdict.outcome);
  }
}

}  // namespace

std::string LoginListener::redirect_uri() const {
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

Result<LoginListener> bind_login_listener(const asio::any_io_executor& executor,
                                          std::span<const std::uint16_t> ports) {
  for (auto port : ports) {
    tcp::acceptor acceptor(executor);
    if (try_bind(acceptor, port)) return LoginListener{std::move(acceptor), port};
  }
  return fail(std::string(messages::kPortsBusy));
}

std::string html_response(std::string_view status, std::string_view body) {
  std::string out = "HTTP/1.1 ";
  out.append(status);
  out += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  out += std::to_string(body.size());
  out += "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";
  out.append(body);
  return out;
}

asio::awaitable<void> write_html_response(tcp::socket& socket, std::string_view status,
                                          std::string_view body) {
  auto bytes = html_response(status, body);
  co_await asio::async_write(socket, asio::buffer(bytes), kNoThrow);
  asio::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

asio::awaitable<Result<std::string>> wait_for_callback(LoginListener& listener, CallbackWait wait) {
  // One strand for the whole loop: the acceptor, socket and timers are never touched in parallel.
  auto strand = asio::make_strand(listener.acceptor.get_executor());
  // Touched on the strand only. Set to the past, not cancelled: a wait that starts after the
  // stop request ends at once too.
  auto alarm = std::make_shared<StopAlarm>(strand, StopAlarm::time_point::max());
  std::stop_callback on_stop(wait.stop, [strand, alarm] {
    asio::post(strand, [alarm] { alarm->expires_at(StopAlarm::time_point::min()); });
  });
  co_return co_await asio::co_spawn(strand, callback_loop(listener, std::move(wait), *alarm),
                                    asio::use_awaitable);
}

}  // namespace tovira::auth
