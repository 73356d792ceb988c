#include "OutsideSites.h"

#include "LoadOutcome.h"

#include <cstdio>
#include <utility>

namespace drayko::client {
namespace {

// Far more than the page's frames that stand for outside sites.
constexpr std::size_t kMostSites = 8;

constexpr guint kLongestSizeWaitMs = 250;

// What the page's frames do: one without scrolling neither scrolls nor shows scroll bars, one
// with scrolling scrolls up and down only.
constexpr const char* kNoScrollingStyle = "html { overflow: hidden !important; }";
constexpr const char* kScrollingStyle = "html { overflow-x: hidden !important; }";

gboolean PaintWhite(GtkWidget*, cairo_t* cairo, gpointer) {
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_paint(cairo);
  return TRUE;
}

}  // namespace

struct OutsideSites::Site {
  OutsideSites* owner = nullptr;
  GtkWidget* clip = nullptr;      // laid over the page; shows the part of the view inside it
  WebKitWebView* view = nullptr;  // one reference of ours, besides the clip's
  std::vector<GtkWidget*> strips;
  OutsideFrame placed;
  std::string pending;   // the address to load once the view has its size
  std::string pendingDocument;
  guint loadSource = 0;
  bool styled = false;   // the scrolling of the frame is applied
  bool failed = false;   // shows our notice, which the frame's offsets must not hide
  bool gesture = false;  // the view's last navigation came from the user's click
  bool restarted = false;  // loads its site again after its web process ended, not finished yet
};

OutsideSites::OutsideSites(GtkOverlay* overlay, SitePolicy policy)
    : m_policy(std::move(policy)),
      m_overlay(GTK_OVERLAY(g_object_ref(overlay))),
      m_context(webkit_web_context_new_ephemeral()),
      m_settings(webkit_settings_new_with_settings("enable-developer-extras", FALSE,
                                                   "javascript-can-open-windows-automatically", FALSE,
                                                   "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                                                   nullptr)) {
  // The outside context loads no extension of ours: no window.external, no clipboardData.
  g_signal_connect(overlay, "get-child-position",
                   G_CALLBACK(+[](GtkOverlay*, GtkWidget* widget, GdkRectangle* place, gpointer self) -> gboolean {
                     const auto& places = static_cast<OutsideSites*>(self)->m_places;
                     const auto it = places.find(widget);
                     if (it == places.end()) return FALSE;
                     *place = it->second;
                     return TRUE;
                   }), this);
  m_downloads = std::make_unique<Downloads>(m_context.get(),
                                            [this](WebKitDownload* download) { return MayDownload(download); });
}

OutsideSites::~OutsideSites() {
  g_signal_handlers_disconnect_by_data(m_overlay, this);
  for (const auto& [frame, site] : m_sites) {
    if (site->loadSource != 0) g_source_remove(site->loadSource);
    g_signal_handlers_disconnect_by_data(site->view, site.get());
    g_object_unref(site->view);
  }
  g_object_unref(m_overlay);
}

bool OutsideSites::OnPageMessage(WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), kOutsideFrameMessage) != 0) return false;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return true;
  if (const auto request = ParseOutsideFrame(g_variant_get_string(parameters, nullptr))) {
    Show(*request);
  } else {
    std::fprintf(stderr, "drayko.exe: the page's outside frame request is malformed\n");
  }
  return true;
}

