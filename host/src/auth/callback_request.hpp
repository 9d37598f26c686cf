#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::auth {

// What one browser request to the loopback receiver gets, and whether it ends the attempt
// (with the authorization code or a failure message).
struct CallbackVerdict {
  std::string_view status;  // "200 OK", "400 Bad Request" or "404 Not Found"
  std::string page;
  std::optional<Result<std::string>> outcome;
};

// Judges the bytes of one read from a browser connection against the attempt's state.
CallbackVerdict judge_callback_request(std::string_view raw, std::string_view expected_state);

}  // namespace tovira::auth
