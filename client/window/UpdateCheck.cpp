#include "UpdateCheck.h"

#include "InstallSwap.h"
#include "Paths.h"
#include "VersionFile.h"

#include <unistd.h>

namespace drayko::client {

void SettleUpdateAtStart(char** argv) {
  const std::filesystem::path folder = platform::ExecutableDir();
  const auto recovery = updater::RecoverInterruptedUpdate(
      folder, platform::UserCacheDir() / updater::kVersionFileName);
  if (recovery != updater::Recovery::Undone) return;
  const std::string client = (folder / "drayko.exe").string();
  execv(client.c_str(), argv);
  // Not started: this process goes on as it is.
}

// The view is held so that its handlers can be disconnected whenever the window goes.
CameUpReport::CameUpReport(WebKitWebView* view, GtkWidget* window)
    : m_view(WEBKIT_WEB_VIEW(g_object_ref(view))), m_window(window) {
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     static_cast<CameUpReport*>(self)->OnLoadChanged(event);
                   }), this);
  g_signal_connect(view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) -> gboolean {
                     static_cast<CameUpReport*>(self)->m_failed = true;
                     return FALSE;
                   }), this);
}

CameUpReport::~CameUpReport() {
  g_signal_handlers_disconnect_by_data(m_view, this);
  g_object_unref(m_view);
}

void CameUpReport::OnLoadChanged(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!m_failed && gtk_widget_get_visible(m_window)) {
    updater::ReportCameUp(platform::ExecutableDir(), int(getpid()));
  }
  g_signal_handlers_disconnect_by_data(m_view, this);
}

}  // namespace drayko::client
