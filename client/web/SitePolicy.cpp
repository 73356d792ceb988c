#include "SitePolicy.h"

#include "ResourceUri.h"

#include <glib.h>
#include <memory>

namespace drayko::client {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// GLib reads an address only up to a NUL byte: one with a NUL is no address, rather than the
// address before it.
UriPtr Parse(std::string_view uri) {
  if (uri.find('\0') != std::string_view::npos) return nullptr;
  return UriPtr(g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

std::string Lower(const char* text) {
  g_autofree char* lower = g_ascii_strdown(text, -1);
  return lower;
}

bool IsBlank(std::string_view uri) { return uri == "about:blank" || uri == "about:srcdoc"; }

bool IsWeb(std::string_view uri) {
  const UriPtr parsed = Parse(uri);
  if (!parsed) return false;
  const std::string scheme = Lower(g_uri_get_scheme(parsed.get()));
  return scheme == "http" || scheme == "https";
}

}  // namespace

std::optional<std::string> OriginOf(std::string_view uri) {
  const UriPtr parsed = Parse(uri);
  if (!parsed || g_uri_get_host(parsed.get()) == nullptr || *g_uri_get_host(parsed.get()) == '\0') {
    return std::nullopt;
  }
  const std::string scheme = Lower(g_uri_get_scheme(parsed.get()));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  int port = g_uri_get_port(parsed.get());
  if (port < 0) port = scheme == "http" ? 80 : 443;
  return scheme + "://" + Lower(g_uri_get_host(parsed.get())) + ":" + std::to_string(port);
}

std::string AddressForLog(std::string_view uri) {
  const UriPtr parsed = Parse(uri);
  if (!parsed) return "(not an address)";
  const std::string scheme = Lower(g_uri_get_scheme(parsed.get()));
  const char* host = g_uri_get_host(parsed.get());
  if (host == nullptr) return scheme + ":";
  std::string text = scheme + "://" + host;
  if (g_uri_get_port(parsed.get()) >= 0) text += ":" + std::to_string(g_uri_get_port(parsed.get()));
  return text + g_uri_get_path(parsed.get());
}

SitePolicy::SitePolicy(std::string_view platform, std::string pageUri)
    : m_platform(OriginOf(platform)), m_pageUri(std::move(pageUri)) {}

bool SitePolicy::IsPlatform(std::string_view uri) const {
  const auto origin = OriginOf(uri);
  return origin && m_platform && *origin == *m_platform;
}

bool SitePolicy::IsPage(std::string_view uri) const {
  const auto ref = ParseResourceUri(uri);
  const auto page = ParseResourceUri(m_pageUri);
  return ref && page && ref->type == page->type && ref->id == page->id;
}

bool SitePolicy::FrameMayShow(std::string_view uri) const {
  return IsBlank(uri) || IsPlatform(uri);
}

Verdict SitePolicy::ForNavigation(std::string_view uri) const {
  if (IsPage(uri) || FrameMayShow(uri)) return Verdict::Allow;
  // An outside address in the view's own frame goes to the desktop browser, in a frame it is
  // refused: only the response tells the two apart, and nothing of it is shown before then.
  // Outside sites never share the page's frames, as every frame shares the platform's cookies.
  if (IsWeb(uri)) return Verdict::AwaitResponse;
  return Verdict::Refuse;
}

Verdict SitePolicy::ForResponse(std::string_view uri, bool mainFrame, bool mainView,
                                bool download) const {
  if (download && IsPlatform(uri)) return Verdict::Download;
  if (!mainFrame) return FrameMayShow(uri) && !download ? Verdict::Allow : Verdict::Refuse;
  const bool ours = mainView ? IsPage(uri) : IsPlatform(uri);
  if (ours && !download) return Verdict::Allow;
  if (ours) return Verdict::Refuse;
  return IsWeb(uri) ? Verdict::DesktopBrowser : Verdict::Refuse;
}

Verdict SitePolicy::ForNewWindow(std::string_view uri) const {
  if (IsPlatform(uri)) return Verdict::ClientWindow;
  return IsWeb(uri) ? Verdict::DesktopBrowser : Verdict::Refuse;
}

Verdict SitePolicy::ForOutsideNavigation(std::string_view uri, std::string_view current,
                                         bool linkClicked) const {
  if (IsBlank(uri)) return Verdict::Allow;
  if (!IsWeb(uri)) return Verdict::Refuse;
  // A site moves about in its own view; a link to another site is the user's to follow in
  // the desktop browser.
  if (linkClicked && OriginOf(uri) != OriginOf(current)) return Verdict::DesktopBrowser;
  return Verdict::Allow;
}

Verdict SitePolicy::ForOutsideNewWindow(std::string_view uri, bool userGesture) const {
  return userGesture && IsWeb(uri) ? Verdict::DesktopBrowser : Verdict::Refuse;
}

Verdict SitePolicy::ForOutsideResponse(bool download, bool userGesture) const {
  if (!download) return Verdict::Allow;
  return userGesture ? Verdict::Download : Verdict::Refuse;
}

bool SitePolicy::OutsideViewMayShow(std::string_view uri) const { return uri == "about:blank" || IsWeb(uri); }

}  // namespace drayko::client
