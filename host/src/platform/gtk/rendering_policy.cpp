/*
 * Decides whether pages are composited with GL or painted in software. gather_rendering_facts
 * reads the environment, the display and the device files; choose_rendering turns those facts into
 * a policy with a reason and looks at nothing else; apply_webkit_environment then writes the
 * outcome into the process environment. That write must come before WebKit sets up its first web
 * view.
 */
#include "platform/gtk/rendering_policy.hpp"

#include <glib.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gtk/x11_support.hpp"

namespace tovira::platform::gtk {
namespace {

// Unset, empty, "0" and "false" in any letter case count as off; other text, even "no", counts as
// on.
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

bool has_render_node() {
  std::error_code ec;
  // Without /dev/dri the error code is set and the loop runs zero times, leaving the answer to the
  // NVIDIA device file.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return std::filesystem::exists("/dev/nvidia0", ec);
}

}  // namespace

// The first match wins, so an explicit setting beats detection. An unknown one such as "fast" is
// treated as auto and only added to the reason.
RenderingPolicy choose_rendering(const RenderingFacts& f) {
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

// WebKit reads it once, when it first sets up a web view's drawing.
constexpr const char* kNoGpuVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

std::optional<WebKitVariable> webkit_variable_for(const RenderingPolicy& policy, bool present) {
  if (policy.compositing || present) return std::nullopt;
  return WebKitVariable{kNoGpuVariable, "1"};
}

void apply_webkit_environment(const RenderingPolicy& policy) {
  if (auto v = webkit_variable_for(policy, g_getenv(kNoGpuVariable) != nullptr))
    g_setenv(v->name, v->value, FALSE);
}

RenderingFacts gather_rendering_facts(GdkDisplay* display) {
  RenderingFacts f;
  if (const char* s = std::getenv("TOVIRA_DESKTOP_RENDERING")) f.setting = s;
  f.software_gl = env_true("LIBGL_ALWAYS_SOFTWARE") || software_driver_named();
  f.x11 = is_x11_display(display);
  // The x11 test comes first so that other displays are never asked for X extensions.
  f.direct_rendering =
      f.x11 && (x11_has_extension(display, "DRI3") || x11_has_extension(display, "DRI2") ||
                x11_has_extension(display, "NV-GLX"));
  f.render_node = has_render_node();
  return f;
}

}  // namespace tovira::platform::gtk
