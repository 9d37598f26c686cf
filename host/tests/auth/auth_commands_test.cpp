/*
 * Runs the sign-in commands against a scripted provider, an in-memory credential store and a
 * recording browser opener, with a fixed clock. Tests arrange a session in memory, a stored
 * refresh token or both, run commands to the end or start them side by side, then look at the
 * answer, the stored token and the requests the provider saw. The recurring rule is that a final
 * rejection forgets the session and its token, while a failure that may pass keeps them. Tests
 * about overlapping commands use signals to fix the order of events before the next step starts.
 */
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <future>
#include <memory>

#include "auth/auth_commands.hpp"
#include "auth/auth_test_support.hpp"
#include "auth/vault.hpp"
#include "support/form_encoding.hpp"
#include "support/url.hpp"

namespace tovira::auth {
namespace {

using namespace std::chrono_literals;
using authtest::ScriptedReply;
using authtest::ScriptedRequest;
using authtest::token_body;

constexpr std::string_view kApp = "com.brivon.tovira.test";
constexpr std::int64_t kNow = 1'700'000'000;

// The answer expected once a session comes from the provider. Its user-1 differs from the user-0
// that install() sets, so tests can tell a new session from the earlier one.
const Json kAna = Json::parse(
    R"({"user":{"sub":"user-1","name":"Ana","email":"ana@tovira.test","picture":null}})");

class AuthCommands : public ::testing::Test {
 protected:
  // The default provider grants every token request. It reads `token_delay_` when a request
  // arrives, so a test can change the delay after construction, and it raises the signal before
  // the reply is delayed.
  AuthCommands() {
    context_.options.unix_now = [] { return kNow; };
    context_.options.login_ports = {authtest::free_port()};
    provider_.token = [this](const ScriptedRequest&) {
      token_asked_.raise();
      return ScriptedReply{.body = token_body("new-at", {{"refresh_token", "new-rt"}}),
                           .delay = token_delay_};
    };
  }

  using Command = asio::awaitable<Result<Json>> (*)(AuthContext&);
  Result<Json> run(Command command) { return authtest::run_sync(runtime_, command(context_)); }
  // Returns at once with the command running on the runtime, which lets a test overlap it with
  // another one; run() waits for the result instead.
  std::future<Result<Json>> start(Command command) {
    return asio::co_spawn(runtime_.executor(), command(context_), asio::use_future);
  }

  // Writes past the commands and the vault, under the same service and name that the vault uses,
  // as if an earlier run had left the token there.
  void store_token(std::string token) {
    credentials_.put(std::string(kApp), "brivon-refresh-token", token);
  }
  std::optional<std::string> stored() const {
    return credentials_.get(kApp, "brivon-refresh-token");
  }
  void sign_in_as(std::int64_t expires_in, std::optional<std::string> refresh_token) {
    authtest::run_sync(runtime_, install(expires_in, std::move(refresh_token)));
  }
  // Takes the same lock as the commands before replacing the session. `expires_in` counts seconds
  // from kNow, so zero or a negative value installs a session that has already expired.
  asio::awaitable<void> install(std::int64_t expires_in, std::optional<std::string> refresh_token) {
    auto access = co_await state_.lock();
    access.session() = AuthSession{"old-at",
                                   std::move(refresh_token),
                                   kNow + expires_in,
                                   {"user-0", "Old", std::nullopt, std::nullopt}};
  }

