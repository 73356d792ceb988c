#include "TrayIcon.h"

#include <gdk/gdk.h>
#include <string>
#include <utility>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

// GtkStatusIcon is the XEmbed tray icon; GTK 3 marks it deprecated but it is what the X trays
// without a StatusNotifierWatcher speak.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace drayko::client {
namespace {

// Whether an XEmbed tray manages the default screen: the owner of its system-tray selection.
bool XEmbedTrayRuns() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
  return XGetSelectionOwner(xdisplay, gdk_x11_get_xatom_by_name_for_display(display, selection.c_str())) != None;
#else
  return false;
#endif
}

}  // namespace

TrayIcon::TrayIcon(GdkPixbuf* icon, std::function<void(TrayCommand)> onCommand)
    : m_icon(icon != nullptr ? GDK_PIXBUF(g_object_ref(icon)) : nullptr),
      m_onCommand(std::move(onCommand)),
      m_item(icon, m_onCommand) {}

TrayIcon::~TrayIcon() {
  if (m_xembed) g_signal_handlers_disconnect_by_data(m_xembed.get(), this);
}

bool TrayIcon::Add() {
  if (m_item.Available()) {
    m_item.Add();
    // One icon only, in the tray the desktop shows.
    if (m_xembed) gtk_status_icon_set_visible(m_xembed.get(), FALSE);
    return true;
  }
  if (!XEmbedTrayRuns()) return false;
  AddXEmbed();
  return true;
}

void TrayIcon::AddXEmbed() {
  if (!m_xembed) {
    m_xembed.reset(m_icon ? gtk_status_icon_new_from_pixbuf(m_icon.get())
                          : gtk_status_icon_new_from_icon_name("application-x-executable"));
    gtk_status_icon_set_tooltip_text(m_xembed.get(), kTrayTip);
    gtk_status_icon_set_title(m_xembed.get(), kTrayTip);
    g_signal_connect(m_xembed.get(), "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                       static_cast<TrayIcon*>(self)->m_onCommand(TrayCommand::Show);
                     }), this);
    g_signal_connect(m_xembed.get(), "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer self) {
                       static_cast<TrayIcon*>(self)->ShowXEmbedMenu();
                     }), this);
  }
  gtk_status_icon_set_visible(m_xembed.get(), TRUE);
}

void TrayIcon::ShowXEmbedMenu() {
  GtkWidget* menu = gtk_menu_new();
  for (const TrayMenuItem& entry : kTrayMenu) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.label);
    g_object_set_data(G_OBJECT(item), "drayko-command", GINT_TO_POINTER(int(entry.command)));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* chosen, gpointer self) {
                       const auto command = TrayCommand(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(chosen), "drayko-command")));
                       static_cast<TrayIcon*>(self)->m_onCommand(command);
                     }), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  // The menu destroys itself once it has been dismissed.
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     g_idle_add(+[](gpointer widget) -> gboolean {
                       gtk_widget_destroy(GTK_WIDGET(widget));
                       return G_SOURCE_REMOVE;
                     }, shell);
                   }), nullptr);
  gtk_widget_show_all(menu);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
}

}  // namespace drayko::client

G_GNUC_END_IGNORE_DEPRECATIONS
