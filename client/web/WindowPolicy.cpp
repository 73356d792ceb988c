#include "WindowPolicy.h"

#include "LoadOutcome.h"

namespace drayko::client {
namespace {

constexpr const char* kFrameFailedMessage = "FrameLoadFailed";
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 600;
// Time enough for a slow site's response to come after the home frame's page was left.
constexpr gint64 kHomeLeaveWindowUs = 10'000'000;

// A frame of the page whose load failed gets our page instead of an empty box; the extension
// finds the frame by its address.
void OnPageResourceFailed(WebKitWebResource* resource, GError* error, gpointer view) {
  if (IsOwnEnd(error) || resource == webkit_web_view_get_main_resource(WEBKIT_WEB_VIEW(view))) return;
  const char* uri = webkit_web_resource_get_uri(resource);
  if (uri == nullptr || OriginOf(uri) == std::nullopt) return;
  webkit_web_view_send_message_to_page(
      WEBKIT_WEB_VIEW(view),
      webkit_user_message_new(kFrameFailedMessage, g_variant_new("(ss)", uri, kUnreachablePage)),
      nullptr, nullptr, nullptr);
}

}  // namespace

WindowPolicy::WindowPolicy(SitePolicy policy, WebKitWebView* mainView, GtkWindow* mainWindow,
                           std::function<void(const std::string&)> homeFrameLeft)
    : m_policy(std::move(policy)), m_mainWindow(mainWindow), m_homeFrameLeft(std::move(homeFrameLeft)) {
  m_main.owner = this;
  m_main.view = WEBKIT_WEB_VIEW(g_object_ref(mainView));  // outlives its window's teardown
  m_main.mainView = true;
  // The page opens some windows from a server reply (the payment window) rather than from a
  // click; every window still goes through the policy below.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(mainView), TRUE);
  Watch(&m_main);
  g_signal_connect(webkit_web_view_get_context(mainView), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                     static_cast<WindowPolicy*>(self)->OnDownloadStarted(download);
                   }), this);
}

WindowPolicy::~WindowPolicy() {
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(m_main.view), this);
  g_signal_handlers_disconnect_by_data(m_main.view, &m_main);
  g_object_unref(m_main.view);
  for (const auto& slot : m_opened) {
    g_signal_handlers_disconnect_by_data(slot->view, slot.get());
    g_signal_handlers_disconnect_by_data(slot->window, slot.get());
    gtk_widget_destroy(slot->window);
  }
}

void WindowPolicy::Watch(Slot* slot) {
  g_signal_connect(slot->view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     auto* s = static_cast<Slot*>(data);
                     return s->owner->OnDecidePolicy(s, decision, type);
                   }), slot);
  g_signal_connect(slot->view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer data) -> GtkWidget* {
                     return static_cast<Slot*>(data)->owner->OnCreate(action);
                   }), slot);
  g_signal_connect(slot->view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* s = static_cast<Slot*>(data);
                     s->owner->OnLoadChanged(s, event);
                   }), slot);
  g_signal_connect(slot->view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) -> gboolean {
                     auto* s = static_cast<Slot*>(data);
                     return s->owner->OnLoadFailed(s, uri, error);
                   }), slot);
  if (slot->mainView) {
    g_signal_connect(slot->view, "resource-load-started",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*, gpointer) {
                       g_signal_connect_object(resource, "failed", G_CALLBACK(OnPageResourceFailed), view,
                                               G_CONNECT_DEFAULT);
                     }), slot);
    return;
  }
  g_signal_connect(slot->view, "ready-to-show", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     auto* s = static_cast<Slot*>(data);
                     s->owner->OnReadyToShow(s);
                   }), slot);
  g_signal_connect(slot->view, "notify::title", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                     auto* s = static_cast<Slot*>(data);
                     const char* title = webkit_web_view_get_title(s->view);
                     if (title != nullptr && *title != '\0') gtk_window_set_title(GTK_WINDOW(s->window), title);
                   }), slot);
  // window.close() from the page.
  g_signal_connect(slot->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     auto* s = static_cast<Slot*>(data);
                     s->owner->CloseLater(s);
                   }), slot);
  g_signal_connect(slot->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* s = static_cast<Slot*>(data);
                     s->owner->Forget(s);
                   }), slot);
}

