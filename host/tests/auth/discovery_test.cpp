/*
 * Runs provider discovery against local scripted servers and checks which documents are accepted
 * and which message each refusal gives. Every test goes through one helper that builds a fresh
 * runtime and HTTP client, runs the coroutine and waits for its result. The documents are
 * templates: the server's address is known only once it is listening, so the issuer is put in when
 * a request is answered. A table covers statuses and document contents; separate tests cover
 * redirects, refused connections and time limits.
 */
#include <gtest/gtest.h>

#include "auth/auth_test_support.hpp"
#include "auth/discovery.hpp"

namespace tovira::auth {
namespace {

using namespace std::chrono_literals;
using authtest::ScriptedHttpServer;
using authtest::ScriptedReply;
using authtest::ScriptedRequest;

// Ends in a colon and a space, which makes the table test compare it as a prefix, so the detail
// that follows is left open.
constexpr std::string_view kInvalid = "A configuração do login Brivon é inválida: ";

// The default limit is long enough for local replies; the tests of slow servers pass a much
// shorter one.
Result<Discovery> run_discover(const std::string& issuer, std::chrono::milliseconds timeout = 5s) {
  support::Runtime runtime(1, 2);
  AuthOptions options;
  options.http_timeout = timeout;
  auto client = build_http_client(options, runtime.blocking_pool());
  if (!client) return fail(client.error());
  // Blocks until the coroutine is done, so the client, the runtime and `issuer` all outlive it.
  return authtest::run_sync(runtime, discover(*client, issuer));
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, since an empty text matches everywhere and the loop
  // would not end.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct DiscoveryCase {
  std::string name;
  int status;
  std::string body;      // "{issuer}" stands for the server's origin
  std::string expected;  // "" = accepted; a text ending in ": " is a prefix
};

// Failure messages and test lists show the case, not its bytes.
void PrintTo(const DiscoveryCase& c, std::ostream* out) {
  *out << (c.name);
}

class DiscoverOutcome : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoverOutcome, Checks) {
  const auto& c = GetParam();
  // Declared before the server, whose handler holds a reference to it, and filled in once the port
  // is known. That is early enough, as the first request comes from run_discover below.
  std::string issuer;
  ScriptedHttpServer server([&](const ScriptedRequest& r) {
    EXPECT_EQ(r.target, "/.well-known/openid-configuration");
    // Checked with EXPECT because ASSERT returns without a value, which a lambda returning a reply
    // cannot do.
    EXPECT_EQ(r.headers.at("accept"), "application/json");
    return ScriptedReply{.status = c.status, .body = replace_all(c.body, "{issuer}", issuer)};
  });
  issuer = server.base_url();
  auto discovered = run_discover(issuer);
  if (c.expected.empty()) {
    ASSERT_TRUE(discovered.has_value()) << discovered.error();
    // Shows that the document was really read: the endpoint comes back with this server's address
    // in it.
    EXPECT_EQ(discovered->token_endpoint, issuer + "/token");
  } else if (c.expected.ends_with(": ")) {
    ASSERT_FALSE(discovered.has_value());
    EXPECT_TRUE(discovered.error().starts_with(c.expected)) << discovered.error();
  } else {
    ASSERT_FALSE(discovered.has_value());
    EXPECT_EQ(discovered.error(), c.expected);
  }
}

const std::string kEndpoints =
    R"("authorization_endpoint":"{issuer}/auth","token_endpoint":"{issuer}/token")";
std::string doc(std::string issuer, std::string rest) {
  // `rest` lands right before the closing brace, so it must be empty or start with a comma, as
  // `kS256` does.
  return R"({"issuer":")" + issuer + "\"," + kEndpoints + rest + "}";
}
// Lists `plain` as well, so acceptance means S256 was found among several methods. The table's
// lower-case `s256` does not count.
const std::string kS256 = R"(,"code_challenge_methods_supported":["plain","S256"])";
const std::string kMismatch = "O provedor de login não corresponde ao esperado.";
const std::string kNoS256 = "O provedor de login não aceita PKCE S256.";

