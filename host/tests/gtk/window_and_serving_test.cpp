/*
 * Exercises the GTK backend against live WebKit. Window state is read back from GTK, page state
 * from scripts run in the page, and process sharing from /proc. A test serves its pages, creates
 * windows and then turns the main loop until the expected change shows, because loads, resizes and
 * crashes take effect through loop events. The process tests compare the set of web processes
 * before and after a step, and LoadCounts tells a page that was loaded again from one that kept
 * running.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "assets/asset_table.hpp"
#include "platform/gtk/gtk_window_state.hpp"
#include "webkit_fixture.hpp"

namespace tovira::platform::gtk::testing {
namespace {

class WindowTest : public WebKitTest {};

TEST_F(WindowTest, WindowFollowsItsSpecAndOperations) {
  serve("/index.html", "text/html", "<title>Page title</title>");
  WindowSpec spec{.label = "desktop-search",
                  .page = "index.html",
                  .title = "Tovira",
                  .size = {640, 420},
                  .min_size = Size{320, 200},
                  .visible = false,
                  .decorations = false,
                  .always_on_top = true,
                  .skip_taskbar = true,
                  .resizable = false,
                  .centered = true};
  ASSERT_TRUE(framework_->create_window(spec));
  // The page's own title differs from the spec's. Waiting for the load gives it the chance to
  // replace the window title, so the title check below means something.
  wait_loaded(framework_->webview("desktop-search"));
  EXPECT_FALSE(framework_->create_window(spec)) << "labels are unique";
  auto* window =
      GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(framework_->webview("desktop-search"))));
  EXPECT_FALSE(gtk_window_get_decorated(window));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(window));
  EXPECT_FALSE(gtk_window_get_resizable(window));
  EXPECT_STREQ(gtk_window_get_title(window), "Tovira") << "title stays unless it follows the page";

  EXPECT_EQ(framework_->is_visible("desktop-search"), false);
  ASSERT_TRUE(framework_->show("desktop-search"));
  EXPECT_EQ(framework_->is_visible("desktop-search"), true);
  ASSERT_TRUE(framework_->set_title("desktop-search", "Other"));
  EXPECT_STREQ(gtk_window_get_title(window), "Other");
  ASSERT_TRUE(framework_->hide("desktop-search"));
  EXPECT_EQ(framework_->is_visible("desktop-search"), false);

  // The operations are called through member pointers of the base interface, so one loop checks
  // that each of the four reports failure for an unknown label.
  for (auto op : {&Framework::show, &Framework::hide, &Framework::focus, &Framework::unminimize}) {
    EXPECT_FALSE((framework_.get()->*op)("missing"));
  }
  EXPECT_FALSE(framework_->is_visible("missing"));
}

// The window manager functions a window allows, from its Motif hints; -1 when it sets none.
long wm_functions(GtkWindow* window) {
  GdkAtom hints = gdk_atom_intern_static_string("_MOTIF_WM_HINTS");
  GdkAtom type = nullptr;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(gtk_widget_get_window(GTK_WIDGET(window)), hints, hints, 0, 5, FALSE, &type,
                        &format, &length, &data)) {
    return -1;
  }
  const auto* fields = reinterpret_cast<const long*>(data);
  constexpr long kFunctionsSet = 1;
  // Format 32 properties arrive as an array of long, 8 bytes each on 64-bit Linux, so two fields
  // need 16 bytes there. The first field holds flags saying which of the others are set; the
  // second is the function mask and counts only when its flag is present.
  long functions =
      length >= 2 * static_cast<gint>(sizeof(long)) && (fields[0] & kFunctionsSet) ? fields[1] : -1;
  g_free(data);
  return functions;
}

// Shown at creation (a sticky note) or later (the quick search window), a window that may not
// be maximised asks the window manager for every function but that one.
TEST_F(WindowTest, AWindowThatMayNotBeMaximisedSaysSoWheneverItIsShown) {
  serve("/index.html", "text/html", "<title>x</title>");
  // In Motif hints the "all" bit turns the mask round: the other bits then name the functions
  // taken away. So 1 | 16 = 17 reads as everything except maximise.
  constexpr long kAll = 1, kMaximize = 16;
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "shown at creation" : "shown later");
    const std::string label = visible ? "sticky-a" : "desktop-search";
    WindowSpec spec{.label = label, .page = "index.html", .visible = visible};
    spec.maximizable = false;
    ASSERT_TRUE(framework_->create_window(spec));
    // The hints are read from the widget's GdkWindow, which exists once the widget is realized.
    // Showing the window makes sure of that before wm_functions asks.
    if (!visible) {
      ASSERT_TRUE(framework_->show(label));
    }
    auto* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(framework_->webview(label))));
    EXPECT_EQ(wm_functions(window), kAll | kMaximize) << "all but maximise";
  }
}

TEST_F(WindowTest, TitleFollowsThePageWhenAsked) {
  serve("/index.html", "text/html", "<title>Nota</title>");
  WindowSpec spec{.label = "sticky-a",
                  .page = "index.html",
                  .title = "Tovira",
                  .visible = false,
                  .title_follows_page = true};
  ASSERT_TRUE(framework_->create_window(spec));
  wait_loaded(framework_->webview("sticky-a"));
  auto* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(framework_->webview("sticky-a"))));
  // The title can reach the window after the load has finished, so it gets some time of its own.
  // The result is ignored because the check below fails with the actual title in its message.
  spin_until([&] { return std::string_view(gtk_window_get_title(window)) == "Nota"; },
             std::chrono::seconds(5));
  EXPECT_STREQ(gtk_window_get_title(window), "Nota");
}

// The hook sees a page whose scripts have run, once per load, reloads included.
TEST_F(WindowTest, PageLoadedHookRunsWhenTheLoadHasFinished) {
  // The image is a second resource that the load has to deal with before it counts as finished,
  // even though its body is empty.
  serve("/index.html", "text/html",
        "<title>x</title><script>window.ready = 'yes';</script><img src='/slow.png'>");
  serve("/slow.png", "image/png", "");
  std::vector<std::string> seen;
  WindowSpec spec{.label = "desktop-search", .page = "index.html", .visible = false};
  spec.on_page_loaded = [&] {
    WebKitWebView* view = framework_->webview("desktop-search");
    // The state is taken inside the hook. A hook run at an earlier stage of the load would record
    // "loading" and fail the comparison at the end.
    seen.push_back(webkit_web_view_is_loading(view) ? "loading" : "loaded");
  };
  ASSERT_TRUE(framework_->create_window(spec));
  ASSERT_TRUE(spin_until([&] { return seen.size() == 1; }, std::chrono::seconds(10)));
  WebKitWebView* view = framework_->webview("desktop-search");
  EXPECT_EQ(run_js(view, "return window.ready;"), "\"yes\"");
  webkit_web_view_reload(view);
  ASSERT_TRUE(spin_until([&] { return seen.size() == 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "loaded"}));
}

// A page made to wait starts loading when asked, once however often it is asked.
TEST_F(WindowTest, PageWaitsUntilAskedToLoad) {
  serve("/index.html", "text/html", "<title>x</title>");
  int loads = 0;
  WindowSpec spec{.label = "desktop-search", .page = "index.html", .visible = false};
  spec.load_when_asked = true;
  spec.on_page_loaded = [&] { ++loads; };
  ASSERT_TRUE(framework_->create_window(spec));
  WebKitWebView* view = framework_->webview("desktop-search");
  // Turns of the loop pass (a delayed task runs), and still nothing has been asked of the view.
  bool later = false;
  framework_->post_to_main_after(std::chrono::milliseconds(300), [&] { later = true; });
  ASSERT_TRUE(spin_until([&] { return later; }, std::chrono::seconds(10)));
  // A view that was never given anything to load has no URI, so null shows that not even a blank
  // page was started.
  EXPECT_EQ(webkit_web_view_get_uri(view), nullptr);
  EXPECT_EQ(loads, 0);

  ASSERT_TRUE(framework_->load_page("desktop-search"));
  ASSERT_TRUE(spin_until([&] { return loads == 1; }, std::chrono::seconds(10)));
  ASSERT_TRUE(framework_->load_page("desktop-search"));
  later = false;
  // The same delay as before gives a wrongly started second load time to finish and raise the
  // count to 2.
  framework_->post_to_main_after(std::chrono::milliseconds(300), [&] { later = true; });
  ASSERT_TRUE(spin_until([&] { return later; }, std::chrono::seconds(10)));
  EXPECT_EQ(loads, 1) << "a second ask loads nothing again";
  EXPECT_FALSE(framework_->load_page("missing"));
}

TEST_F(WindowTest, CloseRequestsGoThroughThePolicy) {
  serve("/index.html", "text/html", "<title>x</title>");
  WebKitWebView* view = open_window("sticky-a", "index.html");
  auto* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // delete-event as the window manager's close button sends it.
  gboolean handled = FALSE;
  close_decision_ = CloseDecision::Prevent;
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // The emission is synchronous, so handled is set when the call returns. TRUE from delete-event
  // keeps GTK from going on to destroy the window, which is how a prevented close shows itself
  // here.
  g_signal_emit_by_name(window, "delete-event", event, &handled);
  gdk_event_free(event);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(framework_->window_exists("sticky-a"));
  // A page closing itself is a close request too.
  close_decision_ = CloseDecision::Allow;
  // The script's own result does not matter. What counts is that the window goes away once the
  // policy allows it, and the wait below turns the loop for that.
  run_js(view, "window.close(); return true;");
  spin_until([&] { return !framework_->window_exists("sticky-a"); }, std::chrono::seconds(5));
  EXPECT_FALSE(framework_->window_exists("sticky-a"));
  // The policy was asked both times, once answering Prevent and once Allow, so the label is
  // recorded twice.
  EXPECT_EQ(closes_, (std::vector<std::string>{"sticky-a", "sticky-a"}));
  EXPECT_EQ(framework_->exit_requested(), 0) << "the last window gone ends the loop";
}

TEST_F(WindowTest, StickyGeometryComesBackAndMainIsLeftToTheSystem) {
  GtkWindowState state(dir_->path());
  // The labels listed here are the ones whose geometry is not kept: further down "main" restores
  // to nothing, while "sticky-a", which is not listed, comes back.
  state.configure({"main", "desktop-search"}, ".window-state.json");
  ASSERT_TRUE(state.initialize());
  framework_->set_geometry_keeper(&state);
  serve("/index.html", "text/html", "<title>x</title>");
  auto toplevel = [&](const char* label) {
    return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(framework_->webview(label))));
  };
  for (const char* label : {"sticky-a", "main"}) {
    ASSERT_TRUE(
        framework_->create_window({.label = label, .page = "index.html", .size = {300, 200}}));
    gtk_window_move(toplevel(label), 140, 90);
    gtk_window_resize(toplevel(label), 420, 310);
    // A resize is only a request until the window system has answered it. Destroying the window
    // before the new size is in effect could leave the old size to be saved.
    spin_until(
        [&] {
          int w = 0, h = 0;
          gtk_window_get_size(toplevel(label), &w, &h);
          return w == 420 && h == 310;
        },
        std::chrono::seconds(5));
  }
  ASSERT_TRUE(framework_->destroy("sticky-a"));
  ASSERT_TRUE(framework_->destroy("main"));
  spin_until([&] { return !framework_->window_exists("main"); }, std::chrono::seconds(5));

  // The keeper has the geometry once the window is destroyed, without any explicit save by the
  // test.
  EXPECT_EQ(state.restore("sticky-a"), (WindowGeometry{140, 90, 420, 310}));
  EXPECT_EQ(state.restore("main"), std::nullopt);

  // This spec names neither size nor position, so 140, 90 and 420 by 310 have to come from the
  // keeper.
  ASSERT_TRUE(framework_->create_window({.label = "sticky-a", .page = "index.html"}));
  EXPECT_TRUE(spin_until(
      [&] {
        int x = 0, y = 0, w = 0, h = 0;
        gtk_window_get_position(toplevel("sticky-a"), &x, &y);
        gtk_window_get_size(toplevel("sticky-a"), &w, &h);
        return WindowGeometry{x, y, w, h} == WindowGeometry{140, 90, 420, 310};
      },
      std::chrono::seconds(5)));
  // The keeper is a local of this test, while the framework lives on until TearDown. Detaching it
  // keeps the framework from reaching a destroyed object.
  framework_->set_geometry_keeper(nullptr);
}

TEST_F(WindowTest, ClosingForAnInstallSavesGeometryLikeANormalExit) {
  GtkWindowState state(dir_->path());
  state.configure({"main"}, ".window-state.json");
  ASSERT_TRUE(state.initialize());
  framework_->set_geometry_keeper(&state);
  serve("/index.html", "text/html", "<title>x</title>");
  ASSERT_TRUE(framework_->create_window({.label = "sticky-b", .page = "index.html"}));
  auto window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(framework_->webview("sticky-b"))));
  gtk_window_move(window, 60, 70);
  gtk_window_resize(window, 380, 260);
  spin_until(
      [&] {
        int w = 0, h = 0;
        gtk_window_get_size(window, &w, &h);
        return w == 380 && h == 260;
      },
      std::chrono::seconds(5));

  // The loop is not turned between this call and the checks, so the windows must be gone and their
  // geometry written by the time it returns.
  framework_->close_windows_for_exit();
  EXPECT_FALSE(framework_->window_exists("sticky-b"));
  // The first keeper is detached before a second one opens the same folder and file, so nothing
  // more is recorded through it.
  framework_->set_geometry_keeper(nullptr);
  // What the next start reads from disk, not what this run keeps in memory.
  GtkWindowState next_run(dir_->path());
  next_run.configure({"main"}, ".window-state.json");
  ASSERT_TRUE(next_run.initialize());
  EXPECT_EQ(next_run.restore("sticky-b"), (WindowGeometry{60, 70, 380, 260}));
}

// The live web processes WebKit started for this test program (its direct children).
std::set<int> web_processes() {
  std::set<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries that are not processes have no stat line to read, and a process may end between the
    // listing and the read. Both are skipped here.
    if (!std::getline(stat, line)) continue;
    // The name stands in parentheses and may itself hold spaces or parentheses, so it is bounded
    // by the first '(' and the last ')'. From "4321 (WebKitWebProces) S 4300 ..." this takes state
    // 'S' and parent 4300, and the text before the '(' gives pid 4321.
    auto open = line.find('(');
    auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    std::istringstream rest(line.substr(close + 1));
    rest >> state >> parent;
    // The kernel cuts names to 15 characters: "WebKitWebProcess" reads "WebKitWebProces".
    if (parent == getpid() && state != 'Z' &&
        line.substr(open + 1, close - open - 1) == "WebKitWebProces")
      found.insert(std::stoi(line.substr(0, open)));
  }
  return found;
}

// Reports only what is new: going from {10, 11} to {11, 12} gives {12}. A process that ended in
// between does not show in the result.
std::set<int> added(const std::set<int>& before, const std::set<int>& after) {
  std::set<int> result;
  for (int pid : after)
    if (!before.contains(pid)) result.insert(pid);
  return result;
}

TEST_F(WindowTest, WindowsOfOneProcessGroupShareAWebProcess) {
  serve("/index.html", "text/html", "<title>x</title>");
  // Opens a window and returns how many web processes that added. It uses EXPECT because the
  // ASSERT macros return without a value and so do not fit a lambda that returns one.
  auto open = [&](const char* label, const char* group) {
    auto before = web_processes();
    WindowSpec spec{.label = label, .page = "index.html", .visible = false};
    spec.process_group = group;
    EXPECT_TRUE(framework_->create_window(spec)) << label;
    // The finished load and the script answer below both need a running web process, so the second
    // snapshot is not taken before a new one has started.
    wait_loaded(framework_->webview(label));
    // Each page still speaks for its own window.
    EXPECT_EQ(run_js(framework_->webview(label),
                     "return (await window.__TOVIRA_HOST__.invoke('echo')).label"),
              "\"" + std::string(label) + "\"");
    return added(before, web_processes()).size();
  };
  EXPECT_EQ(open("main", ""), 1u);
  EXPECT_EQ(open("sticky-a", "notes"), 1u) << "the first of a group starts a process";
  EXPECT_EQ(open("sticky-b", "notes"), 0u) << "the next joins it";
  EXPECT_EQ(open("desktop-search", ""), 1u) << "windows of no group keep their own";

  // Re-creating a note (as pinning does) relates the new view to a live one, never to the
  // window being destroyed; with none left the group starts afresh.
  ASSERT_TRUE(framework_->destroy("sticky-a"));
  // "sticky-b" is still alive in the group, so the new window joins its process and adds none.
  EXPECT_EQ(open("sticky-a", "notes"), 0u);
  ASSERT_TRUE(framework_->destroy("sticky-a"));
  ASSERT_TRUE(framework_->destroy("sticky-b"));
  // Both notes were destroyed just before, so the group has no live view to join and one process
  // is added.
  EXPECT_EQ(open("sticky-b", "notes"), 1u);
}

// Windows created on index.html that count their page's finished loads.
class LoadCounts {
 public:
  explicit LoadCounts(GtkFramework& framework) : framework_(framework) {}
  // Waits for the page unless it is to wait until asked.
  void open(const std::string& label, const std::string& group, bool when_asked = false) {
    WindowSpec spec{.label = label, .page = "index.html", .visible = false};
    spec.process_group = group;
    spec.load_when_asked = when_asked;
    spec.on_page_loaded = [this, label] { ++loads_[label]; };
    ASSERT_TRUE(framework_.create_window(spec)) << label;
    if (when_asked) return;
    ASSERT_TRUE(spin_until([&] { return loads_[label] == 1; })) << label;
  }
  // A label with no finished load yet reads as 0, since the map creates the missing entry.
  int operator[](const std::string& label) { return loads_[label]; }

 private:
  GtkFramework& framework_;
  std::map<std::string, int> loads_;
};

// What a page says about itself: its load script's mark, a mark set later by the test (gone
// after a reload), and the window its bridge calls speak for.
constexpr const char* kPageState =
    "return [window.ready, window.marked ?? null, "
    "(await window.__TOVIRA_HOST__.invoke('echo')).label];";

// Builds the JSON text that run_js returns for kPageState. For "main" without a mark it is
// ["yes",null,"main"]; with one, the null becomes true.
std::string page_state(const char* label, bool marked) {
  return std::string("[\"yes\",") + (marked ? "true" : "null") + ",\"" + label + "\"]";
}

// A page whose web process dies comes back by itself, alone or with the other windows of its
// process, and each window says so in one line. (WebKit relates views only for their first
// process: after the crash each window of a group runs in a process of its own.)
TEST_F(WindowTest, PagesComeBackWhenTheirWebProcessDies) {
  serve("/index.html", "text/html", "<title>x</title><script>window.ready = 'yes';</script>");
  struct Case {
    const char* name;
    std::vector<const char*> labels;
    const char* group;
  };
  const Case cases[] = {
      {"a window alone", {"main"}, ""},
      {"two windows sharing a process", {"sticky-a", "sticky-b"}, "notes"},
  };
  LoadCounts loads(*framework_);
  for (const auto& c : cases) {
    // The window of the first case is still open during the second, in its replacement process. A
    // snapshot for each case keeps that process out of the difference.
    auto before = web_processes();
    for (const char* label : c.labels) {
      loads.open(label, c.group);
      // The mark lives only in this document. After a reload it reads as null, which proves that
      // the page is a fresh one.
      run_js(framework_->webview(label), "window.marked = true; return null;");
    }
    auto started = added(before, web_processes());
    // One process is expected in both cases: a window alone has its own, and the two of a group
    // share one. Killing it therefore hits every window of the case.
    ASSERT_EQ(started.size(), 1u) << c.name;

    ::testing::internal::CaptureStderr();
    ASSERT_EQ(kill(*started.begin(), SIGKILL), 0) << c.name;
    // open left each count at 1, so 2 means that the page finished loading again after the kill.
    // All windows of the case must get there.
    bool back = spin_until([&] {
      for (const char* label : c.labels)
        if (loads[label] < 2) return false;
      return true;
    });
    // The capture is ended before any ASSERT can leave the test, so standard error is restored
    // even when the pages do not come back.
    std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(back) << c.name << ": the pages were not loaded again";
    for (const char* label : c.labels) {
      EXPECT_EQ(run_js(framework_->webview(label), kPageState), page_state(label, false))
          << c.name << ": a fresh page that still speaks for its window";
      // The script call above turned the loop, which gave a surplus reload a chance to be counted.
      EXPECT_EQ(loads[label], 2) << c.name << ": loaded again once";
      EXPECT_NE(said.find(std::string("The page of the Tovira window ") + label +
                          " stopped: its web process crashed; loading it again\n"),
                std::string::npos)
          << c.name << ": " << said;
    }
  }
}

// A page that was never asked to load has nothing to lose when the process it would share dies:
// it is not loaded then, and it loads once asked.
TEST_F(WindowTest, APageStillWaitingIsNotLoadedByACrash) {
  serve("/index.html", "text/html", "<title>x</title><script>window.ready = 'yes';</script>");
  LoadCounts loads(*framework_);
  auto before = web_processes();
  loads.open("main", "main");
  // With when_asked set, open returns without waiting for a load, so the count for this label
  // stays at 0.
  loads.open("desktop-search", "main", true);
  auto shared = added(before, web_processes());
  // Exactly one new process for two windows of the group: the waiting view has started none of its
  // own.
  ASSERT_EQ(shared.size(), 1u);

  ::testing::internal::CaptureStderr();
  ASSERT_EQ(kill(*shared.begin(), SIGKILL), 0);
  bool back = spin_until([&] { return loads["main"] == 2; });
  // Works off what the crash may still have queued, so that a load or a message for the waiting
  // window could show before the checks.
  spin_until([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(2));
  std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(back);
  EXPECT_EQ(said.find("window desktop-search"), std::string::npos) << said;
  EXPECT_EQ(loads["desktop-search"], 0);

  ASSERT_TRUE(framework_->load_page("desktop-search"));
  ASSERT_TRUE(spin_until([&] { return loads["desktop-search"] == 1; }));
  EXPECT_EQ(run_js(framework_->webview("desktop-search"), kPageState),
            page_state("desktop-search", false));
}

// The quick search window joins main's process. That process lives as long as any of its views:
// main's navigations and main's destruction leave the search page running as it was.
TEST_F(WindowTest, AGroupsProcessOutlivesTheWindowThatStartedIt) {
  serve("/index.html", "text/html", "<title>x</title><script>window.ready = 'yes';</script>");
  serve("/login", "text/html", "<title>login</title>");
  LoadCounts loads(*framework_);
  auto before = web_processes();
  loads.open("main", "main");
  loads.open("desktop-search", "main", true);  // as the host makes it: loaded after main
  ASSERT_TRUE(framework_->load_page("desktop-search"));
  ASSERT_TRUE(spin_until([&] { return loads["desktop-search"] == 1; }));
  WebKitWebView* search = framework_->webview("desktop-search");
  // This mark is the evidence for the end of the test: it survives only if the search page is
  // never loaded again.
  run_js(search, "window.marked = true; return null;");
  auto shared = added(before, web_processes());
  ASSERT_EQ(shared.size(), 1u);

  WebKitWebView* main = framework_->webview("main");
  webkit_web_view_load_uri(main, "tovira://localhost/login");
  // The counts follow main's finished loads: 1 from open, 2 for /login, 3 after going back.
  ASSERT_TRUE(spin_until([&] { return loads["main"] == 2; }));
  webkit_web_view_go_back(main);
  ASSERT_TRUE(spin_until([&] { return loads["main"] == 3; }));
  EXPECT_EQ(run_js(main, kPageState), page_state("main", false));
  EXPECT_TRUE(web_processes().contains(*shared.begin()));
  // Comparing whole sets catches both an extra process and a replacement, since WebKit can change
  // a view's process on navigation.
  EXPECT_EQ(added(before, web_processes()), shared)
      << "main went to /login and back in the same process";

  ASSERT_TRUE(framework_->destroy("main"));
  // Lets the work queued by the destruction run, so that the shared process would have had its
  // chance to end before it is checked.
  spin_until([] { return !g_main_context_pending(nullptr); }, std::chrono::seconds(2));
  EXPECT_FALSE(framework_->window_exists("main"));
  // The mark is expected to be true this time: it is the same document as before main was
  // destroyed.
  EXPECT_EQ(run_js(search, kPageState), page_state("desktop-search", true))
      << "the search page kept running, untouched";
  EXPECT_EQ(loads["desktop-search"], 1);
  EXPECT_TRUE(web_processes().contains(*shared.begin()));
}

class ServingTest : public WebKitTest {};

TEST_F(ServingTest, ModuleScriptsRunAndHeadersArrive) {
  // The policy allows scripts from the page's own origin, so /m.js may run, but grants no
  // 'unsafe-eval', which is what makes eval throw below.
  serve("/index.html", "text/html",
        R"(<!doctype html><script type="module" src="/m.js"></script><title>t</title>)",
        {{"Content-Security-Policy", "default-src 'self'"}, {"X-Probe", "yes"}});
  // Browsers refuse a module script that lacks a JavaScript content type, so a result from this
  // one also shows that the type arrived.
  serve("/m.js", "text/javascript", "window.moduleRan = import.meta.url;");
  WebKitWebView* view = open_window("main", "index.html");
  EXPECT_EQ(run_js(view, "return window.moduleRan;"), R"("tovira://localhost/m.js")");
  // Header names are matched without regard to case, so "x-probe" finds the "X-Probe" that was
  // served.
  EXPECT_EQ(run_js(view, R"(const r = await fetch("/index.html");
                            return [r.status, r.headers.get("x-probe")];)"),
            R"([200,"yes"])");
  // The policy from the header is enforced: eval is refused.
  EXPECT_EQ(run_js(view, "try { eval('1'); return 'ran'; } catch (e) { return 'blocked'; }"),
            R"("blocked")");
  EXPECT_EQ(run_js(view, R"(return (await fetch("/missing.js")).status;)"), "404");
}

TEST_F(ServingTest, TheAssetTableAnswersRoutesWithItsPages) {
  assets::AssetTable table(assets::embedded_assets(), {});
  BackendOptions options;
  // The framework built by SetUp is released before a second one is made, with data and cache
  // folders of its own.
  framework_.reset();
  options.app_id = "test.tovira";
  options.serve_asset = [&table](std::string_view path) { return table.serve(path); };
  framework_ = std::make_unique<GtkFramework>(options, *AppOrigin::make(""), dir_->path() + "/d2",
                                              dir_->path() + "/c2");
  ASSERT_TRUE(framework_->initialize());
  framework_->set_invoke_handler([](Invocation, Reply reply) { reply(Json(nullptr)); });
  // Any page of the table would do here: it only gives the scripts below a document of the right
  // origin to fetch from.
  WindowSpec spec{.label = "probe", .page = "robots.txt", .visible = false};
  ASSERT_TRUE(framework_->create_window(spec));
  WebKitWebView* view = framework_->webview("probe");
  wait_loaded(view);
  // Fetches both paths inside the page and compares the bodies, so "true" means that the route was
  // answered with the same text as the named page.
  auto same = [&](const char* a, const char* b) {
    return run_js(
        view, std::string("const t = async (p) => (await fetch(p)).text(); return (await t('") + a +
                  "')) === (await t('" + b + "'));");
  };
  EXPECT_EQ(same("/w/abc/d/xyz", "/index.html"), "true");
  // The query must not change the choice of page: the route is answered as plain /login would be.
  EXPECT_EQ(same("/login?returnTo=%2Fw%2Fabc", "/index.html"), "true");
  EXPECT_EQ(same("/desktop-search", "/desktop-search.html"), "true");
  // Collects the script paths under /assets/ that the index page names and asks for each one's
  // content type. The length check matters because every() is true for an empty list.
  EXPECT_EQ(run_js(view, R"JS(const js = [...(await (await fetch("/index.html")).text())
                               .matchAll(/src="(\/assets\/[^"]+\.js)"/g)].map((m) => m[1]);
                             const types = await Promise.all(js.map(async (p) =>
                               (await fetch(p)).headers.get("content-type")));
                             return types.length > 0 && types.every((t) => t.startsWith("text/javascript"));)JS"),
            "true");
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
