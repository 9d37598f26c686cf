#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "auth/discovery.hpp"
#include "auth/provider_client.hpp"
#include "auth/token_response.hpp"
#include "platform/json.hpp"
#include "support/result.hpp"

namespace tovira::auth {

struct AuthUser {
  std::string sub;
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> picture;
  bool operator==(const AuthUser&) const = default;
};

// {"sub", "name", "email", "picture"}, absent values as null.
Json user_json(const AuthUser& user);

// A userinfo body or id_token payload.
Result<AuthUser> decode_user(std::string_view body);

// The claims in the id_token's payload, read (not verified); the payload must be unpadded
// base64url.
Result<AuthUser> id_token_user(std::string_view id_token);

// The userinfo endpoint first, then the id_token.
asio::awaitable<Result<AuthUser>> fetch_user(const ProviderClient& client,
                                             const Discovery& discovery,
                                             const TokenResponse& tokens);

}  // namespace tovira::auth
