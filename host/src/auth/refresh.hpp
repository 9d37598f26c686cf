#pragma once

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>
#include <expected>
#include <string>

#include "auth/auth_options.hpp"
#include "auth/auth_session.hpp"

namespace tovira::auth {

// `retryable` is false only when the provider declared the refresh token dead (invalid_grant).
struct RefreshError {
  std::string message;
  bool retryable = true;
};

using RefreshResult = std::expected<AuthSession, RefreshError>;

// A full refresh: settings, its own HTTP client and discovery, then the refresh-token grant.
asio::awaitable<RefreshResult> refresh_session(const AuthOptions& options, asio::thread_pool& pool,
                                               std::string refresh_token);

}  // namespace tovira::auth
