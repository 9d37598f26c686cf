// Presses a global shortcut through XTEST, as a keyboard would, and times how long the window
// it toggles takes to be mapped; presses it again to hide the window between runs.
//   shortcut_bench WINDOW_ID RUNS      (the shortcut is Ctrl+Shift+Space)
// Prints one line per press that mapped the window: milliseconds from the key press to MapNotify.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

void press_shortcut(Display* display) {
  KeyCode keys[] = {XKeysymToKeycode(display, XK_Control_L), XKeysymToKeycode(display, XK_Shift_L),
                    XKeysymToKeycode(display, XK_space)};
  for (KeyCode key : keys) XTestFakeKeyEvent(display, key, True, CurrentTime);
  for (int i = 2; i >= 0; --i) XTestFakeKeyEvent(display, keys[i], False, CurrentTime);
  XFlush(display);
}

// Waits for a MapNotify (or UnmapNotify) of `window`; false after `timeout_ms`.
bool wait_for(Display* display, Window window, int type, int timeout_ms) {
  auto give_up = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == type && event.xany.window == window) return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WINDOW_ID RUNS\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  int runs = std::atoi(argv[2]);
  XSelectInput(display, window, StructureNotifyMask);
  XSync(display, False);
  for (int run = 0; run < runs; ++run) {
    auto pressed = Clock::now();
    press_shortcut(display);
    if (!wait_for(display, window, MapNotify, 5000)) return 1;
    std::chrono::duration<double, std::milli> took = Clock::now() - pressed;
    std::printf("%.2f\n", took.count());
    std::fflush(stdout);
    // Shown and focused: the next press hides it. Focus may come late; press until it goes.
    for (int tries = 0; tries < 10; ++tries) {
      press_shortcut(display);
      if (wait_for(display, window, UnmapNotify, 1000)) break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
