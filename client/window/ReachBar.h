// While the platform server does not answer, the window lays a bar of its own over the top of
// the page: the page keeps transport failures to itself, so without the bar the user would see
// empty pickers and blank panels without a word. The bar is raised by the page's own requests
// to the platform failing, asks the platform again with a light probe at growing intervals (or
// at once by its button), and goes when the platform answers, page request or probe. Then the
// page loads again what it could not: its catalogues and session check (the page's
// platformReached_), the frames that show our failure notice (the extension) and whatever else
// the window hands the bar (the outside views that show the notice).
#pragma once

#include "GObjectPtr.h"
#include "ReachProbe.h"

#include <functional>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <string>
#include <webkit2/webkit2.h>

namespace drayko::client {

inline constexpr const char* kReachBarText = "无法连接服务器，正在重试…";
inline constexpr const char* kReachBarButton = "重试";
inline constexpr const char* kReloadFailedFramesMessage = "ReloadFailedFrames";

class ReachBar {
 public:
  // `overlay` holds `view`, the page's view; `platform` is the platform server's base address;
  // `answered` runs each time the platform answers after an outage.
  ReachBar(GtkOverlay* overlay, WebKitWebView* view, const std::string& platform, std::function<void()> answered);
  ~ReachBar();
  ReachBar(const ReachBar&) = delete;
  ReachBar& operator=(const ReachBar&) = delete;

 private:
  void OnResourceStarted(WebKitWebResource* resource);
  void OnResourceFinished(WebKitWebResource* resource);
  void OnUnanswered();
  void OnAnswered();
  void ProbeLater();
  void ProbeNow();
  void OnProbeDone(bool answered);
  void StopProbing();

  WebKitWebView* m_view;
  std::function<void()> m_answered;
  GtkWidget* m_bar = nullptr;  // owned by the overlay
  std::string m_origin;        // the platform's "scheme://host:port"
  std::string m_probeUri;
  GObjectPtr<SoupSession> m_session;
  GObjectPtr<GCancellable> m_probe;  // the probe under way, if any
  guint m_timer = 0;
  bool m_down = false;
  ReachProbe m_schedule;
};

}  // namespace drayko::client
