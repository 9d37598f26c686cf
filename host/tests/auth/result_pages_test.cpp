/*
 * Pins the HTML the browser sees at the end of a login, byte for byte, along with the choice of
 * its language and the HTTP response around it. The page functions are called directly with
 * literal input, with no socket or shared state. Language detection runs as a table of raw
 * requests, each paired with the language it must yield. A change to the wording or styling of a
 * page therefore has to be repeated in the expected text and lengths here.
 */
#include <gtest/gtest.h>

#include "auth/loopback_receiver.hpp"
#include "auth/result_pages.hpp"
#include "case_name.hpp"

namespace tovira::auth {
namespace {

TEST(ResultPages, SuccessPagesHaveTheirExactLengths) {
  // `size()` counts UTF-8 bytes, so an accented letter such as "í" adds two.
  EXPECT_EQ(success_page(PageLanguage::Pt).size(), 730u);
  EXPECT_EQ(success_page(PageLanguage::Es).size(), 721u);
  EXPECT_EQ(success_page(PageLanguage::En).size(), 713u);
}

TEST(ResultPages, SuccessPageIsTheFixedPortugueseDocument) {
  // Inside the data URI a colour is written %23 instead of "#", because a bare "#" would start a
  // fragment and cut the image short.
  EXPECT_EQ(
      success_page(PageLanguage::Pt),
      "<!doctype html><html lang=\"pt-BR\"><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width\"><title>Tovira</title><body style=\"margin:0;display:grid;"
      "place-items:center;min-height:100vh;background:#f6f3ec;color:#20201d;font:16px "
      "system-ui,-apple-system,sans-serif\"><main style=\"text-align:center;padding:32px\"><img "
      "src=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='48' "
      "height='48'%3E%3Crect width='48' height='48' rx='12' fill='%2320201d'/%3E%3Cpath "
      "d='M15 30l9-16 9 16H15z' fill='%23f6f3ec'/%3E%3C/svg%3E\" width=\"48\" height=\"48\" "
      "alt=\"\"><h1 style=\"font-size:20px;margin:20px 0 8px\">Login concluído</h1><p "
      "style=\"margin:0;color:#5c5a53\">Você já pode voltar ao Tovira.</p></main></body></html>");
}

TEST(ResultPages, ErrorPageEscapesOnlyTheMessage) {
  // Angle brackets and the ampersand are escaped but double quotes are not, which is enough where
  // the message stands as element text and not in an attribute.
  EXPECT_EQ(error_page(PageLanguage::Es, "<b>&\"x\""),
            "<!doctype html><html lang=\"es\"><meta charset=\"utf-8\"><title>Tovira</title><body "
            "style=\"margin:0;display:grid;place-items:center;min-height:100vh;background:#f6f3ec;"
            "color:#20201d;font:16px system-ui,-apple-system,sans-serif\"><main "
            "style=\"text-align:center;padding:32px\"><h1 style=\"font-size:20px;margin:0 0 "
            "8px\">No se pudo iniciar sesión</h1><p style=\"margin:0;color:#5c5a53\">Vuelve a "
            "Tovira e inténtalo de nuevo.</p><p style=\"margin:12px 0 "
            "0;color:#8a877e;font-size:13px\">&lt;b&gt;&amp;\"x\"</p></main></body></html>");
  EXPECT_NE(error_page(PageLanguage::En, "m")
                .find("<h1 style=\"font-size:20px;margin:0 0 "
                      "8px\">Could not sign in</h1>"),
            std::string::npos);
  // An ampersand is escaped even when it already begins an entity, so the reader sees the message
  // exactly as it was written.
  EXPECT_EQ(escape_html("&lt;"), "&amp;lt;");
}

struct LanguageCase {
  std::string request;
  PageLanguage expected;
};

// Failure messages and test lists show the case, not its bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) {
  *out << ("\"" + c.request + "\"");
}

class PageLanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(PageLanguageTest, FirstAcceptLanguageEntryDecides) {
  EXPECT_EQ(page_language(GetParam().request), GetParam().expected) << GetParam().request;
}

// Only the first entry counts: "en-US,es;q=0.8" is English. An unsupported language, a missing
// header and an empty request give Portuguese. The name is matched in any case and anywhere in the
// text, even in the query, and the value may end without CRLF. An empty value stops at its own
// line, so the "es" in the next header is not picked up.
INSTANTIATE_TEST_SUITE_P(
    Headers, PageLanguageTest,
    testing::Values(
        LanguageCase{"GET / HTTP/1.1\r\nAccept-Language: ES-es\r\n\r\n", PageLanguage::Es},
        LanguageCase{"GET / HTTP/1.1\r\naccept-language:en-US,es;q=0.8\r\n\r\n", PageLanguage::En},
        LanguageCase{"GET / HTTP/1.1\r\nAccept-Language: pt-BR,en\r\n\r\n", PageLanguage::Pt},
        LanguageCase{"GET / HTTP/1.1\r\nAccept-Language: fr\r\n\r\n", PageLanguage::Pt},
        LanguageCase{"GET / HTTP/1.1\r\nHost: x\r\n\r\n", PageLanguage::Pt},
        LanguageCase{"", PageLanguage::Pt},
        LanguageCase{"GET /?x=accept-language:es HTTP/1.1\r\n\r\n", PageLanguage::Es},
        LanguageCase{"GET / HTTP/1.1\r\nAccept-Language: \t en", PageLanguage::En},
        LanguageCase{"GET / HTTP/1.1\r\nAccept-Language:\r\nX: es\r\n", PageLanguage::Pt}),
    [](const auto& info) {
      std::string_view request = info.param.request;
      // The name leaves out the request line, which is nearly the same in each case. A request
      // without CRLF is used whole, since `substr` throws when given `npos`.
      auto after_line = request.find("\r\n");
      return testing_support::case_name(
          info.index, after_line == std::string_view::npos ? request : request.substr(after_line));
    });

TEST(HtmlResponse, IsTheExactHeadAndBody) {
  // The body is one character but two bytes in UTF-8, hence a Content-Length of 2.
  EXPECT_EQ(html_response("404 Not Found", "é"),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Content-Length: 2\r\nConnection: close\r\nCache-Control: no-store\r\n\r\né");
}

}  // namespace
}  // namespace tovira::auth
