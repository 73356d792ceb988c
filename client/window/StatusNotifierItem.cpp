/*
 * Puts the tray icon on the session bus as a StatusNotifierItem with a dbusmenu menu, and turns
 * the host's clicks into TrayCommand calls. The constructor starts watching for the tray's
 * watcher; Add exports the item and menu objects and then asks for the item's bus name. Register
 * needs both the name and a watcher, and since these arrive in either order, both callbacks call
 * it and the later one gets through. From then on the host reads properties and calls methods,
 * which arrive at ItemProperty, MenuProperty, OnItemCall and OnMenuCall. The callbacks carry a raw
 * pointer to the object, so the destructor has to detach them.
 */
#include "StatusNotifierItem.h"

#include <cstdio>
#include <gtk/gtk.h>
#include <iterator>
#include <unistd.h>
#include <utility>
#include <vector>

namespace drayko::client {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kMenuPath = "/MenuBar";
// The icon's name in the installed theme; where the theme lacks it the picture is sent instead.
constexpr const char* kIconName = "drayko";
constexpr const char* kItemId = "drayko";
// The menu's version of the protocol, and its one layout, which never changes.
constexpr guint32 kMenuVersion = 3;
constexpr guint32 kLayoutRevision = 1;
constexpr int kRootId = 0;
constexpr int kItemCount = int(std::size(kTrayMenu));

// GDBus checks incoming calls against this description before a handler runs: undeclared methods
// and wrong argument types are refused there. That is why OnMenuCall can unpack its parameters
// with fixed formats, and why a changed signature here needs the same change in the handler. Add
// picks the interfaces by position, the item at 0 and the menu at 1, so their order matters.
constexpr const char* kIntrospection =
    "<node>"
    "<interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='OverlayIconName' type='s' access='read'/>"
    "<property name='OverlayIconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionIconName' type='s' access='read'/>"
    "<property name='AttentionIconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionMovieName' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/><arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewAttentionIcon'/>"
    "<signal name='NewOverlayIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "</interface>"
    "<interface name='com.canonical.dbusmenu'>"
    "<property name='Version' type='u' access='read'/>"
    "<property name='TextDirection' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='IconThemePath' type='as' access='read'/>"
    "<method name='GetLayout'><arg name='parentId' type='i' direction='in'/>"
    "<arg name='recursionDepth' type='i' direction='in'/><arg name='propertyNames' type='as' direction='in'/>"
    "<arg name='revision' type='u' direction='out'/><arg name='layout' type='(ia{sv}av)' direction='out'/></method>"
    "<method name='GetGroupProperties'><arg name='ids' type='ai' direction='in'/>"
    "<arg name='propertyNames' type='as' direction='in'/><arg name='properties' type='a(ia{sv})' direction='out'/></method>"
    "<method name='GetProperty'><arg name='id' type='i' direction='in'/><arg name='name' type='s' direction='in'/>"
    "<arg name='value' type='v' direction='out'/></method>"
    "<method name='Event'><arg name='id' type='i' direction='in'/><arg name='eventId' type='s' direction='in'/>"
    "<arg name='data' type='v' direction='in'/><arg name='timestamp' type='u' direction='in'/></method>"
    "<method name='EventGroup'><arg name='events' type='a(isvu)' direction='in'/>"
    "<arg name='idErrors' type='ai' direction='out'/></method>"
    "<method name='AboutToShow'><arg name='id' type='i' direction='in'/><arg name='needUpdate' type='b' direction='out'/></method>"
    "<method name='AboutToShowGroup'><arg name='ids' type='ai' direction='in'/>"
    "<arg name='updatesNeeded' type='ai' direction='out'/><arg name='idErrors' type='ai' direction='out'/></method>"
    "<signal name='ItemsPropertiesUpdated'><arg type='a(ia{sv})'/><arg type='a(ias)'/></signal>"
    "<signal name='LayoutUpdated'><arg type='u'/><arg type='i'/></signal>"
    "<signal name='ItemActivationRequested'><arg type='i'/><arg type='u'/></signal>"
    "</interface>"
    "</node>";

// Parsed on the first call and kept for the life of the process, so the interface pointers handed
// to GDBus stay valid.
GDBusNodeInfo* Introspection() {
  static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node;
}

// Id 0 is the root and item ids start at 1, so entry `id` is kTrayMenu[id - 1]: id 1 is
// kTrayMenu[0]. Any id from the bus has to pass this check before it is used as an index.
bool IsMenuItem(int id) { return id > kRootId && id <= kItemCount; }

// A null or empty list asks for every property, as the menu protocol has it.
bool Wanted(GVariant* names, const char* name) {
  if (names == nullptr || g_variant_n_children(names) == 0) return true;
  // The array alone is freed here; the strings in it still belong to `names`.
  g_autofree const gchar** list = g_variant_get_strv(names, nullptr);
  for (const gchar** entry = list; *entry != nullptr; ++entry) {
    if (g_strcmp0(*entry, name) == 0) return true;
  }
  return false;
}

// The properties of menu entry `id` (the root or one of the items), those `names` asks for.
GVariant* EntryProperties(int id, GVariant* names) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // Takes over `value`, which arrives floating. The builder consumes it when the property is
  // wanted; otherwise it is sunk and released, or it would leak.
  const auto add = [&](const char* name, GVariant* value) {
    if (Wanted(names, name)) {
      g_variant_builder_add(&properties, "{sv}", name, value);
    } else {
      g_variant_unref(g_variant_ref_sink(value));
    }
  };
  if (id == kRootId) {
    add("children-display", g_variant_new_string("submenu"));
  } else {
    add("label", g_variant_new_string(kTrayMenu[id - 1].label));
    add("enabled", g_variant_new_boolean(TRUE));
    add("visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&properties);
}

// Builds the (id, properties, children) node the protocol describes and returns it floating. Only
// the root has children. `depth` counts the levels still wanted: 0 gives the node alone, 1 gives
// the root with its items, and -1, which means no limit, is also non-zero and so gives the items
// as well.
GVariant* Layout(int id, int depth, GVariant* names) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == kRootId && depth != 0) {
    for (int item = 1; item <= kItemCount; ++item) {
      g_variant_builder_add(&children, "v", Layout(item, depth - 1, names));
    }
  }
  // g_variant_new ends the `children` builder itself, so it needs no g_variant_builder_end and
  // must not be used afterwards.
  return g_variant_new("(i@a{sv}av)", id, EntryProperties(id, names), &children);
}

