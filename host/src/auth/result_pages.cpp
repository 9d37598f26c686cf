/*
 * Builds the small HTML pages the browser shows when a sign-in attempt ends, in one of three
 * languages. The language is read from the raw request text, then selects a table of fixed texts
 * that both page builders share. Styles and the logo are inline, so a page needs no further
 * request to the local listener. Only the error page takes outside text, and it escapes that text
 * before inserting it.
 */
#include "auth/result_pages.hpp"

#include <algorithm>
#include <cctype>

namespace tovira::auth {
namespace {

struct PageTexts {
  std::string_view lang;
  std::string_view success_heading;
  std::string_view success_text;
  std::string_view failure_heading;
  std::string_view failure_text;
};

// The tables are function statics, so the returned reference stays valid after the call.
const PageTexts& texts(PageLanguage language) {
  static const PageTexts pt{"pt-BR", "Login concluído", "Você já pode voltar ao Tovira.",
                            "Não foi possível entrar", "Volte ao Tovira e tente novamente."};
  static const PageTexts en{"en", "Signed in", "You can return to Tovira.", "Could not sign in",
                            "Return to Tovira and try again."};
  static const PageTexts es{"es", "Sesión iniciada", "Ya puedes volver a Tovira.",
                            "No se pudo iniciar sesión", "Vuelve a Tovira e inténtalo de nuevo."};
  switch (language) {
    case PageLanguage::En:
      return en;
    case PageLanguage::Es:
      return es;
    case PageLanguage::Pt:
      // Portuguese leaves the switch and shares the final return, which also covers a value
      // outside the enumerators.
      break;
  }
  return pt;
}

constexpr std::string_view kBodyAndMain =
    "<body style=\"margin:0;display:grid;place-items:center;min-height:100vh;background:#f6f3ec;"
    "color:#20201d;font:16px system-ui,-apple-system,sans-serif\">"
    "<main style=\"text-align:center;padding:32px\">";

// A light triangle on a dark rounded square.
constexpr std::string_view kLogo =
    "<img src=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='48' "
    "height='48'%3E%3Crect width='48' height='48' rx='12' fill='%2320201d'/%3E%3Cpath "
    "d='M15 30l9-16 9 16H15z' fill='%23f6f3ec'/%3E%3C/svg%3E\" width=\"48\" height=\"48\" "
    "alt=\"\">";

// The charset is declared ahead of any visible text because the headings contain accented letters.
std::string head(const PageTexts& t) {
  return std::string("<!doctype html><html lang=\"") + std::string(t.lang) +
         "\"><meta charset=\"utf-8\">";
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

PageLanguage page_language(std::string_view request_text) {
  std::string lowered(request_text);
  // Header names are case-insensitive, so the search runs on a lowercase copy. Taking unsigned
  // char keeps the argument of tolower in its valid range, and bytes from 0x80 up pass through
  // unchanged.
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
  });
  constexpr std::string_view kHeader = "accept-language:";
  auto at = lowered.find(kHeader);
  if (at == std::string::npos) return PageLanguage::Pt;
  std::string_view value(lowered);
  value.remove_prefix(at + kHeader.size());
  // Without a line end, find returns npos and substr keeps the rest of the text.
  value = value.substr(0, value.find("\r\n"));
  while (!value.empty() && is_space(value.front())) value.remove_prefix(1);
  // Only the start of the value counts; later entries and quality weights are ignored.
  // "es-MX,en;q=0.8" gives Spanish, while "fr,en;q=0.8" gives Portuguese.
  if (value.starts_with("es")) return PageLanguage::Es;
  if (value.starts_with("en")) return PageLanguage::En;
  return PageLanguage::Pt;
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input means the "&" of an inserted entity is never escaped again: "a<b&c"
  // becomes "a&lt;b&amp;c".
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string success_page(PageLanguage language) {
  const auto& t = texts(language);
  return head(t) + "<meta name=\"viewport\" content=\"width=device-width\"><title>Tovira</title>" +
         std::string(kBodyAndMain) + std::string(kLogo) +
         "<h1 style=\"font-size:20px;margin:20px 0 8px\">" + std::string(t.success_heading) +
         "</h1><p style=\"margin:0;color:#5c5a53\">" + std::string(t.success_text) +
         "</p></main></body></html>";
}

// The message lands in element text, where escaping these three characters is enough; it must not
// be moved into an attribute, since quotes stay as they are. There is no logo here, so the heading
// has no top margin.
std::string error_page(PageLanguage language, std::string_view message) {
  const auto& t = texts(language);
  return head(t) + "<title>Tovira</title>" + std::string(kBodyAndMain) +
         "<h1 style=\"font-size:20px;margin:0 0 8px\">" + std::string(t.failure_heading) +
         "</h1><p style=\"margin:0;color:#5c5a53\">" + std::string(t.failure_text) +
         "</p><p style=\"margin:12px 0 0;color:#8a877e;font-size:13px\">" + escape_html(message) +
         "</p></main></body></html>";
}

}  // namespace tovira::auth
