/*
 * Plays the backend side of global shortcuts on D-Bus from a thread with its own main loop. Calls
 * come in through the C callbacks to on_method, which closes sessions itself and hands creation
 * and binding to create_session and bind_shortcuts, all on that thread. The tests change the
 * answers, read the sessions and send key signals from their own thread, so mutex_ guards the
 * sessions and the answer settings. The constructor returns once the thread has connected and
 * asked for the name, or failed to; the destructor stops the loop and joins.
 */
#include "portal_standin.hpp"

#include <fstream>

#include "dbus_test_bus.hpp"

namespace tovira::testing {
namespace {

constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.impl.portal.GlobalShortcuts";

// The order of the interfaces matters: run() registers the first at kPath, and create_session
// registers the second for each session.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.impl.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="s" name="app_id" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.impl.portal.Session">
    <method name="Close"/>
    <signal name="Closed"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

void method_call(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                 const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                 gpointer self) {
  static_cast<PortalShortcutsStandin*>(self)->on_method(path, interface, method, parameters,
                                                        invocation);
}

// The one property in either interface is `version`, so a single value answers every read.
GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GError**, gpointer) {
  return g_variant_new_uint32(1);
}

const GDBusInterfaceVTable kVtable{method_call, get_property, nullptr, {}};

GVariant* empty_results(guint32 response) {
  return g_variant_new("(u@a{sv})", response, g_variant_new("a{sv}", nullptr));
}

// "&s" only borrows the text from `dict`, so it is copied into the returned string. A missing key,
// or a value that is no string, gives "".
std::string lookup_string(GVariant* dict, const char* key) {
  const char* value = nullptr;
  return g_variant_lookup(dict, key, "&s", &value) ? value : "";
}

}  // namespace

// The folder has to exist already: the stream does not create it, and a failed open gives false.
// The bus name written here is the one run() asks for, which leads the frontend's calls to this
// object.
bool PortalShortcutsStandin::write_portal_file(const std::string& folder) {
  std::ofstream out(folder + "/toviratest.portal");
  out << "[portal]\nDBusName=" << kBusName << "\nInterfaces=" << kInterface
      << ";\nUseIn=" << kDesktop << "\n";
  return static_cast<bool>(out);
}

// The thread starts in the body because run() uses mutex_ and started_, which are declared after
// thread_ and would not be initialized yet in the initializer list. The wait also makes the
// thread's write to owned_ visible to running().
PortalShortcutsStandin::PortalShortcutsStandin(const std::string& address) : address_(address) {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  started_changed_.wait(lock, [this] { return started_; });
}

void PortalShortcutsStandin::run() {
  context_ = g_main_context_new();
  // GDBus delivers method calls to the context that is the thread's default at registration, so
  // this comes before the objects are registered.
  g_main_context_push_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  bus_ = connect_bus(address_.c_str());
  node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  if (bus_) {
    registration_ = g_dbus_connection_register_object(bus_, kPath, node_->interfaces[0], &kVtable,
                                                      this, nullptr, nullptr);
    // The name is taken after the object is registered, so whoever sees the name finds the object
    // behind it.
    owned_ = own_name(bus_, kBusName);
  }
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  started_changed_.notify_all();
  // Without the name the loop never runs and the thread goes straight to the cleanup; the
  // destructor tests the same flag before it asks the loop to quit.
  if (owned_) g_main_loop_run(loop_);
  // Calls held back by set_silent get their answer here, while the connection is still open;
  // returning a value also gives up the invocation's reference.
  for (GDBusMethodInvocation* pending : unanswered_)
    g_dbus_method_invocation_return_value(pending, empty_results(2));
  if (bus_) {
    for (const auto& [path, id] : session_objects_) g_dbus_connection_unregister_object(bus_, id);
    g_dbus_connection_unregister_object(bus_, registration_);
    // Sends the queued replies out before the connection closes.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  g_dbus_node_info_unref(node_);
  // Runs what the cleanup above left pending in the context, without blocking, before the context
  // is released.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

PortalShortcutsStandin::~PortalShortcutsStandin() {
  if (owned_) quit_from_elsewhere(context_, loop_);
  thread_.join();
}

void PortalShortcutsStandin::set_bind_response(guint32 response) {
  std::lock_guard lock(mutex_);
  bind_response_ = response;
}

void PortalShortcutsStandin::set_unbindable(std::set<std::string> triggers) {
  std::lock_guard lock(mutex_);
  unbindable_ = std::move(triggers);
}

void PortalShortcutsStandin::set_silent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}

// Returns a copy, so the caller can walk it while the thread goes on changing the sessions.
std::map<std::string, PortalShortcutsStandin::Session> PortalShortcutsStandin::sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

// Collects the handles under the lock and emits after letting it go, so the thread is not held up
// by the D-Bus calls. The result tells whether an open session had bound `id`, not whether the
// signal was received.
bool PortalShortcutsStandin::send(const std::string& id, bool pressed) {
  std::vector<std::string> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [handle, session] : sessions_) {
      if (session.closed) continue;
      for (const auto& bound : session.bound)
        if (bound.id == id) targets.push_back(handle);
    }
  }
  for (const auto& handle : targets) {
    GVariant* parameters =
        g_variant_new("(ost@a{sv})", handle.c_str(), id.c_str(),
                      static_cast<guint64>(g_get_real_time()), g_variant_new("a{sv}", nullptr));
    g_dbus_connection_emit_signal(bus_, nullptr, kPath, kInterface,
                                  pressed ? "Activated" : "Deactivated", parameters, nullptr);
  }
  // Blocks until the signals are written out, so those of successive calls leave in the order of
  // the calls.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  return !targets.empty();
}

