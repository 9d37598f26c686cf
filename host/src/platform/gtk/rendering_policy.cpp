/*
 * Decides whether pages are composited with GL or painted in software, and turns a software
 * decision into environment variables for WebKit. gather_rendering_facts probes the environment,
 * display and device files; choose_rendering and webkit_variables_for then work from their
 * arguments alone. Only apply_webkit_environment changes the process environment, so it has to run
 * before WebKit reads it.
 */
#include "platform/gtk/rendering_policy.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/gtk/x11_support.hpp"

namespace tovira::platform::gtk {
namespace {

// Unset, empty, "0" and "false" in any letter case count as false; any other text, even "no",
// counts as true.
bool env_true(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string_view(v) != "0" && g_ascii_strcasecmp(v, "false") != 0;
}

bool software_driver_named() {
  const char* driver = std::getenv("GALLIUM_DRIVER");
  if (!driver) return false;
  std::string_view d(driver);
  return d == "llvmpipe" || d == "softpipe" || d == "swr";
}

// The first render node by name ("renderD128" before "renderD129"), or empty.
std::string first_render_node() {
  std::vector<std::string> nodes;
  std::error_code ec;
  // With the error code, a missing /dev/dri gives an empty loop instead of an exception, and so an
  // empty result.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().starts_with("renderD"))
      nodes.push_back(entry.path().string());
  // Directory order is unspecified; sorting keeps the choice the same between runs.
  std::ranges::sort(nodes);
  return nodes.empty() ? std::string() : nodes.front();
}

}  // namespace

RenderingPolicy choose_rendering(const RenderingFacts& f) {
  // An exact "gpu" or "software" wins over everything probed. Other text falls through to the
  // probes: "GPU" without a render node gives "no GPU render node" plus the note.
  if (f.setting == "gpu") return {true, "TOVIRA_DESKTOP_RENDERING=gpu"};
  if (f.setting == "software") return {false, "TOVIRA_DESKTOP_RENDERING=software"};
  std::string note;
  if (!f.setting.empty() && f.setting != "auto")
    note = " (TOVIRA_DESKTOP_RENDERING=" + f.setting + " is not gpu, software or auto)";
  if (f.software_gl) return {false, "the GL stack is set to render in software" + note};
  if (!f.render_node) return {false, "no GPU render node" + note};
  if (f.x11 && !f.direct_rendering)
    return {false, "the X server offers no direct rendering" + note};
  return {true, "a GPU is available" + note};
}

// WebKit reads both once, when it first sets up a web view's drawing and its first web process.
constexpr const char* kNoGpuVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";
constexpr const char* kRenderNodeVariable = "WEBKIT_WEB_RENDER_DEVICE_FILE";
// Named when the machine has no render node: not a DRM device, so WebKit finds none behind it,
// as it would have through EGL.
constexpr const char* kNoRenderNode = "/dev/null";

std::vector<WebKitVariable> webkit_variables_for(const RenderingPolicy& policy,
                                                 const RenderingFacts& facts,
                                                 const Environment& environment) {
  if (policy.compositing) return {};
  std::vector<WebKitVariable> wanted;
  auto renderer_off = environment(kNoGpuVariable);
  if (!renderer_off) wanted.push_back({kNoGpuVariable, "1"});
  // WebKit takes any value but "0" as off; with its renderer on, the node would be used.
  bool no_gpu_told = !renderer_off || *renderer_off != "0";
  // Unset gives both variables, a user's "1" only the node, a user's "0" neither.
  if (no_gpu_told && !environment(kRenderNodeVariable)) {
    wanted.push_back({kRenderNodeVariable,
                      facts.render_node_file.empty() ? kNoRenderNode : facts.render_node_file});
  }
  return wanted;
}

std::vector<WebKitVariable> apply_webkit_environment(const RenderingPolicy& policy,
                                                     const RenderingFacts& facts) {
  auto environment = [](const std::string& name) -> std::optional<std::string> {
    const char* value = g_getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  auto wanted = webkit_variables_for(policy, facts, environment);
  // FALSE keeps a value that is already set.
  for (const auto& v : wanted) g_setenv(v.name.c_str(), v.value.c_str(), FALSE);
  return wanted;
}

RenderingFacts gather_rendering_facts(GdkDisplay* display) {
  RenderingFacts f;
  if (const char* s = std::getenv("TOVIRA_DESKTOP_RENDERING")) f.setting = s;
  f.software_gl = env_true("LIBGL_ALWAYS_SOFTWARE") || software_driver_named();
  f.x11 = is_x11_display(display);
  // The X11 test comes first, so extensions are never queried on another kind of display.
  f.direct_rendering =
      f.x11 && (x11_has_extension(display, "DRI3") || x11_has_extension(display, "DRI2") ||
                x11_has_extension(display, "NV-GLX"));
  f.render_node_file = first_render_node();
  std::error_code ec;
  // /dev/nvidia0 also counts as a GPU, so render_node can be true while render_node_file is empty;
  // webkit_variables_for tests the file name for that reason.
  f.render_node = !f.render_node_file.empty() || std::filesystem::exists("/dev/nvidia0", ec);
  return f;
}

}  // namespace tovira::platform::gtk
