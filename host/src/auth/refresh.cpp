/*
 * Renews a session from its refresh token and sorts each failure by whether another try makes
 * sense. Discovery, the grant and the profile fetch run in order, and the first failure ends the
 * run. Transport and decoding failures are retryable; only the provider's explicit verdict on the
 * grant can mark the token as dead.
 */
#include "auth/refresh.hpp"

#include "auth/discovery.hpp"
#include "auth/messages.hpp"
#include "auth/provider_client.hpp"

namespace tovira::auth {
namespace {

std::unexpected<RefreshError> retryable(std::string message) {
  return std::unexpected(RefreshError{std::move(message), true});
}

// A refused grant: only invalid_grant kills the token.
std::unexpected<RefreshError> refused(const Result<std::string>& body) {
  // Stays false when the body is unreadable or is not an OAuth error, so a 503 with an HTML page
  // leaves the token retryable.
  bool dead = false;
  if (body) {
    auto oauth = decode_oauth_error(*body);
    dead = oauth && oauth->error == "invalid_grant";
  }
  return std::unexpected(RefreshError{std::string(messages::kSessionExpired), !dead});
}

std::vector<support::FormPair> refresh_form(std::string refresh_token, std::string resource) {
  return {{"grant_type", "refresh_token"},
          {"refresh_token", std::move(refresh_token)},
          {"client_id", std::string(kClientId)},
          {"resource", std::move(resource)}};
}

}  // namespace

asio::awaitable<RefreshResult> refresh_session(const AuthOptions& options, asio::thread_pool& pool,
                                               std::string refresh_token) {
  auto issuer = load_issuer(options.environment);
  auto client = build_http_client(options, pool);
  if (!client) co_return retryable(client.error());
  auto discovery = co_await discover(*client, issuer);
  if (!discovery) co_return retryable(discovery.error());

  // The token is copied into the form because it may be needed again for the new session.
  auto form = refresh_form(refresh_token, load_resource(options.environment));
  auto reply = co_await client->post_form(discovery->token_endpoint, std::move(form));
  if (!reply)
    co_return retryable(messages::with_detail(messages::kRefreshTransport, reply.error()));
  if (!reply->success()) co_return refused(reply->body);

  auto tokens = reply->body ? decode_token_response(*reply->body)
                            : Result<TokenResponse>(fail(reply->body.error()));
  if (!tokens) co_return retryable(tokens.error());
  auto user = co_await fetch_user(*client, *discovery, *tokens);
  if (!user) co_return retryable(user.error());
  // A provider may omit the refresh token when it does not rotate it; the old one then carries
  // over, otherwise the session would lose its means of renewal.
  auto kept = tokens->refresh_token ? tokens->refresh_token : std::move(refresh_token);
  co_return build_session(*tokens, std::move(*user), std::move(kept), options.unix_now());
}

}  // namespace tovira::auth