// The picture as the protocol carries it: 32-bit ARGB in network byte order, row after row.
GVariant* Pixmaps(GdkPixbuf* icon) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  // The loop below reads one byte per channel in RGB order. A null picture or another format
  // yields an empty array, which is still a valid property value.
  if (icon != nullptr && gdk_pixbuf_get_bits_per_sample(icon) == 8 && gdk_pixbuf_get_colorspace(icon) == GDK_COLORSPACE_RGB) {
    const int width = gdk_pixbuf_get_width(icon);
    const int height = gdk_pixbuf_get_height(icon);
    const int channels = gdk_pixbuf_get_n_channels(icon);
    // Rows may be padded, so each one is found by the stride and not by width times channels: a
    // 22-pixel RGB row holds 66 bytes but may take 68.
    const int stride = gdk_pixbuf_get_rowstride(icon);
    const guchar* pixels = gdk_pixbuf_read_pixels(icon);
    std::vector<guchar> argb;
    argb.reserve(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
      const guchar* row = pixels + std::size_t(y) * std::size_t(stride);
      for (int x = 0; x < width; ++x) {
        const guchar* pixel = row + std::size_t(x) * std::size_t(channels);
        // Moves alpha to the front: the RGBA bytes 10 20 30 80 become 80 10 20 30. A picture
        // without an alpha channel gets 255, fully opaque. Writing single bytes gives network
        // order on any machine.
        argb.insert(argb.end(), {channels == 4 ? pixel[3] : guchar(255), pixel[0], pixel[1], pixel[2]});
      }
    }
    // g_variant_new_fixed_array copies the bytes, so the vector may go out of scope right after.
    g_variant_builder_add(&pixmaps, "(ii@ay)", width, height,
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&pixmaps);
}

