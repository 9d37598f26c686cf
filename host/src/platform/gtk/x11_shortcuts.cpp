/*
 * Registers global shortcuts as key grabs on the X11 root window and reports their use to one
 * handler. Registering turns a text into a key code and modifier bits, grabs them for each lock
 * state and stores the result in `grabs_`; on_event, a filter on the root window, later finds the
 * entry from the raw X event. initialize() must come first: until it finds an X11 display,
 * `display_` stays null and registration fails. The keys are released when the last text of a grab
 * is unregistered or the object is destroyed.
 */
#include "platform/gtk/x11_shortcuts.hpp"

#include <algorithm>
#include <optional>

#include "platform/accelerator.hpp"
#include "platform/gtk/x11_support.hpp"

#ifdef GDK_WINDOWING_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
// Xlib's macros would rename the host's own types below.
#undef Status
#undef Bool
#endif

namespace tovira::platform::gtk {

namespace {

constexpr const char* kNoX11 =
    "global shortcuts through key grabs need an X11 display; this session has none";

#ifdef GDK_WINDOWING_X11

// The state bits above these carry mouse buttons and the keyboard group, which must not keep a
// shortcut from matching.
constexpr unsigned kModifierBits = 0xFF;  // Shift, Lock, Control, Mod1 to Mod5
constexpr int kBadAccess = 10;            // X protocol error: another client holds the grab

Display* xdisplay(GdkDisplay* display) {
  return GDK_DISPLAY_XDISPLAY(display);
}

// The real modifier bit that the key of `keysym` sets, or 0 when no modifier carries it.
unsigned modifier_bit_of(Display* display, KeySym keysym) {
  KeyCode code = XKeysymToKeycode(display, keysym);
  // Unused slots of the modifier map hold 0, so searching for code 0 would find one and name a
  // wrong modifier.
  if (code == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned bit = 0;
  for (int m = 0; m < 8 && bit == 0; ++m)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[m * map->max_keypermod + k] == code) {
        // The row number is the bit number: rows 0 to 2 are Shift, Lock and Control, so a key
        // found in row 3 gives 1 << 3 = 8, which is Mod1Mask.
        bit = 1u << m;
        break;
      }
  XFreeModifiermap(map);
  return bit;
}

struct Combination {
  unsigned keycode = 0;
  unsigned modifiers = 0;
  std::vector<unsigned> locks;
};

Result<Combination> combination_of(Display* display, const Accelerator& accelerator,
                                   std::string_view text) {
  KeySym keysym = XStringToKeysym(accelerator.key.c_str());
  KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (keycode == 0) return fail("the key of " + std::string(text) + " is not on this keyboard");
  Combination c;
  c.keycode = keycode;
  if (accelerator.control) c.modifiers |= ControlMask;
  if (accelerator.shift) c.modifiers |= ShiftMask;
  if (accelerator.alt) {
    unsigned alt = modifier_bit_of(display, XK_Alt_L);
    c.modifiers |= alt ? alt : Mod1Mask;
  }
  if (accelerator.super) {
    unsigned super = modifier_bit_of(display, XK_Super_L);
    c.modifiers |= super ? super : Mod4Mask;
  }
  // Leaves out a lock that no modifier carries, one whose bit the shortcut itself uses, and a
  // repeated bit, which would double the grabs. With Num Lock on bit 16 and Scroll Lock on none,
  // `locks` becomes {2, 16}.
  for (unsigned bit : {static_cast<unsigned>(LockMask), modifier_bit_of(display, XK_Num_Lock),
                       modifier_bit_of(display, XK_Scroll_Lock)}) {
    if (bit != 0 && (bit & c.modifiers) == 0 && std::ranges::find(c.locks, bit) == c.locks.end())
      c.locks.push_back(bit);
  }
  return c;
}

// Every combination of the lock bits, none first.
std::vector<unsigned> lock_states(const std::vector<unsigned>& locks) {
  std::vector<unsigned> states;
  // Each bit of `subset` switches one lock on: {2, 16} gives the states 0, 2, 16 and 18, so four
  // grabs.
  for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
    unsigned state = 0;
    for (std::size_t i = 0; i < locks.size(); ++i)
      if (subset & (1u << i)) state |= locks[i];
    states.push_back(state);
  }
  return states;
}

// X releases a grab only for the exact modifiers it was made with, so `states` must be the ones
// that were grabbed.
void ungrab_states(GdkDisplay* display, Window root, unsigned keycode, unsigned modifiers,
                   const std::vector<unsigned>& states) {
  gdk_x11_display_error_trap_push(display);
  for (unsigned state : states) XUngrabKey(xdisplay(display), keycode, modifiers | state, root);
  // Waits for the server: the keys are free for others when this returns.
  if (gdk_x11_display_error_trap_pop(display) != 0) return;  // nothing was held
}

// Grabs every lock state; on the first refusal releases what it took and gives the X error.
int grab_states(GdkDisplay* display, Window root, const Combination& c) {
  std::vector<unsigned> taken;
  for (unsigned state : lock_states(c.locks)) {
    // X errors arrive later than the request that caused them. A trap around each grab, whose pop
    // waits for the server, ties an error to its state and keeps GDK from ending the program.
    gdk_x11_display_error_trap_push(display);
    XGrabKey(xdisplay(display), static_cast<int>(c.keycode), c.modifiers | state, root, False,
             GrabModeAsync, GrabModeAsync);
    if (int error = gdk_x11_display_error_trap_pop(display); error != 0) {
      ungrab_states(display, root, c.keycode, c.modifiers, taken);
      return error;
    }
    taken.push_back(state);
  }
  return 0;
}

#endif  // GDK_WINDOWING_X11

}  // namespace

