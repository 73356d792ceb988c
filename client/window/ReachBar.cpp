/*
 * Learns from the page's own requests that the platform has stopped answering, shows the bar, and
 * asks again until something answers. Loads of the platform's origin go from OnResourceStarted to
 * OnResourceFinished, which calls OnUnanswered or OnAnswered; probes reach the same OnAnswered
 * through OnProbeDone. m_down tells an outage from normal running, so the bar and the reloads
 * react to a change of state and not to each request. ProbeLater and ProbeNow take turns during an
 * outage, with at most one timer or one probe pending.
 */
#include "ReachBar.h"

#include "SitePolicy.h"
#include "LoadOutcome.h"

#include <utility>

namespace drayko::client {
namespace {

// The bar reaches its object through the view, so a resource that outlives the window finds
// nothing instead of a freed bar.
constexpr const char* kOwnerKey = "drayko-reach-bar";
// Set on a resource by its "failed" handler and read by its "finished" handler; the value is just
// a non-null mark.
constexpr const char* kFailedKey = "drayko-reach-failed";
constexpr guint kProbeTimeoutSeconds = 5;

// The provider is added for the whole screen, so each rule names the bar's own class to leave
// other widgets alone.
constexpr const char* kBarStyle =
    "box.drayko-reach { background-color: #fcefc7; border-bottom: 1px solid #e0b84f; padding: 4px 12px; }"
    "box.drayko-reach label { color: #6b4e00; font-size: 14px; }"
    "box.drayko-reach button { padding: 0 12px; min-height: 22px; }";

// What the page loads again once the platform answers: its own list of what it missed.
constexpr const char* kPageReachedScript = "if (typeof platformReached_ === 'function') platformReached_();";

ReachBar* OwnerOf(gpointer view) { return static_cast<ReachBar*>(g_object_get_data(G_OBJECT(view), kOwnerKey)); }

// The height of the page's header band: title block, glyphs and top menu.
constexpr int kPageHeaderHeight = 120;

}  // namespace

// m_probeUri is built from m_origin, which works because the class declares m_origin first. If the
// address yields no origin, m_origin stays empty and OnResourceStarted ignores every load.
ReachBar::ReachBar(GtkOverlay* overlay, WebKitWebView* view, const std::string& platform,
                   std::function<void()> answered)
    : m_view(view), m_answered(std::move(answered)), m_origin(OriginOf(platform).value_or("")), m_probeUri(m_origin + "/") {
  m_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_style_context_add_class(gtk_widget_get_style_context(m_bar), "drayko-reach");
  GObjectPtr<GtkCssProvider> style(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), kBarStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(style.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  GtkWidget* label = gtk_label_new(kReachBarText);
  GtkWidget* retry = gtk_button_new_with_label(kReachBarButton);
  gtk_box_pack_start(GTK_BOX(m_bar), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(m_bar), retry, FALSE, FALSE, 0);
  // Under the page's title block and menu, whose glyphs (minimise, close) and drag area must
  // stay reachable while the platform is away: the top of the content the outage leaves empty.
  gtk_widget_set_valign(m_bar, GTK_ALIGN_START);
  gtk_widget_set_halign(m_bar, GTK_ALIGN_FILL);
  gtk_widget_set_margin_top(m_bar, kPageHeaderHeight);
  gtk_widget_show_all(m_bar);
  gtk_widget_set_visible(m_bar, FALSE);
  gtk_widget_set_no_show_all(m_bar, TRUE);  // the window's show_all leaves it hidden
  gtk_overlay_add_overlay(overlay, m_bar);
  // A click starts the intervals over, so if this probe fails too, the next one follows after the
  // first delay again.
  g_signal_connect(retry, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     auto* bar = static_cast<ReachBar*>(self);
                     bar->m_schedule.Reset();
                     bar->ProbeNow();
                   }), this);

  m_session.reset(soup_session_new_with_options("timeout", kProbeTimeoutSeconds, nullptr));
  g_object_set_data(G_OBJECT(m_view), kOwnerKey, this);
  g_signal_connect(m_view, "resource-load-started",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*, gpointer) {
                     if (ReachBar* bar = OwnerOf(view)) bar->OnResourceStarted(resource);
                   }), nullptr);
}

ReachBar::~ReachBar() {
  // Signal handlers on the view and its resources may still fire after this; with the key cleared
  // OwnerOf returns null and they do nothing. The view must therefore still exist here.
  g_object_set_data(G_OBJECT(m_view), kOwnerKey, nullptr);
  StopProbing();
}

