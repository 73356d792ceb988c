#include "CdraykoDlg.h"

#include "CdraykoDlgAutoProxy.h"
#include "MessageBox.h"
#include "Paths.h"
#include "PrivateFiles.h"
#include "ResourceScheme.h"
#include "Shell.h"
#include "WindowPlacement.h"

#include <cstdio>
#include <string>

#ifndef DRAYKO_HOST
#error "DRAYKO_HOST must be set by the build"
#endif

namespace drayko::client {
namespace {

constexpr const char* kIconResource = "/drayko/ICON/128";

GObjectPtr<WebKitWebContext> CreateWebContext() {
  const std::string dataDir = (platform::UserDataDir() / "webkit").string();
  const std::string cacheDir = (platform::UserCacheDir() / "webkit").string();
  const std::string cookieFile = (platform::UserDataDir() / "cookies.sqlite").string();
  // The session and the device credential live here: other local users must not read them.
  for (const auto& folder : {platform::UserDataDir(), platform::UserCacheDir()}) {
    if (!MakePrivateFolder(folder) || !MakePrivateFolder(folder / "webkit")) {
      std::fprintf(stderr, "drayko.exe: cannot make %s private\n", folder.c_str());
    }
  }
  if (!MakePrivateFile(cookieFile)) std::fprintf(stderr, "drayko.exe: cannot make %s private\n", cookieFile.c_str());
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr));
  // The page comes from "res:" and talks to the platform server by JSONP: every cookie of the
  // server is a third-party cookie that must be kept, across restarts too.
  webkit_website_data_manager_set_itp_enabled(data.get(), FALSE);
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data.get());
  webkit_cookie_manager_set_persistent_storage(cookies, cookieFile.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);

  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  const std::string extensionDir = platform::ExecutableDir().string();
  webkit_web_context_set_web_extensions_directory(context.get(), extensionDir.c_str());
  RegisterResourceScheme(context.get());
  return context;
}

}  // namespace

CdraykoDlg::CdraykoDlg(const Options& options) : m_options(options) {
  m_hIcon.reset(gdk_pixbuf_new_from_resource(kIconResource, nullptr));
  m_loop = g_main_loop_new(nullptr, FALSE);
}

CdraykoDlg::~CdraykoDlg() {
  if (m_pAutoProxy != nullptr) m_pAutoProxy->m_pDialog = nullptr;
  if (m_timer != 0) g_source_remove(m_timer);
  if (m_window != nullptr) gtk_widget_destroy(m_window);
  g_main_loop_unref(m_loop);
}

void CdraykoDlg::DoModal() {
  OnInitDialog();
  PlaceInWorkArea();
  gtk_widget_show_all(m_window);
  PlaceInWorkArea();
  g_main_loop_run(m_loop);
  gtk_widget_hide(m_window);
}

// On the monitor the user works on (the pointer's), inside what its panels leave free. Where the
// compositor places windows itself (Wayland), the position asked for is not taken.
void CdraykoDlg::PlaceInWorkArea() {
  GdkDisplay* display = gtk_widget_get_display(m_window);
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display); seat != nullptr && gdk_seat_get_pointer(seat) != nullptr) {
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  GtkRequisition size;
  gtk_widget_get_preferred_size(m_window, nullptr, &size);
  const ScreenPoint corner = PlaceWindow({area.x, area.y, area.width, area.height}, size.width, size.height);
  gtk_window_move(GTK_WINDOW(m_window), corner.x, corner.y);
}

void CdraykoDlg::OnInitDialog() {
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(m_window);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_title(window, kWindowTitle);
  if (m_hIcon) gtk_window_set_icon(window, m_hIcon.get());

  CreateWebView();
  // The outside sites' views lie over the page, the window's own bars over them.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(m_view));
  gtk_container_add(GTK_CONTAINER(m_window), overlay);
  m_outsideSites = std::make_unique<OutsideSites>(GTK_OVERLAY(overlay), SitePolicy(DRAYKO_HOST, kPageUri));
  m_reachBar = std::make_unique<ReachBar>(GTK_OVERLAY(overlay), m_view, DRAYKO_HOST,
                                          [this] { m_outsideSites->ReloadFailed(); });
  m_trayIcon = std::make_unique<TrayIcon>(m_hIcon.get(), [this](TrayCommand command) {
    if (command == TrayCommand::Show) {
      OnTrayShow();
    } else {
      OnCancel();
    }
  });

  g_signal_connect(m_window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<CdraykoDlg*>(self)->MinimizeToTray();
                     return TRUE;  // closing never ends the program
                   }), this);
  g_signal_connect(m_window, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
                     static_cast<CdraykoDlg*>(self)->OnWindowStateChanged(event);
                     return FALSE;
                   }), this);
  // F5 and the Ctrl key never reach the page: no reload, no engine shortcuts.
  g_signal_connect(m_window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer) -> gboolean {
                     return event->keyval == GDK_KEY_F5 || event->keyval == GDK_KEY_Control_L ||
                            event->keyval == GDK_KEY_Control_R;
                   }), nullptr);

  m_timer = g_timeout_add(m_options.updatePeriodMs, +[](gpointer self) -> gboolean {
    static_cast<CdraykoDlg*>(self)->OnTimer();
    return G_SOURCE_CONTINUE;
  }, this);
}

