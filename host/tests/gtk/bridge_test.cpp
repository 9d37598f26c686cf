/*
 * Runs JavaScript inside real WebKitGTK windows to check the window.__TOVIRA_HOST__ bridge: calls
 * and their answers, events, and which pages and frames get it at all. A test serves its page,
 * opens a window on it, runs a script there and compares the JSON text that comes back. The
 * fixture's handler answers "echo" with the window's label and arguments, refuses unknown commands
 * and records what it was asked. Tests that need other answers replace that handler through
 * set_invoke_handler.
 */
#include <gtest/gtest.h>

#include "webkit_fixture.hpp"

namespace tovira::platform::gtk::testing {
namespace {

constexpr const char* kPage = "<!doctype html><title>Page</title><body>app</body>";

class BridgeTest : public WebKitTest {
 protected:
  void SetUp() override {
    WebKitTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so this one has to stop by itself
    // before it touches the framework.
    if (IsSkipped()) return;
    // The page has to be served before the window that loads it is opened.
    serve("/index.html", "text/html", kPage);
    view_ = open_window("main", "index.html");
  }
  std::string js(const std::string& body) { return run_js(view_, body); }
  // Awaits a call and returns {"value": …} or {"rejected": reason}.
  std::string call(const std::string& expression) {
    // The try block turns a rejected promise into an ordinary result, so a test can compare the
    // reason. An expression that throws before it returns a promise is caught as well.
    return js("try { return { value: await " + expression +
              " }; } catch (e) { return { rejected: e }; }");
  }
  WebKitWebView* view_ = nullptr;
};

// The order of an object's members does not travel: WebKit may hand the page an answer's members
// in another order (it does with compositing off), so answers are compared as JSON values.
nlohmann::json value_of(const std::string& text) {
  // Exceptions are off: text that is not JSON gives a discarded value, which fails the comparison
  // instead of throwing out of the test.
  return nlohmann::json::parse(text, nullptr, false);
}

TEST_F(BridgeTest, InvokeResolvesWithJsonAndNamesTheCallingWindow) {
  EXPECT_EQ(value_of(call(R"(window.__TOVIRA_HOST__.invoke("echo", { a: [1, "x", null] }))")),
            value_of(R"({"value":{"label":"main","args":{"a":[1,"x",null]}}})"));
  // Left-out arguments reach the handler as an empty object, not as null.
  EXPECT_EQ(value_of(call(R"(window.__TOVIRA_HOST__.invoke("echo"))")),
            value_of(R"({"value":{"label":"main","args":{}}})"));
}

TEST_F(BridgeTest, RejectionCarriesTheMessageString) {
  EXPECT_EQ(call(R"(window.__TOVIRA_HOST__.invoke("nope", {}))"),
            R"({"rejected":"Command nope not found"})");
}

TEST_F(BridgeTest, AnErrorTextThatIsNotUtf8StillReachesThePage) {
  framework_->set_invoke_handler([](Invocation, Reply reply) {
    reply(fail(std::string("cannot read /tmp/a\xff\xfe: gone")));
  });
  // The bytes ff and fe are not valid UTF-8; each is replaced by one U+FFFD, written ef bf bd, and
  // the rest of the message survives.
  EXPECT_EQ(call(R"(window.__TOVIRA_HOST__.invoke("echo", {}))"),
            "{\"rejected\":\"cannot read /tmp/a\xef\xbf\xbd\xef\xbf\xbd: gone\"}");
}

TEST_F(BridgeTest, ConcurrentCallsAreMatchedToTheirAnswers) {
  // Thirty calls are in flight together. Promise.all keeps the order of the calls, so position i
  // must hold the answer carrying i; two swapped answers would give false.
  EXPECT_EQ(js(R"(const all = await Promise.all([...Array(30).keys()].map(
                   (i) => window.__TOVIRA_HOST__.invoke("echo", { i })));
                 return all.every((r, i) => r.args.i === i);)"),
            "true");
}

