/*
 * Describes the tray menu in the chosen language and turns what the user does with it or with the
 * icon into a decision for the caller to carry out. The menu and the lookup of a choice are tied
 * by the item identifiers, which stay the same in each language.
 */
#include "desktop/tray.hpp"

#include "desktop/texts.hpp"

namespace tovira::desktop {

using platform::TrayMenuEntry;

platform::TrayMenu build_tray_menu(DesktopLocale locale) {
  return {
      TrayMenuEntry::item("tray-open", std::string(text_for(kTrayOpenText, locale))),
      TrayMenuEntry::item("tray-new-note", std::string(text_for(kTrayNewNoteText, locale))),
      TrayMenuEntry::item("tray-search", std::string(text_for(kTraySearchText, locale))),
      TrayMenuEntry::separator(),
      TrayMenuEntry::item("tray-quit", std::string(text_for(kTrayQuitText, locale))),
  };
}

TrayAction tray_menu_action(std::string_view item_id) {
  if (item_id == "tray-open") return TrayAction::BringMainForward;
  if (item_id == "tray-new-note") return TrayAction::NewStickyNote;
  if (item_id == "tray-search") return TrayAction::OpenSearch;
  if (item_id == "tray-quit") return TrayAction::Quit;
  // An unknown identifier, the empty one included, is no error: it asks for nothing.
  return TrayAction::None;
}

bool brings_main_forward(const platform::TrayIconEvent& event) {
  using Kind = platform::TrayIconEvent::Kind;
  if (event.button != platform::PointerButton::Left) return false;
  return (event.kind == Kind::Click && !event.pressed) || event.kind == Kind::DoubleClick;
}

}  // namespace tovira::desktop
