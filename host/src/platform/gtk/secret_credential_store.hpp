#pragma once

#include <memory>

#include "platform/credential_store.hpp"

namespace tovira::platform {

// The Secret Service (libsecret) as credential store: one item per (service, account) in the
// default collection. Calls block on D-Bus: never on the main thread.
std::unique_ptr<CredentialStore> make_secret_credential_store();

}  // namespace tovira::platform
