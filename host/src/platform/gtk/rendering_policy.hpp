#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovira::platform::gtk {

// What the machine offers for drawing pages, gathered once at start.
struct RenderingFacts {
  std::string setting;       // TOVIRA_DESKTOP_RENDERING: "gpu", "software", "auto" or empty
  bool software_gl = false;  // the GL stack is told to render in software
  bool x11 = false;
  bool direct_rendering = false;  // X11: the server offers DRI3, DRI2 or NVIDIA's GLX
  bool render_node = false;       // a GPU render node under /dev/dri
  std::string render_node_file;   // the first of them ("/dev/dri/renderD128"), or empty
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
  std::string name;
  std::string value;
};

// A variable's value in the environment, or nullopt when it is unset.
using Environment = std::function<std::optional<std::string>(const std::string&)>;

// With compositing off WebKit still sets up GL in the program's own process, for buffers it will
// never share: a software GL context (llvmpipe threads, ~5 MB) while the first page loads, which
// it skips when told it has no hardware acceleration; and, without a GPU render node named, an EGL
// display only to ask which render node the web processes should use (the GL driver and LLVM
// loaded and relocated: ~20 MB and ~25 ms of the main thread) -- a node that pages painted in
// software never use. Naming the node answers that without GL. A value the user has set is left as
// it is; with the user's renderer left on, no node is named either.
std::vector<WebKitVariable> webkit_variables_for(const RenderingPolicy& policy,
                                                 const RenderingFacts& facts,
                                                 const Environment& environment);

// Sets what webkit_variables_for asks and returns it; before WebKit starts, while no other thread
// of the program has work (the environment is not safe to change under a thread that reads it).
std::vector<WebKitVariable> apply_webkit_environment(const RenderingPolicy& policy,
                                                     const RenderingFacts& facts);

// Reads the setting, the environment and the display; cheap (no GL is initialised).
RenderingFacts gather_rendering_facts(GdkDisplay* display);

}  // namespace tovira::platform::gtk
