#include "http/ListenSocket.h"

#include <sys/socket.h>

namespace server::http {

ListenSocket::ListenSocket(httplib::Server& server) {
  server.set_socket_options([this](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    m_fd = socket;
  });
}

void ListenSocket::Widen() const {
  if (m_fd >= 0) {
    // listen() on a listening socket only changes its backlog.
    listen(m_fd, SOMAXCONN);
  }
}

}  // namespace server::http
