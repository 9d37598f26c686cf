#pragma once

#include <asio/awaitable.hpp>

#include "auth/auth_context.hpp"
#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::auth {

// Restores the session from the stored refresh token when there is none yet. Fails only
// when the provider could not be asked (the stored token stays for the next try).
asio::awaitable<Status> ensure_session(AuthContext& context);

// The sign-in commands. Success values: {"user": …} or null, an access token or null, null.
// Failures are the user-facing messages.
asio::awaitable<Result<Json>> desktop_auth_login(AuthContext& context);
asio::awaitable<Result<Json>> desktop_auth_session(AuthContext& context);
asio::awaitable<Result<Json>> desktop_auth_access_token(AuthContext& context);
asio::awaitable<Result<Json>> desktop_auth_refresh(AuthContext& context);
asio::awaitable<Result<Json>> desktop_auth_logout(AuthContext& context);

}  // namespace tovira::auth
