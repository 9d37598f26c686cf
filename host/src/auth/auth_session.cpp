/*
 * Fixes a session's expiry once, when it is built, and later compares it with the clock; AuthState
 * hands out the session together with its lock.
 */
#include "auth/auth_session.hpp"

#include <cstdint>

namespace tovira::auth {

AuthSession build_session(const TokenResponse& tokens, AuthUser user,
                          std::optional<std::string> refresh_token, std::int64_t now) {
  std::int64_t lifetime = tokens.expires_in.value_or(kDefaultLifetimeSeconds);
  // Saturates: a hostile lifetime near the 64-bit limits must not wrap around.
  std::int64_t expires_at = 0;
  if (__builtin_add_overflow(now - kExpiryMarginSeconds, lifetime, &expires_at))
    expires_at = lifetime > 0 ? INT64_MAX : INT64_MIN;
  return AuthSession{tokens.access_token, std::move(refresh_token), expires_at, std::move(user)};
}

// With now = 1000 and no stated lifetime, expires_at is 1000 - 60 + 900 = 1840, so the token is
// usable up to 1809.
bool is_usable(const AuthSession& session, std::int64_t now) {
  return session.expires_at > now + kValidityMarginSeconds;
}

asio::awaitable<AuthState::Access> AuthState::lock() {
  auto guard = co_await mutex_.lock();
  co_return Access(std::move(guard), session_);
}

}  // namespace tovira::auth
