/*
 * Publishes a tray icon on the session bus and turns the host's calls into the application's
 * callbacks. create() claims a bus name, exports the menu and the item object, registers with the
 * watcher and then follows the watcher's name so that a new instance is told as well. From then on
 * GDBus enters through the C callbacks, which cast their user data back to the item and forward to
 * property(), on_method() or on_watcher_appeared(). That pointer and the one captured in on_item_
 * require the item to stay at one address until its destructor has withdrawn everything.
 */
#include "platform/gtk/tray/status_notifier_item.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>

#include "platform/gtk/tray/tray_image.hpp"

namespace tovira::platform::gtk {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// Applies to each synchronous call here, and the calling thread is blocked while it waits.
constexpr int kCallTimeoutMs = 1500;
// Edge lengths in pixels; the largest also caps the size at which the PNG is decoded.
constexpr std::initializer_list<int> kPixmapSizes{22, 32, 48, 64};

// GDBus checks incoming calls against this description, which is why on_method() can unpack its
// arguments without testing their types. Each property listed here needs an answer in property(),
// or reading it fails.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewMenu"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed on first use and kept for the life of the process, because the returned pointer belongs
// to the node.
GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// Frees the error, so the caller must not touch it afterwards.
std::string take_message(GError* error, const char* fallback) {
  std::string message = error ? error->message : fallback;
  if (error) g_error_free(error);
  return message;
}

void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<StatusNotifierItem*>(self)->on_method(method, parameters, invocation);
}

GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* name, GError** error, gpointer self) {
  GVariant* value = static_cast<const StatusNotifierItem*>(self)->property(name);
  if (!value)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return value;
}

// There is no setter because the interface declares its properties read-only.
const GDBusInterfaceVTable kVtable{method_call, get_property, nullptr, {}};

GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// a(iiay): the image at a few sizes; an image that cannot be read gives none.
GVariant* pixmaps_of(const std::vector<std::uint8_t>& png) {
  // Decoded once at no more than 64 pixels, then scaled separately for each size, so a 512×512
  // image is first reduced to 64×64 and the four pixmaps are made from that.
  auto image = pixbuf_from_png(png, std::max(kPixmapSizes));
  if (!image) return g_variant_ref_sink(empty_pixmaps());
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  for (int size : kPixmapSizes) {
    auto pixels = argb32_pixels(image->get(), size);
    if (pixels.empty()) continue;
    // The array copies the pixels, which are gone at the end of this pass, and the builder takes
    // over its floating reference.
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels.data(), pixels.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", size, size, bytes);
  }
  return g_variant_ref_sink(g_variant_builder_end(&list));
}

void watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
  static_cast<StatusNotifierItem*>(self)->on_watcher_appeared(owner);
}

}  // namespace

// The environment's address wins; otherwise the conventional socket is used if it exists, so
// XDG_RUNTIME_DIR=/run/user/1000 gives unix:path=/run/user/1000/bus. The path is escaped because
// characters such as commas have a meaning in D-Bus addresses. An empty result means no address
// was found or the connection failed.
GObjectRef<GDBusConnection> running_session_bus() {
  std::string address;
  if (const char* env = g_getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) {
    address = env;
  } else if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string socket = std::string(runtime) + "/bus";
    if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) {
      gchar* escaped = g_dbus_address_escape_value(socket.c_str());
      address = std::string("unix:path=") + escaped;
      g_free(escaped);
    }
  }
  if (address.empty()) return {};
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  // This is a connection of its own, not the process-wide one from g_bus_get, so its owner can
  // close it without cutting off other users of the bus.
  GObjectRef<GDBusConnection> bus(
      g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr));
  // Losing the bus must not terminate the application.
  if (bus) g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return bus;
}

// A failed call, a timeout or a value that is not a boolean all count as no host. Auto-start is
// off so that asking does not launch a watcher.
bool status_notifier_host_present(GDBusConnection* bus) {
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kStatusNotifierWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kStatusNotifierWatcher, "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr);
  if (!reply) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  bool present =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return present;
}

StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, TraySpec spec)
    : bus_(GObjectRef<GDBusConnection>::ref(bus)), spec_(std::move(spec)) {
  // The menu and the popup both report through this one function, which looks up the callback at
  // the time of the click and tolerates an unset one.
  on_item_ = [this](const std::string& id) {
    if (spec_.on_menu_item) spec_.on_menu_item(id);
  };
  pixmaps_ = pixmaps_of(spec_.icon_png);
}

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(GDBusConnection* bus,
                                                                       TraySpec spec) {
  // Held by a unique_ptr from the start, so an early return runs the destructor, which undoes
  // whatever steps had succeeded. Exporting comes before registering because a host may read the
  // properties as soon as it learns of the item.
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(bus, std::move(spec)));
  if (auto exported = item->export_objects(); !exported) return fail(exported.error());
  if (auto registered = item->register_with_watcher(); !registered) return fail(registered.error());
  // A watcher that restarts (a panel restart) forgets its items: register again with it.
  item->name_watch_ =
      g_bus_watch_name_on_connection(bus, kStatusNotifierWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     watcher_appeared, nullptr, item.get(), nullptr);
  return item;
}

