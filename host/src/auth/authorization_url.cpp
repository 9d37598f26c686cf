#include "auth/authorization_url.hpp"

#include "auth/messages.hpp"
#include "auth/settings.hpp"
#include "support/form_encoding.hpp"
#include "support/url.hpp"

namespace tovira::auth {

Result<std::string> build_authorization_url(const AuthorizationRequest& request) {
  auto url = support::Url::parse(request.endpoint);
  if (!url) return fail(messages::with_detail(messages::kBadAuthorizationUrl, url.error()));
  // The URL goes to the system opener: any other scheme could start an arbitrary handler.
  if (auto scheme = url->scheme(); scheme != "http" && scheme != "https")
    return fail(messages::with_detail(messages::kBadAuthorizationUrl,
                                      "the scheme `" + scheme + "` is not http or https"));
  // Appended as text: the URL parser would rewrite the escapes in lower case.
  std::string base = url->str();
  std::string fragment;
  if (auto hash = base.find('#'); hash != std::string::npos) {
    fragment = base.substr(hash);
    base.resize(hash);
  }
  if (!url->query().value_or("").empty())
    base += '&';
  else if (!base.ends_with('?'))
    base += '?';
  base += support::form_encode_pairs({
      {"response_type", "code"},
      {"client_id", std::string(kClientId)},
      {"redirect_uri", std::string(request.redirect_uri)},
      {"scope", std::string(kScopes)},
      {"state", std::string(request.state)},
      {"code_challenge", std::string(request.challenge)},
      {"code_challenge_method", "S256"},
      {"resource", std::string(request.resource)},
  });
  return base + fragment;
}

}  // namespace tovira::auth
