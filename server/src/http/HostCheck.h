#pragma once

#include <string>
#include <string_view>

namespace server::http {

// Which Host headers the server answers. A web page elsewhere can point a name of its own at
// this machine's loopback address (DNS rebinding) and then reach the server as its own origin;
// its requests carry that foreign name. Answered are the listen address, "localhost", any
// address literal (no rebinding can produce one), each at the bound port, and the platform's
// configured host name at its configured port or the bound one.
class HostCheck {
 public:
  // platformUrl: the platform address the client is built with, e.g. "http://127.0.0.1:8848".
  HostCheck(std::string listenHost, int boundPort, std::string_view platformUrl);

  // hostHeader: the request's Host value; an absent one is allowed only to HTTP/1.0 clients.
  bool Allows(std::string_view hostHeader, bool present, unsigned httpVersion) const;

 private:
  std::string m_listenHost;
  int m_boundPort;
  std::string m_platformHost;
  int m_platformPort;
};

}  // namespace server::http