void OutsideSites::Show(const OutsideFrame& request) {
  if (!m_policy.OutsideViewMayShow(request.address)) {
    LogRefusal(request.address.c_str());
    return;
  }
  if (!m_sites.contains(request.frame) && m_sites.size() >= kMostSites) {
    std::fprintf(stderr, "drayko.exe: too many outside frames\n");
    return;
  }
  Site& site = SiteFor(request.frame);
  if (!site.styled || site.placed.scrolling != request.scrolling) {
    site.styled = true;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(site.view);
    webkit_user_content_manager_remove_all_style_sheets(content);
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(request.scrolling ? kScrollingStyle : kNoScrollingStyle,
                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  site.placed = request;
  if (request.navigate) site.failed = false;
  Place(site);
  if (request.navigate) LoadPlaced(site);
}

void OutsideSites::ReloadFailed() {
  for (const auto& [frame, site] : m_sites) {
    if (!site->failed) continue;
    site->failed = false;
    Place(*site);
    LoadPlaced(*site);
  }
}

void OutsideSites::LoadPlaced(Site& site) {
  site.gesture = false;
  site.pending = site.placed.address;
  site.pendingDocument = site.placed.document;
  LoadWhenSized(site);
}

void OutsideSites::ShowNotice(Site& site, const char* uri) {
  site.failed = true;
  webkit_web_view_load_alternate_html(site.view, kUnreachablePage, uri, nullptr);
  Place(site);
}

// The site is laid out at the frame's size from its first layout on, as in a frame: the load
// waits until GTK has given the view its new size, or a moment at most.
void OutsideSites::LoadWhenSized(Site& site) {
  GtkAllocation allocation{};
  gtk_widget_get_allocation(GTK_WIDGET(site.view), &allocation);
  if (site.pending.empty()) return;
  if (allocation.width != site.placed.view.width || allocation.height != site.placed.view.height) {
    if (site.loadSource == 0) {
      site.loadSource = g_timeout_add(kLongestSizeWaitMs, +[](gpointer data) -> gboolean {
        auto* s = static_cast<Site*>(data);
        s->loadSource = 0;
        s->owner->Load(*s);
        return G_SOURCE_REMOVE;
      }, &site);
    }
    return;
  }
  Load(site);
}

void OutsideSites::Load(Site& site) {
  if (site.loadSource != 0) g_source_remove(site.loadSource);
  site.loadSource = 0;
  const std::string address = std::move(site.pending);
  const std::string document = std::move(site.pendingDocument);
  site.pending.clear();
  site.pendingDocument.clear();
  if (address.empty()) return;
  if (document.empty()) {
    webkit_web_view_load_uri(site.view, address.c_str());
  } else {
    webkit_web_view_load_html(site.view, document.c_str(), address.c_str());
  }
}

OutsideSites::Site& OutsideSites::SiteFor(const std::string& frame) {
  if (const auto it = m_sites.find(frame); it != m_sites.end()) return *it->second;
  // Every outside view after the first shares the first one's web process: a web process costs
  // as much as a small page, and the sites need to be apart from the page, not from each other.
  // The page's process lives in another context and is never shared with these. The views'
  // settings are made before any view: changed on views already made, they crashed the shared
  // web process as its first pages loaded.
  WebKitWebView* related = m_sites.empty() ? nullptr : m_sites.begin()->second->view;
  auto& held = m_sites[frame];
  held = std::make_unique<Site>();
  Site* site = held.get();
  site->owner = this;
  site->view = WEBKIT_WEB_VIEW(g_object_ref_sink(related != nullptr
      ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", m_settings.get(), nullptr)
      : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "settings", m_settings.get(), nullptr)));

  g_signal_connect(site->view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer data) -> gboolean {
                     auto* s = static_cast<Site*>(data);
                     return s->owner->OnDecidePolicy(*s, decision, type);
                   }), site);
  // window.open: only the user's click takes its address to the desktop browser.
  g_signal_connect(site->view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer data) -> GtkWidget* {
                     auto* s = static_cast<Site*>(data);
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (s->owner->m_policy.ForOutsideNewWindow(uri, webkit_navigation_action_is_user_gesture(action)) ==
                         Verdict::DesktopBrowser) {
                       OpenInDesktopBrowser(uri);
                     } else {
                       LogRefusal(uri);
                     }
                     return nullptr;
                   }), site);
  g_signal_connect(site->view, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer data) {
                     auto* s = static_cast<Site*>(data);
                     s->owner->LoadWhenSized(*s);
                   }), site);
  g_signal_connect(site->view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) -> gboolean {
                     auto* s = static_cast<Site*>(data);
                     return s->owner->OnLoadFailed(*s, uri, error);
                   }), site);
  // The views share a web process: when it ends, each of them learns it here.
  g_signal_connect(site->view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     auto* s = static_cast<Site*>(data);
                     s->owner->OnProcessEnded(*s);
                   }), site);
  g_signal_connect(site->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) static_cast<Site*>(data)->restarted = false;
                   }), site);
  // No notifications, no location, no camera: nothing an outside site asks for is granted.
  g_signal_connect(site->view, "permission-request",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                     webkit_permission_request_deny(request);
                     return TRUE;
                   }), site);
  // No dialogs and no menus of the engine's own, which a site could dress up as ours.
  g_signal_connect(site->view, "script-dialog",
                   G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer) -> gboolean { return TRUE; }), site);
  g_signal_connect(site->view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
                                  -> gboolean { return TRUE; }), site);

  site->clip = gtk_layout_new(nullptr, nullptr);
  // Where an offset outside page leaves the frame's area uncovered, the area is white, as the
  // page's own box behind a frame is.
  GtkCssProvider* white = gtk_css_provider_new();
  gtk_css_provider_load_from_data(white, "* { background-color: #ffffff; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(site->clip), GTK_STYLE_PROVIDER(white),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(white);
  gtk_widget_set_no_show_all(site->clip, TRUE);
  gtk_layout_put(GTK_LAYOUT(site->clip), GTK_WIDGET(site->view), 0, 0);
  gtk_widget_show(GTK_WIDGET(site->view));
  AddUnderBars(site->clip);
  g_signal_connect(site->clip, "destroy", G_CALLBACK(+[](GtkWidget* clip, gpointer self) {
                     static_cast<OutsideSites*>(self)->m_places.erase(clip);
                   }), this);
  return *site;
}

