/*
 * Tests the token side of the login against a scripted provider: exchanging a code, finding out
 * who the user is and refreshing a session. Each test first sets the provider's replies, then runs
 * one coroutine to completion with `run_sync` and compares the result, and often the recorded
 * request as well. The tables pair a reply with the exact value or error it must lead to. Exchange
 * and user lookup receive an already decoded discovery document, while a refresh fetches its own.
 */
#include <gtest/gtest.h>

#include "auth/auth_test_support.hpp"
#include "auth/auth_user.hpp"
#include "auth/refresh.hpp"
#include "auth/token_response.hpp"

namespace tovira::auth {
namespace {

using authtest::FakeProvider;
using authtest::ScriptedReply;
using authtest::ScriptedRequest;
using authtest::token_body;

// The runtime is declared before the provider and lends its blocking pool to the clients, so a
// client must not outlive the fixture.
class ProviderTest : public ::testing::Test {
 protected:
  // Decoded afresh from the provider's JSON on each call, so a test that alters that JSON has to
  // do so before calling this.
  Discovery discovery() const { return decode_discovery(provider_.discovery.dump()).value(); }
  ProviderClient client() {
    return build_http_client(provider_.options(), runtime_.blocking_pool()).value();
  }
  support::Runtime runtime_{1, 2};
  FakeProvider provider_;
};

struct ExchangeCase {
  std::string name;
  int status;
  std::string body;
  std::string expected;  // "" = accepted; ending in ": " = prefix
};

// Failure messages and test lists show the case, not its bytes.
void PrintTo(const ExchangeCase& c, std::ostream* out) {
  *out << (c.name);
}

class ExchangeCode : public ProviderTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeCode, Outcome) {
  const auto& c = GetParam();
  // Captures the case by reference; the request is over before `run_sync` returns, so `c` is still
  // alive whenever the handler runs.
  provider_.token = [&](const ScriptedRequest&) {
    return ScriptedReply{.status = c.status, .body = c.body};
  };
  auto c1 = client();
  auto tokens = authtest::run_sync(
      runtime_,
      exchange_code(c1, discovery(),
                    {"the code", "http://127.0.0.1:53682/callback", "verifier", "urn:api"}));
  if (c.expected.empty()) {
    EXPECT_TRUE(tokens.has_value()) << tokens.error();
  } else {
    ASSERT_FALSE(tokens.has_value());
    // A message that ends in ": " is followed by detail from the parser, which is not pinned here.
    if (c.expected.ends_with(": "))
      EXPECT_TRUE(tokens.error().starts_with(c.expected)) << tokens.error();
    else
      EXPECT_EQ(tokens.error(), c.expected);
  }
}

// Shared opening of the errors for a reply with status 200 whose body cannot be accepted.
const std::string kInvalid = "A resposta do login Brivon é inválida: ";

// A null counts as absent, and a negative lifetime is accepted at this stage. The lifetime must be
// a JSON integer, so 3600.0 and "3600" are both refused, as is a repeated key. The "huge" body is
// well-formed with a token of 3 << 20 = 3,145,728 characters, so its size alone is the reason. For
// error statuses the description is preferred to the error code, and a body that yields neither
// gives the general message.
INSTANTIATE_TEST_SUITE_P(
    Responses, ExchangeCode,
    ::testing::Values(
        ExchangeCase{"minimal", 200, R"({"access_token":"at"})", ""},
        ExchangeCase{"negative_lifetime", 200, R"({"access_token":"at","expires_in":-5})", ""},
        ExchangeCase{
            "nulls", 200,
            R"({"access_token":"at","refresh_token":null,"id_token":null,"expires_in":null})", ""},
        ExchangeCase{"fraction", 200, R"({"access_token":"at","expires_in":3600.0})", kInvalid},
        ExchangeCase{"string_lifetime", 200, R"({"access_token":"at","expires_in":"3600"})",
                     kInvalid},
        ExchangeCase{"number_token", 200, R"({"access_token":7})", kInvalid},
        ExchangeCase{"duplicate", 200, R"({"access_token":"a","access_token":"b"})", kInvalid},
        ExchangeCase{"truncated", 200, R"({"access_token":"a)", kInvalid},
        ExchangeCase{"huge", 200, R"({"access_token":")" + std::string(3 << 20, 'a') + "\"}",
                     kInvalid},
        ExchangeCase{"described", 400,
                     R"({"error":"invalid_grant","error_description":"code used"})",
                     "O login Brivon falhou: code used"},
        ExchangeCase{"bare_error", 400, R"({"error":"invalid_grant"})",
                     "O login Brivon falhou: invalid_grant"},
        ExchangeCase{"html", 500, "<html>oops</html>", "O login Brivon falhou. Tente novamente."},
        ExchangeCase{"error_not_string", 400, R"({"error":1})",
                     "O login Brivon falhou. Tente novamente."}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProviderTest, ExchangeSendsTheSixFormFieldsInOrder) {
  provider_.token = [](const ScriptedRequest&) {
    return ScriptedReply{.body = token_body("at", {{"refresh_token", "rt"}, {"expires_in", 60}})};
  };
  auto c1 = client();
  auto tokens = authtest::run_sync(
      runtime_,
      exchange_code(c1, discovery(),
                    {"c o+de", "http://127.0.0.1:53682/callback", "verifier", "urn:api"}));
  // Asserted first because the lines below dereference the result.
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(tokens->refresh_token, "rt");
  EXPECT_EQ(tokens->expires_in, 60);
  // The exchange is the last request made, so `back()` is the token call whatever came before it.
  auto request = provider_.requests().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.headers.at("accept"), "application/json");
  // Compared as one string, which fixes the order of the fields as well as the encoding: in "c
  // o+de" the space becomes "+" and the real plus becomes %2B.
  EXPECT_EQ(request.body,
            "grant_type=authorization_code&code=c+o%2Bde"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A53682%2Fcallback"
            "&client_id=brivon-tovira-web&code_verifier=verifier&resource=urn%3Aapi");
}

