#include "platform/gtk/rendering_policy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/x11_support.hpp"
#include "webkit_fixture.hpp"

namespace tovira::platform::gtk::testing {
namespace {

struct Case {
  const char* what;
  RenderingFacts facts;
  bool compositing;
  const char* reason_has;
};

// Facts of a desktop with a working GPU on X11; each case changes what it is about.
RenderingFacts gpu_desktop() {
  return {.setting = "",
          .software_gl = false,
          .x11 = true,
          .direct_rendering = true,
          .render_node = true,
          .render_node_file = "/dev/dri/renderD128"};
}

RenderingFacts with(RenderingFacts f, auto change) {
  change(f);
  return f;
}

TEST(RenderingPolicy, ChosenFromWhatTheMachineOffersAndTheSettingWins) {
  const Case cases[] = {
      {"real GPU on X11", gpu_desktop(), true, "GPU"},
      {"real GPU on Wayland",
       with(gpu_desktop(),
            [](auto& f) {
              f.x11 = false;
              f.direct_rendering = false;
            }),
       true, "GPU"},
      {"software GL renderer forced", with(gpu_desktop(), [](auto& f) { f.software_gl = true; }),
       false, "software"},
      {"virtual display (no DRI on the X server)",
       with(gpu_desktop(), [](auto& f) { f.direct_rendering = false; }), false, "direct rendering"},
      {"no GPU at all",
       with(gpu_desktop(),
            [](auto& f) {
              f.render_node = false;
              f.direct_rendering = false;
            }),
       false, "render node"},
      {"setting gpu wins over a virtual display without GPU",
       with(gpu_desktop(),
            [](auto& f) {
              f.setting = "gpu";
              f.render_node = false;
            }),
       true, "TOVIRA_DESKTOP_RENDERING=gpu"},
      {"setting software wins over a real GPU",
       with(gpu_desktop(), [](auto& f) { f.setting = "software"; }), false,
       "TOVIRA_DESKTOP_RENDERING=software"},
      {"setting auto decides by the machine",
       with(gpu_desktop(),
            [](auto& f) {
              f.setting = "auto";
              f.software_gl = true;
            }),
       false, "software"},
      {"an unknown setting decides by the machine and says so",
       with(gpu_desktop(),
            [](auto& f) {
              f.setting = "fast";
              f.direct_rendering = false;
            }),
       false, "fast is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto policy = choose_rendering(c.facts);
    EXPECT_EQ(policy.compositing, c.compositing);
    EXPECT_NE(policy.reason.find(c.reason_has), std::string::npos) << policy.reason;
  }
}

TEST(RenderingPolicy, WithCompositingOffWebKitIsToldWhatSparesItGlAndTheUsersValuesStay) {
  using Vars = std::vector<std::pair<std::string, std::string>>;
  struct VariableCase {
    const char* what;
    bool compositing;
    std::string render_node;
    Vars present;  // the user's own
    Vars set;
  };
  const std::string renderer = "WEBKIT_DISABLE_DMABUF_RENDERER";
  const std::string node = "WEBKIT_WEB_RENDER_DEVICE_FILE";
  const VariableCase cases[] = {
      {"compositing off, no render node", false, "", {}, {{renderer, "1"}, {node, "/dev/null"}}},
      {"compositing off on a machine with a GPU",
       false,
       "/dev/dri/renderD128",
       {},
       {{renderer, "1"}, {node, "/dev/dri/renderD128"}}},
      {"the user's renderer setting off", false, "", {{renderer, "1"}}, {{node, "/dev/null"}}},
      {"the user's renderer setting on: the node would be used", false, "", {{renderer, "0"}}, {}},
      {"the user's render node", false, "", {{node, "/dev/dri/renderD129"}}, {{renderer, "1"}}},
      {"an empty render node of the user's", false, "", {{node, ""}}, {{renderer, "1"}}},
      {"GL compositing", true, "/dev/dri/renderD128", {}, {}},
      {"GL compositing, the user's own values", true, "", {{renderer, "1"}, {node, "x"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RenderingFacts facts{.render_node = !c.render_node.empty(), .render_node_file = c.render_node};
    auto environment = [&](const std::string& name) -> std::optional<std::string> {
      for (const auto& [n, v] : c.present)
        if (n == name) return v;
      return std::nullopt;
    };
    Vars set;
    for (const auto& v : webkit_variables_for({c.compositing, "test"}, facts, environment))
      set.emplace_back(v.name, v.value);
    EXPECT_EQ(set, c.set);
  }
}

TEST(RenderingFacts, TheXServerIsAskedForItsExtensions) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  GdkDisplay* display = gdk_display_get_default();
  if (!is_x11_display(display)) GTEST_SKIP() << "not X11";
  EXPECT_TRUE(x11_has_extension(display, "RENDER"));  // every X server a GTK 3 window needs
  EXPECT_FALSE(x11_has_extension(display, "NO-SUCH-EXTENSION"));
}

// The policy chosen at start reaches every view the framework makes.
class AppliedRenderingTest : public WebKitTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (std::string_view(GetParam()) == "gpu" && g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"))
      GTEST_SKIP() << "WebKit's GL use is already turned off in this process";
    g_setenv("TOVIRA_DESKTOP_RENDERING", GetParam(), TRUE);
    WebKitTest::SetUp();
  }
  void TearDown() override {
    WebKitTest::TearDown();
    g_unsetenv("TOVIRA_DESKTOP_RENDERING");
  }
};

TEST_P(AppliedRenderingTest, EveryViewGetsThePolicyChosenAtStart) {
  serve("/index.html", "text/html", "<p>hello</p>");
  auto expected = choose_rendering(gather_rendering_facts(gdk_display_get_default()));
  WebKitWebView* view = open_window("main", "index.html");
  WebKitWebView* second = open_window("second", "index.html");
  for (auto* v : {view, second}) {
    auto policy = webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(v));
    EXPECT_EQ(policy == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, !expected.compositing)
        << expected.reason;
  }
  std::string setting = GetParam();
  if (setting == "software") {
    EXPECT_FALSE(expected.compositing);
  } else if (setting == "gpu") {
    EXPECT_TRUE(expected.compositing);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, AppliedRenderingTest, ::testing::Values("software", "gpu", ""),
                         [](const auto& info) {
                           std::string p = info.param;
                           return p.empty() ? std::string("by_machine") : p;
                         });

// A scrolled page with a box frozen a quarter into a spin: what a window shows must not depend
// on the policy. A line of text sits at the top of the scrolled view; the box (200x40, turned 90
// degrees) sits below the first screen, so it is seen only when scrolling reached the window, and
// upright only when the animation's frame did.
constexpr const char* kScrolledPage = R"(<!doctype html><style>
  body { margin: 0; background: #fff; font: 16px sans-serif; }
  @keyframes spin { to { transform: rotate(360deg); } }
  #box { position: absolute; left: 100px; top: 1180px; width: 200px; height: 40px;
         background: #e00000; will-change: transform; animation: spin 4s linear -1s paused; }
  p { position: absolute; left: 20px; top: 1020px; }
</style><body><div style="height: 3000px"></div><p>Tovira — páginas, quadros</p><div id="box"></div>)";

struct Grab {
  int width = 0, height = 0, stride = 0, channels = 0;
  std::vector<guchar> pixels;
  const guchar* at(int x, int y) const { return &pixels[y * stride + x * channels]; }
  bool red(int x, int y) const {
    auto* p = at(x, y);
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  }
};

Grab grab(WebKitWebView* view) {
  Grab g;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
  if (!pixbuf) return g;
  g.width = gdk_pixbuf_get_width(pixbuf);
  g.height = gdk_pixbuf_get_height(pixbuf);
  g.stride = gdk_pixbuf_get_rowstride(pixbuf);
  g.channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
  g.pixels.assign(data, data + static_cast<std::size_t>(g.stride) * g.height);
  g_object_unref(pixbuf);
  return g;
}

// Threads of a software GL context (Mesa's llvmpipe) in this process.
int software_gl_threads() {
  int n = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with("llvmpipe")) ++n;
  }
  return n;
}

class PaintedAlikeTest : public WebKitTest {
 protected:
  void SetUp() override {}  // each picture starts a framework under its own setting
  void TearDown() override {
    WebKitTest::TearDown();
    g_unsetenv("TOVIRA_DESKTOP_RENDERING");
  }
  // The window's pixels once the page scrolled to 1000 px under `setting`.
  Grab painted_under(const char* setting) {
    WebKitTest::TearDown();
    g_setenv("TOVIRA_DESKTOP_RENDERING", setting, TRUE);
    WebKitTest::SetUp();
    serve("/index.html", "text/html", kScrolledPage);
    WindowSpec spec{.label = "main", .page = "index.html", .title = "Tovira", .size = {400, 300}};
    EXPECT_TRUE(framework_->create_window(spec));
    WebKitWebView* view = framework_->webview("main");
    wait_loaded(view);
    EXPECT_EQ(run_js(view,
                     "window.scrollTo(0, 1000); await new Promise(r => "
                     "requestAnimationFrame(() => requestAnimationFrame(r))); "
                     "return window.scrollY;"),
              "1000");
    Grab g;
    // Upright box: red 80 px above its centre (200, 200), which a flat box would not reach.
    spin_until(
        [&] {
          g = grab(view);
          return g.width >= 400 && g.height >= 300 && g.red(200, 200) && g.red(200, 120);
        },
        std::chrono::seconds(10));
    return g;
  }
};

// WebKit settles its GL set-up once a process: GL compositing comes first here so that both
// pictures are painted the way their setting asks.
TEST_F(PaintedAlikeTest, ScrolledAndAnimatedPagesLookTheSameEitherWay) {
  if (g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"))
    GTEST_SKIP() << "WebKit's GL use is already turned off in this process";
  const bool fresh = software_gl_threads() == 0;
  Grab gpu = painted_under("gpu");
  if (fresh) {
    EXPECT_GT(software_gl_threads(), 0) << "no GL context with GL compositing";
  }
  Grab off = painted_under("software");
  for (const Grab* g : {&off, &gpu}) {
    ASSERT_GE(g->width, 400);
    ASSERT_GE(g->height, 300);
    EXPECT_TRUE(g->red(200, 200) && g->red(200, 120) && g->red(200, 280)) << "box not upright";
    EXPECT_FALSE(g->red(120, 200) || g->red(280, 200)) << "box not turned";
  }
  ASSERT_EQ(off.width, gpu.width);
  ASSERT_EQ(off.height, gpu.height);
  int differing = 0;
  for (int y = 0; y < off.height; ++y)
    for (int x = 0; x < off.width; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(off.at(x, y)[c] - gpu.at(x, y)[c]) > 48) {
          ++differing;
          break;
        }
  // Edges may be smoothed differently on a real GPU; under Xvfb both are the same to the pixel,
  // and a picture shifted by a few pixels differs in over 1.5 % of them.
  EXPECT_LT(differing, off.width * off.height / 200) << differing << " pixels differ";
}

// Mesa's EGL library mapped into this process: WebKit set up EGL here. (GDK may load a GL driver
// through GLX once, when it is the first program on the X server to choose its visuals.)
std::vector<std::string> egl_driver_files() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> found;
  for (std::string line; std::getline(maps, line);) {
    auto slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    std::string file = line.substr(slash + 1);
    if (file.starts_with("libEGL_mesa") && std::ranges::find(found, file) == found.end())
      found.push_back(file);
  }
  return found;
}

// As the program starts without a GPU: no GL context and no EGL in its own process, and pages
// still scroll and animate.
TEST_F(PaintedAlikeTest, WithCompositingOffNoGlIsSetUpAndPagesStillPaint) {
  if (software_gl_threads() > 0 || !egl_driver_files().empty())
    GTEST_SKIP() << "this process set up GL before";
  Grab off = painted_under("software");
  EXPECT_STREQ(g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
  EXPECT_EQ(software_gl_threads(), 0) << "a software GL context with compositing off";
  EXPECT_EQ(egl_driver_files(), std::vector<std::string>{}) << "EGL set up with compositing off";
  ASSERT_GE(off.width, 400);
  ASSERT_GE(off.height, 300);
  EXPECT_TRUE(off.red(200, 200) && off.red(200, 120) && off.red(200, 280)) << "box not upright";
  EXPECT_FALSE(off.red(120, 200) || off.red(280, 200)) << "box not turned";
  // The line of text above the box: dark pixels on the white page.
  int dark = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x)
      if (off.at(x, y)[0] < 100) ++dark;
  EXPECT_GT(dark, 50) << "no text painted";
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
