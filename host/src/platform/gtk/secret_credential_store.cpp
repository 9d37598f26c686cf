/*
 * Keeps credentials in the Secret Service through libsecret's blocking calls. Each operation looks
 * items up by the same schema and the same two attributes, service and account, so what store
 * writes is what load and remove find. Only store reports a failure to its caller.
 */
#include "platform/gtk/secret_credential_store.hpp"

#include <libsecret/secret.h>

#include <string>

namespace tovira::platform {
namespace {

// Static, so the pointer handed to libsecret stays valid; the entry with a null name ends the
// attribute list.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "com.brivon.tovira.Credential",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &schema;
}

// Frees the GError on every way out, including the paths that never read it.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  std::string message() const { return error ? error->message : "unknown Secret Service failure"; }
};

class SecretCredentialStore : public CredentialStore {
 public:
  std::optional<std::string> load(std::string_view service, std::string_view account) override {
    // The views need not end in a null character, which the C calls require, hence the copies.
    std::string s(service), a(account);
    ErrorHolder e;
    gchar* secret = secret_password_lookup_sync(credential_schema(), nullptr, &e.error, "service",
                                                s.c_str(), "account", a.c_str(), nullptr);
    // Null stands for both no such item and a failed lookup; the caller cannot tell them apart.
    if (!secret) return std::nullopt;
    std::string value(secret);
    secret_password_free(secret);
    return value;
  }

  Status store(std::string_view service, std::string_view account,
               std::string_view secret) override {
    std::string s(service), a(account), value(secret);
    // The label is display text, not a lookup key: account "main" and service "sync" give "main
    // (sync)".
    std::string label = a + " (" + s + ")";
    ErrorHolder e;
    gboolean ok = secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT,
                                             label.c_str(), value.c_str(), nullptr, &e.error,
                                             "service", s.c_str(), "account", a.c_str(), nullptr);
    if (!ok) return fail(e.message());
    return {};
  }

  void remove(std::string_view service, std::string_view account) override {
    std::string s(service), a(account);
    ErrorHolder e;
    secret_password_clear_sync(credential_schema(), nullptr, &e.error, "service", s.c_str(),
                               "account", a.c_str(), nullptr);
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_credential_store() {
  return std::make_unique<SecretCredentialStore>();
}

}  // namespace tovira::platform
