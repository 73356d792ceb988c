// Where an address may go: the main view stays on the page, its frames load the platform server
// and about:blank only, windows the page opens show the platform server in a client window and
// everything else http(s) in the desktop's browser. Outside sites live in views of their own
// (OutsideSites), which keep to their own sites and reach the desktop only through a click.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace drayko::client {

enum class Verdict {
  Allow,           // let the engine go on
  AwaitResponse,   // let the request go; the response (which knows its frame) decides
  ClientWindow,    // a window of ours with a view related to the page's
  DesktopBrowser,  // hand it to the desktop's default browser, keep nothing of ours
  Download,        // save the response as a file
  Refuse,
};

// "scheme://host:port" with the scheme's default port filled in; nullopt for anything but
// http and https addresses with a host.
std::optional<std::string> OriginOf(std::string_view uri);

// The address as it may appear in a log line: scheme, host and path, never the query or the
// fragment; only the scheme for addresses without a host (data:, javascript:).
std::string AddressForLog(std::string_view uri);

class SitePolicy {
 public:
  // `platform`: the platform server's base address; `pageUri`: the page's own address.
  SitePolicy(std::string_view platform, std::string pageUri);

  // A navigation is about to start in some frame of a view; the engine does not say which.
  Verdict ForNavigation(std::string_view uri) const;

  // The first response of a navigation. `mainFrame`: the view's own frame, not a frame inside
  // it; `mainView`: the page's view rather than a window it opened; `download`: the engine
  // cannot show it or the server asks for it to be saved.
  Verdict ForResponse(std::string_view uri, bool mainFrame, bool mainView, bool download) const;

  // window.open or a link with a target.
  Verdict ForNewWindow(std::string_view uri) const;

  // An outside view (showing `current`) is asked to go to `uri`; `linkClicked`: the user
  // followed a link there.
  Verdict ForOutsideNavigation(std::string_view uri, std::string_view current, bool linkClicked) const;
  // window.open or a link with a target in an outside view.
  Verdict ForOutsideNewWindow(std::string_view uri, bool userGesture) const;
  // The first response of a navigation in an outside view; `userGesture`: the navigation came
  // from the user's click.
  Verdict ForOutsideResponse(bool download, bool userGesture) const;
  // What the page may ask an outside view to show.
  bool OutsideViewMayShow(std::string_view uri) const;

  bool IsPlatform(std::string_view uri) const;
  bool IsPage(std::string_view uri) const;
  const std::string& PageUri() const { return m_pageUri; }

 private:
  bool FrameMayShow(std::string_view uri) const;

  std::optional<std::string> m_platform;
  std::string m_pageUri;
};

}  // namespace drayko::client
