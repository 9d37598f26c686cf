/*
 * Produces the two texts that join the host and its pages: the script that sets up the page's side
 * and the detail of a host event. The script gets its origin and the native function's name by
 * substitution, then sends page calls through invoke, which posts name and args as JSON and parses
 * the reply. Its listen asks the host first and registers the handler only once that succeeds; the
 * function it returns undoes both. An event's detail has to be JSON with event and payload,
 * because the script's document listener parses it and picks the handlers by event.
 */
#include "platform/gtk/bridge_scripts.hpp"

#include "platform/gtk/bridge_protocol.hpp"
#include "platform/json.hpp"

namespace tovira::platform::gtk {

namespace {

// The page's own world, at document start, before any of the page's scripts: the web process
// module has just defined __NATIVE__, post(text) -> Promise<JSON text>; this takes it out of
// the page's reach and builds window.__TOVIRA_HOST__ on it. Host events arrive as
//   {"event", "payload"} on the document's "tovira:host-event"; cancelling one tells the host
// that a listener took it.
constexpr std::string_view kPageWorldSource = R"JS((() => {
  const ORIGIN = __ORIGIN__;
  const post = window.__NATIVE__;
  delete window.__NATIVE__;
  if (self.origin !== ORIGIN || window.__TOVIRA_HOST__ || typeof post !== "function") return;
  const HOST_EVENT = "tovira:host-event";
  const listeners = new Map();
  const failure = (err) => { throw String(err); };
  const invoke = (name, args) => {
    let text;
    try {
      text = JSON.stringify({ name, args: args === undefined ? {} : args });
    } catch (err) {
      return Promise.reject(String(err));
    }
    return post(text).then((json) => {
      try { return JSON.parse(json); } catch (err) { return failure(err); }
    }, failure);
  };
  document.addEventListener(HOST_EVENT, (e) => {
    let m;
    try { m = JSON.parse(e.detail); } catch { return; }
    const handlers = m && listeners.get(m.event);
    if (!handlers) return;
    e.preventDefault();  // tells the host that the page heard it
    for (const handler of [...handlers]) {
      try { handler({ event: m.event, payload: m.payload }); } catch (err) { console.error(err); }
    }
  });
  const listen = async (event, handler) => {
    await invoke("plugin:event|listen", { event });
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = (e) => handler(e);
    listeners.get(event).add(entry);
    return () => {
      const set = listeners.get(event);
      if (!set || !set.delete(entry)) return;
      if (set.size === 0) listeners.delete(event);
      invoke("plugin:event|unlisten", { event }).catch(() => {});
    };
  };
  const host = Object.freeze({
    invoke,
    listen,
    emit: (event, payload) => invoke("plugin:event|emit", { event, payload: payload ?? null }),
    emitTo: (target, event, payload) =>
      invoke("plugin:event|emit_to", { target, event, payload: payload ?? null }),
  });
  Object.defineProperty(window, "__TOVIRA_HOST__", { value: host, enumerable: false });

  // Links meant for a browser go to the system's handler instead of replacing the page.
  const EXTERNAL = new Set(["http:", "https:", "mailto:", "tel:"]);
  document.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!link) return;
    const target = link.getAttribute("target") ?? document.querySelector("base[target]")?.target;
    if (target !== "_blank" && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch { return; }
    if (!EXTERNAL.has(url.protocol)) return;
    e.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  }, true);
})();)JS";

// Replaces every occurrence of a non-empty from; an empty one would match at each position and,
// with a non-empty to, never end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a to that contains from is not replaced again:
  // "a" to "aa" turns "aba" into "aabaa" and stops.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A JSON string is also a JavaScript literal, so the result carries its own quotes and escapes and
// fits both the script and the event text.
std::string js_string(std::string_view text) {
  return Json(std::string(text)).dump();
}

}  // namespace

// The origin goes in as a quoted literal, the native name as bare text: it stands after "window."
// in the source and so must be a plain identifier.
std::string page_world_script(std::string_view origin) {
  auto script = replace_all(std::string(kPageWorldSource), "__ORIGIN__", js_string(origin));
  return replace_all(std::move(script), "__NATIVE__", kNativeGlobal);
}

// The payload is spliced in as it is, so it must already be one complete JSON value: event "tick"
// with payload 3 gives {"event":"tick","payload":3}.
std::string host_event_detail(std::string_view event, std::string_view payload_json) {
  return "{\"event\":" + js_string(event) + ",\"payload\":" + std::string(payload_json) + "}";
}

}  // namespace tovira::platform::gtk
