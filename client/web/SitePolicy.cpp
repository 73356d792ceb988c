#include "SitePolicy.h"

#include "ResourceScheme.h"

#include <algorithm>
#include <glib.h>
#include <memory>

namespace drayko::client {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr Parse(std::string_view uri) {
  return UriPtr(g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

std::string Lower(const char* text) {
  g_autofree char* lower = g_ascii_strdown(text, -1);
  return lower;
}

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

std::vector<std::string> SiteList(std::string_view spaceSeparated) {
  std::vector<std::string> sites;
  std::size_t start = 0;
  while (start < spaceSeparated.size()) {
    const std::size_t end = std::min(spaceSeparated.find(' ', start), spaceSeparated.size());
    if (end > start) sites.emplace_back(spaceSeparated.substr(start, end - start));
    start = end + 1;
  }
  return sites;
}

SitePolicy::SitePolicy(std::string_view platform, const std::vector<std::string>& frameSites,
                       std::string pageUri)
    : m_platform(OriginOf(platform)), m_pageUri(std::move(pageUri)) {
  for (const std::string& site : frameSites) {
    if (auto origin = OriginOf(site)) m_frameSites.push_back(std::move(*origin));
  }
}

bool SitePolicy::IsPlatform(std::string_view uri) const {
  const auto origin = OriginOf(uri);
  return origin && m_platform && *origin == *m_platform;
}

bool SitePolicy::IsPage(std::string_view uri) const {
  const auto ref = ParseResourceUri(uri);
  const auto page = ParseResourceUri(m_pageUri);
  return ref && page && ref->type == page->type && ref->id == page->id;
}

bool SitePolicy::IsFrameSite(std::string_view uri) const {
  const auto origin = OriginOf(uri);
  return origin && std::find(m_frameSites.begin(), m_frameSites.end(), *origin) != m_frameSites.end();
}

bool SitePolicy::FrameMayShow(std::string_view uri) const {
  return uri == "about:blank" || uri == "about:srcdoc" || IsPlatform(uri) || IsFrameSite(uri);
}

Verdict SitePolicy::ForNavigation(std::string_view uri) const {
  if (IsPage(uri) || FrameMayShow(uri)) return Verdict::Allow;
  // An outside address in the view's own frame goes to the desktop browser, in a frame it is
  // refused: only the response tells the two apart, and nothing of it is shown before then.
  if (IsWeb(uri)) return Verdict::AwaitResponse;
  return Verdict::Refuse;
}

Verdict SitePolicy::ForResponse(std::string_view uri, bool mainFrame, bool mainView,
                                bool download) const {
  if (download && (IsPlatform(uri) || IsFrameSite(uri))) return Verdict::Download;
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

}  // namespace drayko::client