// Covers a name that is not a string, an empty name, arguments that are not an object, 5 MiB of
// text and 100 nested arrays. The object that contains itself cannot be written as JSON, so its
// rejection is a TypeError and not the host's "invalid message".
TEST_F(BridgeTest, GarbageIsRejectedAndTheHostCarriesOn) {
  struct Case {
    const char* expression;
    const char* rejection_starts;
  } cases[] = {
      {R"(window.__TOVIRA_HOST__.invoke(42, {}))", "invalid message"},
      {R"(window.__TOVIRA_HOST__.invoke("", {}))", "invalid message"},
      {R"(window.__TOVIRA_HOST__.invoke("echo", [1, 2]))", "invalid message"},
      {R"(window.__TOVIRA_HOST__.invoke("echo", "text"))", "invalid message"},
      {R"(window.__TOVIRA_HOST__.invoke("echo", { big: "x".repeat(5 * 1024 * 1024) }))",
       "invalid message: too large"},
      {R"(window.__TOVIRA_HOST__.invoke("echo", JSON.parse("[".repeat(100) + "]".repeat(100))))",
       "invalid message"},
      {R"((() => { const o = {}; o.o = o; return window.__TOVIRA_HOST__.invoke("echo", o); })())",
       "TypeError"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.expression);
    // Just the start of the reason is compared, which leaves the detail after it free to change.
    EXPECT_TRUE(answer.starts_with(std::string(R"({"rejected":")") + c.rejection_starts))
        << c.expression << " -> " << answer;
  }
  // An ordinary call after all the bad ones shows that the bridge still answers.
  EXPECT_EQ(nlohmann::json::parse(call(R"(window.__TOVIRA_HOST__.invoke("echo", {}))")),
            nlohmann::json::parse(R"({"value":{"label":"main","args":{}}})"));
  // The call with the empty name must have been turned away before the handler could record it.
  for (const auto& c : calls()) EXPECT_NE(c.name, "") << "garbage reached the handler";
}

TEST_F(BridgeTest, PageWorldHasNoNativeHandler) {
  EXPECT_EQ(js("return typeof window.webkit;"), R"("undefined")");
  // The module's channel is taken away before any of the page's own scripts run.
  serve("/early.html", "text/html",
        "<!doctype html><script>window.early = [typeof window.__TOVIRA_NATIVE__, "
        "typeof window.__TOVIRA_HOST__];</script>");
  WebKitWebView* early = open_window("early", "early.html");
  // The page's first inline script took these values, so they show what its own code finds at the
  // earliest moment: the bridge is there and the native channel is already gone.
  EXPECT_EQ(run_js(early, "return window.early;"), R"(["undefined","object"])");
  // The "in" test tells a removed property from one that is merely set to undefined, which typeof
  // alone cannot do.
  EXPECT_EQ(js(R"(return [typeof window.__TOVIRA_NATIVE__, "__TOVIRA_NATIVE__" in window];)"),
            R"(["undefined",false])");
  // A frozen object keeps page scripts from replacing invoke or listen on it.
  EXPECT_EQ(js("return Object.isFrozen(window.__TOVIRA_HOST__);"), "true");
}

TEST_F(BridgeTest, FramesOfOtherOriginsGetNoBridge) {
  // data: and sandboxed frames have opaque origins; neither may reach the host.
  EXPECT_EQ(js(R"(const probe = (f) => new Promise((resolve) => {
                    f.onload = () => { try { resolve(f.contentWindow.__TOVIRA_HOST__ === undefined
                        && f.contentWindow.webkit === undefined); } catch { resolve("cross"); } };
                    document.body.append(f); });
                  const a = document.createElement("iframe");
                  a.sandbox = "allow-scripts allow-same-origin"; a.srcdoc = "<p>x</p>";
                  const b = document.createElement("iframe");
                  b.sandbox = "allow-scripts"; b.src = "/index.html";
                  return [await probe(a), await probe(b)];)"),
            R"([true,"cross"])");
  // Frames that load a page of the app's own origin, sandboxed or not: a script inside each
  // reports what it can reach. Neither gets the module's channel nor the bridge.
  serve("/probe.html", "text/html",
        "<!doctype html><script>parent.postMessage([typeof window.__TOVIRA_NATIVE__, "
        "typeof window.__TOVIRA_HOST__].join(), '*');</script>");
  // The message listener is added before the frames, so no report can be missed. The promise
  // resolves at the second report, and sorting makes the order in which the frames load
  // irrelevant.
  EXPECT_EQ(js(R"(const seen = [];
                  const all = new Promise((resolve) => addEventListener("message", (e) => {
                    seen.push(e.data); if (seen.length === 2) resolve(seen.sort()); }));
                  for (const sandbox of [null, "allow-scripts"]) {
                    const f = document.createElement("iframe");
                    if (sandbox) f.sandbox = sandbox;
                    f.src = "/probe.html";
                    document.body.append(f);
                  }
                  return await all;)"),
            R"(["undefined,undefined","undefined,undefined"])");
}

