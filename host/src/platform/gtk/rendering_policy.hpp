#pragma once

#include <gdk/gdk.h>

#include <string>
#include <string_view>

namespace tovira::platform::gtk {

// What the machine offers for drawing pages, gathered once at start.
struct RenderingFacts {
  std::string setting;       // TOVIRA_DESKTOP_RENDERING: "gpu", "software", "auto" or empty
  bool software_gl = false;  // the GL stack is told to render in software
  bool x11 = false;
  bool direct_rendering = false;  // X11: the server offers DRI3, DRI2 or NVIDIA's GLX
  bool render_node = false;       // a GPU render node under /dev/dri
};

// Whether WebKit composites pages with GL (its default) or paints them in software. On a machine
// without a usable GPU, GL means a software renderer: slower to the first paint and heavier.
struct RenderingPolicy {
  bool compositing = true;
  std::string reason;
};

RenderingPolicy choose_rendering(const RenderingFacts& facts);

// Reads the setting, the environment and the display; cheap (no GL is initialised).
RenderingFacts gather_rendering_facts(GdkDisplay* display);

}  // namespace tovira::platform::gtk
