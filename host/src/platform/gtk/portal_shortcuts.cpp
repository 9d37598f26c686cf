/*
 * Registers system-wide shortcuts with the desktop portal over a D-Bus connection of its own. A
 * registration goes from register_shortcut through reach_portal to bind, which makes two blocking
 * request calls: one creates a session, the other binds a list of shortcuts in it. A session is
 * not extended; a changed set of keys is bound as a whole in a fresh session, and replace_session
 * swaps that in once it has worked. on_shortcut_signal checks incoming signals against session_
 * and bindings_ before it calls the handler.
 */
#include "platform/gtk/portal_shortcuts.hpp"

#include <algorithm>
#include <utility>

#include "platform/accelerator.hpp"

namespace tovira::platform::gtk {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// Takes over the error and frees it, so the caller must not touch it afterwards. Null is allowed.
std::string error_text(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// Whether a D-Bus error says that nobody owns the name (and nothing could be started for it).
bool no_owner(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

// The object path of the Request object a call with `token` gets: the caller's unique name
// without ":" and with "." as "_", then the token.
std::string request_path(const char* unique_name, const std::string& token) {
  // With the unique name ":1.42" and the token "tovira_shortcuts_1" the path ends in
  // "/request/1_42/tovira_shortcuts_1".
  std::string sender = unique_name[0] == ':' ? unique_name + 1 : unique_name;
  std::ranges::replace(sender, '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// Rounds down to tenths and leaves out a zero tenth: 2550 ms is 25 tenths and gives "2.5 s", 2000
// ms gives "2 s".
std::string seconds(std::chrono::milliseconds span) {
  auto tenths = span.count() / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
         " s";
}

// What one Request's Response said, filled on the waiting call's own main context.
struct Answer {
  bool arrived = false;
  bool timed_out = false;
  // Starts as a refusal, since request takes 0 alone as success.
  guint32 response = 2;
  GVariant* results = nullptr;
};

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                 GVariant* parameters, gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  // The first answer counts. A second one would overwrite results and lose the reference held
  // there.
  if (answer->arrived || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  answer->arrived = true;
  // The "@" form hands out a new reference, which request takes over and releases.
  g_variant_get(parameters, "(u@a{sv})", &answer->response, &answer->results);
}

void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
               GVariant* parameters, gpointer self) {
  static_cast<PortalShortcuts*>(self)->on_shortcut_signal(signal, parameters);
}

std::string string_of(GVariant* dict, const char* key) {
  // A missing key and a value of another type both give an empty string, which bind treats as no
  // session.
  std::string out;
  if (GVariant* value = g_variant_lookup_value(dict, key, nullptr)) {
    // A handle is an object path on current portals and a plain string on early ones.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
        g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH))
      out = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
  }
  return out;
}

// The ids in the "shortcuts" list of a BindShortcuts answer.
std::vector<std::string> bound_ids(GVariant* results) {
  std::vector<std::string> ids;
  // The lookup also gives null when the entry has another type, so a malformed list reads as no
  // shortcuts bound.
  GVariant* list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
  if (!list) return ids;
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  const char* id = nullptr;
  GVariant* properties = nullptr;
  // "&s" borrows the id from the list, so it is copied before the list is released; "@a{sv}" gives
  // a reference on each round that has to be dropped.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    ids.emplace_back(id);
    g_variant_unref(properties);
  }
  g_variant_unref(list);
  return ids;
}

}  // namespace

PortalShortcuts::PortalShortcuts(Options options) : options_(std::move(options)) {}

