/*
 * Splits a Host header into host and port and compares them with what the server was bound to and
 * configured with. The constructor runs the platform URL through the same parser that `Allows`
 * later applies to each header, so both sides are lower-cased and default to port 80 alike.
 * `Allows` reads only members set at construction.
 */
#include "http/HostCheck.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <optional>

namespace server::http {

namespace {

struct Authority {
  std::string host;
  int port = 80;
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// "name", "name:port", "[v6]" or "[v6]:port"; the host lower-cased and without brackets.
std::optional<Authority> ParseAuthority(std::string_view text) {
  Authority authority;
  std::string_view host = text;
  std::string_view port;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
      return std::nullopt;
    }
    host = text.substr(1, close - 1);
    const auto rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) {
      return std::nullopt;
    }
    // "[::1]:8080" gives host "::1" and port "8080"; with nothing after the bracket the port stays
    // empty and 80 applies.
    port = rest.empty() ? rest : rest.substr(1);
  } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty()) {
    return std::nullopt;
  }
  if (!port.empty()) {
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), authority.port);
    // The whole port text must be consumed, so "80x" fails; the range test also refuses "-1",
    // which from_chars accepts for an int.
    if (error != std::errc() || end != port.data() + port.size() || authority.port <= 0 || authority.port > 65535) {
      return std::nullopt;
    }
  }
  authority.host = Lower(host);
  return authority;
}

bool IsAddressLiteral(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The authority of "scheme://authority/path".
std::string_view UrlAuthority(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
  }
  return url.substr(0, url.find('/'));
}

}  // namespace

HostCheck::HostCheck(std::string listenHost, int boundPort, std::string_view platformUrl)
    : m_listenHost(Lower(listenHost)), m_boundPort(boundPort), m_platformPort(-1) {
  // When the URL does not parse, the platform host stays empty, which turns off the platform test
  // in `Allows`.
  if (const auto platform = ParseAuthority(UrlAuthority(platformUrl))) {
    m_platformHost = platform->host;
    m_platformPort = platform->port;
  }
}

bool HostCheck::Allows(std::string_view hostHeader, bool present, unsigned httpVersion) const {
  if (!present) {
    return httpVersion < 11;
  }
  const auto authority = ParseAuthority(hostHeader);
  if (!authority) {
    return false;
  }
  if (!m_platformHost.empty() && authority->host == m_platformHost &&
      (authority->port == m_platformPort || authority->port == m_boundPort)) {
    return true;
  }
  return authority->port == m_boundPort &&
         (authority->host == m_listenHost || authority->host == "localhost" || IsAddressLiteral(authority->host));
}

}  // namespace server::http
