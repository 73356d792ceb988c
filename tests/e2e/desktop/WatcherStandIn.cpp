// A StatusNotifierWatcher for the tests, with a host that shows items: owns
// org.kde.StatusNotifierWatcher on the session bus and prints "ready", then a line for what the
// items do: "asked <sender>" when a program reads whether a host is there, "registered <item>"
// and "unregistered <item>" (its bus name went). Lines on its standard input act as a host
// would and print their answer:
//   activate <item>           a left click: Activate(0, 0)          -> "activated <item>"
//   menu <item> <label>       the menu entry with that label chosen   -> "clicked <item> <label>"
//   describe <item>           -> "item <Id>|<Title>|<Status>|<IconName>|<pixmap sizes>|<tip title>|<ItemIsMenu>|<menu labels>"
//   count                     -> "items <number registered now>"
// A failed call prints "failed <text>". It ends with its standard input.
#include <cstdio>
#include <gio/gio.h>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr const char* kName = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";
constexpr const char* kInterface =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "</interface></node>";

GDBusConnection* g_bus = nullptr;
std::map<std::string, guint> g_items;  // registered item -> watch on its bus name

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void OnItemVanished(GDBusConnection*, const char* name, gpointer) {
  const auto found = g_items.find(name);
  if (found == g_items.end()) return;
  g_bus_unwatch_name(found->second);
  g_items.erase(found);
  g_dbus_connection_emit_signal(g_bus, nullptr, kPath, kName, "StatusNotifierItemUnregistered",
                                g_variant_new("(s)", name), nullptr);
  Say(std::string("unregistered ") + name);
}

void OnCall(GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const char* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // An item may name itself by its bus name or by its object path on the caller's connection.
    const std::string item = service[0] == '/' ? sender : service;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_items.count(item) == 0) {
      g_items[item] = g_bus_watch_name_on_connection(g_bus, item.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                     OnItemVanished, nullptr, nullptr);
    }
    g_dbus_connection_emit_signal(g_bus, nullptr, kPath, kName, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item.c_str()), nullptr);
    Say("registered " + item);
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

GVariant* OnGet(GDBusConnection*, const char* sender, const char*, const char*, const char* name, GError**, gpointer) {
  const std::string property = name;
  if (property == "IsStatusNotifierHostRegistered") {
    Say(std::string("asked ") + sender);
    return g_variant_new_boolean(TRUE);
  }
  if (property == "ProtocolVersion") return g_variant_new_int32(0);
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  for (const auto& [item, watch] : g_items) g_variant_builder_add(&items, "s", item.c_str());
  return g_variant_builder_end(&items);
}

GVariant* Call(const std::string& item, const char* path, const char* interface, const char* method,
               GVariant* parameters, const char* replyType) {
  g_autoptr(GError) error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(g_bus, item.c_str(), path, interface, method, parameters,
                                                G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (reply == nullptr) Say(std::string("failed ") + error->message);
  return reply;
}

GVariant* ItemProperty(const std::string& item, const char* name) {
  GVariant* reply = Call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
  if (reply == nullptr) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

// The labels of the item's menu entries with their ids, as a host reads them to show the menu.
std::map<std::string, gint32> MenuEntries(const std::string& item, std::string& menuPath) {
  std::map<std::string, gint32> entries;
  g_autoptr(GVariant) menu = ItemProperty(item, "Menu");
  if (menu == nullptr) return entries;
  menuPath = g_variant_get_string(menu, nullptr);
  const char* names[] = {"label", nullptr};
  g_autoptr(GVariant) layout = Call(item, menuPath.c_str(), "com.canonical.dbusmenu", "GetLayout",
                                    g_variant_new("(ii^as)", 0, -1, names), "(u(ia{sv}av))");
  if (layout == nullptr) return entries;
  g_autoptr(GVariant) root = g_variant_get_child_value(layout, 1);
  g_autoptr(GVariant) children = g_variant_get_child_value(root, 2);
  for (std::size_t index = 0; index < g_variant_n_children(children); ++index) {
    g_autoptr(GVariant) boxed = g_variant_get_child_value(children, index);
    g_autoptr(GVariant) child = g_variant_get_variant(boxed);
    gint32 id = 0;
    g_autoptr(GVariant) properties = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &id, &properties, nullptr);
    const char* label = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &label)) entries[label] = id;
  }
  return entries;
}

