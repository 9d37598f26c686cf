#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/provider_client.hpp"
#include "support/result.hpp"

namespace tovira::auth {

// The provider's configuration document.
struct Discovery {
  std::string issuer;
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::optional<std::string> userinfo_endpoint;
  std::vector<std::string> code_challenge_methods_supported;
};

// Strict decoding; the error is the parser's English description.
Result<Discovery> decode_discovery(std::string_view body);

// The checks applied to a decoded document against the configured issuer.
Status check_discovery(const Discovery& discovery, std::string_view issuer);

// Fetches and checks "{issuer}/.well-known/openid-configuration".
asio::awaitable<Result<Discovery>> discover(const ProviderClient& client, std::string issuer);

}  // namespace tovira::auth