// An empty array has no element to take its type from, so the type is given explicitly.
GVariant* NoPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The theme's icon where it has one: hosts prefer a name, which they draw at the panel's size.
const char* ThemeIconName() {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  return theme != nullptr && gtk_icon_theme_has_icon(theme, kIconName) ? kIconName : "";
}

}  // namespace

// Takes its own reference to the icon, so the caller may drop theirs. The bus name carries the
// process id, which keeps the items of two processes apart: process 4321 asks for
// org.kde.StatusNotifierItem-4321-1.
StatusNotifierItem::StatusNotifierItem(GdkPixbuf* icon, std::function<void(TrayCommand)> onCommand)
    : m_icon(icon != nullptr ? GDK_PIXBUF(g_object_ref(icon)) : nullptr),
      m_onCommand(std::move(onCommand)),
      m_cancel(g_cancellable_new()),
      m_name("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1") {
  m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  // Without a session bus the object stays inert: Add and the destructor test m_bus as well.
  if (!m_bus) return;
  // GDBus reports the present state first, from the main loop, so a watcher that is already
  // running also arrives through OnWatcherAppeared. The same callback covers a watcher that
  // restarts later.
  m_watcherWatch = g_bus_watch_name_on_connection(
      m_bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
        static_cast<StatusNotifierItem*>(self)->OnWatcherAppeared(owner);
      },
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<StatusNotifierItem*>(self)->OnWatcherVanished(); },
      this, nullptr);
  // Catches a host that arrives after the watcher was asked in OnWatcherAppeared. The subscription
  // accepts any sender, so the handler compares the sender with the unique name of the current
  // watcher.
  m_hostSignal = g_dbus_connection_signal_subscribe(
      m_bus.get(), nullptr, kWatcherName, "StatusNotifierHostRegistered", kWatcherPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        if (item->m_watcher == sender) item->m_hostRegistered = true;
      },
      this, nullptr);
}

StatusNotifierItem::~StatusNotifierItem() {
  // Callbacks of cancelled calls still run later, when this object is gone. They get no reply and
  // return before they touch the pointer.
  g_cancellable_cancel(m_cancel.get());
  if (!m_bus) return;
  g_bus_unwatch_name(m_watcherWatch);
  g_dbus_connection_signal_unsubscribe(m_bus.get(), m_hostSignal);
  // These ids stay 0 when Add was not called or stopped part of the way, so each one is tested
  // before it is released.
  if (m_nameOwner != 0) g_bus_unown_name(m_nameOwner);
  if (m_itemObject != 0) g_dbus_connection_unregister_object(m_bus.get(), m_itemObject);
  if (m_menuObject != 0) g_dbus_connection_unregister_object(m_bus.get(), m_menuObject);
  // The answer to the menu's "退出" still reaches the host before the process ends.
  g_dbus_connection_flush_sync(m_bus.get(), nullptr, nullptr);
}

void StatusNotifierItem::OnWatcherAppeared(const char* owner) {
  // `owner` is the watcher's unique bus name. Calls sent to it reach this very process and not a
  // successor that takes over the well-known name.
  m_watcher = owner;
  // What the previous watcher said about hosts does not hold for this one; the flag stays false
  // until its reply or its signal.
  m_hostRegistered = false;
  g_dbus_connection_call(
      m_bus.get(), owner, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(),
      [](GObject* bus, GAsyncResult* result, gpointer self) {
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        if (reply == nullptr) return;  // cancelled with the item, or a watcher that went
        g_autoptr(GVariant) value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // The property comes wrapped in a variant of any type, so the type is checked before the
        // boolean is read.
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value)) {
          static_cast<StatusNotifierItem*>(self)->m_hostRegistered = true;
        }
      },
      this);
  // Does nothing until the item's name is owned. After a watcher restart the name is already ours,
  // and this call puts the item into the new watcher's list.
  Register();
}

void StatusNotifierItem::OnWatcherVanished() {
  // With an empty name Register does nothing and no signal sender matches. The exported objects
  // and the bus name stay, ready for the next watcher.
  m_watcher.clear();
  m_hostRegistered = false;
}

