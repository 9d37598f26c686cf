/*
 * Grabs keys through keybinder and maps each press back to the text the caller registered. The GTK
 * form of an accelerator is the key of bound_, the string given to keybinder and the one looked up
 * in on_key, so the three must match. initialize has to come first: until it finds an X11 display,
 * and in a build without keybinder, ready_ stays false and registration fails.
 */
#include "platform/gtk/keybinder_shortcuts.hpp"

#include <gdk/gdk.h>
#if TOVIRA_HAVE_KEYBINDER
#include <keybinder.h>
#endif

#include "platform/gtk/accelerator.hpp"
#include "platform/gtk/x11_support.hpp"

namespace tovira::platform::gtk {

KeybinderShortcuts::~KeybinderShortcuts() {
#if TOVIRA_HAVE_KEYBINDER
  for (const auto& [gtk_form, text] : bound_) keybinder_unbind_all(gtk_form.c_str());
#endif
}

Status KeybinderShortcuts::initialize() {
#if TOVIRA_HAVE_KEYBINDER
  if (is_x11_display(gdk_display_get_default())) {
    keybinder_init();
    ready_ = true;
  }
#endif
  return {};  // without X11 every registration fails; start-up carries on
}

Status KeybinderShortcuts::register_shortcut(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return fail(parsed.error());
  std::string gtk_form = to_gtk_accelerator(*parsed);
  // Compares GTK forms, so a second spelling that converts to the same form is refused as a
  // duplicate.
  if (bound_.contains(gtk_form))
    return fail("shortcut already registered: " + std::string(accelerator));
  if (!ready_) return fail("global shortcuts need an X11 display");
#if TOVIRA_HAVE_KEYBINDER
  if (!keybinder_bind(gtk_form.c_str(), on_key, this)) {
    return fail("shortcut is taken by another application: " + std::string(accelerator));
  }
#endif
  // Recorded after the grab succeeded, so a refused key leaves no entry to unbind later.
  bound_.emplace(gtk_form, std::string(accelerator));
  return {};
}

Status KeybinderShortcuts::unregister_shortcut(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return fail(parsed.error());
  auto found = bound_.find(to_gtk_accelerator(*parsed));
  if (found == bound_.end()) return fail("shortcut not registered: " + std::string(accelerator));
#if TOVIRA_HAVE_KEYBINDER
  // Comes before the erase, which destroys the string that found->first refers to.
  keybinder_unbind_all(found->first.c_str());
#endif
  bound_.erase(found);
  return {};
}

void KeybinderShortcuts::on_key(const char* keystring, void* self) {
  auto* shortcuts = static_cast<KeybinderShortcuts*>(self);
  auto found = shortcuts->bound_.find(std::string_view(keystring));
  if (found != shortcuts->bound_.end() && shortcuts->handler_) {
    shortcuts->handler_(found->second, ShortcutEvent::Pressed);
  }
}

}  // namespace tovira::platform::gtk