PortalShortcuts::~PortalShortcuts() {
  // Without a connection there can be neither a session nor a subscription to undo.
  if (!bus_) return;
  close_session(session_);
  for (guint id : subscriptions_)
    if (id) g_dbus_connection_signal_unsubscribe(bus_, id);
  // close_session merely queues its message, so it is flushed out before the connection closes.
  // The subscriptions end before that because their callback holds a plain pointer to this object.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

std::string PortalShortcuts::next_token() {
  // Counting up gives each request and session a token of its own, so an answer to an earlier
  // request cannot match a later one's path.
  return "tovira_shortcuts_" + std::to_string(++tokens_);
}

// Connects to the bus once, makes sure a portal with GlobalShortcuts answers there and takes
// its Activated/Deactivated from that portal only (a restarted portal is subscribed anew).
Status PortalShortcuts::reach_portal() {
  GError* error = nullptr;
  if (!bus_) {
    std::string address = options_.bus_address;
    if (address.empty()) {
      gchar* found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
      if (!found)
        return fail("global shortcuts need the desktop portal, and there is no session bus (" +
                    error_text(error) + ")");
      address = found;
      g_free(found);
    }
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    // This connection is private rather than GLib's shared one, which is why the destructor may
    // close it.
    bus_ = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (!bus_)
      return fail(
          "global shortcuts need the desktop portal, and the session bus cannot be "
          "reached (" +
          error_text(error) + ")");
    // Losing the bus then costs the shortcuts, not the whole process.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
  }
  // Starts the portal when the bus can; an interface the portal lacks is an error here.
  GVariant* version = g_dbus_connection_call_sync(
      bus_, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(options_.call_timeout.count()), nullptr, &error);
  if (!version) {
    if (no_owner(error)) {
      g_error_free(error);
      return fail(
          "global shortcuts need the desktop portal (xdg-desktop-portal), and none "
          "runs on the session bus");
    }
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY)) {
      g_error_free(error);
      return fail("the desktop portal offers no global shortcuts on this desktop");
    }
    return fail("the desktop portal did not answer (" + error_text(error) + ")");
  }
  g_variant_unref(version);
  // Signals come from the portal's unique name, which changes when it restarts. Comparing that
  // name with portal_ is how a restart is noticed.
  GVariant* owner = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", kPortal), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
      static_cast<int>(options_.call_timeout.count()), nullptr, &error);
  if (!owner) return fail("the desktop portal went away (" + error_text(error) + ")");
  const char* name = nullptr;
  g_variant_get(owner, "(&s)", &name);
  if (portal_ != name) {
    // Copied because name points into owner, which is released below.
    portal_ = name;
    session_.clear();  // a session of a portal that went away is gone with it
    const char* signals[] = {"Activated", "Deactivated"};
    for (std::size_t i = 0; i < 2; ++i) {
      if (subscriptions_[i]) g_dbus_connection_signal_unsubscribe(bus_, subscriptions_[i]);
      // The callbacks run on the main context that is the calling thread's default at this moment,
      // so that context has to be iterated for presses to arrive.
      subscriptions_[i] = g_dbus_connection_signal_subscribe(
          bus_, portal_.c_str(), kShortcutsInterface, signals[i], kPortalPath, nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE, &on_signal, this, nullptr);
    }
  }
  g_variant_unref(owner);
  return {};
}