void StatusNotifierItem::Add() {
  // A second call must not export the objects again, since GDBus refuses a second registration of
  // the same interface on the same path.
  if (m_added || !m_bus) return;
  m_added = true;
  static const GDBusInterfaceVTable itemTable = {
      .method_call = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                        GDBusMethodInvocation* invocation,
                        gpointer self) { static_cast<StatusNotifierItem*>(self)->OnItemCall(method, invocation); },
      .get_property = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                         gpointer self) { return static_cast<StatusNotifierItem*>(self)->ItemProperty(name); },
      .set_property = nullptr,
      .padding = {},
  };
  static const GDBusInterfaceVTable menuTable = {
      .method_call = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<StatusNotifierItem*>(self)->OnMenuCall(method, parameters, invocation);
      },
      .get_property = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                         gpointer self) { return static_cast<StatusNotifierItem*>(self)->MenuProperty(name); },
      .set_property = nullptr,
      .padding = {},
  };
  g_autoptr(GError) error = nullptr;
  m_itemObject = g_dbus_connection_register_object(m_bus.get(), kItemPath, Introspection()->interfaces[0],
                                                   &itemTable, this, nullptr, &error);
  if (m_itemObject != 0) {
    m_menuObject = g_dbus_connection_register_object(m_bus.get(), kMenuPath, Introspection()->interfaces[1],
                                                     &menuTable, this, nullptr, &error);
  }
  // Covers both failures: if the item object was refused, the menu was not tried and its id is
  // still 0. Either way exactly one call has failed, so `error` is set when it is printed.
  if (m_menuObject == 0) {
    std::fprintf(stderr, "drayko.exe: cannot export the tray item: %s\n", error->message);
    return;
  }
  // The objects first, then the name the watcher is told of.
  m_nameOwner = g_bus_own_name_on_connection(
      m_bus.get(), m_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        // The name is granted asynchronously, after Add has returned. Setting the flag before the
        // call matters, because Register tests it.
        item->m_nameOwned = true;
        item->Register();
      },
      [](GDBusConnection*, const gchar* name, gpointer self) {
        static_cast<StatusNotifierItem*>(self)->m_nameOwned = false;
        std::fprintf(stderr, "drayko.exe: the tray item's bus name %s is not ours\n", name);
      },
      this, nullptr);
}

void StatusNotifierItem::Register() {
  // Called from both sides, when a watcher appears and when the name is granted; whichever comes
  // first ends here.
  if (!m_nameOwned || m_watcher.empty()) return;
  g_dbus_connection_call(
      m_bus.get(), m_watcher.c_str(), kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", m_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(),
      [](GObject* bus, GAsyncResult* result, gpointer) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        // Cancellation comes from the destructor and is no failure of the tray, so it is not
        // reported.
        if (reply == nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          std::fprintf(stderr, "drayko.exe: the tray did not take the item: %s\n", error->message);
        }
      },
      nullptr);
}

void StatusNotifierItem::OnItemCall(const char* method, GDBusMethodInvocation* invocation) {
  // Every method of the item has an empty reply, so one answer serves them all. It is sent before
  // the command runs, so the host does not wait for the window.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The menu is the host's to show (the Menu property); a middle click and scrolling mean nothing here.
  if (g_strcmp0(method, "Activate") == 0) m_onCommand(TrayCommand::Show);
}

// Returns a floating value that GDBus takes over. GDBus passes on names declared in
// kIntrospection, so the last line is reached by declared string properties and not by unknown
// names. A new property of another type needs its own branch above it.
GVariant* StatusNotifierItem::ItemProperty(const char* name) const {
  const std::string property = name;
  if (property == "Category") return g_variant_new_string("ApplicationStatus");
  if (property == "Id") return g_variant_new_string(kItemId);
  if (property == "Title") return g_variant_new_string(kTrayTip);
  if (property == "Status") return g_variant_new_string("Active");
  if (property == "WindowId") return g_variant_new_int32(0);
  if (property == "IconName") return g_variant_new_string(ThemeIconName());
  if (property == "IconPixmap") return Pixmaps(m_icon.get());
  if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") return NoPixmaps();
  if (property == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", ThemeIconName(), Pixmaps(m_icon.get()), kTrayTip, "");
  }
  // A left click is Activate, not the menu.
  if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (property == "Menu") return g_variant_new_object_path(kMenuPath);
  return g_variant_new_string("");  // overlay and attention names, the attention movie: none
}

