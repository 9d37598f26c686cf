#pragma once

#include <string>

#include "auth/auth_options.hpp"
#include "auth/auth_session.hpp"
#include "auth/vault.hpp"
#include "platform/credential_store.hpp"
#include "platform/services.hpp"
#include "support/runtime.hpp"

namespace tovira::auth {

// Everything the sign-in commands reach: the shared state, the run time's blocking pool,
// the opener, the credential store under the application id, and the tunable limits.
struct AuthContext {
  AuthState& state;
  support::Runtime& runtime;
  platform::Opener& opener;
  platform::CredentialStore& credentials;
  std::string app_id;
  AuthOptions options = {};

  Vault vault() const { return Vault(credentials, runtime.blocking_pool(), app_id); }
};

}  // namespace tovira::auth