X11Shortcuts::~X11Shortcuts() {
  // Null means that no filter was added and nothing can have been grabbed.
  if (!display_) return;
  for (const auto& grab : grabs_) ungrab(grab);
  gdk_window_remove_filter(root_, &X11Shortcuts::on_event, this);
}

Status X11Shortcuts::initialize() {
  GdkDisplay* display = gdk_display_get_default();
  if (!is_x11_display(display)) return {};  // every registration fails; start-up goes on
#ifdef GDK_WINDOWING_X11
  display_ = display;
  root_ = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  // A held key then repeats its press alone, without a release before each repeat.
  XkbSetDetectableAutoRepeat(xdisplay(display), True, nullptr);
  gdk_window_add_filter(root_, &X11Shortcuts::on_event, this);
#endif
  return {};
}

Status X11Shortcuts::register_shortcut(std::string_view text) {
  auto accelerator = parse_accelerator(text);
  if (!accelerator) return fail(accelerator.error());
  if (!display_) return fail(kNoX11);
#ifdef GDK_WINDOWING_X11
  auto c = combination_of(xdisplay(display_), *accelerator, text);
  if (!c) return fail(c.error());
  // Compares the keys, not the texts: grabbing the same keys anew would add a second entry that
  // on_event never reaches.
  auto same = std::ranges::find_if(grabs_, [&](const Grab& g) {
    return g.keycode == c->keycode && g.modifiers == c->modifiers;
  });
  if (same != grabs_.end()) {  // already grabbed: another name for the same keys
    if (std::ranges::find(same->texts, text) == same->texts.end()) same->texts.emplace_back(text);
    return {};
  }
  if (int error = grab_states(display_, GDK_WINDOW_XID(root_), *c); error != 0) {
    if (error == kBadAccess)
      return fail("the shortcut " + std::string(text) + " is taken by another application");
    return fail("the X server refused the shortcut " + std::string(text) + " (error " +
                std::to_string(error) + ")");
  }
  // Stored only once all lock states are held. The lock bits are kept so that ungrab() releases
  // the same states even if the keyboard mapping changes meanwhile.
  grabs_.push_back(Grab{c->keycode, c->modifiers, c->locks, {std::string(text)}, false});
#endif
  return {};
}

Status X11Shortcuts::unregister_shortcut(std::string_view text) {
  auto grab = std::ranges::find_if(
      grabs_, [&](const Grab& g) { return std::ranges::find(g.texts, text) != g.texts.end(); });
  if (grab == grabs_.end()) return fail("the shortcut " + std::string(text) + " is not registered");
  std::erase(grab->texts, text);
  // Other texts may still name these keys, so they are released with the last one, and before the
  // erase that destroys the entry.
  if (grab->texts.empty()) {
    ungrab(*grab);
    grabs_.erase(grab);
  }
  return {};
}

void X11Shortcuts::ungrab(const Grab& grab) {
#ifdef GDK_WINDOWING_X11
  ungrab_states(display_, GDK_WINDOW_XID(root_), grab.keycode, grab.modifiers,
                lock_states(grab.locks));
#else
  (void)grab;
#endif
}

GdkFilterReturn X11Shortcuts::on_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
#ifdef GDK_WINDOWING_X11
  auto* shortcuts = static_cast<X11Shortcuts*>(self);
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  bool pressed = event->type == KeyPress;
  std::optional<std::string> fired;
  for (auto& grab : shortcuts->grabs_) {
    if (grab.keycode != key.keycode) continue;
    // Lock bits are masked out before the comparison: Control with Num Lock on bit 16 arrives as 4
    // | 16 = 20, and without the lock bits 4 is left, which equals ControlMask.
    unsigned locks = 0;
    for (unsigned bit : grab.locks) locks |= bit;
    // A release counts whatever modifiers are still held; a press must match them exactly.
    if (pressed ? (key.state & kModifierBits & ~locks) != grab.modifiers : !grab.down) continue;
    if (pressed && grab.down) return GDK_FILTER_REMOVE;  // the key repeats
    grab.down = pressed;
    // The newest text is reported. It is copied, and the handler called after the loop, so the
    // handler may register or unregister shortcuts without upsetting the iteration.
    fired = grab.texts.back();
    break;
  }
  // Keys that belong to no grab go on to GTK.
  if (!fired) return GDK_FILTER_CONTINUE;
  if (shortcuts->handler_)
    shortcuts->handler_(*fired, pressed ? ShortcutEvent::Pressed : ShortcutEvent::Released);
  return GDK_FILTER_REMOVE;
#else
  (void)xevent;
  (void)self;
  return GDK_FILTER_CONTINUE;
#endif
}

}  // namespace tovira::platform::gtk