GVariant* StatusNotifierItem::MenuProperty(const char* name) const {
  const std::string property = name;
  if (property == "Version") return g_variant_new_uint32(kMenuVersion);
  if (property == "TextDirection") return g_variant_new_string("ltr");
  if (property == "Status") return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);  // IconThemePath: the menu has no icons
}

// Each branch must answer the invocation exactly once, because answering gives it up. The final
// else relies on kIntrospection: a method added there without a branch here would get the reply of
// AboutToShowGroup.
void StatusNotifierItem::OnMenuCall(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  const std::string call = method;
  const auto unknownId = [invocation] {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such menu entry");
  };
  if (call == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    g_autoptr(GVariant) names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    // An item is a valid parent too; its layout is a node without children.
    if (parent != kRootId && !IsMenuItem(parent)) return unknownId();
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", kLayoutRevision,
                                                                    Layout(parent, depth, names)));
  } else if (call == "GetGroupProperties") {
    g_autoptr(GVariant) ids = nullptr;
    g_autoptr(GVariant) names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    const std::size_t count = g_variant_n_children(ids);
    // Goes through our own ids and not the requested ones, so unknown ids are left out, duplicates
    // are answered once and the order is the menu's. In a menu of three items, a request for 2, 9,
    // 2 returns entry 2 alone.
    for (int id = kRootId; id <= kItemCount; ++id) {
      bool asked = count == 0;  // no ids: all of them
      for (std::size_t index = 0; index < count && !asked; ++index) {
        gint32 wanted = 0;
        g_variant_get_child(ids, index, "i", &wanted);
        asked = wanted == id;
      }
      if (asked) g_variant_builder_add(&found, "(i@a{sv})", id, EntryProperties(id, names));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &found));
  } else if (call == "GetProperty") {
    gint32 id = 0;
    const char* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    if (id != kRootId && !IsMenuItem(id)) return unknownId();
    // The dictionary comes back floating; it is sunk so that g_autoptr releases a reference we
    // really own.
    g_autoptr(GVariant) properties = g_variant_ref_sink(EntryProperties(id, nullptr));
    g_autoptr(GVariant) value = g_variant_lookup_value(properties, name, nullptr);
    if (value == nullptr) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  } else if (call == "Event" || call == "EventGroup") {
    // Every event is answered before a command runs: "退出" ends the program.
    std::vector<TrayCommand> chosen;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    // The arguments of Event have the same type as one element of EventGroup, (isvu). Wrapped in
    // an array of one they go through the same loop.
    g_autoptr(GVariant) events = call == "Event" ? g_variant_ref_sink(g_variant_new_array(nullptr, &parameters, 1))
                                                 : g_variant_get_child_value(parameters, 0);
    const std::size_t count = g_variant_n_children(events);
    for (std::size_t index = 0; index < count; ++index) {
      gint32 id = 0;
      const char* event = nullptr;
      g_variant_get_child(events, index, "(i&svu)", &id, &event, nullptr, nullptr);
      if (!IsMenuItem(id)) {
        g_variant_builder_add(&errors, "i", id);
      } else if (g_strcmp0(event, "clicked") == 0) {
        chosen.push_back(kTrayMenu[id - 1].command);
      }
    }
    GVariant* idErrors = g_variant_builder_end(&errors);
    // EventGroup returns the rejected ids as data, and the valid events beside them still count.
    // Event has no such result, so a rejected id becomes an error reply.
    if (call == "EventGroup") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", idErrors));
    } else if (g_variant_n_children(idErrors) == 0) {
      // The list is floating and goes into no reply here, so it is sunk and released by hand.
      g_variant_unref(g_variant_ref_sink(idErrors));
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      g_variant_unref(g_variant_ref_sink(idErrors));
      return unknownId();
    }
    // For Event with a rejected id the function has already returned, so a command runs only after
    // a normal reply. Several clicks in one group run in the order they were sent.
    for (const TrayCommand command : chosen) m_onCommand(command);
  } else if (call == "AboutToShow") {
    // FALSE tells the host that the layout it already has is still good, since the entries are
    // fixed.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else {  // AboutToShowGroup
    // Both lists are empty: no entry needs an update and no id is reported as wrong, whatever was
    // asked.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                                                    g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  }
}

}  // namespace drayko::client
