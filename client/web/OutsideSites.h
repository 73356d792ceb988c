// Outside sites (the port tools' sites, the tracking panels, any page that is not the
// platform's) shown apart from the platform's session. Each gets a web view of its own, all in a
// web context of their own with an ephemeral data manager and sharing one web process, never the
// page's: their own cookies, nothing kept, nothing shared with the page, no script bridge, no
// clipboard, no notifications. When their process ends, each view loads its site again. The view lies over the
// rectangle of the page frame it stands for, clipped to the frame's area and offset as the page
// lays the frame out, under the page's covering strips, shown while the frame's panel is shown
// and no box of the page (message and confirm boxes, the shield) lies over it,
// and kept, page and all, while it is not. Links to other sites and new windows reach the
// desktop browser only from a click; downloads are saved only from a click.
#pragma once

#include "Downloads.h"
#include "GObjectPtr.h"
#include "OutsideFrame.h"
#include "SitePolicy.h"

#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace drayko::client {

// The user message that carries the page's OutsideFrame request, as JSON text.
inline constexpr const char* kOutsideFrameMessage = "OutsideFrame";

class OutsideSites {
 public:
  // The views are laid into `overlay`, whose main child is the page's view, under the overlay's
  // other children: the window's own bars stay over every site.
  OutsideSites(GtkOverlay* overlay, SitePolicy policy);
  ~OutsideSites();
  OutsideSites(const OutsideSites&) = delete;
  OutsideSites& operator=(const OutsideSites&) = delete;

  // True when the message was the page's request for an outside view.
  bool OnPageMessage(WebKitUserMessage* message);

  // The connection is back: the views that show our failure notice try their site again.
  void ReloadFailed();

 private:
  struct Site;

  void Show(const OutsideFrame& request);
  Site& SiteFor(const std::string& frame);
  void Place(Site& site);
  void LoadWhenSized(Site& site);
  // Loads the site the frame was last given, as a load the user did not start.
  void LoadPlaced(Site& site);
  // Our "unreachable" notice in place of the site, over the whole frame area.
  void ShowNotice(Site& site, const char* uri);
  void Load(Site& site);
  void AddUnderBars(GtkWidget* widget);
  void Locate(GtkWidget* widget, const WindowRect& rect);
  gboolean OnDecidePolicy(Site& site, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  gboolean OnLoadFailed(Site& site, const char* uri, GError* error);
  void OnProcessEnded(Site& site);
  bool MayDownload(WebKitDownload* download) const;

  SitePolicy m_policy;
  GtkOverlay* m_overlay;
  GObjectPtr<WebKitWebContext> m_context;
  GObjectPtr<WebKitSettings> m_settings;  // of every view, set before the first
  std::unique_ptr<Downloads> m_downloads;
  std::map<std::string, std::unique_ptr<Site>> m_sites;  // by the id of the page's frame
  std::map<GtkWidget*, GdkRectangle> m_places;            // where each overlay child of ours lies
};

}  // namespace drayko::client
