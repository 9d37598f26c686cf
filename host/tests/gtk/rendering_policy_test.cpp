#include "platform/gtk/rendering_policy.hpp"

#include <gtest/gtest.h>

#include <string>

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
          .render_node = true};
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

}  // namespace
}  // namespace tovira::platform::gtk::testing