struct UserCase {
  std::string name;
  // When false, the endpoint is removed from the discovery document, so the ID token is the one
  // source left.
  bool has_userinfo;
  ScriptedReply userinfo;
  std::optional<std::string> id_token;
  // Empty when neither source yields a user; each such case expects the same message.
  std::optional<AuthUser> expected;
};

void PrintTo(const UserCase& c, std::ostream* out) {
  *out << (c.name);
}

class FetchUser : public ProviderTest, public ::testing::WithParamInterface<UserCase> {};

TEST_P(FetchUser, UserinfoThenIdToken) {
  const auto& c = GetParam();
  provider_.userinfo = c.userinfo;
  // Has to come before `discovery()` is called below, which reads this JSON.
  if (!c.has_userinfo) provider_.discovery.erase("userinfo_endpoint");
  TokenResponse tokens{"the-access-token", std::nullopt, c.id_token, std::nullopt};
  auto c1 = client();
  auto user = authtest::run_sync(runtime_, fetch_user(c1, discovery(), tokens));
  if (c.expected) {
    ASSERT_TRUE(user.has_value()) << user.error();
    EXPECT_EQ(*user, *c.expected);
  } else {
    EXPECT_EQ(user.error(), "O login não retornou os dados da conta.");
  }
  // This holds for the fallback cases too: reading the ID token sends no request, so the failed
  // userinfo call is still the last one recorded.
  if (c.has_userinfo) {
    EXPECT_EQ(provider_.requests().back().headers.at("authorization"), "Bearer the-access-token");
  }
}

// These claims differ from the userinfo replies in the table, so the result shows which source was
// used.
const auto kClaims = authtest::id_token_for({{"sub", "id-1"}, {"name", "Bia"}, {"email", "b@t"}});
const AuthUser kFromClaims{"id-1", "Bia", "b@t", std::nullopt};
const ScriptedReply kUnauthorized{.status = 401, .body = "{}"};

