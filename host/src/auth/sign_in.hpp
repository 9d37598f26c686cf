#pragma once

#include <asio/awaitable.hpp>

#include "auth/auth_context.hpp"
#include "auth/auth_session.hpp"
#include "support/result.hpp"

namespace tovira::auth {

// One interactive sign-in up to the new session: discovery, the browser round trip through
// the loopback receiver, the code exchange and the user profile. Touches no shared state.
asio::awaitable<Result<AuthSession>> sign_in(AuthContext& context);

}  // namespace tovira::auth
