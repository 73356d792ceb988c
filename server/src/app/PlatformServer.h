#pragma once

#include "accounts/Accounts.h"
#include "accounts/PasswordKeyRing.h"
#include "app/Options.h"
#include "base/Clock.h"
#include "http/Context.h"
#include "http/Engine.h"
#include "http/Jsonp.h"
#include "http/Sessions.h"
#include "sms/OutboxSender.h"
#include "store/Database.h"

#include <filesystem>

namespace server::app {

// Opens the store of a data folder (migrations, first-start seed) and serves every route.
class PlatformServer {
 public:
  PlatformServer(const std::filesystem::path& dataFolder, base::Clock clock);

  // Binds the address; returns the bound port (the one chosen when the port is 0), or -1 with
  // the system's reason in whyNot when given. publicHost: "host[:port]" the clients reach the
  // server by, answered besides the listen address; empty for the host of the platform address
  // the client is built with.
  int Bind(const ListenAddress& address, const std::string& publicHost = "", std::string* whyNot = nullptr);
  // Serves until Stop(); false when the server could not run.
  bool Serve();
  // Safe from any thread.
  void Stop();

 private:
  store::Database m_db;
  accounts::Accounts m_accounts;
  http::Sessions m_sessions;
  accounts::PasswordKeyRing m_keys;
  sms::OutboxSender m_sms;
  http::Context m_context;
  http::Router m_router;
  http::Engine m_engine;
};

}  // namespace server::app
