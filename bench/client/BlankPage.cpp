// A bare web engine beside the client for the start-up benchmark: a borderless window of the
// client's size filled by a web view that shows an empty page, with the rendering settings the
// client uses. What the client costs beyond this is its own. Given an address, the empty page
// asks for it as a style sheet from its head: the earliest any page can ask the platform.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "blank page");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  GtkWidget* view = webkit_web_view_new();
  gtk_widget_set_size_request(view, 1000, 690);
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  std::string page = "<!DOCTYPE html><html><head>";
  if (argc > 1) page += std::string("<link rel=\"stylesheet\" href=\"") + argv[1] + "\">";
  page += "</head><body></body></html>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), argc > 1 ? argv[1] : nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
