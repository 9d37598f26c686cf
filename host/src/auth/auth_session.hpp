#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "auth/auth_user.hpp"
#include "auth/token_response.hpp"
#include "support/async_mutex.hpp"

namespace tovira::auth {

inline constexpr std::int64_t kDefaultLifetimeSeconds = 900;
inline constexpr std::int64_t kExpiryMarginSeconds = 60;
inline constexpr std::int64_t kValidityMarginSeconds = 30;

struct AuthSession {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::int64_t expires_at = 0;  // Unix seconds
  AuthUser user;
};

// Counts the session as expired a minute before the provider does.
AuthSession build_session(const TokenResponse& tokens, AuthUser user,
                          std::optional<std::string> refresh_token, std::int64_t now);

bool is_usable(const AuthSession& session, std::int64_t now);

// The application-wide sign-in state: one asynchronous lock around the optional session.
// A holder may keep the lock across network requests, so refreshes never overlap.
class AuthState {
 public:
  class Access {
   public:
    Access(support::AsyncMutex::Guard guard, std::optional<AuthSession>& session)
        : guard_(std::move(guard)), session_(&session) {}
    std::optional<AuthSession>& session() { return *session_; }

   private:
    support::AsyncMutex::Guard guard_;
    std::optional<AuthSession>* session_;
  };

  asio::awaitable<Access> lock();

 private:
  support::AsyncMutex mutex_;
  std::optional<AuthSession> session_;
};

}  // namespace tovira::auth