// A good userinfo reply wins outright: the first case has no name or email, although the claims
// could supply both. A 401 or an unusable body falls back to the claims. The payload segment must
// come without "=" padding, and the signature segment may be missing. A `sub` that is a number
// counts as no user in either source.
INSTANTIATE_TEST_SUITE_P(
    Sources, FetchUser,
    ::testing::Values(
        UserCase{"userinfo",
                 true,
                 {.body = R"({"sub":"u","picture":"p","extra":1})"},
                 kClaims,
                 AuthUser{"u", std::nullopt, std::nullopt, "p"}},
        UserCase{"userinfo_401_falls_back", true, kUnauthorized, kClaims, kFromClaims},
        UserCase{
            "userinfo_bad_body_falls_back", true, {.body = R"({"sub":1})"}, kClaims, kFromClaims},
        UserCase{"userinfo_401_no_id_token", true, kUnauthorized, std::nullopt, std::nullopt},
        UserCase{"id_token_only", false, {}, kClaims, kFromClaims},
        UserCase{"id_token_padded", false, {}, "h.eyJzdWIiOiJ4In0=.s", std::nullopt},
        UserCase{"id_token_unpadded", false, {}, "h.eyJzdWIiOiJ4In0.s", AuthUser{"x"}},
        UserCase{"id_token_without_signature", false, {}, "h.eyJzdWIiOiJ4In0", AuthUser{"x"}},
        UserCase{
            "id_token_sub_number", false, {}, authtest::id_token_for({{"sub", 5}}), std::nullopt},
        UserCase{"id_token_not_jwt", false, {}, "nodots", std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct RefreshCase {
  std::string name;
  ScriptedReply token;
  std::optional<std::string> refresh_token;  // of the new session, when it succeeds
  // An empty message here means that the text is not fixed, only what it must not start with.
  std::optional<RefreshError> error;
};

void PrintTo(const RefreshCase& c, std::ostream* out) {
  *out << (c.name);
}

class RefreshSession : public ProviderTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshSession, Outcome) {
  const auto& c = GetParam();
  provider_.token = [&](const ScriptedRequest&) { return c.token; };
  auto options = provider_.options();
  // Freezes the clock so that the expiry can be compared exactly.
  options.unix_now = [] { return 1000; };
  auto refreshed =
      authtest::run_sync(runtime_, refresh_session(options, runtime_.blocking_pool(), "old-rt"));
  // Index 1 because the refresh first fetches the discovery document, which is request 0. The old
  // refresh token must be sent even in the cases where the reply rotates it.
  EXPECT_EQ(provider_.requests().at(1).body,
            "grant_type=refresh_token&refresh_token=old-rt&client_id=brivon-tovira-web"
            "&resource=https%3A%2F%2Fapi.test");
  if (!c.error) {
    ASSERT_TRUE(refreshed.has_value()) << refreshed.error().message;
    EXPECT_EQ(refreshed->refresh_token, c.refresh_token);
    EXPECT_EQ(refreshed->access_token, "new-at");
    // The replies that succeed give no lifetime, so the default offset of 840 applies: 1840 on the
    // frozen clock.
    EXPECT_EQ(refreshed->expires_at, 1000 + 840);
    EXPECT_EQ(refreshed->user.sub, "user-1");
    return;
  }
  ASSERT_FALSE(refreshed.has_value());
  // This flag separates a session that is over from a failure that may pass; the message can be
  // the same for both.
  EXPECT_EQ(refreshed.error().retryable, c.error->retryable);
  // The body fails to decode, but the decoder's own text, which begins with "A resposta", must not
  // come through as the refresh error.
  if (c.error->message.empty())
    EXPECT_FALSE(refreshed.error().message.starts_with("A resposta")) << refreshed.error().message;
  else
    EXPECT_EQ(refreshed.error().message, c.error->message);
}

const std::string kExpired = "Sua sessão expirou. Entre novamente.";

// When the reply has no new refresh token the old one is kept; losing it would leave the session
// impossible to renew. Of the failures, `invalid_grant` alone is final. Another error code, an
// HTML page or a bad body stays retryable, even where the user reads the same text about an
// expired session.
INSTANTIATE_TEST_SUITE_P(
    Responses, RefreshSession,
    ::testing::Values(RefreshCase{"rotated",
                                  {.body = token_body("new-at", {{"refresh_token", "new-rt"}})},
                                  "new-rt",
                                  std::nullopt},
                      RefreshCase{
                          "not_rotated", {.body = token_body("new-at")}, "old-rt", std::nullopt},
                      RefreshCase{"invalid_grant",
                                  {.status = 400, .body = R"({"error":"invalid_grant"})"},
                                  std::nullopt,
                                  RefreshError{kExpired, false}},
                      RefreshCase{"invalid_client",
                                  {.status = 400, .body = R"({"error":"invalid_client"})"},
                                  std::nullopt,
                                  RefreshError{kExpired, true}},
                      RefreshCase{"html_500",
                                  {.status = 500, .body = "<html>down</html>"},
                                  std::nullopt,
                                  RefreshError{kExpired, true}},
                      RefreshCase{"bad_body",
                                  {.body = R"({"access_token":"x","expires_in":1.5})"},
                                  std::nullopt,
                                  RefreshError{"", true}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProviderTest, RefreshReportsDiscoveryFailuresAsRetryable) {
  // The failure comes before the token endpoint is known, so nothing has been learned about the
  // refresh token and a retry makes sense.
  provider_.discovery_reply = ScriptedReply{.status = 503};
  auto refreshed = authtest::run_sync(
      runtime_, refresh_session(provider_.options(), runtime_.blocking_pool(), "rt"));
  ASSERT_FALSE(refreshed.has_value());
  EXPECT_TRUE(refreshed.error().retryable);
  EXPECT_EQ(refreshed.error().message,
            "O login Brivon respondeu 503 Service Unavailable. Tente novamente.");
  // Confirms that the refresh stopped at discovery and did not send the refresh token to the token
  // endpoint.
  EXPECT_EQ(provider_.count("/token"), 0u);
}

}  // namespace
}  // namespace tovira::auth