std::string PixmapSizes(GVariant* pixmaps) {
  std::string sizes;
  for (std::size_t index = 0; pixmaps != nullptr && index < g_variant_n_children(pixmaps); ++index) {
    gint32 width = 0;
    gint32 height = 0;
    g_autoptr(GVariant) bytes = nullptr;
    g_variant_get_child(pixmaps, index, "(ii@ay)", &width, &height, &bytes);
    // 32-bit ARGB: four bytes a pixel, or the picture is broken.
    const bool whole = g_variant_n_children(bytes) == std::size_t(width) * std::size_t(height) * 4;
    sizes += (sizes.empty() ? "" : ",") + std::to_string(width) + "x" + std::to_string(height) + (whole ? "" : "(broken)");
  }
  return sizes;
}

void Describe(const std::string& item) {
  std::string line = "item ";
  for (const char* name : {"Id", "Title", "Status", "IconName"}) {
    g_autoptr(GVariant) value = ItemProperty(item, name);
    if (value == nullptr) return;
    line += std::string(g_variant_get_string(value, nullptr)) + "|";
  }
  g_autoptr(GVariant) pixmaps = ItemProperty(item, "IconPixmap");
  g_autoptr(GVariant) tip = ItemProperty(item, "ToolTip");
  g_autoptr(GVariant) isMenu = ItemProperty(item, "ItemIsMenu");
  if (pixmaps == nullptr || tip == nullptr || isMenu == nullptr) return;
  const char* tipTitle = nullptr;
  g_variant_get(tip, "(&s@a(iiay)&s&s)", nullptr, nullptr, &tipTitle, nullptr);
  line += PixmapSizes(pixmaps) + "|" + tipTitle + "|" + (g_variant_get_boolean(isMenu) ? "true" : "false") + "|";
  std::string menuPath;
  std::map<gint32, std::string> byId;
  for (const auto& [label, id] : MenuEntries(item, menuPath)) byId[id] = label;
  std::string labels;
  for (const auto& [id, label] : byId) labels += (labels.empty() ? "" : ",") + label;
  Say(line + labels);
}

gboolean OnInput(GIOChannel* channel, GIOCondition, gpointer loop) {
  gchar* text = nullptr;
  if (g_io_channel_read_line(channel, &text, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return FALSE;
  }
  std::istringstream line(text);
  g_free(text);
  std::string command;
  std::string item;
  line >> command >> item;
  if (command == "activate") {
    g_autoptr(GVariant) reply = Call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                                     g_variant_new("(ii)", 0, 0), "()");
    if (reply != nullptr) Say("activated " + item);
  } else if (command == "menu") {
    std::string label;
    line >> label;
    std::string menuPath;
    const auto entries = MenuEntries(item, menuPath);
    const auto found = entries.find(label);
    if (found == entries.end()) {
      Say("failed no entry " + label);
      return TRUE;
    }
    g_autoptr(GVariant) reply = Call(item, menuPath.c_str(), "com.canonical.dbusmenu", "Event",
                                     g_variant_new("(isvu)", found->second, "clicked", g_variant_new_int32(0), 0u), "()");
    if (reply != nullptr) Say("clicked " + item + " " + label);
  } else if (command == "describe") {
    Describe(item);
  } else if (command == "count") {
    Say("items " + std::to_string(g_items.size()));
  }
  return TRUE;
}

}  // namespace

int main() {
  g_autoptr(GError) error = nullptr;
  g_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (g_bus == nullptr) {
    std::fprintf(stderr, "watcher stand-in: %s\n", error->message);
    return 1;
  }
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  const GDBusInterfaceVTable vtable{OnCall, OnGet, nullptr, {}};
  g_dbus_connection_register_object(g_bus, kPath, node->interfaces[0], &vtable, nullptr, nullptr, &error);
  g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
      g_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", kName, 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  guint32 result = 0;
  if (owned != nullptr) g_variant_get(owned, "(u)", &result);
  if (result != 1 /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */) {
    std::fprintf(stderr, "watcher stand-in: %s is taken\n", kName);
    return 1;
  }
  Say("ready");
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), OnInput, loop);
  g_main_loop_run(loop);
  for (const auto& [item, watch] : g_items) g_bus_unwatch_name(watch);
  g_io_channel_unref(input);
  g_main_loop_unref(loop);
  g_object_unref(g_bus);
  return 0;
}
