/*
 * Converts between locale tags and DesktopLocale; "pt-BR" reads back correctly through the
 * fallback of parse_locale, not through a comparison of its own.
 */
#include "desktop/locale.hpp"

namespace tovira::desktop {

DesktopLocale parse_locale(std::string_view text) {
  if (text == "en") return DesktopLocale::En;
  if (text == "es") return DesktopLocale::Es;
  return DesktopLocale::PtBr;
}

std::string_view locale_tag(DesktopLocale locale) {
  switch (locale) {
    case DesktopLocale::En:
      return "en";
    case DesktopLocale::Es:
      return "es";
    case DesktopLocale::PtBr:
      break;
  }
  return "pt-BR";
}

}  // namespace tovira::desktop
