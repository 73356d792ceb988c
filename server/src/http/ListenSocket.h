#pragma once

#include <httplib.h>

namespace server::http {

// The listening socket as a server should have it. Debian's cpp-httplib sets SO_REUSEPORT,
// which lets a second server bind the same port and silently take part of the connections, and
// listens with a backlog of 5, so a burst of connects waits for SYN retries of a second and
// more. Here the socket gets SO_REUSEADDR only (a restart can rebind at once) and, once bound,
// the system's full backlog.
class ListenSocket {
 public:
  explicit ListenSocket(httplib::Server& server);
  ListenSocket(const ListenSocket&) = delete;
  ListenSocket& operator=(const ListenSocket&) = delete;

  // Call after a successful bind.
  void Widen() const;

 private:
  int m_fd = -1;
};

}  // namespace server::http
