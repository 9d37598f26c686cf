/*
 * Checks how a raw HTTP request to the login callback is judged: the status line and page sent
 * back to the browser, and whether the attempt gets a code, fails or goes on waiting. A table of
 * requests runs through one parameterized test, which builds the expected page with the same page
 * functions the program has. A separate test looks at the literal HTML, because that comparison
 * alone would not show how text is escaped.
 */
#include <gtest/gtest.h>

#include "auth/callback_request.hpp"
#include "auth/result_pages.hpp"

namespace tovira::auth {
namespace {

// The state of the attempt under test. It has to match in full: the table's `good-stat`, one
// letter short, is refused.
constexpr std::string_view kState = "good-state";

struct RequestCase {
  std::string name;
  std::string raw;
  std::string status;
  std::optional<std::string> page_message;  // failure page text; nullopt = success page
  // Three results are possible: nullopt leaves the attempt waiting, a value is the code that ends
  // it, and an error ends it with that message.
  std::optional<Result<std::string>> outcome;
};

// Failure messages and test lists show the case, not its bytes.
void PrintTo(const RequestCase& c, std::ostream* out) {
  *out << (c.name);
}

// The outcome in words, so a failing case shows what happened instead of raw bytes.
std::string describe(const std::optional<Result<std::string>>& outcome) {
  // The outer optional is tested first, since only a finished attempt holds a Result to look into.
  if (!outcome) return "keeps waiting";
  return *outcome ? "code \"" + **outcome + "\"" : "fails: " + outcome->error();
}

class JudgeCallback : public testing::TestWithParam<RequestCase> {};

TEST_P(JudgeCallback, AnswersAndDecides) {
  const auto& c = GetParam();
  auto verdict = judge_callback_request(c.raw, kState);
  EXPECT_EQ(verdict.status, c.status);
  // Read from the same raw request that is judged, so the expected page follows its
  // Accept-Language header; `no_code` is the case that sends one.
  auto language = page_language(c.raw);
  EXPECT_EQ(verdict.page,
            c.page_message ? error_page(language, *c.page_message) : success_page(language));
  // Both sides are turned into words first, so a mismatch prints something like `keeps waiting`
  // against `code "abc"`.
  EXPECT_EQ(describe(verdict.outcome), describe(c.outcome));
}

// Each line in `headers` must bring its own CRLF, because the last CRLF added here is the blank
// line that ends the head.
std::string get(std::string target, std::string headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// The cases fix the order of the checks: path, then state, then `error`, then `code`. So
// `/favicon.ico` gives 404 without any state, a wrong state hides an `error`, and an `error` beats
// a `code` in the same query. An empty `code=` still counts as a code, while a missing one fails
// the attempt. Values are form-decoded, so `a%2Bb+c` becomes `a+b c`, and the stray byte 0xFF
// becomes U+FFFD. Case names end up in the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, JudgeCallback,
    testing::Values(
        RequestCase{"code", get("/callback?code=abc&state=good-state"), "200 OK", std::nullopt,
                    "abc"},
        RequestCase{"last_code_wins", get("/callback?code=a&state=good-state&code=b"), "200 OK",
                    std::nullopt, "b"},
        RequestCase{"empty_code", get("/callback?code=&state=good-state"), "200 OK", std::nullopt,
                    ""},
        RequestCase{"decoded_code", get("/callback?state=good-state&code=a%2Bb+c"), "200 OK",
                    std::nullopt, "a+b c"},
        RequestCase{"post_is_get", "POST /callback?code=x&state=good-state HTTP/1.1\r\n\r\nbody",
                    "200 OK", std::nullopt, "x"},
        RequestCase{"bare_lf", "GET /callback?code=x&state=good-state HTTP/1.0\nHost: a\n\n",
                    "200 OK", std::nullopt, "x"},
        RequestCase{"favicon", get("/favicon.ico"), "404 Not Found", "Caminho inválido.",
                    std::nullopt},
        RequestCase{"case_of_path", get("/Callback?code=x&state=good-state"), "404 Not Found",
                    "Caminho inválido.", std::nullopt},
        RequestCase{"empty_request", "", "404 Not Found", "Caminho inválido.", std::nullopt},
        RequestCase{"only_method", "GET\r\n\r\n", "404 Not Found", "Caminho inválido.",
                    std::nullopt},
        RequestCase{"bad_target", get(":99999/callback"), "400 Bad Request", "Pedido inválido.",
                    std::nullopt},
        RequestCase{"error_description",
                    get("/callback?error=access_denied&error_description=Usu%C3%A1rio+cancelou&"
                        "state=good-state"),
                    "400 Bad Request", "Usuário cancelou",
                    fail("O login Brivon foi recusado: Usuário cancelou")},
        RequestCase{"error_alone", get("/callback?error=access_denied&state=good-state"),
                    "400 Bad Request", "access_denied",
                    fail("O login Brivon foi recusado: access_denied")},
        RequestCase{"error_before_code", get("/callback?code=abc&error=x&state=good-state"),
                    "400 Bad Request", "x", fail("O login Brivon foi recusado: x")},
        RequestCase{"escaped_description",
                    get("/callback?error=x&error_description=%3Cb%3E%26&state=good-state"),
                    "400 Bad Request", "<b>&", fail("O login Brivon foi recusado: <b>&")},
        // Anyone can reach the port: a request without the attempt's state is refused and the
        // attempt keeps waiting for the real callback, whatever else it carries.
        RequestCase{"error_wrong_state", get("/callback?error=access_denied&state=wrong"),
                    "400 Bad Request", "O estado do login não confere.", std::nullopt},
        RequestCase{"error_no_state", get("/callback?error=access_denied&error_description=x"),
                    "400 Bad Request", "O estado do login não confere.", std::nullopt},
        RequestCase{"wrong_state", get("/callback?code=abc&state=bad"), "400 Bad Request",
                    "O estado do login não confere.", std::nullopt},
        RequestCase{"state_prefix", get("/callback?code=abc&state=good-stat"), "400 Bad Request",
                    "O estado do login não confere.", std::nullopt},
        RequestCase{"state_case", get("/callback?code=abc&State=good-state"), "400 Bad Request",
                    "O estado do login não confere.", std::nullopt},
        RequestCase{"no_state", get("/callback?code=abc"), "400 Bad Request",
                    "O estado do login não confere.", std::nullopt},
        RequestCase{"nothing", get("/callback"), "400 Bad Request",
                    "O estado do login não confere.", std::nullopt},
        RequestCase{"no_code", get("/callback?state=good-state", "Accept-Language: ES-es\r\n"),
                    "400 Bad Request", "O login não retornou um código.",
                    fail("O login não retornou um código.")},
        RequestCase{"invalid_utf8", get("/callback?state=good-state&code=\xff"), "200 OK",
                    std::nullopt, "\xEF\xBF\xBD"}),
    [](const auto& info) { return info.param.name; });

TEST(JudgeCallback, EscapedDescriptionReachesThePageEscaped) {
  // Two steps are at work: the query decodes to `<b>&`, then the page has to escape that text
  // again for HTML.
  auto verdict = judge_callback_request(
      get("/callback?error=x&error_description=%3Cb%3E%26&state=good-state"), kState);
  // The `>` in front and the `</p>` behind tie the match to the whole text of the paragraph, so
  // extra unescaped text beside it would fail the test.
  EXPECT_NE(verdict.page.find(">&lt;b&gt;&amp;</p>"), std::string::npos);
}

}  // namespace
}  // namespace tovira::auth