// The process id and a counter keep names apart between processes and between items: the second
// item of process 4242 is org.kde.StatusNotifierItem-4242-2.
Status StatusNotifierItem::export_objects() {
  static std::atomic<int> counter{0};
  bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  GError* error = nullptr;
  GVariant* owned = g_dbus_connection_call_sync(
      bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", bus_name_.c_str(), 4u /* do not queue */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!owned) return fail("cannot own " + bus_name_ + ": " + take_message(error, "no answer"));
  guint32 result = 0;
  g_variant_get(owned, "(u)", &result);
  g_variant_unref(owned);
  // Only 1, primary owner, will do; with queueing refused, a name held by someone else gives a
  // different result and not a place in line.
  if (result != 1) return fail("cannot own " + bus_name_);

  auto menu = DbusMenu::export_on(bus_.get(), kMenuPath, spec_.menu, on_item_);
  if (!menu) return fail(menu.error());
  menu_ = std::move(*menu);
  registration_ = g_dbus_connection_register_object(bus_.get(), kItemPath, interface_info(),
                                                    &kVtable, this, nullptr, &error);
  if (!registration_) return fail(take_message(error, "the tray icon cannot be exported"));
  return {};
}

// After the watcher accepts the item, its unique connection name is stored so that
// on_watcher_appeared() can tell this instance from a later one. If that lookup fails, the
// registration still counts and the stored owner stays as it was.
Status StatusNotifierItem::register_with_watcher() {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_.get(), kStatusNotifierWatcher, kWatcherPath, kStatusNotifierWatcher,
      "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (!reply)
    return fail("the StatusNotifierWatcher refused the icon: " + take_message(error, "no answer"));
  g_variant_unref(reply);
  gchar* owner = nullptr;
  GVariant* found = g_dbus_connection_call_sync(
      bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetNameOwner", g_variant_new("(s)", kStatusNotifierWatcher), G_VARIANT_TYPE("(s)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
  if (found) {
    g_variant_get(found, "(s)", &owner);
    watcher_owner_ = owner;
    g_free(owner);
    g_variant_unref(found);
  }
  return {};
}

// The name watch also reports a watcher that was already running when the watch began; the
// matching owner then prevents a second registration. A restarted watcher has a new unique name,
// say :1.87 in place of :1.20, and gets the item again.
void StatusNotifierItem::on_watcher_appeared(const char* owner) {
  if (watcher_owner_ == owner) return;
  (void)register_with_watcher();
}

// Callbacks that carry this pointer are withdrawn first, then the menu, and the name goes last so
// that it does not outlive its objects. The release is sent without waiting for an answer, so
// whoever closes the connection has to flush it first.
StatusNotifierItem::~StatusNotifierItem() {
  if (name_watch_) g_bus_unwatch_name(name_watch_);
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
  menu_.reset();
  if (!bus_name_.empty())
    g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ReleaseName",
                           g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           -1, nullptr, nullptr, nullptr);
  if (pixmaps_) g_variant_unref(pixmaps_);
}

void StatusNotifierItem::set_menu(const TrayMenu& menu) {
  // The stored copy has to change too, since the popup is built from it.
  spec_.menu = menu;
  if (menu_) menu_->set_menu(menu);
  popup_.reset();  // rebuilt from the new entries when next opened
}

void StatusNotifierItem::icon_event(PointerButton button) {
  if (spec_.on_icon_event) spec_.on_icon_event({TrayIconEvent::Kind::Click, button, false});
}

void StatusNotifierItem::on_method(const char* method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation) {
  std::string_view m(method);
  gint32 x = 0, y = 0;
  // Read before replying, because the reply consumes the invocation that owns the parameters.
  if (m == "ContextMenu") g_variant_get(parameters, "(ii)", &x, &y);
  // The reply goes out before any application callback runs, so the host does not wait for one.
  // Scroll and ProvideXdgActivationToken are acknowledged here and have no further effect.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (m == "Activate") {
    icon_event(PointerButton::Left);
  } else if (m == "SecondaryActivate") {
    icon_event(PointerButton::Middle);
  } else if (m == "ContextMenu") {
    // Built on first opening and reused until set_menu() discards it. It receives the address of
    // on_item_, which is declared before popup_ and therefore destroyed after it.
    if (!popup_) popup_ = std::make_unique<PopupMenu>(spec_.menu, &on_item_);
    popup_->popup_at(x, y);
    icon_event(PointerButton::Right);
  }
}

// GDBus takes over one reference to the result; freshly built values are floating and need nothing
// more. A null result becomes an unknown-property error in get_property().
GVariant* StatusNotifierItem::property(const char* name) const {
  std::string_view n(name);
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(spec_.id.c_str());
  if (n == "Title") return g_variant_new_string(spec_.tooltip.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  // The pixmaps are built once and kept, so an extra reference is handed out for GDBus to drop.
  if (n == "IconPixmap") return g_variant_ref(pixmaps_);
  if (n == "IconThemePath" || n == "IconName" || n == "OverlayIconName" ||
      n == "AttentionIconName" || n == "AttentionMovieName")
    return g_variant_new_string("");
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return empty_pixmaps();
  if (n == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), spec_.tooltip.c_str(), "");
  if (n == "ItemIsMenu") return g_variant_new_boolean(spec_.menu_on_left_click);
  if (n == "Menu") return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

}  // namespace tovira::platform::gtk
