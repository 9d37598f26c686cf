/*
 * Declares the decoded forms of the token endpoint's answers and the request that trades a code
 * for tokens. Optional fields record what the provider left out, so callers must handle their
 * absence.
 */
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/discovery.hpp"
#include "auth/provider_client.hpp"
#include "support/result.hpp"

namespace tovira::auth {

struct TokenResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> id_token;
  // A lifetime in seconds counted from the answer, not a point in time; it is stored as received,
  // without a range check.
  std::optional<std::int64_t> expires_in;
};

struct OAuthError {
  std::string error;
  std::optional<std::string> error_description;
};

Result<TokenResponse> decode_token_response(std::string_view body);
Result<OAuthError> decode_oauth_error(std::string_view body);

// The redirect URI and verifier must belong to the same attempt as the code, or the provider
// refuses the exchange.
struct CodeExchange {
  std::string code;
  std::string redirect_uri;
  std::string code_verifier;
  std::string resource;
};

// Trades the authorization code for tokens at the token endpoint.
asio::awaitable<Result<TokenResponse>> exchange_code(const ProviderClient& client,
                                                     const Discovery& discovery,
                                                     CodeExchange exchange);

}  // namespace tovira::auth
