#include "app/PlatformServer.h"

#include "accounts/HashingGate.h"
#include "accounts/LoginRoutes.h"
#include "accounts/SessionRoutes.h"
#include "base/DataFolder.h"
#include "catalogue/CatalogueRoutes.h"
#include "http/Descriptors.h"
#include "lists/ListRoutes.h"
#include "orderlife/OrderLifeRoutes.h"
#include "orders/Documents.h"
#include "orders/OrderRoutes.h"
#include "pages/PageRoutes.h"
#include "porttools/PortToolRoutes.h"
#include "profile/ProfileRoutes.h"
#include "signup/SignupRoutes.h"
#include "store/Migrations.h"
#include "store/Seeder.h"
#include "updates/UpdateRoutes.h"
#include "wallet/WalletRoutes.h"

#include <cstdio>

namespace server::app {

namespace {

// The largest body is an upload of the largest document with its multipart framing.
constexpr std::size_t kMaxBodyBytes = orders::kMaxDocumentBytes + 64 * 1024;

// Every running and waiting place of the password-hashing gate can be taken by a worker, so a
// flood of sign-ins meets the gate's busy answer rather than a queue for workers; those threads
// also serve the uploads, downloads and exports while no hash runs. The connections in all stay
// below the descriptor limit, raised as far as the system lets this process go.
http::EngineLimits Limits() {
  const auto& gate = accounts::HashingGate::Shared();
  return {.maxBodyBytes = kMaxBodyBytes,
          .totalConnections = http::ConnectionCapFor(http::RaiseDescriptorLimit()),
          .workers = gate.MaxRunning() + gate.MaxWaiting()};
}

store::Database& Prepared(store::Database& db, base::Clock& clock) {
  store::Migrate(db);
  for (const auto& set : store::Seed(db, clock())) {
    std::fprintf(stderr, "seeded %s\n", set.c_str());
  }
  return db;
}

}  // namespace

PlatformServer::PlatformServer(const std::filesystem::path& dataFolder, base::Clock clock)
    : m_db(base::PrepareDataFolder(dataFolder)),
      m_accounts(Prepared(m_db, clock)),
      m_sessions(m_db, clock),
      m_keys(dataFolder / "password_key.pem", clock),
      m_sms(m_db, clock),
      m_context{m_db, m_accounts, m_sessions, m_keys, m_sms, dataFolder, clock},
      m_router(m_sessions),
      m_engine(m_router, Limits()) {
  m_sessions.Purge();
  accounts::RegisterSessionRoutes(m_router, m_context);
  accounts::RegisterLoginRoutes(m_router, m_context);
  catalogue::RegisterCatalogueRoutes(m_router, m_context);
  pages::RegisterPageRoutes(m_router, m_context);
  updates::RegisterUpdateRoutes(m_router, m_context);
  porttools::RegisterPortToolRoutes(m_router, m_context);
  // Orders, wallets, usual addresses and the order form's uploads.
  orders::RegisterOrderRoutes(m_router, m_context);
  orders::RegisterUploadRoutes(m_router, m_context);
  lists::RegisterListRoutes(m_router, m_context);
  signup::RegisterSignupRoutes(m_router, m_context);
  orderlife::RegisterOrderLifeRoutes(m_router, m_context);
  wallet::RegisterWalletRoutes(m_router, m_context);
  profile::RegisterProfileRoutes(m_router, m_context);
}

int PlatformServer::Bind(const ListenAddress& address, const std::string& publicHost, std::string* whyNot) {
  return m_engine.Bind(address.host, address.port,
                       publicHost.empty() ? std::string(DRAYKO_PLATFORM_URL) : "http://" + publicHost, whyNot);
}

bool PlatformServer::Serve() { return m_engine.Serve(); }

void PlatformServer::Stop() { m_engine.Stop(); }

}  // namespace server::app