gboolean WindowPolicy::OnDecidePolicy(Slot* slot, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
    const std::string uri = webkit_uri_response_get_uri(response);
    const bool mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(responseDecision);
    const bool download =
        !webkit_response_policy_decision_is_mime_type_supported(responseDecision) || IsAttachment(response);
    const Verdict verdict = m_policy.ForResponse(uri, mainFrame, slot->mainView, download);
    // The engine does not say which frame a response is for: an outside site's page refused in
    // a frame while the home frame is leaving its page is where the home frame was going.
    if (verdict == Verdict::Refuse && slot->mainView && !mainFrame && !download && m_homeLeavingSince != 0 &&
        g_get_monotonic_time() - m_homeLeavingSince < kHomeLeaveWindowUs && OriginOf(uri)) {
      m_homeLeavingSince = 0;
      webkit_policy_decision_ignore(decision);
      m_homeFrameLeft(uri);
      return TRUE;
    }
    switch (verdict) {
      case Verdict::Allow:
        webkit_policy_decision_use(decision);
        return TRUE;
      case Verdict::Download:
        webkit_policy_decision_download(decision);
        // Closing the window before the download has a file would end the download too.
        if (mainFrame && !slot->mainView && !slot->committed) slot->downloadOnly = true;
        return TRUE;
      case Verdict::DesktopBrowser:
        webkit_policy_decision_ignore(decision);
        OpenInDesktopBrowser(uri.c_str());
        break;
      default:
        webkit_policy_decision_ignore(decision);
        LogRefusal(uri.c_str());
        break;
    }
    // A window opened only for a download or an outside address has nothing left to show.
    if (mainFrame && !slot->mainView && !slot->committed) CloseLater(slot);
    return TRUE;
  }

  auto* navigationDecision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigationDecision);
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    const Verdict verdict = m_policy.ForNewWindow(uri);
    if (verdict == Verdict::ClientWindow) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
      if (verdict == Verdict::DesktopBrowser) OpenInDesktopBrowser(uri.c_str());
      else LogRefusal(uri.c_str());
    }
    return TRUE;
  }
  if (m_policy.ForNavigation(uri) == Verdict::Refuse) {
    webkit_policy_decision_ignore(decision);
    LogRefusal(uri.c_str());
    if (!slot->mainView && !slot->committed) CloseLater(slot);
  } else {
    webkit_policy_decision_use(decision);
  }
  return TRUE;
}

void WindowPolicy::OnHomeFrameLeaving() { m_homeLeavingSince = g_get_monotonic_time(); }

void WindowPolicy::OnHomeFrameShown() { m_homeLeavingSince = 0; }

GtkWidget* WindowPolicy::OnCreate(WebKitNavigationAction* action) {
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const Verdict verdict = m_policy.ForNewWindow(uri);
  if (verdict != Verdict::ClientWindow) {
    if (verdict == Verdict::DesktopBrowser) OpenInDesktopBrowser(uri.c_str());
    else LogRefusal(uri.c_str());
    return nullptr;
  }
  const char* target = webkit_navigation_action_get_frame_name(action);
  const std::string name = target != nullptr ? target : "";
  if (!name.empty() && name != "_blank") {
    for (const auto& slot : m_opened) {
      if (slot->name != name) continue;
      webkit_web_view_load_uri(slot->view, uri.c_str());
      if (gtk_widget_get_visible(slot->window)) gtk_window_present(GTK_WINDOW(slot->window));
      return nullptr;
    }
  }

  auto slot = std::make_unique<Slot>();
  slot->owner = this;
  slot->name = name;
  // Related to the page's view: the same web process, cookies, session and settings.
  slot->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(m_main.view));
  slot->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(slot->window), GTK_WIDGET(slot->view));
  Watch(slot.get());
  WebKitWebView* view = slot->view;
  m_opened.push_back(std::move(slot));
  return GTK_WIDGET(view);
}

