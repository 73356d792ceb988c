// The desktop clipboard behind the page's window.clipboardData. The extension asks by message
// to set or clear the text; this side owns the GTK clipboard and keeps the extension's copy of
// the clipboard's text current, as the page reads it synchronously.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace drayko::client {

inline constexpr const char* kClipboardSetMessage = "ClipboardSetText";
inline constexpr const char* kClipboardClearMessage = "ClipboardClear";
inline constexpr const char* kClipboardTextMessage = "ClipboardText";

class Clipboard {
 public:
  explicit Clipboard(WebKitWebView* view);
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // True when the message was a clipboard request.
  bool OnPageMessage(WebKitUserMessage* message);

 private:
  void SendTextToPage();

  WebKitWebView* m_view;
  GtkClipboard* m_clipboard;  // owned by GTK
};

}  // namespace drayko::client
