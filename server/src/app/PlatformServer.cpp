#include "app/PlatformServer.h"

#include "app/DataFolder.h"
#include "lists/ListRoutes.h"
#include "routes/LoginRoutes.h"
#include "routes/OrderRoutes.h"
#include "store/Migrations.h"
#include "store/Seeder.h"

#include <cstdio>

namespace server::app {

namespace {

// A kept-alive connection holds a worker for its whole life, so the pool must be larger than
// the number of connections clients keep open (the client a few, tests and load runs 64).
constexpr std::size_t kWorkerThreads = 128;
constexpr std::size_t kRequestsPerConnection = 10000;

store::Database& Prepared(store::Database& db, Clock& clock) {
  store::Migrate(db);
  for (const auto& set : store::Seed(db, clock())) {
    std::fprintf(stderr, "seeded %s\n", set.c_str());
  }
  return db;
}

}  // namespace

PlatformServer::PlatformServer(const std::filesystem::path& dataFolder, Clock clock)
    : m_db(PrepareDataFolder(dataFolder)),
      m_accounts(Prepared(m_db, clock)),
      m_sessions(m_db, clock),
      m_context{m_db, m_accounts, m_sessions, dataFolder, clock},
      m_router(m_http, m_sessions) {
  m_sessions.Purge();
  m_http.new_task_queue = [] {
    // The server takes ownership of the pool it is handed.
    return std::make_unique<httplib::ThreadPool>(kWorkerThreads).release();
  };
  m_http.set_keep_alive_max_count(kRequestsPerConnection);
  // Headers and body go out in separate writes; without this, Nagle's algorithm holds the body
  // back until the client's delayed acknowledgement, some 40 ms per reply.
  m_http.set_tcp_nodelay(true);
  routes::RegisterSessionRoutes(m_router, m_context);
  routes::RegisterLoginRoutes(m_router, m_context);
  routes::RegisterCatalogueRoutes(m_router, m_context);
  routes::RegisterPageRoutes(m_router, m_context);
  routes::RegisterUpdateRoutes(m_router, m_context);
  routes::RegisterPortToolRoutes(m_router, m_context);
  // Orders, wallets, usual addresses and the order form's uploads.
  routes::RegisterOrderRoutes(m_router, m_context);
  routes::RegisterUploadRoutes(m_router, m_http, m_context);
  lists::RegisterListRoutes(m_router, m_context);
}

int PlatformServer::Bind(const ListenAddress& address) {
  const int port = address.port == 0                                     ? m_http.bind_to_any_port(address.host)
                   : m_http.bind_to_port(address.host, address.port) ? address.port
                                                                     : -1;
  if (port >= 0) {
    m_listenSocket.Widen();
  }
  return port;
}

bool PlatformServer::Serve() { return m_http.listen_after_bind(); }

void PlatformServer::Stop() { m_http.stop(); }

}  // namespace server::app