// Calls `method`, whose answer comes as the Response of a Request object, and waits for that
// answer on a main context of its own (the application's main loop does not run meanwhile).
Result<PortalShortcuts::VariantPtr> PortalShortcuts::request(const char* method,
                                                             const std::string& token,
                                                             GVariant* parameters) {
  GMainContext* context = g_main_context_new();
  Answer answer;
  auto subscribe = [&](const std::string& path) {
    // GLib delivers a signal to the context that was the thread's default at subscription. Without
    // the push the answer would go to the application's loop, and the wait below would end by
    // timeout.
    g_main_context_push_thread_default(context);
    guint id = g_dbus_connection_signal_subscribe(
        bus_, portal_.c_str(), "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &on_response, &answer, nullptr);
    g_main_context_pop_thread_default(context);
    return id;
  };
  // Subscribed before the call, as the answer may come before the call returns: the match
  // rule reaches the bus first, since both go out in order on one connection.
  std::string path = request_path(g_dbus_connection_get_unique_name(bus_), token);
  guint match = subscribe(path);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, kPortal, kPortalPath, kShortcutsInterface, method, parameters, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(options_.call_timeout.count()), nullptr, &error);
  std::string failure;
  if (!reply) {
    failure = "the desktop portal refused " + std::string(method) + " (" + error_text(error) + ")";
  } else {
    const char* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    if (path != handle) {  // a portal that does not follow the token
      g_dbus_connection_signal_unsubscribe(bus_, match);
      path = handle;
      match = subscribe(path);
    }
    g_variant_unref(reply);
    // Started after the call returned, so the time for the user to answer a dialog is counted
    // apart from call_timeout. It sits on the same context as the answer, so either one wakes the
    // blocking loop.
    GSource* timer = g_timeout_source_new(static_cast<guint>(options_.response_timeout.count()));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
          static_cast<Answer*>(data)->timed_out = true;
          return G_SOURCE_REMOVE;
        },
        &answer, nullptr);
    g_source_attach(timer, context);
    while (!answer.arrived && !answer.timed_out) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    // Tests arrived rather than timed_out, so an answer dispatched in the same round as the timer
    // still counts.
    if (!answer.arrived) {
      failure = "the desktop portal did not answer " + std::string(method) + " within " +
                seconds(options_.response_timeout);
      // Ends the portal's dialog, if any; nothing to wait for.
      g_dbus_connection_call(bus_, kPortal, path.c_str(), "org.freedesktop.portal.Request", "Close",
                             nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                             nullptr, nullptr);
    }
  }
  g_dbus_connection_signal_unsubscribe(bus_, match);
  // Runs what is still queued on this context before it goes, as those callbacks point at answer
  // on this stack frame.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_unref(context);
  // Takes the reference from on_response ahead of the returns below, so results that came with a
  // refusal or after the timeout are released as well.
  VariantPtr results(answer.results, &g_variant_unref);
  if (!failure.empty()) return fail(failure);
  // Response 1 to BindShortcuts reads "was cancelled at BindShortcuts"; another nonzero value
  // reads "refused BindShortcuts".
  if (answer.response != 0)
    return fail("the desktop portal " +
                std::string(answer.response == 1 ? "was cancelled at " : "refused ") + method);
  // A new variant is floating; sinking it gives the holder a real reference to release. Callers
  // can then look up keys without a null check.
  if (!results) results.reset(g_variant_ref_sink(g_variant_new("a{sv}", nullptr)));
  return results;
}

// Opens a session binding every one of `bindings`; gives its handle. `asked` names the
// registration the binding is for, in errors.
Result<std::string> PortalShortcuts::bind(const std::vector<Binding>& bindings,
                                          std::string_view asked) {
  // This token names the request, and the one drawn below names the session. On a fresh object a
  // first bind uses numbers 1 and 2 here and 3 for BindShortcuts.
  std::string token = next_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(next_token().c_str()));
  auto created = request("CreateSession", token, g_variant_new("(a{sv})", &options));
  auto refused = [&](const std::string& why) {
    return fail("the shortcut " + std::string(asked) + " could not be registered: " + why);
  };
  if (!created) return refused(created.error());
  std::string session = string_of(created->get(), "session_handle");
  // The handle goes into an "o" value below, and GVariant accepts nothing but a valid object path
  // there.
  if (session.empty() || !g_variant_is_object_path(session.c_str()))
    return refused("the desktop portal gave no session");

  token = next_token();
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& binding : bindings) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    // The latest name the caller gave these keys is the description, while the trigger is the
    // normalised id. The same id comes back in the answer and in the signals.
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(binding.texts.back().c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(binding.id.c_str()));
    g_variant_builder_add(&shortcuts, "(sa{sv})", binding.id.c_str(), &properties);
  }
  // Building the first call's parameters consumed the builder, so it has to be initialised again
  // before reuse.
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  auto bound =
      request("BindShortcuts", token,
              g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &options));
  if (!bound) {
    // The session exists at the portal from CreateSession on, so each failure after that has to
    // close it.
    close_session(session);
    return refused(bound.error());
  }
  auto ids = bound_ids(bound->get());
  // A successful answer may still leave out a shortcut. Binding is all or nothing: if two of three
  // ids come back, the new session is closed and the caller's current one stays in use.
  for (const auto& binding : bindings) {
    if (std::ranges::find(ids, binding.id) == ids.end()) {
      close_session(session);
      return fail("the desktop portal did not bind the shortcut " + binding.texts.back());
    }
  }
  return session;
}

