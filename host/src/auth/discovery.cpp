/*
 * Obtains the provider's configuration in three steps: fetch the document, decode it strictly,
 * then check it against the configured issuer. discover returns a document only after the check
 * has passed, and its failures carry user-facing messages, with the decoder's own text attached as
 * detail.
 */
#include "auth/discovery.hpp"

#include <algorithm>

#include "auth/messages.hpp"
#include "support/http_client.hpp"
#include "support/strict_json.hpp"

namespace tovira::auth {

Result<Discovery> decode_discovery(std::string_view body) {
  auto reader = support::JsonObjectReader::parse(body);
  if (!reader) return fail(reader.error());
  Discovery d;
  auto issuer = reader->required_string("issuer");
  if (!issuer) return fail(issuer.error());
  auto authorization = reader->required_string("authorization_endpoint");
  if (!authorization) return fail(authorization.error());
  auto token = reader->required_string("token_endpoint");
  if (!token) return fail(token.error());
  auto userinfo = reader->optional_string("userinfo_endpoint");
  if (!userinfo) return fail(userinfo.error());
  auto methods = reader->optional_string_array("code_challenge_methods_supported");
  if (!methods) return fail(methods.error());
  // A missing list of challenge methods becomes an empty one, so decoding succeeds and
  // check_discovery then rejects the document for lacking S256.
  return Discovery{std::move(*issuer), std::move(*authorization), std::move(*token),
                   std::move(*userinfo), methods->value_or(std::vector<std::string>{})};
}

Status check_discovery(const Discovery& discovery, std::string_view issuer) {
  // Trailing slashes are dropped from the document's side only: a stated "x/" matches the
  // configured "x", but a configured "x/" can never match. The caller must pass the issuer without
  // one.
  std::string_view stated = discovery.issuer;
  while (stated.ends_with('/')) stated.remove_suffix(1);
  if (stated != issuer) return fail(std::string(messages::kIssuerMismatch));
  if (std::ranges::find(discovery.code_challenge_methods_supported, "S256") ==
      discovery.code_challenge_methods_supported.end())
    return fail(std::string(messages::kNoS256));
  return {};
}

// The issuer is taken by value because it is needed again after the request suspends; the client
// is a reference and must outlive the coroutine.
asio::awaitable<Result<Discovery>> discover(const ProviderClient& client, std::string issuer) {
  auto url = issuer + "/.well-known/openid-configuration";
  auto reply = co_await client.get(std::move(url));
  if (!reply) co_return fail(messages::with_detail(messages::kDiscoveryTransport, reply.error()));
  // The status is tested before the body, so an error reply whose body can't be read is still
  // reported by its status.
  if (!reply->success()) {
    auto status =
        std::to_string(reply->status) + " " + std::string(support::reason_phrase(reply->status));
    co_return fail(messages::with_detail(messages::kDiscoveryStatus, status));
  }
  if (!reply->body)
    co_return fail(messages::with_detail(messages::kDiscoveryInvalid, reply->body.error()));
  auto discovery = decode_discovery(*reply->body);
  if (!discovery)
    co_return fail(messages::with_detail(messages::kDiscoveryInvalid, discovery.error()));
  if (auto checked = check_discovery(*discovery, issuer); !checked) co_return fail(checked.error());
  co_return std::move(*discovery);
}

}  // namespace tovira::auth