TEST_F(BridgeTest, ForeignNavigationIsRefusedAndTheBridgeStays) {
  js(R"(location.href = "http://127.0.0.1:9/elsewhere"; return true;)");
  // The condition never holds, so this runs the main loop for a full second and gives the
  // navigation time to happen if it were allowed. Checking the address at once would prove
  // nothing.
  spin_until([] { return false; }, std::chrono::seconds(1));
  EXPECT_STREQ(webkit_web_view_get_uri(view_), "tovira://localhost/index.html");
  EXPECT_EQ(js("return typeof window.__TOVIRA_HOST__.invoke;"), R"("function")");
}

// Sticky notes carry their document id in the address as it is; a "%" in it is no escape.
TEST_F(BridgeTest, AnAppPageWhoseAddressHoldsAStrayPercentKeepsTheBridge) {
  serve("/note.html", "text/html", kPage);
  WebKitWebView* note = open_window("sticky-1", "note.html?documentId=50%off&pinned=0");
  // "%of" is not a valid escape, and the address must keep it exactly as given, without turning it
  // into "%25of".
  EXPECT_STREQ(webkit_web_view_get_uri(note),
               "tovira://localhost/note.html?documentId=50%off&pinned=0");
  // The text shows that the page itself loaded; the next check shows that it was also given the
  // bridge.
  EXPECT_EQ(run_js(note, "return document.body.textContent;"), R"("app")");
  EXPECT_EQ(run_js(note, "return typeof window.__TOVIRA_HOST__.invoke;"), R"("function")");
}

TEST_F(BridgeTest, EventsReachListenersOfTheTargetLabelOnly) {
  serve("/other.html", "text/html", kPage);
  WebKitWebView* other = open_window("sticky-1", "other.html");
  // The script returns true after listen has resolved, so once both windows have answered, their
  // listeners are in place and the events below cannot come too early.
  const char* subscribe = R"(window.got = [];
      await window.__TOVIRA_HOST__.listen("desktop:ping", (e) => window.got.push(e.payload));
      return true;)";
  // The recording core refuses plugin:event|listen; grant it for this test.
  framework_->set_invoke_handler([](Invocation, Reply reply) { reply(Json(nullptr)); });
  ASSERT_EQ(js(subscribe), "true");
  ASSERT_EQ(run_js(other, subscribe), "true");

  // The first event goes to "main" alone and the second to all windows. So "main" collects n 1 and
  // then 2, while "sticky-1" gets just 2.
  ASSERT_TRUE(framework_->emit("main", "desktop:ping", Json{{"n", 1}}));
  ASSERT_TRUE(framework_->emit_all("desktop:ping", Json{{"n", 2}}));
  // Events arrive while the main loop runs, so the page is polled until both are there or five
  // seconds have passed.
  spin_until([&] { return js("return window.got.length;") == "2"; }, std::chrono::seconds(5));
  EXPECT_EQ(js("return window.got;"), R"([{"n":1},{"n":2}])");
  EXPECT_EQ(run_js(other, "return window.got;"), R"([{"n":2}])");
}

TEST_F(BridgeTest, ListenThatTheCoreRefusesRegistersNothing) {
  // No handler is set here, so the fixture's refusal of the listen command comes back as the
  // rejection of listen() itself.
  EXPECT_EQ(call(R"(window.__TOVIRA_HOST__.listen("desktop:ping", () => {}))"),
            R"({"rejected":"Command plugin:event|listen not found"})");
  auto seen = calls();
  // Stops the test when nothing was recorded, since back() on an empty list is undefined.
  ASSERT_FALSE(seen.empty());
  // The subscription request carries the event's name and nothing else; the callback stays in the
  // page.
  EXPECT_EQ(seen.back().args, Json({{"event", "desktop:ping"}}));
}

TEST_F(BridgeTest, ExternalLinksAskTheOpenerInsteadOfNavigating) {
  // Both links are clicked in one script: one to another site that asks for a new window, and one
  // to a fragment of the current page.
  js(R"(document.body.innerHTML = '<a id="ext" target="_blank" href="https://example.com/x">x</a>'
        + '<a id="own" href="#here">y</a>';
        document.getElementById("ext").click();
        document.getElementById("own").click();
        return true;)");
  spin_until([&] { return !calls().empty(); }, std::chrono::seconds(5));
  auto seen = calls();
  // Exactly one call means that the fragment link did not go to the opener.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "plugin:opener|open_url");
  EXPECT_EQ(seen[0].args, Json({{"url", "https://example.com/x"}}));
  // The fragment link moved within the page as usual, and the external link left the window on the
  // app's own page.
  EXPECT_STREQ(webkit_web_view_get_uri(view_), "tovira://localhost/index.html#here");
}

}  // namespace
}  // namespace tovira::platform::gtk::testing