void PortalShortcuts::close_session(const std::string& handle) {
  // An empty handle is accepted, so replace_session needs no special case for the first
  // registration. The call does not wait for a reply.
  if (handle.empty() || !bus_) return;
  g_dbus_connection_call(bus_, kPortal, handle.c_str(), "org.freedesktop.portal.Session", "Close",
                         nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr,
                         nullptr);
}

void PortalShortcuts::replace_session(std::string handle, std::vector<Binding> bindings) {
  // The new session is already bound when the old one closes, so a swap leaves no gap in which the
  // keys are unbound.
  close_session(session_);
  session_ = std::move(handle);
  bindings_ = std::move(bindings);
}

Status PortalShortcuts::register_shortcut(std::string_view text) {
  auto accelerator = parse_accelerator(text);
  if (!accelerator) return fail(accelerator.error());
  // The id is made from the parsed keys, so two spellings with the same trigger share one binding.
  std::string id = shortcut_trigger(*accelerator);
  auto same = std::ranges::find(bindings_, id, &Binding::id);
  if (same != bindings_.end()) {  // already bound: another name for the same keys
    // A new name goes to the end and becomes the one reported to the handler. Repeating a known
    // name changes nothing, not even the order.
    if (std::ranges::find(same->texts, text) == same->texts.end()) same->texts.emplace_back(text);
    return {};
  }
  if (auto reached = reach_portal(); !reached) return reached;
  // Works on a copy, so a refusal by the portal leaves the present shortcuts as they were.
  auto wanted = bindings_;
  // The new session starts with its keys up. A down flag carried over would make its first press
  // look like a repeat.
  for (auto& binding : wanted) binding.down = false;
  wanted.push_back(Binding{id, {std::string(text)}, false});
  auto session = bind(wanted, text);
  if (!session) return fail(session.error());
  replace_session(std::move(*session), std::move(wanted));
  return {};
}

Status PortalShortcuts::unregister_shortcut(std::string_view text) {
  // Searches by the exact text that was registered; another spelling of the same keys is not
  // found.
  auto binding = std::ranges::find_if(bindings_, [&](const Binding& b) {
    return std::ranges::find(b.texts, text) != b.texts.end();
  });
  if (binding == bindings_.end())
    return fail("the shortcut " + std::string(text) + " is not registered");
  std::erase(binding->texts, text);
  // Another name still uses these keys: with names A and B, removing A keeps the binding and
  // reports B from then on.
  if (!binding->texts.empty()) return {};
  bindings_.erase(binding);
  if (bindings_.empty()) {
    // With no shortcut left the session is closed without opening another.
    replace_session({}, {});
    return {};
  }
  // The rest in a new session; if the portal will not, the old session stays and the removed
  // shortcut's activations are ignored (it has no binding any more).
  if (!reach_portal()) return {};
  auto rest = bindings_;
  for (auto& b : rest) b.down = false;
  // A failed bind is not reported, because the shortcut is already gone from bindings_ and the
  // caller has what it asked for.
  if (auto session = bind(rest, text)) replace_session(std::move(*session), std::move(rest));
  return {};
}

void PortalShortcuts::on_shortcut_signal(const char* signal, GVariant* parameters) {
  // g_variant_get below needs a value of exactly this type, so anything else is ignored first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  const char* session = nullptr;
  const char* id = nullptr;
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
  // Also drops late signals from a session that has since been replaced.
  if (session_.empty() || session_ != session) return;
  auto binding = std::ranges::find(bindings_, std::string_view(id), &Binding::id);
  if (binding == bindings_.end()) return;
  bool pressed = std::string_view(signal) == "Activated";
  // Activated, Activated, Deactivated gives one Pressed and one Released.
  if (binding->down == pressed) return;  // a repeat, or a release without its press
  binding->down = pressed;
  // Copied, with the down flag already set, because the handler may register or unregister
  // shortcuts, and changing bindings_ would leave binding dangling.
  std::string fired = binding->texts.back();
  if (handler_) handler_(fired, pressed ? ShortcutEvent::Pressed : ShortcutEvent::Released);
}

}  // namespace tovira::platform::gtk