void PortalShortcutsStandin::on_method(const char* path, const char* interface, const char* method,
                                       GVariant* parameters, GDBusMethodInvocation* invocation) {
  std::string_view name(method);
  // Close is the only method of the Session interface, so the method name needs no check. The
  // entry stays in sessions_ marked closed, which lets a test see that the session existed and
  // ended; only its D-Bus object goes.
  if (std::string_view(interface) == "org.freedesktop.impl.portal.Session") {
    std::lock_guard lock(mutex_);
    sessions_[path].closed = true;
    if (auto object = session_objects_.find(path); object != session_objects_.end()) {
      g_dbus_connection_unregister_object(bus_, object->second);
      session_objects_.erase(object);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  if (name == "CreateSession") return create_session(parameters, invocation);
  if (name == "BindShortcuts") return bind_shortcuts(parameters, invocation);
  // Of the declared methods only ListShortcuts gets here; it is answered with response 2 and no
  // results.
  g_dbus_method_invocation_return_value(invocation, empty_results(2));
}

void PortalShortcutsStandin::create_session(GVariant* parameters,
                                            GDBusMethodInvocation* invocation) {
  const char* session = nullptr;
  const char* app_id = nullptr;
  // The "&" strings point into `parameters` and are not freed; a null skips an argument that is
  // not needed.
  g_variant_get(parameters, "(&o&o&s@a{sv})", nullptr, &session, &app_id, nullptr);
  // The session's object is registered before the reply goes out, so a Close sent right after it
  // finds its target.
  session_objects_[session] = g_dbus_connection_register_object(bus_, session, node_->interfaces[1],
                                                                &kVtable, this, nullptr, nullptr);
  {
    std::lock_guard lock(mutex_);
    sessions_[session] = Session{app_id, false, {}};
  }
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&results, "{sv}", "session_id", g_variant_new_string(session));
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(ua{sv})", 0u, &results));
}

void PortalShortcutsStandin::bind_shortcuts(GVariant* parameters,
                                            GDBusMethodInvocation* invocation) {
  const char* session = nullptr;
  GVariant* asked = nullptr;
  // "@" hands over a reference to the array, so every way out of this method has to release
  // `asked`.
  g_variant_get(parameters, "(&o&o@a(sa{sv})&s@a{sv})", nullptr, &session, &asked, nullptr,
                nullptr);
  std::lock_guard lock(mutex_);
  if (silent_) {
    g_variant_unref(asked);
    // The invocation is kept unanswered, so the caller goes on waiting; run() answers it when the
    // loop ends.
    unanswered_.push_back(invocation);
    return;
  }
  auto known = sessions_.find(session);
  // A set response goes out as it is; an unknown or closed session gives 2. For example,
  // bind_response_ 1 answers 1 whatever the session, while 0 with a closed session answers 2.
  if (bind_response_ != 0 || known == sessions_.end() || known->second.closed) {
    g_variant_unref(asked);
    g_dbus_method_invocation_return_value(invocation,
                                          empty_results(bind_response_ ? bind_response_ : 2));
    return;
  }
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  GVariantIter iter;
  g_variant_iter_init(&iter, asked);
  const char* id = nullptr;
  GVariant* properties = nullptr;
  // Each round yields a new reference to `properties`, released below once its strings are copied;
  // `id` is borrowed from `asked`, which therefore has to outlive the loop.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    Bound bound{id, lookup_string(properties, "preferred_trigger"),
                lookup_string(properties, "description")};
    g_variant_unref(properties);
    // A trigger held elsewhere is left out of both the answer and the session. With "CTRL+ALT+p"
    // unbindable and nothing else asked for, the response is still 0 but its list is empty, and
    // send() finds no session for that shortcut.
    if (unbindable_.contains(bound.preferred_trigger)) continue;
    GVariantBuilder described;
    g_variant_builder_init(&described, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&described, "{sv}", "description",
                          g_variant_new_string(bound.description.c_str()));
    g_variant_builder_add(&described, "{sv}", "trigger_description",
                          g_variant_new_string(bound.preferred_trigger.c_str()));
    g_variant_builder_add(&shortcuts, "(sa{sv})", id, &described);
    known->second.bound.push_back(std::move(bound));
  }
  g_variant_unref(asked);
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&shortcuts));
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(ua{sv})", 0u, &results));
}

}  // namespace tovira::testing
