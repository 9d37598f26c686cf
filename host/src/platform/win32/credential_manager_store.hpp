#pragma once

#include "platform/credential_store.hpp"

namespace tovira::platform::win32 {

// The signed-in Windows user's Credential Manager: one generic credential per
// (service, account), the secret as UTF-16 little-endian. Calls block; keep them off the
// main thread.
class CredentialManagerStore : public CredentialStore {
 public:
  std::optional<std::string> load(std::string_view service, std::string_view account) override;
  Status store(std::string_view service, std::string_view account,
               std::string_view secret) override;
  void remove(std::string_view service, std::string_view account) override;
};

}  // namespace tovira::platform::win32