void CdraykoDlg::CreateWebView() {
  m_context = CreateWebContext();
  // Before the first view: the clipboard's address goes to every web process at its start.
  m_clipboard = std::make_unique<Clipboard>(m_context.get());
  if (m_options.webDriverSession) {
    webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
    g_signal_connect(m_context.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, kAppName);
                       webkit_application_info_set_version(info, 1, 0, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer dlg) {
                                          return static_cast<CdraykoDlg*>(dlg)->m_view;
                                        }), self);
                     }), this);
  }
  m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                        "is-controlled-by-automation",
                                        gboolean(m_options.webDriverSession), nullptr));
  gtk_widget_set_size_request(GTK_WIDGET(m_view), kWindowWidth, kWindowHeight);

  WebKitSettings* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // One fixed-size page of forms and lists: software rendering is fast enough and spares the
  // memory of a GL context in every process.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The engine shows no dialogs and no menus of its own.
  g_signal_connect(m_view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                        WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  g_signal_connect(m_view, "script-dialog",
                   G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer) -> gboolean { return TRUE; }), nullptr);
  g_signal_connect(m_view, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer self) -> gboolean {
                     auto* dlg = static_cast<CdraykoDlg*>(self);
                     if (!dlg->m_outsideSites->OnPageMessage(message)) {
                       dlg->OnPageMessage(webkit_user_message_get_name(message));
                     }
                     return TRUE;
                   }), this);
  // A WebDriver session ends by closing its window.
  g_signal_connect(m_view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<CdraykoDlg*>(self)->OnCancel();
                   }), this);
  m_windowPolicy = std::make_unique<WindowPolicy>(
      SitePolicy(DRAYKO_HOST, kPageUri), m_view, GTK_WINDOW(m_window), [this](const std::string& uri) {
        // The page's one way of loading an address into a frame, which puts an outside site
        // into a view over it.
        webkit_web_view_call_async_javascript_function(
            m_view, "loadFrame_(document.getElementById('iframepc'), address);", -1,
            g_variant_new_parsed("{'address': <%s>}", uri.c_str()), nullptr, nullptr, nullptr, nullptr, nullptr);
      });
  m_downloads = std::make_unique<Downloads>(m_context.get());
  m_notifications = std::make_unique<PageNotifications>(m_context.get(), m_view, kPageUri, [this] { OnTrayShow(); });
  m_cameUp = std::make_unique<CameUpReport>(m_view, m_window);
  webkit_web_view_load_uri(m_view, kPageUri);
}

void CdraykoDlg::OnPageMessage(const char* name) {
  const std::string message = name != nullptr ? name : "";
  if (message == "ButtonOK") {
    OnOK();
  } else if (message == "ButtonMin") {
    MinimizeToTray();
  } else if (message == "MoveHtml") {
    OnMoveHtml();
  } else if (message == "HomeFrameLeaving") {
    m_windowPolicy->OnHomeFrameLeaving();
  } else if (message == "HomeFrameShown") {
    m_windowPolicy->OnHomeFrameShown();
  }
}

void CdraykoDlg::OnOK() {
  m_selfIconify = true;
  gtk_window_iconify(GTK_WINDOW(m_window));
}

void CdraykoDlg::OnCancel() {
  if (m_pAutoProxy != nullptr) {
    gtk_widget_hide(m_window);  // an automation client still holds the program
    return;
  }
  g_main_loop_quit(m_loop);
}

void CdraykoDlg::MinimizeToTray() {
  if (m_trayIcon->Add()) {
    gtk_widget_hide(m_window);
  } else {
    OnOK();  // hidden, it could not be brought back: it stays in the task bar or dock
  }
}

void CdraykoDlg::OnTrayShow() {
  if (gtk_widget_get_visible(m_window)) {
    gtk_window_deiconify(GTK_WINDOW(m_window));
    gtk_window_present(GTK_WINDOW(m_window));
  } else {
    gtk_widget_show(m_window);
    gtk_window_present(GTK_WINDOW(m_window));
  }
}

void CdraykoDlg::Present(const std::string& startupId) {
  if (!startupId.empty()) gtk_window_set_startup_id(GTK_WINDOW(m_window), startupId.c_str());
  OnTrayShow();
}

void CdraykoDlg::OnTimer() {
  if (!platform::OpenProgram(platform::ExecutableDir(), kUpdaterFile)) {
    platform::ShowMessageBox(GTK_WINDOW(m_window), kAppName, "1", platform::MessageIcon::Exclamation);
  }
}

void CdraykoDlg::OnMoveHtml() {
  GdkWindow* gdkWindow = gtk_widget_get_window(m_window);
  if (gdkWindow == nullptr) return;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdkWindow));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;  // a display without a mouse: nothing to drag with
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(m_window), 1, x, y, GDK_CURRENT_TIME);
}

// GTK reports a window manager's minimise only once it has happened: put the window back and
// ask, as the window does not go to the taskbar behind the user's back.
void CdraykoDlg::OnWindowStateChanged(GdkEventWindowState* event) {
  if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return;
  const bool selfIconify = m_selfIconify;
  m_selfIconify = false;
  if (!(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) || selfIconify) return;
  gtk_window_deiconify(GTK_WINDOW(m_window));
  g_idle_add(+[](gpointer self) -> gboolean {
    auto* dlg = static_cast<CdraykoDlg*>(self);
    platform::ShowMessageBox(GTK_WINDOW(dlg->m_window), kAppName, "是否最小化窗口到托盘");
    return G_SOURCE_REMOVE;
  }, this);
}

}  // namespace drayko::client