void WindowPolicy::OnDownloadStarted(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (const auto& slot : m_opened) {
    if (slot->view != view || !slot->downloadOnly) continue;
    // A window opened only to receive the download closes once the file is under way.
    const auto close = +[](WebKitDownload* download, gpointer /*destination or error*/, gpointer window) {
      g_object_ref(window);
      g_signal_handlers_disconnect_by_data(download, window);
      gtk_widget_destroy(GTK_WIDGET(window));
      g_object_unref(window);
    };
    for (const char* signal : {"created-destination", "failed"}) {
      g_signal_connect_data(download, signal, G_CALLBACK(close), g_object_ref(slot->window),
                            +[](gpointer window, GClosure*) { g_object_unref(window); }, G_CONNECT_DEFAULT);
    }
    return;
  }
}

void WindowPolicy::OnReadyToShow(Slot* slot) {
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(slot->view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  GtkWindow* window = GTK_WINDOW(slot->window);
  gtk_window_set_default_size(window, geometry.width > 0 ? geometry.width : kDefaultWidth,
                              geometry.height > 0 ? geometry.height : kDefaultHeight);
  if (geometry.x > 0 || geometry.y > 0) {
    gtk_window_move(window, geometry.x, geometry.y);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(window, webkit_window_properties_get_resizable(properties));
  slot->scrollbars = webkit_window_properties_get_scrollbars_visible(properties);
  GList* icons = gtk_window_get_icon_list(m_mainWindow);
  gtk_window_set_icon_list(window, icons);
  g_list_free(icons);
}

void WindowPolicy::OnLoadChanged(Slot* slot, WebKitLoadEvent event) {
  if (slot->mainView) {
    // about:blank passes the navigation check, as frames may show it, and has no response to
    // stop it at: the page's view goes back to the page.
    const char* uri = webkit_web_view_get_uri(slot->view);
    if (event == WEBKIT_LOAD_COMMITTED && uri != nullptr && !m_policy.IsPage(uri)) {
      LogRefusal(uri);
      webkit_web_view_load_uri(slot->view, m_policy.PageUri().c_str());
    }
    return;
  }
  // A client window is the platform's: a site that turns one into anything else, about:blank
  // written to by script included, could dress it up as a sign-in window of ours.
  const char* uri = webkit_web_view_get_uri(slot->view);
  if (event == WEBKIT_LOAD_COMMITTED && (uri == nullptr || !m_policy.IsPlatform(uri))) {
    LogRefusal(uri != nullptr ? uri : "about:blank");
    gtk_widget_hide(slot->window);
    CloseLater(slot);
    return;
  }
  if (event == WEBKIT_LOAD_COMMITTED && !slot->committed) {
    // Shown only once it has a page: a window that turns into a download never appears.
    slot->committed = true;
    gtk_widget_show_all(slot->window);
  } else if (event == WEBKIT_LOAD_FINISHED && !slot->scrollbars) {
    webkit_web_view_evaluate_javascript(slot->view, "document.documentElement.style.overflow='hidden';",
                                        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

gboolean WindowPolicy::OnLoadFailed(Slot* slot, const char* uri, GError* error) {
  // Our own vetoes and downloads end a load too; they are not failures to show.
  if (slot->mainView || IsOwnEnd(error)) return FALSE;
  webkit_web_view_load_alternate_html(slot->view, kUnreachablePage, uri, nullptr);
  return TRUE;
}

void WindowPolicy::CloseLater(Slot* slot) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer window) -> gboolean {
    gtk_widget_destroy(GTK_WIDGET(window));
    return G_SOURCE_REMOVE;
  }, g_object_ref(slot->window), g_object_unref);
}

void WindowPolicy::Forget(Slot* slot) {
  g_signal_handlers_disconnect_by_data(slot->view, slot);
  m_opened.remove_if([slot](const auto& held) { return held.get() == slot; });
}

}  // namespace drayko::client
