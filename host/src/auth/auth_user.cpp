/*
 * Finds out who signed in. fetch_user asks the userinfo endpoint with the access token and falls
 * back to the id_token's payload; both routes end in decode_user, so they accept the same claims.
 * user_json turns the result back into JSON.
 */
#include "auth/auth_user.hpp"

#include "auth/messages.hpp"
#include "support/base64url.hpp"
#include "support/strict_json.hpp"

namespace tovira::auth {
namespace {

Json optional_json(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// A transport error, an unsuccessful status, an unreadable body and a decoding error all come back
// as a failure. The caller drops the text, so these messages don't reach the user.
asio::awaitable<Result<AuthUser>> userinfo_user(const ProviderClient& client, std::string endpoint,
                                                std::string access_token) {
  auto reply = co_await client.get(std::move(endpoint), std::move(access_token));
  if (!reply) co_return fail(reply.error());
  if (!reply->success()) co_return fail("userinfo status");
  if (!reply->body) co_return fail(reply->body.error());
  co_return decode_user(*reply->body);
}

}  // namespace

Json user_json(const AuthUser& user) {
  return Json{{"sub", user.sub},
              {"name", optional_json(user.name)},
              {"email", optional_json(user.email)},
              {"picture", optional_json(user.picture)}};
}

// Only sub is required, but an optional claim that the reader rejects still fails the whole user
// instead of being skipped.
Result<AuthUser> decode_user(std::string_view body) {
  auto reader = support::JsonObjectReader::parse(body);
  if (!reader) return fail(reader.error());
  auto sub = reader->required_string("sub");
  if (!sub) return fail(sub.error());
  auto name = reader->optional_string("name");
  if (!name) return fail(name.error());
  auto email = reader->optional_string("email");
  if (!email) return fail(email.error());
  auto picture = reader->optional_string("picture");
  if (!picture) return fail(picture.error());
  return AuthUser{std::move(*sub), std::move(*name), std::move(*email), std::move(*picture)};
}

Result<AuthUser> id_token_user(std::string_view id_token) {
  auto dot = id_token.find('.');
  if (dot == std::string_view::npos) return fail("the id_token has no payload");
  auto payload = id_token.substr(dot + 1);
  // Without a second dot, find returns npos and substr keeps the rest, so both "aa.bb.cc" and
  // "aa.bb" give "bb".
  payload = payload.substr(0, payload.find('.'));
  auto bytes = support::base64url_decode(payload);
  if (!bytes) return fail(bytes.error());
  return decode_user(*bytes);
}

asio::awaitable<Result<AuthUser>> fetch_user(const ProviderClient& client,
                                             const Discovery& discovery,
                                             const TokenResponse& tokens) {
  if (discovery.userinfo_endpoint) {
    auto user = co_await userinfo_user(client, *discovery.userinfo_endpoint, tokens.access_token);
    if (user) co_return user;
  }
  // Reached when there is no endpoint or when asking it failed. A bad id_token isn't reported
  // separately either: it ends in the same kNoUser message.
  if (tokens.id_token) {
    if (auto user = id_token_user(*tokens.id_token)) co_return user;
  }
  co_return fail(std::string(messages::kNoUser));
}

}  // namespace tovira::auth
