#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace tovira::platform {

// The OS credential store, holding one secret per (service, account). Calls may block:
// never call them on the main thread.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> load(std::string_view service, std::string_view account) = 0;
  // Errors are the store's own plain description; the vault adds the user-facing text and
  // checks the record limits before calling.
  virtual Status store(std::string_view service, std::string_view account,
                       std::string_view secret) = 0;
  virtual void remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace tovira::platform
