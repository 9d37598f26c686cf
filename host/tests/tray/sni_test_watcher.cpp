/*
 * Plays the StatusNotifierWatcher service on the session bus, so that tray code can register with
 * it in tests. The watcher runs its own thread with its own GLib context; D-Bus calls arrive
 * there, are recorded in a list and are announced by a signal. Test threads read or wait for that
 * list through a mutex and a condition variable. The constructor returns once start-up has
 * succeeded or failed, and the destructor ends the loop and joins the thread. Apart from the
 * watcher, a helper makes a D-Bus call while it keeps the default context running.
 */
#include "sni_test_watcher.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "dbus_test_bus.hpp"

namespace tovira::testing {
namespace {

constexpr const char* kName = "org.kde.StatusNotifierWatcher";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// GLib calls back with plain functions, so these two pass the call on to the watcher, which was
// given as user data when the object was registered.
void method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                 const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                 gpointer self) {
  static_cast<SniTestWatcher*>(self)->on_method(method, sender, parameters, invocation);
}

GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* name, GError**, gpointer self) {
  return static_cast<SniTestWatcher*>(self)->property(name);
}

// There is no setter, because the properties in the XML are all read-only.
const GDBusInterfaceVTable kVtable{method_call, get_property, nullptr, {}};

}  // namespace

GDBusConnection* connect_session_bus() {
  return connect_bus(g_getenv("DBUS_SESSION_BUS_ADDRESS"));
}

SniTestWatcher::SniTestWatcher(Options options) : options_(std::move(options)) {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  // Waiting for started_ means that bus_ and owned_ are settled before anyone can use the watcher.
  changed_.wait(lock, [this] { return started_; });
}

void SniTestWatcher::run() {
  context_ = g_main_context_new();
  // GLib delivers an object's calls to the context that is the thread's default at registration,
  // so this must come before the object is registered.
  g_main_context_push_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  bus_ = connect_session_bus();
  if (bus_) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    registration_ = g_dbus_connection_register_object(
        bus_, "/StatusNotifierWatcher", node->interfaces[0], &kVtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // The name is requested after the object is in place, so a client that sees the name appear
    // also finds the object behind it.
    owned_ = own_name(bus_, kName);
  }
  {
    std::lock_guard lock(mutex_);
    // This is set after a failed start too; otherwise the constructor would wait forever.
    started_ = true;
  }
  changed_.notify_all();
  // Without the name there is nothing to serve, so the thread goes straight to the clean-up.
  if (owned_) g_main_loop_run(loop_);
  if (bus_) {
    g_dbus_connection_unregister_object(bus_, registration_);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

SniTestWatcher::~SniTestWatcher() {
  // If the name was not obtained, the loop never ran and the thread may already have released it,
  // so only the join is left to do.
  if (owned_) quit_from_elsewhere(context_, loop_);
  thread_.join();
}

std::vector<std::string> SniTestWatcher::items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

// Gives false if fewer than count items have registered after 20 seconds. Repeated registrations
// count again, since the list does not drop duplicates.
bool SniTestWatcher::wait_for_items(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return items_.size() >= count; });
}

void SniTestWatcher::on_method(const char* method, const char* sender, GVariant* parameters,
                               GDBusMethodInvocation* invocation) {
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    const gchar* service = nullptr;
    // "&s" borrows the string from parameters, so service is copied into item before the reply
    // finishes the invocation. For a sender ":1.7", "/Item" becomes ":1.7/Item".
    g_variant_get(parameters, "(&s)", &service);
    // An object path stands for that path on the caller's own connection.
    std::string item = service[0] == '/' ? std::string(sender) + service : std::string(service);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    {
      // The lock covers just the list, so that on_registered, which runs on the watcher's thread,
      // can call items() without a deadlock.
      std::lock_guard lock(mutex_);
      items_.push_back(item);
    }
    changed_.notify_all();
    g_dbus_connection_emit_signal(bus_, nullptr, "/StatusNotifierWatcher", kName,
                                  "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item.c_str()), nullptr);
    if (options_.on_registered) options_.on_registered(item);
    return;
  }
  // Other methods, such as a host's registration, get an empty reply and change nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* SniTestWatcher::property(const char* name) const {
  std::string_view n(name);
  if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(options_.host_registered);
  if (n == "ProtocolVersion") return g_variant_new_int32(0);
  std::vector<const char*> names;
  // names points into the strings of items_, so the lock is held until g_variant_new_strv has
  // copied them. A name not handled above also ends up here.
  std::lock_guard lock(mutex_);
  for (const auto& item : items_) names.push_back(item.c_str());
  return g_variant_new_strv(names.data(), static_cast<gssize>(names.size()));
}

// Calls a method and runs the default context until the answer comes, so objects served from that
// context can answer the call themselves. A blocking call would leave them stuck. On success the
// caller owns the reply; on failure the result is null and error, if given, says why.
GVariant* call_spinning(GDBusConnection* bus, const std::string& destination,
                        const std::string& path, const std::string& interface,
                        const std::string& method, GVariant* parameters, std::string* error) {
  struct Outcome {
    bool done = false;
    GVariant* reply = nullptr;
    std::string error;
  };
  // Shared with the callback, which may come after this call gave up.
  auto* outcome = new std::shared_ptr<Outcome>(std::make_shared<Outcome>());
  // The callback deletes its own heap-held pointer, while this copy keeps the outcome alive for
  // the loop and the return below.
  auto mine = *outcome;
  g_dbus_connection_call(
      bus, destination.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters,
      nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* held = static_cast<std::shared_ptr<Outcome>*>(data);
        auto& out = **held;
        GError* failure = nullptr;
        out.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
        if (failure) {
          out.error = std::string("error: ") + failure->message;
          g_error_free(failure);
        }
        out.done = true;
        delete held;
      },
      outcome);
  // Twice the call's own time-out of 10000 ms, so GLib normally reports a missing answer before
  // this loop gives up.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!mine->done && std::chrono::steady_clock::now() < give_up)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  if (error) *error = mine->done ? mine->error : "error: no answer";
  return mine->done ? mine->reply : nullptr;
}

}  // namespace tovira::testing
