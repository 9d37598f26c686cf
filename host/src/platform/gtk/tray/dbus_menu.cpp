/*
 * Serves a tray menu to the desktop as a com.canonical.dbusmenu object. GDBus calls the C
 * callbacks with the DbusMenu as user data, and they pass on to on_method and property. Answers
 * are built from menu_, a flat list: node 0 is the root and node n is entry n - 1, so ids are
 * positions and change meaning when the menu does. set_menu swaps the list, raises revision_ and
 * announces it. Clicks arrive by Event or EventGroup and are answered before the item handler
 * runs.
 */
#include "platform/gtk/tray/dbus_menu.hpp"

#include <algorithm>

namespace tovira::platform::gtk {

namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

// Parsed once and kept for the life of the process: the returned interface belongs to the node, so
// the node is never released.
GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// "&s" only borrows the text from the array; the copies let callers release the array right after.
std::vector<std::string> strings_of(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  const gchar* text = nullptr;
  while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
  return out;
}

std::vector<int> ints_of(GVariant* array) {
  std::vector<int> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  gint32 id = 0;
  while (g_variant_iter_next(&iter, "i", &id)) out.push_back(id);
  return out;
}

void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<DbusMenu*>(self)->on_method(method, parameters, invocation);
}

GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* name, GError** error, gpointer self) {
  // A GDBus getter that returns null must also set the error, so an unknown name becomes a D-Bus
  // error reply.
  GVariant* value = static_cast<const DbusMenu*>(self)->property(name);
  if (!value)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return value;
}

// The null setter fits an interface whose properties are all declared read-only.
const GDBusInterfaceVTable kVtable{method_call, get_property, nullptr, {}};

// This completes the invocation, so callers return at once and must not reply again.
void unknown_id(GDBusMethodInvocation* invocation, int id) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                        "unknown menu item %d", id);
}

}  // namespace

// A single underscore in a dbusmenu label marks an access key; doubling shows it literally, so
// "a_b" becomes "a__b".
std::string dbusmenu_label(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

DbusMenu::DbusMenu(GDBusConnection* bus, std::string path, TrayMenu menu, ItemHandler on_item)
    : bus_(GObjectRef<GDBusConnection>::ref(bus)),
      path_(std::move(path)),
      menu_(std::move(menu)),
      on_item_(std::move(on_item)) {}

Result<std::unique_ptr<DbusMenu>> DbusMenu::export_on(GDBusConnection* bus, std::string path,
                                                      TrayMenu menu, ItemHandler on_item) {
  // Built on the heap before it is registered, because GDBus keeps the raw pointer as user data
  // and the address must not change.
  std::unique_ptr<DbusMenu> exported(
      new DbusMenu(bus, std::move(path), std::move(menu), std::move(on_item)));
  GError* error = nullptr;
  exported->registration_ = g_dbus_connection_register_object(
      bus, exported->path_.c_str(), interface_info(), &kVtable, exported.get(), nullptr, &error);
  // Zero is GDBus's failure value. The destructor tests for it too, so dropping the object here
  // unregisters nothing.
  if (!exported->registration_) {
    std::string message = error ? error->message : "the menu cannot be exported";
    if (error) g_error_free(error);
    return fail(message);
  }
  return exported;
}

// Ends the registration that holds the raw pointer to this object, while bus_ still keeps the
// connection alive.
DbusMenu::~DbusMenu() {
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void DbusMenu::set_menu(TrayMenu menu) {
  menu_ = std::move(menu);
  // Raised before the signal, so that the signal and the next GetLayout reply carry the same
  // number. Parent 0 in the signal tells listeners that the whole tree changed.
  ++revision_;
  g_dbus_connection_emit_signal(bus_.get(), nullptr, path_.c_str(), kInterface, "LayoutUpdated",
                                g_variant_new("(ui)", revision_, 0), nullptr);
}

// With three entries, 0 to 3 are known and -1 and 4 are not. properties_of and layout index menu_
// without a check, so ids from the bus must pass here first.
bool DbusMenu::known(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) <= menu_.size();
}

// An empty names list asks for all properties. The result is a floating reference, which the
// builders and g_variant_new calls take over; a caller that keeps it must sink it.
GVariant* DbusMenu::properties_of(int id, const std::vector<std::string>& names) const {
  auto wanted = [&names](std::string_view name) {
    return names.empty() || std::ranges::find(names, name) != names.end();
  };
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // The root has no entry in menu_, so it returns before the index below, where id - 1 would wrap
  // around.
  if (id == 0) {
    if (wanted("children-display"))
      g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&props);
  }
  const auto& entry = menu_[static_cast<std::size_t>(id - 1)];
  // A separator carries a type and no label; other entries carry a label and leave the type to its
  // default.
  if (entry.kind == TrayMenuEntry::Kind::Separator) {
    if (wanted("type"))
      g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
  } else if (wanted("label")) {
    g_variant_builder_add(&props, "{sv}", "label",
                          g_variant_new_string(dbusmenu_label(entry.text).c_str()));
  }
  if (wanted("enabled")) g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(1));
  if (wanted("visible")) g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(1));
  return g_variant_builder_end(&props);
}

