#include "Clipboard.h"

#include <string>

namespace drayko::client {

Clipboard::Clipboard(WebKitWebView* view)
    : m_view(WEBKIT_WEB_VIEW(g_object_ref(view))), m_clipboard(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) {
  g_signal_connect(m_clipboard, "owner-change", G_CALLBACK(+[](GtkClipboard*, GdkEvent*, gpointer self) {
                     static_cast<Clipboard*>(self)->SendTextToPage();
                   }), this);
  // A new page starts with an empty copy.
  g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_FINISHED) static_cast<Clipboard*>(self)->SendTextToPage();
                   }), this);
}

Clipboard::~Clipboard() {
  g_signal_handlers_disconnect_by_data(m_clipboard, this);
  g_signal_handlers_disconnect_by_data(m_view, this);
  g_object_unref(m_view);
}

bool Clipboard::OnPageMessage(WebKitUserMessage* message) {
  const std::string name = webkit_user_message_get_name(message);
  if (name == kClipboardSetMessage) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return true;
    gsize length = 0;
    const char* text = g_variant_get_string(parameters, &length);
    gtk_clipboard_set_text(m_clipboard, text, static_cast<gint>(length));
    return true;
  }
  if (name == kClipboardClearMessage) {
    gtk_clipboard_set_text(m_clipboard, "", 0);
    return true;
  }
  return false;
}

void Clipboard::SendTextToPage() {
  gtk_clipboard_request_text(m_clipboard, +[](GtkClipboard*, const char* text, gpointer data) {
    g_autoptr(WebKitWebView) view = static_cast<WebKitWebView*>(data);
    webkit_web_view_send_message_to_page(
        view, webkit_user_message_new(kClipboardTextMessage, g_variant_new_string(text != nullptr ? text : "")),
        nullptr, nullptr, nullptr);
  }, g_object_ref(m_view));
}

}  // namespace drayko::client
