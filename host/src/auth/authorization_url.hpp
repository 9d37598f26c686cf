#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::auth {

struct AuthorizationRequest {
  std::string_view endpoint;
  std::string_view redirect_uri;
  std::string_view state;
  std::string_view challenge;
  std::string_view resource;
};

// The endpoint with the eight sign-in parameters appended to any query it already has.
Result<std::string> build_authorization_url(const AuthorizationRequest& request);

}  // namespace tovira::auth
