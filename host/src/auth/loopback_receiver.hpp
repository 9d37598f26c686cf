#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::auth {

inline constexpr std::size_t kCallbackReadBytes = 16384;

// The loopback listener of one sign-in attempt; closing it frees the port.
struct LoginListener {
  asio::ip::tcp::acceptor acceptor;
  std::uint16_t port = 0;
  std::string redirect_uri() const;
};

// Binds 127.0.0.1 on the first of `ports` that is free.
Result<LoginListener> bind_login_listener(const asio::any_io_executor& executor,
                                          std::span<const std::uint16_t> ports);

struct CallbackWait {
  std::string expected_state;
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds read_timeout{5000};
  std::stop_token stop;  // the program is ending: the wait ends at once
};

// Serves browser requests one at a time until the callback ends the attempt: the code, or a
// failure message.
asio::awaitable<Result<std::string>> wait_for_callback(LoginListener& listener, CallbackWait wait);

// The exact bytes of a result page answer.
std::string html_response(std::string_view status, std::string_view body);

// Writes the answer in one go, ignoring failures, and drops the connection.
asio::awaitable<void> write_html_response(asio::ip::tcp::socket& socket, std::string_view status,
                                          std::string_view body);

}  // namespace tovira::auth
