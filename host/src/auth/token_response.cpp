/*
 * Decodes the token endpoint's JSON answers and performs the code exchange on top of them. The
 * exchange posts the form, then lets the HTTP status decide which decoder reads the body. The
 * decoders return plain descriptions, and the exchange wraps these in the user's texts, so other
 * callers of the decoders choose their own wording.
 */
#include "auth/token_response.hpp"

#include "auth/messages.hpp"
#include "auth/settings.hpp"
#include "support/strict_json.hpp"

namespace tovira::auth {

Result<TokenResponse> decode_token_response(std::string_view body) {
  auto reader = support::JsonObjectReader::parse(body);
  if (!reader) return fail(reader.error());
  auto access = reader->required_string("access_token");
  if (!access) return fail(access.error());
  // Two layers: the outer result fails when the field cannot be read, while a successful read may
  // still hold no value. Only the first ends the decoding.
  auto refresh = reader->optional_string("refresh_token");
  if (!refresh) return fail(refresh.error());
  auto id = reader->optional_string("id_token");
  if (!id) return fail(id.error());
  auto expires = reader->optional_int64("expires_in");
  if (!expires) return fail(expires.error());
  return TokenResponse{std::move(*access), std::move(*refresh), std::move(*id), *expires};
}

// A body that is not a JSON object or lacks "error" fails here, which callers take to mean that
// the provider gave no usable reason.
Result<OAuthError> decode_oauth_error(std::string_view body) {
  auto reader = support::JsonObjectReader::parse(body);
  if (!reader) return fail(reader.error());
  auto error = reader->required_string("error");
  if (!error) return fail(error.error());
  auto description = reader->optional_string("error_description");
  if (!description) return fail(description.error());
  return OAuthError{std::move(*error), std::move(*description)};
}

namespace {

// Takes the exchange by value so that its strings can be moved into the form. There is no client
// secret; the code verifier is the proof of origin.
std::vector<support::FormPair> exchange_form(CodeExchange exchange) {
  return {{"grant_type", "authorization_code"},
          {"code", std::move(exchange.code)},
          {"redirect_uri", std::move(exchange.redirect_uri)},
          {"client_id", std::string(kClientId)},
          {"code_verifier", std::move(exchange.code_verifier)},
          {"resource", std::move(exchange.resource)}};
}

}  // namespace

asio::awaitable<Result<TokenResponse>> exchange_code(const ProviderClient& client,
                                                     const Discovery& discovery,
                                                     CodeExchange exchange) {
  auto form = exchange_form(std::move(exchange));
  auto reply = co_await client.post_form(discovery.token_endpoint, std::move(form));
  if (!reply) co_return fail(messages::with_detail(messages::kExchangeTransport, reply.error()));
  if (reply->success()) {
    // The body can fail even after a success status, for instance when it passes the size limit;
    // both kinds of failure then share one message.
    auto tokens = reply->body ? decode_token_response(*reply->body)
                              : Result<TokenResponse>(fail(reply->body.error()));
    if (!tokens) co_return fail(messages::with_detail(messages::kTokenInvalid, tokens.error()));
    co_return std::move(*tokens);
  }
  auto oauth = reply->body ? decode_oauth_error(*reply->body)
                           : Result<OAuthError>(fail(reply->body.error()));
  // The decoding error is dropped, because it would describe the answer's format and not why the
  // login failed.
  if (!oauth) co_return fail(std::string(messages::kExchangeFailedBare));
  // The readable description is preferred, with the short code as the fallback: "invalid_grant" is
  // shown only if no description came.
  co_return fail(messages::with_detail(messages::kExchangeFailed,
                                       oauth->error_description.value_or(oauth->error)));
}

}  // namespace tovira::auth