  support::Runtime runtime_{2, 4};
  authtest::FakeProvider provider_;
  std::chrono::milliseconds token_delay_{0};
  authtest::Signal token_asked_;  // the token endpoint got a request
  AuthState state_;
  authtest::RecordingOpener opener_;
  authtest::MemoryCredentialStore credentials_;
  // Declared last because members are built in order: it refers to those above, and
  // provider_.options() is called while it is being built. Tests adjust its options before running
  // a command.
  AuthContext context_{state_,       runtime_,          opener_,
                       credentials_, std::string(kApp), provider_.options()};
};

TEST_F(AuthCommands, FirstStartWithNothingStoredAsksNobody) {
  EXPECT_EQ(run(desktop_auth_session).value(), nullptr);
  EXPECT_EQ(run(desktop_auth_access_token).value(), nullptr);
  EXPECT_EQ(run(desktop_auth_refresh).value(), nullptr);
  EXPECT_EQ(run(desktop_auth_logout).value(), nullptr);
  EXPECT_TRUE(provider_.requests().empty());
}

// The first call spends the stored token on a refresh and the later ones are answered from memory,
// hence a single token request. The provider's replacement token must take the place of the spent
// one in the store.
TEST_F(AuthCommands, RestoresTheSessionFromTheStoredTokenWithOneRefresh) {
  store_token("stored-rt");
  EXPECT_EQ(run(desktop_auth_session).value(), kAna);
  EXPECT_EQ(run(desktop_auth_session).value(), kAna);
  EXPECT_EQ(run(desktop_auth_access_token).value(), "new-at");
  EXPECT_EQ(provider_.count("/token"), 1u);
  EXPECT_EQ(stored(), "new-rt");
}

TEST_F(AuthCommands, AStoredTokenRejectedWithInvalidGrantIsForgotten) {
  store_token("dead-rt");
  provider_.token = [](const ScriptedRequest&) {
    return ScriptedReply{.status = 400, .body = R"({"error":"invalid_grant"})"};
  };
  EXPECT_EQ(run(desktop_auth_session).value(), nullptr);
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(AuthCommands, AnUnreachableProviderKeepsTheStoredToken) {
  store_token("kept-rt");
  // Points the issuer at a port that was free a moment ago, where nothing is expected to answer.
  // The failure says nothing about the token, so it has to survive for a later attempt.
  context_.options.environment = [port = authtest::free_port()](std::string_view name) {
    return name == kIssuerVariable
               ? std::optional<std::string>("http://127.0.0.1:" + std::to_string(port))
               : std::nullopt;
  };
  auto session = run(desktop_auth_session);
  ASSERT_FALSE(session.has_value());
  EXPECT_TRUE(session.error().starts_with("Não foi possível falar com a Brivon: "))
      << session.error();
  EXPECT_EQ(stored(), "kept-rt");
}

// With 40 seconds left the token is returned without a request; with 20 left it falls inside the
// margin and is refreshed first.
TEST_F(AuthCommands, RefreshesOnlyWithinThirtySecondsOfExpiry) {
  sign_in_as(40, "rt");
  EXPECT_EQ(run(desktop_auth_access_token).value(), "old-at");
  EXPECT_TRUE(provider_.requests().empty());

  sign_in_as(20, "rt");
  EXPECT_EQ(run(desktop_auth_access_token).value(), "new-at");
  EXPECT_EQ(provider_.count("/token"), 1u);
  // The token request is the second one the provider saw. The trailing & makes sure the value is
  // exactly "rt" and not just a prefix.
  EXPECT_NE(provider_.requests().at(1).body.find("refresh_token=rt&"), std::string::npos);
  EXPECT_EQ(stored(), "new-rt");
  EXPECT_EQ(run(desktop_auth_session).value(), kAna);
}

// With nothing to refresh with, the expired access token is withheld and no request goes out, but
// the session keeps its user.
TEST_F(AuthCommands, AnExpiredSessionWithoutRefreshTokenStillShowsItsUser) {
  sign_in_as(-10, std::nullopt);
  EXPECT_EQ(run(desktop_auth_access_token).value(), nullptr);
  EXPECT_EQ(run(desktop_auth_session).value()["user"]["sub"], "user-0");
  EXPECT_EQ(run(desktop_auth_refresh).value(), nullptr);
  EXPECT_TRUE(provider_.requests().empty());
}

TEST_F(AuthCommands, ConcurrentAccessTokenCallsOnAnExpiredSessionRefreshOnce) {
  sign_in_as(0, "rt");
  token_delay_ = 200ms;  // keeps the first refresh running while the second call waits
  auto first = start(desktop_auth_access_token);
  // Waiting for the provider to see the first request guarantees that the second call starts
  // during the refresh. It then gets the lock after the new session is in place, finds it fresh
  // and asks for nothing.
  ASSERT_TRUE(token_asked_.wait()) << "the first call refreshes, holding the lock";
  auto second = start(desktop_auth_access_token);
  EXPECT_EQ(first.get().value(), "new-at");
  EXPECT_EQ(second.get().value(), "new-at");
  EXPECT_EQ(provider_.count("/token"), 1u);
}

TEST_F(AuthCommands, ARetryableRefreshFailureKeepsSessionAndToken) {
  sign_in_as(0, "rt");
  store_token("rt");
  // A server error without a readable error code doesn't prove the token dead, so the command
  // fails but memory and store stay as they were. Compare the invalid_grant answer in the next
  // test, which clears both.
  provider_.token = [](const ScriptedRequest&) {
    return ScriptedReply{.status = 500, .body = "<html></html>"};
  };
  EXPECT_EQ(run(desktop_auth_refresh).error(), "Sua sessão expirou. Entre novamente.");
  EXPECT_EQ(run(desktop_auth_session).value()["user"]["sub"], "user-0");
  EXPECT_EQ(stored(), "rt");
}

TEST_F(AuthCommands, ADeadTokenDuringAccessTokenSignsOut) {
  sign_in_as(0, "rt");
  store_token("rt");
  provider_.token = [](const ScriptedRequest&) {
    return ScriptedReply{.status = 400, .body = R"({"error":"invalid_grant"})"};
  };
  EXPECT_EQ(run(desktop_auth_access_token).value(), nullptr);
  EXPECT_EQ(run(desktop_auth_session).value(), nullptr);
  EXPECT_EQ(stored(), std::nullopt);
}

// A forced refresh works with no session in memory: it falls back to the stored token and installs
// the session that results.
TEST_F(AuthCommands, ForcedRefreshFromTheStoreSignsIn) {
  store_token("stored-rt");
  EXPECT_EQ(run(desktop_auth_refresh).value(), "new-at");
  EXPECT_EQ(run(desktop_auth_session).value(), kAna);
}

TEST_F(AuthCommands, LogoutForgetsSessionAndStoredToken) {
  sign_in_as(600, "rt");
  store_token("rt");
  EXPECT_EQ(run(desktop_auth_logout).value(), nullptr);
  EXPECT_EQ(run(desktop_auth_session).value(), nullptr);
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(AuthCommands, ACommandWaitingForLogoutDoesNotSignBackIn) {
  sign_in_as(600, "rt");
  store_token("rt");
  // The slow delete leaves a window in which the session is gone from memory but the token is
  // still stored. A session command that read the store then would sign the user back in, so it
  // must wait until the logout is done; the zero token requests confirm that it did.
  credentials_.remove_delay = 300ms;
  auto logout = start(desktop_auth_logout);
  ASSERT_TRUE(credentials_.removing.wait()) << "the session is gone, the keyring still deleting";
  auto session = start(desktop_auth_session);
  EXPECT_EQ(logout.get().value(), nullptr);
  EXPECT_EQ(session.get().value(), nullptr);
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(provider_.count("/token"), 0u);
}

// Plays the browser: follows the authorization URL's redirect with the given query.
class LoginCommand : public AuthCommands {
 protected:
  // The promise can be set only once, so a test of this fixture can have the browser opened a
  // single time.
  LoginCommand() {
    opener_.on_open = [this](std::string url) { opened_.set_value(std::move(url)); };
  }

  // Expects a URL that parses, since the result is dereferenced unchecked. If a key repeats, its
  // last value wins.
  std::map<std::string, std::string> parameters(const std::string& url) {
    std::map<std::string, std::string> out;
    for (auto& [k, v] : support::form_decode(support::Url::parse(url)->query().value_or("")))
      out[k] = v;
    return out;
  }

  // Starts the sign-in, waits for the authorization URL, and sends the callback that `query`
  // builds from the state in that URL. The state has to be read back because each sign-in must be
  // answered with its own. Usable once per test, as the future can be taken only once.
  Result<Json> login_with(std::function<std::string(const std::string& state)> query) {
    auto login = start(desktop_auth_login);
    auto url = opened_.get_future().get();
    auto params = parameters(url);
    url_ = url;
    authtest::browse(context_.options.login_ports[0],
                     "GET /callback?" + query(params["state"]) + " HTTP/1.1\r\n\r\n");
    return login.get();
  }

  std::promise<std::string> opened_;
  std::string url_;
};

TEST_F(LoginCommand, SignsInThroughTheBrowserAndStoresTheRefreshToken) {
  auto result = login_with([](const std::string& state) { return "code=the-code&state=" + state; });
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, kAna);

  auto params = parameters(url_);
  auto port = std::to_string(context_.options.login_ports[0]);
  EXPECT_TRUE(url_.starts_with(provider_.issuer() + "/auth?response_type=code&client_id="));
  EXPECT_EQ(params["redirect_uri"], "http://127.0.0.1:" + port + "/callback");
  EXPECT_EQ(params["resource"], "https://api.test");
  // A SHA-256 digest is 32 bytes, which takes 43 characters in base64url without padding.
  EXPECT_EQ(params["code_challenge"].size(), 43u);
  EXPECT_EQ(params["state"].size(), 32u);

  // The code exchange is the second request the provider got. The form is checked by position, so
  // the order of its fields matters to this test.
  auto exchange = provider_.requests().at(1);
  auto form = support::form_decode(exchange.body);
  EXPECT_EQ(form[1], (support::FormPair{"code", "the-code"}));
  EXPECT_EQ(form[4].second.size(), 43u);  // the verifier, never shown anywhere else
  EXPECT_EQ(stored(), "new-rt");
  EXPECT_EQ(run(desktop_auth_access_token).value(), "new-at");
}

// The earlier session's token dies in a refresh that ends after the new sign-in's exchange:
// the new token stays stored with the new session.
TEST_F(LoginCommand, ARefreshOfTheEarlierSessionDoesNotDeleteTheNewToken) {
  sign_in_as(0, "old-rt");
  store_token("old-rt");
  context_.options.http_timeout = 60s;  // the refresh waits for the whole sign-in
  authtest::Signal refreshing_asked;
  auto exchanged = std::make_shared<authtest::Signal>();
  // Tells the two token requests apart by grant type. The refresh is rejected only after the
  // exchange has been answered, which puts its cleanup after the new sign-in. The signal is shared
  // because the reply holds on to it.
  provider_.token = [&, exchanged](const ScriptedRequest& request) {
    if (request.body.find("grant_type=refresh_token") != std::string::npos) {
      refreshing_asked.raise();
      // Answered once the new sign-in has its tokens, with time for it to store them.
      return ScriptedReply{.status = 400,
                           .body = R"({"error":"invalid_grant"})",
                           .delay = 300ms,
                           .after = exchanged};
    }
    exchanged->raise();
    return ScriptedReply{.body = token_body("new-at", {{"refresh_token", "new-rt"}})};
  };
  auto refreshing = start(desktop_auth_access_token);
  ASSERT_TRUE(refreshing_asked.wait()) << "the refresh holds the lock until its answer";
  auto result = login_with([](const std::string& state) { return "code=c&state=" + state; });
  EXPECT_EQ(result.value(), kAna);
  // The old call reports no token, as its own session is dead. Its cleanup must forget only the
  // token it tried, or "new-rt" would be gone from the store.
  EXPECT_EQ(refreshing.get().value(), nullptr);
  EXPECT_EQ(stored(), "new-rt");
  EXPECT_EQ(run(desktop_auth_session).value(), kAna);
}

TEST_F(LoginCommand, AFailedExchangeLeavesTheEarlierSessionAndTokenAlone) {
  sign_in_as(600, "old-rt");
  store_token("old-rt");
  // The same invalid_grant that ends a session during a refresh here concerns only the new code,
  // so neither the session nor its stored token may be touched.
  provider_.token = [](const ScriptedRequest&) {
    return ScriptedReply{.status = 400,
                         .body = R"({"error":"invalid_grant","error_description":"used"})"};
  };
  auto result = login_with([](const std::string& state) { return "code=c&state=" + state; });
  EXPECT_EQ(result.error(), "O login Brivon falhou: used");
  EXPECT_EQ(run(desktop_auth_session).value()["user"]["sub"], "user-0");
  EXPECT_EQ(stored(), "old-rt");
}

TEST_F(LoginCommand, AFailingVaultDoesNotFailTheSignIn) {
  credentials_.fail_writes = true;
  auto result = login_with([](const std::string& state) { return "code=c&state=" + state; });
  EXPECT_EQ(result.value(), kAna);
  // The write was attempted and failed, yet the session lives in memory and can still hand out its
  // access token.
  EXPECT_EQ(credentials_.stores.load(), 1);
  EXPECT_EQ(run(desktop_auth_access_token).value(), "new-at");
}

TEST_F(LoginCommand, ATokenTooLongForTheVaultIsNotStoredButSignsIn) {
  store_token("old-rt");
  provider_.token = [](const ScriptedRequest&) {
    // At 2000 characters the token is over the vault's limit, so the store sees no write at all
    // and the earlier token remains.
    return ScriptedReply{.body = token_body("new-at", {{"refresh_token", std::string(2000, 'r')}})};
  };
  auto result = login_with([](const std::string& state) { return "code=c&state=" + state; });
  EXPECT_EQ(result.value(), kAna);
  EXPECT_EQ(credentials_.stores.load(), 0);
  EXPECT_EQ(stored(), "old-rt");
  EXPECT_EQ(run(desktop_auth_access_token).value(), "new-at");
}

TEST_F(AuthCommands, VaultChecksTheRecordLimitsAndWordsStoreFailures) {
  Vault vault(credentials_, runtime_.blocking_pool(), std::string(kApp));
  auto store = [&](std::string token) {
    return authtest::run_sync(runtime_, vault.store_refresh_token(std::move(token)));
  };
  // The limit of 2560 bytes counts two bytes per character: 1280 characters fill it exactly, and
  // 1281 would need 2562.
  EXPECT_TRUE(store(std::string(1280, 'r')).has_value());
  EXPECT_EQ(store(std::string(1281, 'r')).error(),
            "Não foi possível guardar a sessão: the secret is larger than 2560 bytes");
  EXPECT_EQ(credentials_.stores.load(), 1);
  credentials_.fail_writes = true;
  auto failed = store("rt");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "Não foi possível guardar a sessão: the keyring is locked");

  Vault unaddressable(credentials_, runtime_.blocking_pool(), std::string(40000, 's'));
  auto refused = authtest::run_sync(runtime_, unaddressable.store_refresh_token("rt"));
  EXPECT_EQ(refused.error(),
            "Não foi possível abrir o cofre do sistema: the target name is too long");
  // Only the accepted token and the locked-keyring attempt reached the store. The oversized token
  // and the overlong service name were turned down before it.
  EXPECT_EQ(credentials_.stores.load(), 2);
}

TEST_F(LoginCommand, ACallbackWithoutTheStateChangesNothingAndTheRealOneSignsIn) {
  auto login = start(desktop_auth_login);
  auto state = parameters(opened_.get_future().get())["state"];
  auto port = context_.options.login_ports[0];
  // Neither a wrong state nor a missing one may end the sign-in, or any local request could cancel
  // it. The listener has to stay open for the real callback.
  auto refused = authtest::browse(port, "GET /callback?code=forged&state=forged HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 400 Bad Request\r\n")) << refused;
  authtest::browse(port, "GET /callback?error=access_denied HTTP/1.1\r\n\r\n");
  EXPECT_EQ(provider_.count("/token"), 0u);
  // Answering while the sign-in is still waiting for its callback shows that the wait doesn't hold
  // the session lock.
  EXPECT_EQ(run(desktop_auth_session).value(), nullptr);

