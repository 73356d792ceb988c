#pragma once

#include "accounts/Accounts.h"
#include "app/PlatformServer.h"
#include "store/Database.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace ordertest {

inline constexpr std::int64_t kNow = 1796000000;  // 2026-11-30 09:33 UTC

// Shenzhen, Futian, the first township; and Guangzhou, Liwan, the first township.
struct Place {
  std::int64_t province, city, district, location;
};
inline constexpr Place kFutian{44, 4403, 440304, 440304001};
inline constexpr Place kLiwan{44, 4401, 440103, 440103001};

// The platform server in this process on a free loopback port, with its own data folder.
class OrderServer {
 public:
  OrderServer();
  ~OrderServer();

  int Port() const { return m_port; }
  // The server's clock starts at kNow; tests move it on.
  std::int64_t Now() const { return m_now; }
  void Advance(std::int64_t seconds) { m_now += seconds; }
  server::store::Database& Db() { return *m_db; }
  const std::filesystem::path& Data() const { return m_data; }

  // Adds a user (and its company) and returns a cookie header value of a fresh session.
  std::string SignedIn(const std::string& mobile, const std::string& company, bool certified = true,
                       const std::string& regType = "1001");
  std::int64_t CompanyOf(const std::string& mobile);

  // A JSONP call; the reply's JSON value.
  nlohmann::json Get(const std::string& path, const httplib::Params& params, const std::string& cookie);

 private:
  std::filesystem::path m_data;
  std::unique_ptr<server::app::PlatformServer> m_server;
  std::unique_ptr<server::store::Database> m_db;
  std::thread m_thread;
  int m_port = 0;
  std::atomic<std::int64_t> m_now{kNow};
};

// The quoted unit prices of a terminal for a township, as the rate query shows them.
std::map<std::string, int> Quote(OrderServer& server, const std::string& portArea, std::int64_t terminalId,
                                 std::int64_t location);

// One address record as the page writes it.
std::string AddressRecord(const Place& place, const std::string& factory, bool keep = false, const std::string& uaid = "");

}  // namespace ordertest