// The issuer is checked before the methods, so a foreign issuer without S256 reports the mismatch.
// A missing or empty method list means no S256, but null or a number in the list makes the
// document invalid. A repeated `issuer` is refused, while a repeat inside an unknown member is
// ignored. `truncated` cuts the template at 40 characters, inside the name
// `authorization_endpoint`. `huge_body` is well-formed JSON with 2,097,152 bytes of padding, so
// its size is what gets it refused. Status 599 comes with a valid document and still fails, so the
// status decides first.
INSTANTIATE_TEST_SUITE_P(
    Documents, DiscoverOutcome,
    testing::Values(
        DiscoveryCase{"complete", 200,
                      doc("{issuer}", R"(,"userinfo_endpoint":"{issuer}/me")" + kS256), ""},
        DiscoveryCase{"no_userinfo", 200, doc("{issuer}", kS256), ""},
        DiscoveryCase{"null_userinfo", 200, doc("{issuer}", R"(,"userinfo_endpoint":null)" + kS256),
                      ""},
        DiscoveryCase{"unknown_members_and_white_space", 200,
                      " \n" + doc("{issuer}", kS256 + R"(,"x":{"y":1,"y":2})") + "\n\t ", ""},
        DiscoveryCase{"issuer_trailing_slashes", 200, doc("{issuer}///", kS256), ""},
        DiscoveryCase{"issuer_case", 200, doc("HTTP://127.0.0.1", kS256), kMismatch},
        DiscoveryCase{"issuer_other", 200, doc("https://other.test", kS256), kMismatch},
        DiscoveryCase{"no_methods", 200, doc("{issuer}", ""), kNoS256},
        DiscoveryCase{"empty_methods", 200,
                      doc("{issuer}", R"(,"code_challenge_methods_supported":[])"), kNoS256},
        DiscoveryCase{"plain_only", 200,
                      doc("{issuer}", R"(,"code_challenge_methods_supported":["plain"])"), kNoS256},
        DiscoveryCase{"lower_s256", 200,
                      doc("{issuer}", R"(,"code_challenge_methods_supported":["s256"])"), kNoS256},
        DiscoveryCase{"issuer_before_s256", 200, doc("https://other.test", ""), kMismatch},
        DiscoveryCase{"null_methods", 200,
                      doc("{issuer}", R"(,"code_challenge_methods_supported":null)"),
                      std::string(kInvalid)},
        DiscoveryCase{"number_in_methods", 200,
                      doc("{issuer}", R"(,"code_challenge_methods_supported":["S256",1])"),
                      std::string(kInvalid)},
        DiscoveryCase{"duplicate_issuer", 200, doc("{issuer}", R"(,"issuer":"{issuer}")" + kS256),
                      std::string(kInvalid)},
        DiscoveryCase{"trailing_text", 200, doc("{issuer}", kS256) + " {}", std::string(kInvalid)},
        DiscoveryCase{"truncated", 200, doc("{issuer}", kS256).substr(0, 40),
                      std::string(kInvalid)},
        DiscoveryCase{"not_json", 200, "<html>hello</html>", std::string(kInvalid)},
        DiscoveryCase{"array", 200, "[]", std::string(kInvalid)},
        DiscoveryCase{"missing_token_endpoint", 200,
                      R"({"issuer":"{issuer}","authorization_endpoint":"x"})",
                      std::string(kInvalid)},
        DiscoveryCase{"number_endpoint", 200,
                      R"({"issuer":"{issuer}","authorization_endpoint":"x","token_endpoint":5})",
                      std::string(kInvalid)},
        DiscoveryCase{"huge_body", 200,
                      doc("{issuer}", kS256 + R"(,"pad":")" + std::string(2 << 20, 'x') + "\""),
                      std::string(kInvalid)},
        DiscoveryCase{"not_found", 404, "{}",
                      "O login Brivon respondeu 404 Not Found. Tente novamente."},
        DiscoveryCase{"unavailable", 503, "",
                      "O login Brivon respondeu 503 Service Unavailable. Tente novamente."},
        DiscoveryCase{"unknown_status", 599, doc("{issuer}", kS256),
                      "O login Brivon respondeu 599 <unknown status code>. Tente novamente."}),
    [](const auto& info) { return info.param.name; });

TEST(Discover, FollowsARedirectToTheDocument) {
  std::string issuer;
  ScriptedHttpServer server([&](const ScriptedRequest& r) {
    // The Location is relative, so the client has to resolve it against this server; any other
    // path gets the document.
    if (r.target == "/.well-known/openid-configuration")
      return ScriptedReply{.status = 302, .body = "moved", .headers = {{"Location", "/real"}}};
    return ScriptedReply{.body = replace_all(doc("{issuer}", kS256), "{issuer}", issuer)};
  });
  issuer = server.base_url();
  EXPECT_TRUE(run_discover(issuer).has_value());
}

TEST(Discover, TransportFailuresAndSlowServers) {
  // free_port() has closed its listener by now, so the connection should be refused at once
  // instead of running into the time limit.
  auto unreachable = run_discover("http://127.0.0.1:" + std::to_string(authtest::free_port()));
  ASSERT_FALSE(unreachable.has_value());
  EXPECT_TRUE(unreachable.error().starts_with("Não foi possível falar com a Brivon: "));

  // The 10 s delay is far beyond the 200 ms limit given below, so the client has to give up first;
  // the message starts like that of a refused connection.
  ScriptedHttpServer slow([](const ScriptedRequest&) { return ScriptedReply{.delay = 10s}; });
  auto timed_out = run_discover(slow.base_url(), 200ms);
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_TRUE(timed_out.error().starts_with("Não foi possível falar com a Brivon: "))
      << timed_out.error();

  // The status counts as soon as the head is complete, even when the body never follows.
  ScriptedHttpServer stalled([](const ScriptedRequest&) {
    return ScriptedReply{.status = 503, .body = "down", .body_delay = 10s};
  });
  // The body would come after 10 s and the limit is 300 ms, yet the expected text is the one for
  // the status, not the one for a failed connection.
  auto unavailable = run_discover(stalled.base_url(), 300ms);
  ASSERT_FALSE(unavailable.has_value());
  EXPECT_EQ(unavailable.error(),
            "O login Brivon respondeu 503 Service Unavailable. Tente novamente.");
}

}  // namespace
}  // namespace tovira::auth
