#pragma once

#include <array>
#include <string_view>

#include "desktop/desktop_state.hpp"

namespace tovira::desktop {

// A text the host draws itself, in pt-BR, en and es (indexed by the locale's number).
using HostText = std::array<std::string_view, 3>;

inline constexpr HostText kTrayOpenText{"Abrir Tovira", "Open Tovira", "Abrir Tovira"};
inline constexpr HostText kTrayNewNoteText{"Nova nota adesiva", "New sticky note",
                                           "Nueva nota adhesiva"};
inline constexpr HostText kTraySearchText{"Buscar", "Search", "Buscar"};
inline constexpr HostText kTrayQuitText{"Sair do Tovira", "Quit Tovira", "Salir de Tovira"};
inline constexpr HostText kStickyNoteTitle{
    "Tovira \u2014 Nota adesiva", "Tovira \u2014 Sticky note", "Tovira \u2014 Nota adhesiva"};

constexpr std::string_view text_for(const HostText& text, DesktopLocale locale) {
  return text[static_cast<std::size_t>(locale)];
}

}  // namespace tovira::desktop
