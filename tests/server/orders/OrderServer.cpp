/*
 * Runs the platform server on a background thread of the test process and opens a second handle on
 * the same platform.db. Tests seed users and sessions through that handle, then talk to the server
 * over loopback HTTP with the cookie they got back. The clock the server reads is an atomic, so a
 * test can move time while requests are being served. Free functions build on the same requests to
 * read prices and to write address records.
 */
#include "OrderServer.h"

#include "http/Sessions.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ordertest {

namespace fs = std::filesystem;
using nlohmann::json;

OrderServer::OrderServer() {
  std::string pattern = (fs::temp_directory_path() / "drayko-orders-XXXXXX").string();
  m_data = ::mkdtemp(pattern.data());
  fs::copy_file(ORDER_TEST_KEY, m_data / "password_key.pem");
  m_server = std::make_unique<server::app::PlatformServer>(m_data, [this] { return m_now.load(); });
  // Port 0 lets the system pick a free port. Binding before the thread starts means m_port is set
  // before a test can connect.
  m_port = m_server->Bind({"127.0.0.1", 0});
  m_thread = std::thread([this] { m_server->Serve(); });
  m_db = std::make_unique<server::store::Database>(m_data / "platform.db");
}

OrderServer::~OrderServer() {
  // Stop has to come first, because join waits for Serve to return. Both database users are gone
  // before the folder is deleted.
  m_server->Stop();
  m_thread.join();
  m_db.reset();
  m_server.reset();
  fs::remove_all(m_data);
}

std::string OrderServer::SignedIn(const std::string& mobile, const std::string& company, bool certified,
                                  const std::string& regType) {
  server::accounts::Accounts accounts(*m_db);
  const auto user = accounts.Add({mobile, "Secret-123", "测试用户", company, certified, regType, {}}, kNow);
  // This clock is fixed at kNow, so a session opened after Advance still dates from kNow.
  server::http::Sessions sessions(*m_db, [] { return kNow; });
  return std::string(server::http::Sessions::kCookieName) + "=" + sessions.Open(user.id);
}

// The mobile must belong to a user already added, since the lookup result is dereferenced
// directly.
std::int64_t OrderServer::CompanyOf(const std::string& mobile) {
  return server::accounts::Accounts(*m_db).FindByMobile(mobile)->organisationId;
}

json OrderServer::Get(const std::string& path, const httplib::Params& params, const std::string& cookie) {
  httplib::Client client("127.0.0.1", m_port);
  httplib::Params query = params;
  query.emplace("callback", "cb");
  httplib::Headers headers;
  if (!cookie.empty()) {
    headers.emplace("Cookie", cookie);
  }
  const auto reply = client.Get(path, query, headers);
  if (!reply || reply->status != 200) {
    ADD_FAILURE() << path << " failed";
    return nullptr;
  }
  const auto& body = reply->body;
  EXPECT_EQ(body.rfind("cb(", 0), 0u) << body;
  // Strips the three characters of "cb(" and the two that close the call: "cb({});" has 7, so 7 -
  // 5 = 2 are kept, "{}".
  return json::parse(body.substr(3, body.size() - 5));
}

std::map<std::string, int> Quote(OrderServer& server, const std::string& portArea, std::int64_t terminalId,
                                 std::int64_t location) {
  const auto rows = server.Get("/assitantapi/getpricelist",
                               {{"terminalCityId", portArea}, {"locationId", std::to_string(location)}}, "");
  for (const auto& row : rows) {
    if (row.at("terminalId") == terminalId) {
      // The 45HQ price travels under the key priceGp4.
      return {{"20GP", row.at("priceGp20")}, {"40GP", row.at("priceGp40")}, {"40HQ", row.at("priceHq40")},
              {"45HQ", row.at("priceGp4")}};
    }
  }
  ADD_FAILURE() << "terminal " << terminalId << " not quoted";
  return {};
}

std::string AddressRecord(const Place& place, const std::string& factory, bool keep, const std::string& uaid) {
  return "address_usage=" + std::string(keep ? "1" : "0") + "~~cofaId=~~uaid=" + uaid + "~~factoryName=" + factory +
         "~~contactPerson=王五~~contactMobile=13800138000~~contactTelephone=~~provinceId=" +
         std::to_string(place.province) + "~~cityId=" + std::to_string(place.city) +
         "~~districtId=" + std::to_string(place.district) + "~~locationId=" + std::to_string(place.location) +
         "~~provinceName=某省~~cityName=某市~~districtName=某区~~locationName=某镇~~factoryAddress=科技路1号~~";
}

}  // namespace ordertest
