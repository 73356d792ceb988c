// Where an address may go: the main view stays on the page, frames load the platform server,
// about:blank and the named outside sites, windows the page opens show the platform server in
// a client window and everything else http(s) in the desktop's browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The sites of a space-separated list, as the build settings hand it over.
std::vector<std::string> SiteList(std::string_view spaceSeparated);

class SitePolicy {
 public:
  // `platform`: the platform server's base address; `frameSites`: the outside sites frames may
  // show, each "scheme://host[:port]"; `pageUri`: the page's own address.
  SitePolicy(std::string_view platform, const std::vector<std::string>& frameSites,
             std::string pageUri);

  // A navigation is about to start in some frame of a view; the engine does not say which.
  Verdict ForNavigation(std::string_view uri) const;

  // The first response of a navigation. `mainFrame`: the view's own frame, not a frame inside
  // it; `mainView`: the page's view rather than a window it opened; `download`: the engine
  // cannot show it or the server asks for it to be saved.
  Verdict ForResponse(std::string_view uri, bool mainFrame, bool mainView, bool download) const;

  // window.open or a link with a target.
  Verdict ForNewWindow(std::string_view uri) const;

  bool IsPlatform(std::string_view uri) const;
  bool IsPage(std::string_view uri) const;
  const std::string& PageUri() const { return m_pageUri; }

 private:
  bool IsFrameSite(std::string_view uri) const;
  bool FrameMayShow(std::string_view uri) const;

  std::optional<std::string> m_platform;
  std::vector<std::string> m_frameSites;
  std::string m_pageUri;
};

}  // namespace drayko::client
