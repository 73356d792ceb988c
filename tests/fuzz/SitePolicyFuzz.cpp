// Where the client's views may go, and the page's own res: addresses, on any address. Input:
// "platform|address|current" (the platform server's base address, the address asked for, the
// address an outside view shows). Every verdict that lets an address into the page's frames or a
// client window, or hands it to the desktop, is held to an address reading written out here on
// its own: the platform's is the one whose scheme, host and port are the platform's.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzText.h"
#include "ResourceUri.h"
#include "SitePolicy.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

using drayko::client::SitePolicy;
using drayko::client::Verdict;

// The scheme: letters, digits, "+", "-" and "." from a letter up to the first ":", lower case.
std::optional<std::string> SchemeOf(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const auto scheme = uri.substr(0, colon);
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(scheme[0])) return std::nullopt;
  for (const char c : scheme) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return fuzz::Lower(scheme);
}

bool IsWebScheme(std::string_view uri) {
  const auto scheme = SchemeOf(uri);
  return scheme == "http" || scheme == "https";
}

// "scheme host port" of an http(s) address as a browser reads its authority: it ends at the
// first "/", "\", "?" or "#"; user information ends at its last "@"; the default port of the
// scheme when none is written.
std::optional<std::string> PlaceOf(std::string_view uri) {
  const auto scheme = SchemeOf(uri);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  auto rest = uri.substr(scheme->size() + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  auto authority = rest.substr(0, rest.find_first_of("/\\?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const auto bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  std::string_view host = authority;
  std::string port = *scheme == "http" ? "80" : "443";
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    const auto digits = authority.substr(colon + 1);
    if (!digits.empty()) {
      if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
      const auto significant = digits.find_first_not_of('0');
      port = significant == std::string_view::npos ? "0" : std::string(digits.substr(significant));
    }
  }
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  if (host.empty()) return std::nullopt;
  return *scheme + " " + fuzz::Lower(host) + " " + port;
}

// An address as the web engine hands it over, written in its canonical form: printable ASCII
// without the characters it percent-encodes or turns into "/" (backslash, quotes, angle brackets,
// braces, "^", "`", "|"), and an "@" in the authority only before the host. Address readers part
// ways on other texts (GLib takes user information up to the first "@" and keeps a backslash
// in it), which never reach the policy.
bool AsTheEngineHandsIt(std::string_view uri) {
  for (const char c : uri) {
    if (c <= ' ' || c > '~' || std::string_view("\\\"<>^`{|}").find(c) != std::string_view::npos) return false;
  }
  const auto start = uri.find("://");
  if (start == std::string_view::npos) return true;
  const auto rest = uri.substr(start + 3);
  const auto authority = rest.substr(0, rest.find_first_of("/?#"));
  return authority.find('@') == authority.rfind('@');
}

bool IsBlank(std::string_view uri) { return uri == "about:blank" || uri == "about:srcdoc"; }

// The page's address, read as the resource scheme writes it: "res:", any slashes, a type of
// capital letters and digits, "/#" and a decimal id.
std::optional<std::pair<std::string, std::string>> ResourceOf(std::string_view uri) {
  if (!uri.starts_with("res:")) return std::nullopt;
  uri.remove_prefix(4);
  uri.remove_prefix(std::min(uri.find_first_not_of('/'), uri.size()));
  const auto type = uri.substr(0, uri.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
  const auto rest = uri.substr(type.size());
  const auto id = rest.substr(std::min<std::size_t>(2, rest.size()));
  if (type.empty() || !rest.starts_with("/#") || id.empty() ||
      id.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::pair{std::string(type), std::string(id)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = fuzz::Fields(data, size, 3);
  const std::string platform(fields[0]);
  const std::string uri(fields[1]);
  const std::string current(fields[2]);

  const auto resource = drayko::client::ParseResourceUri(uri);
  const auto byTheRule = ResourceOf(uri);
  fuzz::Require(resource.has_value() == byTheRule.has_value(), "a res: address is read as the scheme writes it");
  if (resource) {
    fuzz::Require(resource->type == byTheRule->first && resource->id == byTheRule->second,
                  "a res: address's type and id are the ones written");
  }

  const SitePolicy policy(platform, drayko::client::kPageUri);
  const auto platformPlace = PlaceOf(platform);
  // Beyond the engine's canonical texts only GLib's reading is at hand: the policy's own.
  const auto isPlatformByTheRule = [&](std::string_view address) {
    if (!AsTheEngineHandsIt(address) || !AsTheEngineHandsIt(platform)) return policy.IsPlatform(address);
    return platformPlace && PlaceOf(address) == platformPlace;
  };
  const bool isPage = byTheRule == ResourceOf(drayko::client::kPageUri);

  // The policy reads the whole text it is given, NUL bytes included.
  fuzz::Require(uri.find('\0') == std::string::npos || (!drayko::client::OriginOf(uri) && !policy.IsPlatform(uri)),
                "an address with a NUL byte is no address");
  const bool canonical = AsTheEngineHandsIt(uri) && AsTheEngineHandsIt(platform);
  if (policy.IsPlatform(uri) && canonical) {
    fuzz::Require(isPlatformByTheRule(uri), "a platform address has the platform's scheme, host and port");
  }
  if (policy.IsPage(uri)) {
    fuzz::Require(isPage, "the page is the page's own res: address");
  }
  if (const auto origin = drayko::client::OriginOf(uri)) {
    fuzz::Require(IsWebScheme(uri) && origin->starts_with(*SchemeOf(uri) + "://"), "an origin is of an http(s) address");
    const auto port = origin->substr(origin->rfind(':') + 1);
    fuzz::Require(!port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos &&
                      std::stoi(port) <= 65535,
                  "an origin ends in its port");
    fuzz::Require(fuzz::Lower(*origin) == *origin, "an origin is lower case");
  }
  const auto logged = drayko::client::AddressForLog(uri);
  fuzz::Require(logged.find_first_of("?#") == std::string::npos, "a logged address has no query or fragment");
  const auto authority = logged.find("://") == std::string::npos ? "" : logged.substr(logged.find("://") + 3);
  fuzz::Require(!canonical || authority.substr(0, authority.find('/')).find('@') == std::string::npos,
                "a logged address has no user information");

  // Into the page's frames or views only the page, the platform and blank pages go.
  const auto navigation = policy.ForNavigation(uri);
  if (navigation == Verdict::Allow) {
    fuzz::Require(isPage || IsBlank(uri) || isPlatformByTheRule(uri), "a navigation let through is ours");
  }
  fuzz::Require(navigation == Verdict::Allow || navigation == Verdict::Refuse ||
                    (navigation == Verdict::AwaitResponse && IsWebScheme(uri)),
                "only web addresses wait for their response");
  for (const bool mainFrame : {false, true}) {
    for (const bool mainView : {false, true}) {
      for (const bool download : {false, true}) {
        const auto verdict = policy.ForResponse(uri, mainFrame, mainView, download);
        if (verdict == Verdict::Allow) {
          fuzz::Require(!download, "a download is never shown");
          fuzz::Require(mainFrame && mainView ? isPage : mainFrame ? isPlatformByTheRule(uri)
                                                                   : IsBlank(uri) || isPlatformByTheRule(uri),
                        "a response shown is ours");
        }
        if (verdict == Verdict::Download) {
          fuzz::Require(download && isPlatformByTheRule(uri), "only the platform's downloads are saved");
        }
        if (verdict == Verdict::DesktopBrowser) {
          fuzz::Require(IsWebScheme(uri) && mainFrame, "the desktop browser gets web addresses of a view's own frame");
        }
        fuzz::Require(verdict != Verdict::ClientWindow && verdict != Verdict::AwaitResponse,
                      "a response is shown, saved, handed on or refused");
      }
    }
  }
  const auto window = policy.ForNewWindow(uri);
  fuzz::Require(window != Verdict::ClientWindow || isPlatformByTheRule(uri), "a client window shows the platform");
  fuzz::Require(window != Verdict::DesktopBrowser || IsWebScheme(uri), "the desktop browser gets web addresses");
  fuzz::Require(window == Verdict::ClientWindow || window == Verdict::DesktopBrowser || window == Verdict::Refuse,
                "a new window is ours, the desktop's or refused");

  // Outside views keep to web addresses and reach the desktop through a click only.
  for (const bool click : {false, true}) {
    const auto outside = policy.ForOutsideNavigation(uri, current, click);
    fuzz::Require(outside != Verdict::Allow || IsBlank(uri) || IsWebScheme(uri), "an outside view shows the web");
    fuzz::Require(outside != Verdict::DesktopBrowser || (click && IsWebScheme(uri)),
                  "an outside view hands a clicked web address to the desktop");
    const auto opened = policy.ForOutsideNewWindow(uri, click);
    fuzz::Require(opened == Verdict::Refuse || (opened == Verdict::DesktopBrowser && click && IsWebScheme(uri)),
                  "an outside window is a clicked web address for the desktop");
    fuzz::Require(policy.ForOutsideResponse(true, click) == (click ? Verdict::Download : Verdict::Refuse),
                  "an outside download only from a click");
  }
  if (policy.OutsideViewMayShow(uri)) {
    fuzz::Require(uri == "about:blank" || IsWebScheme(uri), "the page shows the web in an outside view");
  }
  return 0;
}
