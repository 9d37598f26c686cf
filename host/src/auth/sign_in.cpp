/*
 * Runs the authorization code flow as a chain of coroutines in which the first failure ends the
 * attempt and its message travels up. The browser part owns the listener and returns the code
 * together with the two values the token request must repeat. The client and the discovery result
 * live in the outermost frame, so the references passed down stay valid across every suspension.
 */
#include "auth/sign_in.hpp"

#include "auth/authorization_url.hpp"
#include "auth/discovery.hpp"
#include "auth/loopback_receiver.hpp"
#include "auth/messages.hpp"
#include "auth/pkce.hpp"
#include "auth/provider_client.hpp"

namespace tovira::auth {
namespace {

// The redirect URI and verifier travel with the code because the exchange must present the same
// values the authorization request was built from.
struct ReceivedCode {
  std::string code;
  std::string redirect_uri;
  std::string verifier;
};

asio::awaitable<Status> open_browser(AuthContext& context, std::string url) {
  // The job points into this frame, which stays alive because the coroutine awaits the job before
  // returning.
  auto job = [opener = &context.opener, u = &url] { return opener->open_url(*u); };
  auto opened = co_await support::run_blocking(context.runtime.blocking_pool(), job);
  if (!opened) co_return fail(messages::with_detail(messages::kOpenerFailed, opened.error()));
  co_return Status{};
}

// The browser round trip; the listener is closed when this returns.
asio::awaitable<Result<ReceivedCode>> receive_code(AuthContext& context,
                                                   const Discovery& discovery) {
  // Binding comes first: the redirect URI is taken from the bound listener, and the port must
  // already accept connections when the browser is sent back.
  auto listener =
      bind_login_listener(co_await asio::this_coro::executor, context.options.login_ports);
  if (!listener) co_return fail(listener.error());
  // 32 random bytes give a 43-character verifier, the shortest length PKCE allows.
  ReceivedCode received{{}, listener->redirect_uri(), random_token(32)};
  // 24 random bytes encode to 32 characters. The callback wait receives the same value to compare
  // against.
  auto state = random_token(24);
  // Only the hash of the verifier goes into the URL; the verifier itself stays here until the
  // exchange.
  auto url = build_authorization_url({.endpoint = discovery.authorization_endpoint,
                                      .redirect_uri = received.redirect_uri,
                                      .state = state,
                                      .challenge = pkce_challenge(received.verifier),
                                      .resource = load_resource(context.options.environment)});
  if (!url) co_return fail(url.error());
  if (auto opened = co_await open_browser(context, std::move(*url)); !opened)
    co_return fail(opened.error());

  // The clock starts after the browser has been opened, so a slow opener does not use up the
  // user's time.
  auto deadline = std::chrono::steady_clock::now() + context.options.login_timeout;
  // Arguments are named first: g++ 12 destroys braced temporaries in co_await twice.
  CallbackWait wait{std::move(state), deadline, context.options.read_timeout, context.options.stop};
  auto code = co_await wait_for_callback(*listener, std::move(wait));
  if (!code) co_return fail(code.error());
  received.code = std::move(*code);
  co_return received;
}

}  // namespace

asio::awaitable<Result<AuthSession>> sign_in(AuthContext& context) {
  auto issuer = load_issuer(context.options.environment);
  auto client = build_http_client(context.options, context.runtime.blocking_pool());
  if (!client) co_return fail(client.error());
  auto discovery = co_await discover(*client, issuer);
  if (!discovery) co_return fail(discovery.error());

  auto received = co_await receive_code(context, *discovery);
  if (!received) co_return fail(received.error());

  CodeExchange exchange{std::move(received->code), std::move(received->redirect_uri),
                        std::move(received->verifier), load_resource(context.options.environment)};
  auto tokens = co_await exchange_code(*client, *discovery, std::move(exchange));
  if (!tokens) co_return fail(tokens.error());
  auto user = co_await fetch_user(*client, *discovery, *tokens);
  if (!user) co_return fail(user.error());
  // The refresh token is passed on as an optional, so a provider that issued none still yields a
  // session.
  co_return build_session(*tokens, std::move(*user), tokens->refresh_token,
                          context.options.unix_now());
}

}  // namespace tovira::auth
