#pragma once

#include <string_view>

#include "desktop/desktop_state.hpp"

namespace tovira::desktop {

// Exactly "en" or "es" select those; every other text (also "EN", "en-US") is pt-BR.
DesktopLocale parse_locale(std::string_view text);
std::string_view locale_tag(DesktopLocale locale);

}  // namespace tovira::desktop