  authtest::browse(port, "GET /callback?code=real&state=" + state + " HTTP/1.1\r\n\r\n");
  auto result = login.get();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, kAna);
  EXPECT_EQ(provider_.count("/token"), 1u);
  auto form = support::form_decode(provider_.requests().at(1).body);
  EXPECT_EQ(form[1], (support::FormPair{"code", "real"}));
}

// An error is believed only with the matching state; then it ends the sign-in with the provider's
// description and no code exchange.
TEST_F(LoginCommand, AProviderRefusalWithTheStateEndsTheSignIn) {
  auto result = login_with([](const std::string& state) {
    return "error=access_denied&error_description=cancelou&state=" + state;
  });
  EXPECT_EQ(result.error(), "O login Brivon foi recusado: cancelou");
  EXPECT_EQ(provider_.count("/token"), 0u);
  EXPECT_EQ(run(desktop_auth_session).value(), nullptr);
}

TEST_F(AuthCommands, LoginReportsABrokenOpenerAndBusyPorts) {
  opener_.failure = "no browser";
  EXPECT_EQ(run(desktop_auth_login).error(), "Não foi possível abrir o navegador: no browser");

  asio::io_context io;
  // Port 0 lets the system pick a free port, and the acceptor keeps it occupied while the second
  // sign-in tries to listen there. The opener would still fail, so getting the port message shows
  // that listening comes before opening the browser.
  asio::ip::tcp::acceptor busy(io, {asio::ip::address_v4::loopback(), 0});
  context_.options.login_ports = {busy.local_endpoint().port()};
  EXPECT_EQ(run(desktop_auth_login).error(),
            "As portas locais do login estão ocupadas. Feche outro Tovira e tente novamente.");
  EXPECT_EQ(opener_.urls().size(), 1u);  // the browser was not opened the second time
}

TEST_F(AuthCommands, LoginTimesOutAtTheDeadline) {
  // No callback is ever sent here, so only the deadline can end the command.
  context_.options.login_timeout = 50ms;
  EXPECT_EQ(run(desktop_auth_login).error(), "O login demorou demais. Tente novamente.");
}

}  // namespace
}  // namespace tovira::auth