void OutsideSites::Place(Site& site) {
  for (GtkWidget* strip : site.strips) gtk_widget_destroy(strip);
  site.strips.clear();
  const OutsideFrame& frame = site.placed;
  // The page's boxes (messages, confirm boxes, the shield under them) lie in the page, under
  // the view: while one covers a part of the frame, the view steps aside and the box is seen
  // and takes its clicks. A native view cannot be cut to a shape here, as the engine draws it in
  // a window of its own that no clip of its parent bounds.
  // A view stopped (about:blank) lies aside too, and the page's frame is seen: the home frame
  // back on the platform shows it itself.
  const bool shown = frame.visible && frame.covers.empty() && frame.address != "about:blank";
  // A hidden frame's site keeps its size and goes on loading and running, as in a frame of a
  // hidden panel: its view is laid out, just outside the window.
  const WindowRect view = site.failed && frame.visible ? frame.clip : frame.view;
  Locate(site.clip, shown ? frame.clip : WindowRect{-1, -1, 1, 1});
  gtk_layout_move(GTK_LAYOUT(site.clip), GTK_WIDGET(site.view), view.x - frame.clip.x, view.y - frame.clip.y);
  gtk_widget_set_size_request(GTK_WIDGET(site.view), view.width, view.height);
  gtk_widget_show(site.clip);
  for (const WindowRect& rect : shown ? frame.strips : std::vector<WindowRect>{}) {
    GtkWidget* strip = gtk_drawing_area_new();
    g_signal_connect(strip, "draw", G_CALLBACK(PaintWhite), nullptr);
    g_signal_connect(strip, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                       static_cast<OutsideSites*>(self)->m_places.erase(widget);
                     }), this);
    AddUnderBars(strip);
    Locate(strip, rect);
    gtk_widget_show(strip);
    site.strips.push_back(strip);
  }
  gtk_widget_queue_resize(GTK_WIDGET(m_overlay));
}

// Our children lie at the bottom of the overlay's stack, in the order they came, and the
// window's bars, added before any of them, above them all.
void OutsideSites::AddUnderBars(GtkWidget* widget) {
  gtk_overlay_add_overlay(m_overlay, widget);
  gtk_overlay_reorder_overlay(m_overlay, widget, static_cast<int>(m_places.size()));
}

void OutsideSites::Locate(GtkWidget* widget, const WindowRect& rect) {
  m_places[widget] = GdkRectangle{rect.x, rect.y, rect.width, rect.height};
  gtk_widget_set_size_request(widget, rect.width, rect.height);
}

gboolean OutsideSites::OnDecidePolicy(Site& site, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
    const bool download =
        !webkit_response_policy_decision_is_mime_type_supported(responseDecision) || IsAttachment(response);
    switch (m_policy.ForOutsideResponse(download, site.gesture)) {
      case Verdict::Allow:
        webkit_policy_decision_use(decision);
        break;
      case Verdict::Download:
        webkit_policy_decision_download(decision);
        break;
      default:
        webkit_policy_decision_ignore(decision);
        LogRefusal(webkit_uri_response_get_uri(response));
        break;
    }
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool gesture = webkit_navigation_action_is_user_gesture(action);
  Verdict verdict;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    verdict = m_policy.ForOutsideNewWindow(uri, gesture);
  } else {
    const char* current = webkit_web_view_get_uri(site.view);
    const bool linkClicked =
        gesture && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    verdict = m_policy.ForOutsideNavigation(uri, current != nullptr ? current : "", linkClicked);
  }
  if (verdict == Verdict::Allow) {
    site.gesture = gesture;
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (verdict == Verdict::DesktopBrowser) {
    OpenInDesktopBrowser(uri);
  } else {
    LogRefusal(uri);
  }
  return TRUE;
}

gboolean OutsideSites::OnLoadFailed(Site& site, const char* uri, GError* error) {
  if (IsOwnEnd(error)) return FALSE;
  ShowNotice(site, uri);
  return TRUE;
}

// A site whose web process ended (another site's crash or hang ends it too) loads again; one
// that ends it again before it has loaded, or showed our notice, shows our notice.
void OutsideSites::OnProcessEnded(Site& site) {
  if (site.loadSource != 0) g_source_remove(site.loadSource);
  site.loadSource = 0;
  site.gesture = false;
  if (site.restarted || site.failed) {
    site.restarted = false;
    site.pending.clear();
    site.pendingDocument.clear();
    ShowNotice(site, site.placed.address.c_str());
    return;
  }
  site.restarted = true;
  LoadPlaced(site);
}

bool OutsideSites::MayDownload(WebKitDownload* download) const {
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (const auto& [frame, site] : m_sites) {
    if (site->view == view) return site->gesture;
  }
  return false;
}

}  // namespace drayko::client