void ReachBar::OnResourceStarted(WebKitWebResource* resource) {
  const char* uri = webkit_web_resource_get_uri(resource);
  if (m_origin.empty() || uri == nullptr || OriginOf(uri) != m_origin) return;
  g_signal_connect_object(resource, "failed", G_CALLBACK(+[](WebKitWebResource* resource, GError* error, gpointer) {
                            // Failures that IsOwnEnd recognises leave no mark, so they do not
                            // raise the bar.
                            if (!IsOwnEnd(error)) g_object_set_data(G_OBJECT(resource), kFailedKey, resource);
                          }), m_view, G_CONNECT_DEFAULT);
  // Emitted after "failed" too, so the verdict is taken here, once per resource.
  g_signal_connect_object(resource, "finished", G_CALLBACK(+[](WebKitWebResource* resource, gpointer view) {
                            if (ReachBar* bar = OwnerOf(view)) bar->OnResourceFinished(resource);
                          }), m_view, G_CONNECT_DEFAULT);
}

void ReachBar::OnResourceFinished(WebKitWebResource* resource) {
  if (g_object_get_data(G_OBJECT(resource), kFailedKey) != nullptr) {
    OnUnanswered();
    return;
  }
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  // Any HTTP status counts as an answer, 404 or 500 included. A response without a status decides
  // nothing either way.
  if (response != nullptr && webkit_uri_response_get_status_code(response) > 0) OnAnswered();
}

void ReachBar::OnUnanswered() {
  // One page load can fail many requests at once; the first raises the bar and starts the probing,
  // the others stop here.
  if (m_down) return;
  m_down = true;
  gtk_widget_set_visible(m_bar, TRUE);
  ProbeLater();
}

void ReachBar::OnAnswered() {
  if (!m_down) return;
  m_down = false;
  // A page request may succeed while a probe is pending. Cancelling it keeps its late result from
  // reaching OnProbeDone.
  StopProbing();
  m_schedule.Reset();
  gtk_widget_set_visible(m_bar, FALSE);
  webkit_web_view_evaluate_javascript(m_view, kPageReachedScript, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  webkit_web_view_send_message_to_page(m_view, webkit_user_message_new(kReloadFailedFramesMessage, nullptr), nullptr,
                                       nullptr, nullptr);
  m_answered();
}

void ReachBar::ProbeLater() {
  if (m_timer != 0 || m_probe) return;
  m_timer = g_timeout_add(m_schedule.NextDelayMs(), +[](gpointer self) -> gboolean {
    auto* bar = static_cast<ReachBar*>(self);
    // Cleared before ProbeNow, whose StopProbing would otherwise remove the very source that is
    // being dispatched.
    bar->m_timer = 0;
    bar->ProbeNow();
    return G_SOURCE_REMOVE;
  }, this);
}

void ReachBar::ProbeNow() {
  StopProbing();
  // Any answer at all, even an error page, means the platform is there again.
  GObjectPtr<SoupMessage> message(soup_message_new(SOUP_METHOD_HEAD, m_probeUri.c_str()));
  if (!message) return;
  m_probe.reset(g_cancellable_new());
  g_object_set_data(G_OBJECT(m_probe.get()), kOwnerKey, this);
  soup_session_send_async(m_session.get(), message.get(), G_PRIORITY_DEFAULT, m_probe.get(),
                          +[](GObject* session, GAsyncResult* result, gpointer data) {
                            GObjectPtr<GCancellable> probe(G_CANCELLABLE(data));
                            GError* error = nullptr;
                            GObjectPtr<GInputStream> body(soup_session_send_finish(SOUP_SESSION(session), result, &error));
                            if (error != nullptr) g_error_free(error);
                            // After StopProbing the bar may already be destroyed, so the cancelled
                            // state is checked before the stored pointer is used. The callback
                            // holds its own reference to the cancellable, which keeps it valid for
                            // this check.
                            if (g_cancellable_is_cancelled(probe.get())) return;
                            static_cast<ReachBar*>(g_object_get_data(G_OBJECT(probe.get()), kOwnerKey))
                                ->OnProbeDone(body != nullptr);
                          },
                          g_object_ref(m_probe.get()));
}

void ReachBar::OnProbeDone(bool answered) {
  // Must come first: ProbeLater does nothing while m_probe is set, and the retries would stop.
  m_probe.reset();
  if (answered) {
    OnAnswered();
  } else if (m_down) {
    ProbeLater();
  }
}

void ReachBar::StopProbing() {
  if (m_timer != 0) g_source_remove(m_timer);
  m_timer = 0;
  if (m_probe) g_cancellable_cancel(m_probe.get());
  m_probe.reset();
}

}  // namespace drayko::client
