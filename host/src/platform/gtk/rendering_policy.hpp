#pragma once

#include <gdk/gdk.h>

#include <optional>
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

// A variable of WebKit's own environment and the value the policy wants for it.
struct WebKitVariable {
  const char* name;
  const char* value;
};

// With compositing off WebKit still sets up GL for buffers it will never share: a software GL
// context in the program's own process (its llvmpipe threads, ~5 MB) made while the first page
// loads. WebKit skips that when told it has no hardware acceleration. A value the user has set
// (`present`) is left as it is.
std::optional<WebKitVariable> webkit_variable_for(const RenderingPolicy& policy, bool present);

// Sets what webkit_variable_for asks; before WebKit starts, while no other thread of the program
// has work (the environment is not safe to change under a thread that reads it).
void apply_webkit_environment(const RenderingPolicy& policy);

// Reads the setting, the environment and the display; cheap (no GL is initialised).
RenderingFacts gather_rendering_facts(GdkDisplay* display);

}  // namespace tovira::platform::gtk
