/*
 * Pins the exact authorization URL built for a login attempt, the endpoints that are refused, and
 * the size and value of the PKCE strings. The URL tests share one expected query and one request
 * builder, so only the endpoint varies between them.
 */
#include <gtest/gtest.h>

#include "auth/authorization_url.hpp"
#include "auth/pkce.hpp"

namespace tovira::auth {
namespace {

// Compared as text, so order and escaping both count: a space becomes `+`, `:` becomes `%3A` and
// `~` becomes `%7E`, while `-` and `_` stay.
constexpr std::string_view kParameters =
    "response_type=code&client_id=brivon-tovira-web"
    "&redirect_uri=http%3A%2F%2F127.0.0.1%3A53683%2Fcallback"
    "&scope=openid+profile+email+offline_access+brivon%3Aapi&state=st%7Eate"
    "&code_challenge=ch-al_lenge&code_challenge_method=S256&resource=https%3A%2F%2Fapi.test";

AuthorizationRequest request_for(std::string_view endpoint) {
  return {endpoint, "http://127.0.0.1:53683/callback", "st~ate", "ch-al_lenge", "https://api.test"};
}

TEST(AuthorizationUrl, AppendsTheEightParametersInOrder) {
  auto url = build_authorization_url(request_for("https://id.test/auth")).value();
  EXPECT_EQ(url, "https://id.test/auth?" + std::string(kParameters));
}

TEST(AuthorizationUrl, KeepsAnExistingQueryFirst) {
  auto url = build_authorization_url(request_for("https://id.test/auth?tenant=a%20b")).value();
  // The endpoint's own `%20` must survive unchanged, and the parameters join with `&` instead of a
  // second `?`.
  EXPECT_EQ(url, "https://id.test/auth?tenant=a%20b&" + std::string(kParameters));
}

TEST(AuthorizationUrl, RefusesAnEndpointThatIsNotAnAbsoluteHttpUrl) {
  // The scheme is matched without regard to case.
  EXPECT_TRUE(build_authorization_url(request_for("HTTP://id.test/auth")).has_value());
  for (std::string_view bad : {"/auth", "", "https://id.test:99999/auth", "file:///etc/passwd",
                               "javascript:alert(1)", "brivon-app://auth", "ftp://id.test/auth"}) {
    auto url = build_authorization_url(request_for(bad));
    ASSERT_FALSE(url.has_value()) << bad;
    EXPECT_TRUE(url.error().starts_with("Endereço de login inválido: ")) << url.error();
  }
}

TEST(Pkce, TokensAndChallengeHaveTheirLengths) {
  // The lengths fit base64url without padding: 32 bytes take 43 characters and 24 take 32.
  EXPECT_EQ(random_token(32).size(), 43u);
  EXPECT_EQ(random_token(24).size(), 32u);
  EXPECT_NE(random_token(32), random_token(32));
  // The example of RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

}  // namespace
}  // namespace tovira::auth