// (ia{sv}av): the node, its properties and, down to `depth` levels (-1: all), its children.
GVariant* DbusMenu::layout(int parent, int depth, const std::vector<std::string>& names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // Only the root has children, so the recursion ends one level down whatever the depth. Depth 0
  // gives the bare node, 1 adds the entries, and -1 becomes -2 for them, which never reaches the 0
  // that stops it.
  if (parent == 0 && depth != 0) {
    for (std::size_t i = 1; i <= menu_.size(); ++i)
      g_variant_builder_add(&children, "v", layout(static_cast<int>(i), depth - 1, names));
  }
  // This call ends the children builder and takes over the floating properties, so neither is
  // released here.
  return g_variant_new("(i@a{sv}av)", parent, properties_of(parent, names), &children);
}

GVariant* DbusMenu::property(const char* name) const {
  std::string_view n(name);
  if (n == "Version") return g_variant_new_uint32(3);
  if (n == "TextDirection") return g_variant_new_string("ltr");
  if (n == "Status") return g_variant_new_string("normal");
  if (n == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

// False means an unknown id only. Events other than "clicked", events on the root and clicks on
// entries that are not items are accepted without effect.
bool DbusMenu::event(int id, const char* event_id) {
  if (!known(id)) return false;
  if (id == 0 || std::string_view(event_id) != "clicked") return true;
  const auto& entry = menu_[static_cast<std::size_t>(id - 1)];
  // The handler may replace the menu (or end the program): hand it a copy of the id.
  std::string item_id = entry.id;
  // Once the handler has replaced the menu, entry no longer refers to anything valid, so nothing
  // after this call reads it.
  if (entry.kind == TrayMenuEntry::Kind::Item && on_item_) on_item_(item_id);
  return true;
}

// Every branch completes the invocation exactly once. GDBus has already checked the parameters
// against the introspection data, so the format strings here must match the signatures in that
// XML.
void DbusMenu::on_method(const char* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation) {
  std::string_view m(method);
  if (m == "GetLayout") {
    gint32 parent = 0, depth = 0;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    auto wanted = strings_of(names);
    // "@as" handed out a reference of its own, given back once the names are copied.
    g_variant_unref(names);
    if (!known(parent)) return unknown_id(invocation, parent);
    GVariant* tree = layout(parent, depth, wanted);
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(u@(ia{sv}av))", revision_, tree));
  } else if (m == "GetGroupProperties") {
    GVariant* ids_variant = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids_variant, &names);
    auto ids = ints_of(ids_variant);
    auto wanted = strings_of(names);
    g_variant_unref(ids_variant);
    g_variant_unref(names);
    // An empty id list asks for all nodes, the root included: two entries give 0, 1 and 2.
    if (ids.empty())
      for (std::size_t i = 0; i <= menu_.size(); ++i) ids.push_back(static_cast<int>(i));
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    // Unknown ids are left out of the reply and do not fail the call.
    for (int id : ids)
      if (known(id)) g_variant_builder_add(&out, "(i@a{sv})", id, properties_of(id, wanted));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
  } else if (m == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    if (!known(id)) return unknown_id(invocation, id);
    GVariant* props = properties_of(id, {name});
    GVariant* value = g_variant_lookup_value(props, name, nullptr);
    // The properties are still floating; sinking makes the reference ours so that the unref frees
    // them. The looked-up value holds its own reference and survives this.
    g_variant_unref(g_variant_ref_sink(props));
    if (!value)
      return g_dbus_method_invocation_return_error(
          invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no property %s", name);
    // "v" takes a further reference to the value, so ours is still released below.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (m == "Event") {
    gint32 id = 0;
    const gchar* event_id = nullptr;
    // The null pointers skip the event's data and timestamp, which are not used.
    g_variant_get(parameters, "(i&svu)", &id, &event_id, nullptr, nullptr);
    // Answer first: the handler may end the program.
    bool ok = known(id);
    if (!ok) return unknown_id(invocation, id);
    // The text lies inside the parameters, which may go away with the invocation once it is
    // answered, hence the copy.
    std::string event_name = event_id;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    event(id, event_name.c_str());
  } else if (m == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    // Known events are copied here first, because the handlers run only after the reply, when the
    // parameters may be gone.
    std::vector<std::pair<int, std::string>> batch;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event_id = nullptr;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event_id, nullptr, nullptr)) {
      if (known(id))
        batch.emplace_back(id, event_id);
      else
        g_variant_builder_add(&errors, "i", id);
    }
    g_variant_iter_free(events);
    // Unknown ids are reported in the reply, and the known ones are still carried out.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    // A handler may have put in a shorter menu, so event checks each id again against the current
    // one.
    for (const auto& [item, name] : batch) event(item, name.c_str());
  } else if (m == "AboutToShow") {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    if (!known(id)) return unknown_id(invocation, id);
    // No update is ever asked for, since set_menu announces each change itself.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (m == "AboutToShowGroup") {
    GVariant* ids_variant = nullptr;
    g_variant_get(parameters, "(@ai)", &ids_variant);
    // updates stays empty for the same reason as in AboutToShow; only unknown ids are reported.
    GVariantBuilder updates, errors;
    g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (int id : ints_of(ids_variant))
      if (!known(id)) g_variant_builder_add(&errors, "i", id);
    g_variant_unref(ids_variant);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
  }
}

}  // namespace tovira::platform::gtk
