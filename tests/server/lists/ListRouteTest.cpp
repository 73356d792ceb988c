// The account centre's list routes, the welcome figures and the order statistics: every row is
// the signed-in company's (or user's), bad requests are refused, pages and counts add up.
#include "accounts/Accounts.h"
#include "app/PlatformServer.h"
#include "http/Sessions.h"
#include "lists/OrderFill.h"
#include "orderlife/StatusNotices.h"
#include "store/Database.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The server, the sessions and the filled orders all take this as the present, so the tests can
// expect fixed dates and month counts.
constexpr std::int64_t kNow = 1796000000;  // 2026-11-30 08:53:20 in the platform's time (UTC+8)
// At ten rows a page this makes exactly 23 full pages, figures that the paging test expects
// literally.
constexpr std::int64_t kOwnOrders = 230;
constexpr std::int64_t kOtherOrders = 40;

// Who a request is made as. A default Account has an empty cookie, and the tests use that for a
// signed-out visitor.
struct Account {
  std::int64_t userId = 0;
  std::int64_t companyId = 0;
  std::string cookie;
};

// One server and one data folder serve the whole suite. Requests go through Get to the server's
// thread, while Execute and Scalar work on the same store through a second Database object, which
// lets a test compare an answer with the rows themselves. Since the rows outlive a test, one that
// changes the own company's orders must bring their number back to kOwnOrders, or later tests
// count wrongly; new rows belong to other or fresh companies where possible.
class ListRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // and not a temporary or a literal.
    std::string pattern = (fs::temp_directory_path() / "drayko-lists-XXXXXX").string();
    s_data = ::mkdtemp(pattern.data());
    fs::copy_file(LIST_TEST_KEY, s_data / "password_key.pem");
    s_server = std::make_unique<server::app::PlatformServer>(s_data, [] { return kNow; });
    // Port 0 lets the system choose a free port, so parallel runs do not collide. Bind comes
    // before the thread starts, so the port is known before a test sends its first request.
    s_port = s_server->Bind({"127.0.0.1", 0});
    s_thread = std::thread([] { s_server->Serve(); });
    s_db = std::make_unique<server::store::Database>(s_data / "platform.db");

    // The first two accounts share a company name and so a company; the third stands for everybody
    // whose rows must not show up.
    s_own = Add("13800138001", "本公司");
    s_workmate = Add("13800138002", "本公司");
    s_other = Add("13900139001", "别的公司");
    server::lists::FillOrders(*s_db, s_own.userId, kOwnOrders, kNow);
    server::lists::FillOrders(*s_db, s_other.userId, kOtherOrders, kNow);
    // Both companies get the same wallet story, a credit of 500000 fen ten days back and a payment
    // of 80000 one day back, which leaves 420000. Only the factory name and the point entry's
    // number tell the two apart, and the tests look for exactly those.
    for (const auto& account : {s_own, s_other}) {
      Execute("INSERT INTO wallet_entries(organisation_id, bargain_type, bargain_no, content, amount_fen, "
              "balance_after_fen, created_at) VALUES (?1, 3, '', 'operator credit', 500000, 500000, ?2), "
              "(?1, 1, 'DK20261129000001', '订单付款', -80000, 420000, ?3)",
              account.companyId, kNow - 10 * 86400, kNow - 86400);
      Execute("INSERT INTO usual_addresses(organisation_id, factory_name, contact_person, contact_mobile, "
              "factory_address, created_by, created_at, updated_at) VALUES (?1, ?2, '王五', '13800138000', '福中路1号', "
              "?3, ?4, ?4)",
              account.companyId, account.companyId == s_own.companyId ? "本公司工厂" : "别人的工厂", account.userId,
              kNow);
      Execute("INSERT INTO bonus_entries(user_id, bargain_no, business_type, content, amount, balance_after, "
              "created_at) VALUES (?1, ?2, 2, '下单积分', 12, 12, ?3)",
              account.userId, "B" + std::to_string(account.userId), kNow - 86400);
    }
    // Each inviter has one invited user in a company of their own, so the invitation list cannot
    // be right by listing workmates.
    const auto invited = Add("13700137001", "受邀公司");
    Execute("INSERT INTO invitations(invitee_user_id, inviter_user_id, created_at) VALUES (?1, ?2, ?3)", invited.userId,
            s_own.userId, kNow);
    const auto invitedElsewhere = Add("13700137002", "另一受邀公司");
    Execute("INSERT INTO invitations(invitee_user_id, inviter_user_id, created_at) VALUES (?1, ?2, ?3)",
            invitedElsewhere.userId, s_other.userId, kNow);
  }

  // The order matters: Stop makes Serve return, the join waits for the thread that still uses
  // s_server, and then both holders of the store are released before their folder is deleted.
  static void TearDownTestSuite() {
    s_server->Stop();
    s_thread.join();
    s_db.reset();
    s_server.reset();
    fs::remove_all(s_data);
  }

  // Creates the user and opens a session directly in the store, so the tests need no sign-in
  // request. The user's name comes from the mobile number's digits after the seventh: 13700137002
  // becomes 用户7002, which the invitation check looks for.
  static Account Add(const std::string& mobile, const std::string& company) {
    server::accounts::Accounts accounts(*s_db);
    const auto user = accounts.Add({mobile, "Secret-123", "用户" + mobile.substr(7), company, true, "1001", {11}}, kNow);
    server::http::Sessions sessions(*s_db, [] { return kNow; });
    return {user.id, user.organisationId,
            std::string(server::http::Sessions::kCookieName) + "=" + sessions.Open(user.id)};
  }

  // Binds the values to ?1, ?2 and so on in the order given. The lock is held from preparing to
  // running and released on return, so a request sent afterwards does not meet it.
  template <typename... Values>
  static void Execute(const std::string& sql, const Values&... values) {
    const auto lock = s_db->Lock();
    s_db->Prepare(sql).BindAll(values...).Run();
  }

  // Returns the first column of the first row as a number. It binds exactly one value, to ?1, so
  // further conditions have to be written into the SQL text, and the query must yield a row, as
  // COUNT does even when nothing matches.
  static std::int64_t Scalar(const std::string& sql, std::int64_t value) {
    const auto lock = s_db->Lock();
    auto statement = s_db->Prepare(sql);
    statement.BindAll(value);
    statement.Step();
    return statement.Int(0);
  }

  // Asks as the given account and unwraps the JSONP answer. Refusals also come with status 200 and
  // are told by returnCode, so another status is a test failure here; the empty object returned
  // then makes value() fall back to its default and at() throw.
  static json Get(const std::string& path, const httplib::Params& params, const Account& account) {
    httplib::Client client("127.0.0.1", s_port);
    httplib::Params query = params;
    query.emplace("callback", "cb");
    const auto reply = client.Get(path, query, {{"Cookie", account.cookie}});
    if (!reply || reply->status != 200) {
      ADD_FAILURE() << path << " answered " << (reply ? reply->status : -1);
      return json::object();
    }
    const auto& body = reply->body;
    EXPECT_EQ(body.rfind("cb(", 0), 0u) << body;
    // Drops the three characters "cb(" in front and the two closing ones behind: a body of 7
    // characters, cb({}); for example, leaves the 2 of {}.
    return json::parse(body.substr(3, body.size() - 5));
  }

  // The smallest request the lists accept. ListType chooses an order category, and 100 means all
  // of them; the other lists are sent it too and take it without complaint.
  static httplib::Params Page(int page, int size = 10) {
    return {{"ListType", "100"}, {"pager.pageSize", std::to_string(size)}, {"pager.currentPage", std::to_string(page)}};
  }

  // Params is a multimap, so adding a name that is already there would send it twice. Erasing
  // first makes this a replacement, and the copy taken by value leaves the caller's parameters as
  // they were.
  static httplib::Params With(httplib::Params params, const std::string& name, const std::string& value) {
    params.erase(name);
    params.emplace(name, value);
    return params;
  }

  static inline fs::path s_data;
  static inline std::unique_ptr<server::app::PlatformServer> s_server;
  static inline std::unique_ptr<server::store::Database> s_db;
  static inline std::thread s_thread;
  static inline int s_port = 0;
  static inline Account s_own, s_workmate, s_other;
};

// Each list, the field that names whose a row is, and what the other company's rows hold there.
struct ListCase {
  const char* path;
  const char* field;
  std::int64_t ownTotal;
};

// Reads six lists to their end as one company and checks both sides: no row carries a value known
// to be foreign, and the number of rows is the one expected. The second check matters because an
// empty list would pass the first.
TEST_F(ListRoutes, EveryListHoldsOnlyTheSignedInCompanysOrUsersRows) {
  std::set<std::string> foreignOrders;
  {
    // The block ends the lock before the requests and the Scalar call below.
    const auto lock = s_db->Lock();
    auto statement = s_db->Prepare("SELECT order_no FROM orders WHERE organisation_id = ?1");
    statement.BindAll(s_other.companyId);
    while (statement.Step()) {
      foreignOrders.insert(statement.Text(0));
    }
  }
  ASSERT_EQ(foreignOrders.size(), static_cast<std::size_t>(kOtherOrders));

  // Values that must not appear, by path. The loop uses at(), so each list in the cases needs an
  // entry here, even an empty one. The wallet's is empty because both companies have the same
  // bargain numbers; it is checked after the loop instead.
  const std::map<std::string, std::set<std::string>> foreign = {
      {"/ordercenterlist/GetTailerList", foreignOrders},
      {"/amd/getUsageAddressList", {"别人的工厂"}},
      {"/api/get.wallet.list", {}},
      {"/aperm/vendor/getUserList/hil", {"13900139001"}},
      {"/api/get.myinvite.user.list", {"用户7002"}},
      {"/api/get.bonus.detail.list", [&] {
         // The other user's points: the one given here and those of the company's finished orders.
         auto points = foreignOrders;
         points.insert("B" + std::to_string(s_other.userId));
         return points;
       }()}};
  const auto ownFinished =
      Scalar("SELECT COUNT(*) FROM orders WHERE organisation_id = ?1 AND status = 9", s_own.companyId);
  // The totals follow from the set-up: one address, two wallet entries, two users in the company,
  // one invitation, and for points the entry given there plus one for each finished order.
  const ListCase cases[] = {{"/ordercenterlist/GetTailerList", "orderNo", kOwnOrders},
                            {"/amd/getUsageAddressList", "factoryName", 1},
                            {"/api/get.wallet.list", "bargainNo", 2},
                            {"/aperm/vendor/getUserList/hil", "loginid", 2},
                            {"/api/get.myinvite.user.list", "userName", 1},
                            {"/api/get.bonus.detail.list", "bargainNo", 1 + ownFinished}};
  for (const auto& list : cases) {
    SCOPED_TRACE(list.path);
    std::int64_t seen = 0;
    // Goes on until a page comes back empty. With 230 orders, 100 a page, that is 100, 100, 30 and
    // then an empty fourth page, whose total must still be right.
    for (int page = 1;; ++page) {
      const auto reply = Get(list.path, Page(page, 100), s_own);
      ASSERT_EQ(reply.value("returnCode", -1), 1) << reply.dump();
      EXPECT_EQ(reply.at("pageInfo").at("total"), list.ownTotal);
      for (const auto& row : reply.at("result")) {
        // Strings are taken with get, because dump would put quotes around them and they would
        // then never equal a foreign value. Numbers have no string form to get, so they are
        // dumped.
        const auto value = row.at(list.field).is_string() ? row.at(list.field).get<std::string>() : row.at(list.field).dump();
        EXPECT_FALSE(foreign.at(list.path).contains(value)) << value;
        ++seen;
      }
      if (reply.at("result").empty()) {
        break;
      }
    }
    EXPECT_EQ(seen, list.ownTotal);
  }
  // The wallet entries of the two companies look alike; the other company's balance moves alone.
  Execute("INSERT INTO wallet_entries(organisation_id, bargain_type, bargain_no, content, amount_fen, "
          "balance_after_fen, created_at) VALUES (?1, 3, '', 'elsewhere', 100, 420100, ?2)",
          s_other.companyId, kNow);
  const auto wallet = Get("/api/get.wallet.list", Page(1), s_own);
  EXPECT_EQ(wallet.at("pageInfo").at("total"), 2);
  for (const auto& row : wallet.at("result")) {
    EXPECT_NE(row.at("content"), "elsewhere");
  }
}

TEST_F(ListRoutes, WorkmatesAreTheCompanysUsersWithTheirRoleNames) {
  // Asked as the workmate, the list still begins with the first user, so it covers the company and
  // not just the person asking.
  const auto reply = Get("/aperm/vendor/getUserList/hil", Page(1, 8), s_workmate);
  ASSERT_EQ(reply.at("result").size(), 2u);
  EXPECT_EQ(reply.at("result")[0].at("loginid"), "13800138001");
  EXPECT_EQ(reply.at("result")[0].at("roles"), "管理员");
  EXPECT_EQ(reply.at("result")[0].at("status"), 1);
}

TEST_F(ListRoutes, BadRequestsAreRefusedWithAMessage) {
  const std::vector<std::string> paths = {"/ordercenterlist/GetTailerList", "/amd/getUsageAddressList",
                                          "/api/get.wallet.list",           "/aperm/vendor/getUserList/hil",
                                          "/api/get.myinvite.user.list",    "/api/get.bonus.detail.list"};
  // 0 and 101 lie just outside the accepted page sizes, while 100 is used with success elsewhere.
  // "2x" must not be read as 2, an empty page number is no default, and an unknown filter is
  // refused instead of being ignored.
  const std::vector<std::pair<std::string, std::string>> paging = {
      {"pager.pageSize", "0"},     {"pager.pageSize", "101"},  {"pager.pageSize", "ten"},
      {"pager.currentPage", "0"},  {"pager.currentPage", "-3"}, {"pager.currentPage", "2x"},
      {"pager.currentPage", ""},   {"search.nothing", "1"}};
  for (const auto& path : paths) {
    for (const auto& [name, value] : paging) {
      SCOPED_TRACE(path + " " + name + "=" + value);
      const auto reply = Get(path, With(Page(1), name, value), s_own);
      // The fallback of -1 keeps an answer without a returnCode from passing as a refusal, and in
      // the tests of good requests from passing as a success.
      EXPECT_EQ(reply.value("returnCode", -1), 0) << reply.dump();
      EXPECT_FALSE(reply.value("message", "").empty());
    }
  }
  // Day filters of the three lists that have them: not yyyy-mm-dd, no such day, end before start.
  const std::vector<std::pair<std::string, std::string>> days = {{"/ordercenterlist/GetTailerList", "expectedPackingDate"},
                                                                 {"/api/get.wallet.list", "createDate"},
                                                                 {"/api/get.bonus.detail.list", "bonusDate"}};
  for (const auto& [path, field] : days) {
    // Both ends are checked on their own: the third case gives only an end, a day February does
    // not have, and the fourth has two good days in the wrong order.
    const std::vector<httplib::Params> cases = {
        With(Page(1), "search." + field, "2026-1-05"),
        With(Page(1), "search." + field, "2026/01/05"),
        With(Page(1), "search." + field + "End", "2026-02-30"),
        With(With(Page(1), "search." + field, "2026-03-02"), "search." + field + "End", "2026-03-01")};
    for (const auto& params : cases) {
      SCOPED_TRACE(path + " " + httplib::detail::params_to_query_str(params));
      const auto reply = Get(path, params, s_own);
      EXPECT_EQ(reply.value("returnCode", -1), 0) << reply.dump();
      EXPECT_FALSE(reply.value("message", "").empty());
    }
    // A range of one day is good, which marks the limit of the last case above: only an end
    // earlier than the start is refused.
    const auto sameDay = Get(path, With(With(Page(1), "search." + field, "2026-03-01"), "search." + field + "End", "2026-03-01"), s_own);
    EXPECT_EQ(sameDay.value("returnCode", -1), 1) << path;
  }
  const auto unknownCategory = Get("/ordercenterlist/GetTailerList", With(Page(1), "ListType", "7"), s_own);
  EXPECT_EQ(unknownCategory.value("returnCode", -1), 0);
  const auto notNumber = Get("/ordercenterlist/GetTailerList", With(Page(1), "search.terminalId", "盐田"), s_own);
  EXPECT_EQ(notNumber.value("returnCode", -1), 0);
  // Signed out: nothing.
  const auto signedOut = Get("/ordercenterlist/GetTailerList", Page(1), Account{});
  EXPECT_EQ(signedOut.value("returnCode", -1), 0);
  EXPECT_FALSE(signedOut.contains("result") && signedOut.at("result").is_array());
}

TEST_F(ListRoutes, APagePastTheEndIsEmptyWithTheTruePageInfo) {
  // Page 99 is not an error and is not moved back to the last page: the answer repeats the number
  // asked for, with 230 / 10 = 23 pages. Page 23 then holds 230 - 220 = 10 rows.
  const auto reply = Get("/ordercenterlist/GetTailerList", Page(99), s_own);
  ASSERT_EQ(reply.value("returnCode", -1), 1);
  EXPECT_TRUE(reply.at("result").empty());
  EXPECT_EQ(reply.at("pageInfo"), (json{{"pages", 23}, {"total", kOwnOrders}, {"pageSize", 10}, {"currentPageInit", 99}}));
  const auto last = Get("/ordercenterlist/GetTailerList", Page(23), s_own);
  EXPECT_EQ(last.at("result").size(), static_cast<std::size_t>(kOwnOrders - 22 * 10));
}

TEST_F(ListRoutes, OrderCategoriesPageTheirGroupAndCountEveryGroup) {
  std::map<int, std::int64_t> byStatus;
  // The status is written into the SQL because Scalar binds a single value, the company.
  for (int status : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
    byStatus[status] = Scalar("SELECT COUNT(*) FROM orders WHERE organisation_id = ?1 AND status = " + std::to_string(status),
                              s_own.companyId);
  }
  // The category 80 gathers statuses 2 to 8, so its expected count is their sum; 1, 9 and 13 are
  // categories of their own.
  const std::int64_t process = byStatus[2] + byStatus[3] + byStatus[4] + byStatus[5] + byStatus[6] + byStatus[7] + byStatus[8];
  const json counts = {{"countAll", kOwnOrders}, {"count1", byStatus[1]}, {"countProcess", process},
                       {"count9", byStatus[9]},  {"count13", byStatus[13]}};
  struct Category {
    const char* listType;
    std::int64_t total;
    std::set<int> statuses;
  };
  const Category categories[] = {{"100", kOwnOrders, {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}},
                                 {"1", byStatus[1], {1}},
                                 {"80", process, {2, 3, 4, 5, 6, 7, 8}},
                                 {"9", byStatus[9], {9}},
                                 {"13", byStatus[13], {13}}};
  for (const auto& category : categories) {
    SCOPED_TRACE(category.listType);
    // The second page is read, so each category needs more than ten orders for the check on the
    // result below. The counts must be the same whichever category is being shown.
    const auto reply = Get("/ordercenterlist/GetTailerList", With(Page(2), "ListType", category.listType), s_own);
    EXPECT_EQ(reply.at("countInfo"), counts);
    EXPECT_EQ(reply.at("pageInfo").at("total"), category.total);
    ASSERT_FALSE(reply.at("result").empty());
    // A tilde sorts after the digits, so the first row passes. After that the dates can be
    // compared as text, because year, month, day and time have fixed widths.
    std::string previous = "~";
    for (const auto& row : reply.at("result")) {
      EXPECT_TRUE(category.statuses.contains(row.at("orderStatus").get<int>())) << row.dump();
      // Newest first.
      EXPECT_LE(row.at("createDate").get<std::string>(), previous);
      previous = row.at("createDate").get<std::string>();
    }
  }
  // A status kept by the triggers after a change is counted in its new group.
  Execute("UPDATE orders SET status = 13 WHERE id = (SELECT MIN(id) FROM orders WHERE organisation_id = ?1 AND status = 1)",
          s_own.companyId);
  const auto after = Get("/ordercenterlist/GetTailerList", Page(1), s_own);
  EXPECT_EQ(after.at("countInfo").at("count1"), byStatus[1] - 1);
  EXPECT_EQ(after.at("countInfo").at("count13"), byStatus[13] + 1);
  EXPECT_EQ(after.at("countInfo").at("countAll"), kOwnOrders);
  // Moves one order back, so that each group has its former size when the next test begins.
  Execute("UPDATE orders SET status = 1 WHERE id = (SELECT MIN(id) FROM orders WHERE organisation_id = ?1 AND status = 13)",
          s_own.companyId);
}

TEST_F(ListRoutes, OrderFiltersNarrowTheRowsAndTheCounts) {
  // The statement list: finished orders of one terminal, packed in a date range, settled.
  auto params = Page(1, 100);
  params.emplace("search.orderStatus", "9");
  params.emplace("search.terminalId", "101");
  params.emplace("search.expectedPackingDate", "2025-01-01");
  params.emplace("search.expectedPackingDateEnd", "2026-06-30");
  const auto reply = Get("/ordercenterlist/GetTailerList", params, s_own);
  ASSERT_EQ(reply.value("returnCode", -1), 1) << reply.dump();
  // The end day counts in full, so the SQL asks for days before 2026-07-01. Compared as text,
  // "2026-06-30 14:00:00" is greater than "2026-06-30", and a plain <= on the day would lose it.
  const auto expected = Scalar(
      "SELECT COUNT(*) FROM orders WHERE organisation_id = ?1 AND status = 9 AND terminal_id = 101 AND "
      "expected_packing_date >= '2025-01-01' AND expected_packing_date < '2026-07-01'",
      s_own.companyId);
  // Without a match the loop below would check nothing and result[0] would not exist, so the test
  // stops here.
  ASSERT_GT(expected, 0);
  EXPECT_EQ(reply.at("pageInfo").at("total"), expected);
  EXPECT_EQ(reply.at("countInfo").at("count9"), expected);
  // The counts obey the filters as well: with only finished orders let through, the waiting group
  // is empty.
  EXPECT_EQ(reply.at("countInfo").at("count1"), 0);
  for (const auto& row : reply.at("result")) {
    EXPECT_EQ(row.at("orderStatusDesc"), "已完成");
    EXPECT_EQ(row.at("terminalId"), 101);
    const auto packed = row.at("expectedPackingDate").get<std::string>();
    EXPECT_GE(packed, "2025-01-01");
    EXPECT_LE(packed, "2026-06-30 23:59:59");
    EXPECT_FALSE(row.at("containerNo").get<std::string>().empty());
    EXPECT_EQ(row.at("factoryFulladdress").get<std::string>().rfind("广东省深圳市福田区", 0), 0u);
  }
  // Text filters match anywhere, literally.
  const auto first = reply.at("result")[0];
  const auto so = first.at("so").get<std::string>();
  // Leaving out the first two characters means a filter that matched only from the start would not
  // find the order. It must also be among the ten newest matches, as just the first page is read.
  const auto bySo = Get("/ordercenterlist/GetTailerList", With(Page(1), "search.so", so.substr(2)), s_own);
  const auto& found = bySo.at("result");
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const json& row) { return row.at("orderNo") == first.at("orderNo"); }));
  EXPECT_LT(bySo.at("pageInfo").at("total").get<std::int64_t>(), kOwnOrders);
  // An unescaped percent sign in a LIKE pattern would match all 230 orders; taken literally it is
  // in no booking number, so the total is 0.
  const auto wildcard = Get("/ordercenterlist/GetTailerList", With(Page(1), "search.so", "%"), s_own);
  EXPECT_EQ(wildcard.at("pageInfo").at("total"), 0);
  // Blank filters count as absent.
  const auto blank = Get("/ordercenterlist/GetTailerList", With(Page(1), "search.so", "   "), s_own);
  EXPECT_EQ(blank.at("pageInfo").at("total"), kOwnOrders);
}

// Every page of a list, read one after another, gives the list's rows in its order exactly once,
// also where rows share their time (then the newer id comes first), at every page size, under
// every kind of filter, and again after the company's orders changed (rows added, moved to
// another status group, taken away).
TEST_F(ListRoutes, PagesTogetherAreTheListInItsOrderBeforeAndAfterChanges) {
  struct Case {
    const char* name;
    httplib::Params params;
    std::string where;  // on orders o, after the company's own
  };
  // Each case says the same thing twice, as request parameters and as SQL on orders o, and the two
  // must be changed together. An end day in the parameters becomes "before the next day" in the
  // SQL.
  const Case cases[] = {
      {"every order", {}, "1"},
      {"in progress", {{"ListType", "80"}}, "o.status BETWEEN 2 AND 8"},
      {"one status", {{"search.orderStatus", "9"}}, "o.status = 9"},
      {"one terminal, in progress",
       {{"ListType", "80"}, {"search.terminalId", "101"}},
       "o.terminal_id = 101 AND o.status BETWEEN 2 AND 8"},
      {"packing days and settlement",
       {{"search.expectedPackingDate", "2025-06-01"}, {"search.expectedPackingDateEnd", "2026-06-30"}, {"search.payType", "0"}},
       "o.expected_packing_date >= '2025-06-01' AND o.expected_packing_date < '2026-07-01' AND o.pay_type = 0"},
      {"booking number", {{"search.so", "1"}}, "o.so LIKE '%1%'"},
  };
  // The list as the store has it at this moment, read anew for each check. The id decides between
  // orders of one time, so there is just one right order to compare with.
  const auto expected = [](const std::string& where) {
    const auto lock = s_db->Lock();
    auto statement = s_db->Prepare("SELECT order_no FROM orders o WHERE o.organisation_id = ?1 AND " + where +
                                   " ORDER BY o.created_at DESC, o.id DESC");
    statement.BindAll(s_own.companyId);
    std::vector<std::string> orders;
    while (statement.Step()) {
      orders.push_back(statement.Text(0));
    }
    return orders;
  };
  // A failed ASSERT in here leaves the lambda but not the test, so the later changes and checks
  // still run; the trace names the step that failed.
  const auto check = [&](const char* when) {
    for (const auto& item : cases) {
      for (const int size : {7, 10}) {
        SCOPED_TRACE(std::string(when) + ", " + item.name + ", " + std::to_string(size) + " a page");
        const auto rows = expected(item.where);
        ASSERT_FALSE(rows.empty());
        // Division rounded up: 230 rows at 7 a page give (230 + 6) / 7 = 33 pages, the last with 6
        // rows, while at 10 a page they fill 23.
        const auto pages = static_cast<int>((rows.size() + size - 1) / size);
        std::vector<std::string> listed;
        // The last page first, so that a deep page is the first one read after a change.
        for (int page = pages; page >= 1; --page) {
          auto params = Page(page, size);
          for (const auto& [name, value] : item.params) {
            // Replaces and does not add, since Page has already set ListType to 100 and some cases
            // need 80.
            params = With(params, name, value);
          }
          const auto reply = Get("/ordercenterlist/GetTailerList", params, s_own);
          ASSERT_EQ(reply.value("returnCode", -1), 1) << reply.dump();
          EXPECT_EQ(reply.at("pageInfo"), (json{{"pages", pages}, {"total", rows.size()}, {"pageSize", size},
                                               {"currentPageInit", page}}));
          std::vector<std::string> onPage;
          for (const auto& row : reply.at("result")) {
            onPage.push_back(row.at("orderNo").get<std::string>());
          }
          // The pages are read from last to first, so each goes in front of those already there.
          // The finished vector is then in list order, and a row missing, repeated or misplaced at
          // a page border makes it differ from the store's.
          listed.insert(listed.begin(), onPage.begin(), onPage.end());
        }
        EXPECT_EQ(listed, rows);
      }
    }
  };
  check("as filled");

  // Three orders with the very time of one in the middle of the list, one of them in progress.
  const auto middle = Scalar("SELECT id FROM orders WHERE organisation_id = ?1 ORDER BY created_at LIMIT 1 OFFSET 115",
                             s_own.companyId);
  for (const auto& [suffix, status] : {std::pair{"-tA", 9}, std::pair{"-tB", 3}, std::pair{"-tC", 13}}) {
    // Copies the middle order with its created_at, so only the id can order the copies. The suffix
    // gives each a new number, by which they are found and deleted later.
    Execute("INSERT INTO orders(order_no, organisation_id, user_id, order_type, form_id, from_terminal_city_id, "
            "from_terminal_city_name, terminal_id, terminal_name, expected_packing_date, customs_type, customs_type_name, "
            "is_weight, so, estimate_gross_weight, pay_type, total_fee_fen, status, created_at, container_no) "
            "SELECT order_no || ?2, organisation_id, user_id, order_type, form_id, from_terminal_city_id, "
            "from_terminal_city_name, terminal_id, terminal_name, expected_packing_date, customs_type, customs_type_name, "
            "is_weight, so, estimate_gross_weight, pay_type, total_fee_fen, ?3, created_at, container_no FROM orders "
            "WHERE id = ?1",
            middle, suffix, status);
  }
  check("with three orders of one time");
  // Single orders changed one at a time, as the platform changes them: the kept keys follow the
  // rows the store names. One order moves into the orders in progress, one takes the time of the
  // middle order, one goes to another company and one of the three new ones goes.
  const auto waiting = Scalar("SELECT id FROM orders WHERE organisation_id = ?1 AND status = 1 ORDER BY id LIMIT 1",
                              s_own.companyId);
  const auto late = Scalar("SELECT id FROM orders WHERE organisation_id = ?1 ORDER BY created_at DESC LIMIT 1",
                           s_own.companyId);
  const auto moved = Scalar("SELECT id FROM orders WHERE organisation_id = ?1 ORDER BY created_at LIMIT 1 OFFSET 40",
                            s_own.companyId);
  // The old time and terminal are read before the updates, because the step that puts the orders
  // back has nothing else to take them from.
  const auto lateTime = Scalar("SELECT created_at FROM orders WHERE id = ?1", late);
  const auto waitingTerminal = Scalar("SELECT terminal_id FROM orders WHERE id = ?1", waiting);
  Execute("UPDATE orders SET status = 3, terminal_id = 101 WHERE id = ?1", waiting);
  Execute("UPDATE orders SET created_at = (SELECT created_at FROM orders WHERE id = ?2) WHERE id = ?1", late, middle);
  // The order leaves this company's list without being deleted, so a list that kept it would show
  // another company's order.
  Execute("UPDATE orders SET organisation_id = ?2 WHERE id = ?1", moved, s_other.companyId);
  Execute("DELETE FROM orders WHERE organisation_id = ?1 AND order_no LIKE '%-tB'", s_own.companyId);
  check("with single orders changed");
  Execute("UPDATE orders SET organisation_id = ?2 WHERE id = ?1", moved, s_own.companyId);
  Execute("UPDATE orders SET created_at = ?2 WHERE id = ?1", late, lateTime);
  Execute("UPDATE orders SET status = 1, terminal_id = ?2 WHERE id = ?1", waiting, waitingTerminal);
  check("with those orders back");
  // Changes many orders in one statement, unlike the single changes above.
  Execute("UPDATE orders SET status = 2 WHERE organisation_id = ?1 AND status = 1 AND id % 3 = 0", s_own.companyId);
  check("with waiting orders accepted");
  Execute("UPDATE orders SET status = 1 WHERE organisation_id = ?1 AND status = 2 AND id % 3 = 0", s_own.companyId);
  // In LIKE the underscore stands for one character, so this removes the copies still left, -tA
  // and -tC. The company is then back at 230 orders, which the statistics test counts on.
  Execute("DELETE FROM orders WHERE organisation_id = ?1 AND order_no LIKE '%-t_'", s_own.companyId);
  check("as filled again");
}

// The other lists page the same way: the point list, newest first, across page sizes.
TEST_F(ListRoutes, PointPagesTogetherAreTheUsersPointsInTheirOrder) {
  std::vector<std::string> expected;
  {
    const auto lock = s_db->Lock();
    auto statement =
        s_db->Prepare("SELECT bargain_no FROM bonus_entries WHERE user_id = ?1 ORDER BY created_at DESC, id DESC");
    statement.BindAll(s_own.userId);
    while (statement.Step()) {
      expected.push_back(statement.Text(0));
    }
  }
  // More than ten points make at least two pages at either size, so the order across a page border
  // is really tested.
  ASSERT_GT(expected.size(), 10u);
  for (const int size : {3, 9}) {
    SCOPED_TRACE(size);
    std::vector<std::string> listed;
    // The total is checked on each page, including the empty one that ends the loop.
    for (int page = 1;; ++page) {
      const auto reply = Get("/api/get.bonus.detail.list", Page(page, size), s_own);
      ASSERT_EQ(reply.at("pageInfo").at("total"), expected.size());
      if (reply.at("result").empty()) {
        break;
      }
      for (const auto& row : reply.at("result")) {
        listed.push_back(row.at("bargainNo").get<std::string>());
      }
    }
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(ListRoutes, WalletAndPointDaysAreThePlatformsLocalDays) {
  // The credit lies ten days back, the payment one day back (2026-11-29 08:53 local).
  const auto day = [](const char* from, const char* to) {
    return With(With(Page(1), "search.createDate", from), "search.createDateEnd", to);
  };
  // Start and end day both belong to the range. The payment is found on the 29th, nothing on the
  // 30th, and the whole of November also takes in the credit of the 20th.
  EXPECT_EQ(Get("/api/get.wallet.list", day("2026-11-29", "2026-11-29"), s_own).at("pageInfo").at("total"), 1);
  EXPECT_EQ(Get("/api/get.wallet.list", day("2026-11-30", "2026-11-30"), s_own).at("pageInfo").at("total"), 0);
  EXPECT_EQ(Get("/api/get.wallet.list", day("2026-11-01", "2026-11-30"), s_own).at("pageInfo").at("total"), 2);
  const auto payments = Get("/api/get.wallet.list", With(Page(1), "search.bargainTypeId", "1"), s_own);
  ASSERT_EQ(payments.at("result").size(), 1u);
  EXPECT_EQ(payments.at("result")[0].at("bargainTypeName"), "付款");
  // The sign of the amount chooses the column: -80000 fen is shown as 800.00 going out, with the
  // incoming column empty. The balance of 420000 fen is shown as 4200.00.
  EXPECT_EQ(payments.at("result")[0].at("outgoings"), "800.00");
  EXPECT_EQ(payments.at("result")[0].at("incomings"), "");
  EXPECT_EQ(payments.at("result")[0].at("balance"), "4200.00");
  // The time of day shows the zone: the same moment is 00:53:20 in UTC.
  EXPECT_EQ(payments.at("result")[0].at("createDate"), "2026-11-29 08:53:20");
  const auto points = Get("/api/get.bonus.detail.list", With(With(Page(1), "search.bonusDate", "2026-11-29"),
                                                           "search.bonusDateEnd", "2026-11-29"), s_own);
  ASSERT_EQ(points.at("result").size(), 1u);
  EXPECT_EQ(points.at("result")[0].at("incomings"), 12);
}

TEST_F(ListRoutes, WelcomeFiguresAreTheCompanysWalletAndTheUsersPoints) {
  // Works whether or not the company already has a wallet row. The figure comes from this table,
  // as the company's entries end at 420000 fen and the answer must show 420050.
  Execute("INSERT INTO wallets(organisation_id, balance_fen, updated_at) VALUES (?1, 420050, ?2) "
          "ON CONFLICT(organisation_id) DO UPDATE SET balance_fen = 420050",
          s_own.companyId, kNow);
  const auto front = Get("/api/get.reriz.front", {{"i", "0"}}, s_own);
  ASSERT_EQ(front.value("returnCode", -1), 1) << front.dump();
  // Compared as JSON text, which shows that the amount is a number without a trailing zero,
  // 4200.5, and not a string like those in the wallet list.
  EXPECT_EQ(front.at("result").at("wallet").at("totalAmount").dump(), "4200.5");
  EXPECT_EQ(front.at("result").at("bonusPoint").at("totalNum"), 12);
  // The workmate sees the same wallet but no points: the one belongs to the company, the other to
  // the user.
  const auto workmate = Get("/api/get.reriz.front", {{"i", "0"}}, s_workmate);
  EXPECT_EQ(workmate.at("result").at("wallet").at("totalAmount").dump(), "4200.5");
  EXPECT_EQ(workmate.at("result").at("bonusPoint").at("totalNum"), 0);
  EXPECT_EQ(Get("/api/get.reriz.front", {{"i", "0"}}, Account{}).value("returnCode", -1), 0);
}

TEST_F(ListRoutes, StatisticsCountTheCompanysOrdersByPortAreaAndMonth) {
  const auto reply = Get("/api/get.terminal.month.data", {{"i", "0"}}, s_own);
  ASSERT_EQ(reply.value("returnCode", -1), 1) << reply.dump();
  const auto& terminal = reply.at("result").at("terminal");
  EXPECT_EQ(terminal.at("total"), kOwnOrders);
  EXPECT_EQ(terminal.at("yict"), Scalar("SELECT COUNT(*) FROM orders WHERE organisation_id = ?1 AND terminal_id = 101",
                                        s_own.companyId));
  // The four port areas must add up to the total, so an order counted in none of them or in two
  // would show.
  EXPECT_EQ(terminal.at("shekou").get<std::int64_t>() + terminal.at("yict").get<std::int64_t>() +
                terminal.at("huangpu").get<std::int64_t>() + terminal.at("nansha").get<std::int64_t>(),
            kOwnOrders);
  // The orders reach two years back: the series starts in the month of the first one and ends now.
  const auto& months = reply.at("result").at("monthdata");
  EXPECT_EQ(reply.at("result").at("startYear"), 2024);
  EXPECT_EQ(reply.at("result").at("startMonth"), 12);
  // December 2024 to November 2026 is 1 + 12 + 11 = 24 months. The sum below then shows that no
  // order falls outside the series.
  EXPECT_EQ(months.size(), 24u);
  std::int64_t sum = 0;
  for (const auto& month : months) {
    sum += month.get<std::int64_t>();
  }
  EXPECT_EQ(sum, kOwnOrders);

  // A company without orders: six empty months ending with the current one.
  const auto empty = Add("13600136001", "新公司");
  const auto none = Get("/api/get.terminal.month.data", {{"i", "0"}}, empty);
  EXPECT_EQ(none.at("result").at("monthdata"), json::array({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(none.at("result").at("startYear"), 2026);
  EXPECT_EQ(none.at("result").at("startMonth"), 6);
  EXPECT_EQ(none.at("result").at("terminal").at("total"), 0);
}


// Filled orders look like lived ones in their detail: a container type, the freight, and every
// status they passed through; and they are the company's past, not news for its signed-in users.
TEST_F(ListRoutes, FilledOrdersCarryTheirContainersAndStatusTrailWithoutNotices) {
  // A company of its own keeps these orders out of the numbers the other tests expect.
  const auto filled = Add("13500135001", "填充公司");
  EXPECT_TRUE(server::orderlife::TakeStatusNotices(*s_db, filled.userId, filled.companyId).empty());
  server::lists::FillOrders(*s_db, filled.userId, 20, kNow);
  // Asked before and after the fill: twenty orders with a full trail must still give the user no
  // notice.
  EXPECT_TRUE(server::orderlife::TakeStatusNotices(*s_db, filled.userId, filled.companyId).empty());

  // Counts the company's orders that meet a condition on o. A result of 20 means that all of them
  // do, and a condition describing a fault must give 0.
  const auto scalar = [&](const std::string& where) {
    return Scalar("SELECT COUNT(*) FROM orders o WHERE o.organisation_id = ?1 AND " + where, filled.companyId);
  };
  EXPECT_EQ(scalar("1"), 20);
  EXPECT_EQ(scalar("(SELECT COUNT(*) FROM order_containers c WHERE c.order_id = o.id) = 1"), 20);
  EXPECT_EQ(
      scalar("(SELECT amount_fen FROM order_fees f WHERE f.order_id = o.id AND f.fee_type = 'freight') = o.total_fee_fen"),
      20);
  // The trail starts waiting and ends at the order's status, one change per status passed.
  EXPECT_EQ(scalar("(SELECT status FROM order_status_history h WHERE h.order_id = o.id ORDER BY h.id LIMIT 1) = 1"), 20);
  EXPECT_EQ(scalar("(SELECT status FROM order_status_history h WHERE h.order_id = o.id ORDER BY h.id DESC LIMIT 1) "
                   "= o.status"),
            20);
  // Looks for exceptions. An order at status 5 must have five entries, 1 to 5, so the number of
  // entries equals the status; 13 is left out because such an order does not pass through twelve
  // others.
  EXPECT_EQ(scalar("o.status <> 13 AND (SELECT COUNT(*) FROM order_status_history h WHERE h.order_id = o.id) "
                   "<> o.status"),
            0);
  // The counts are the orders', and the triggers that keep them are back for later orders.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM order_status_counts c WHERE c.organisation_id = ?1 AND c.count <> "
                   "(SELECT COUNT(*) FROM orders o WHERE o.organisation_id = c.organisation_id AND o.status = c.status)",
                   filled.companyId),
            0);
  {
    const auto lock = s_db->Lock();
    auto triggers = s_db->Prepare(
        "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND name IN ('orders_counted_insert', "
        "'orders_listed_insert')");
    triggers.Step();
    EXPECT_EQ(triggers.Int(0), 2);
  }
  // A second fill on a company that already has orders must add to the kept counts and not start
  // them again: 20 + 5 = 25.
  server::lists::FillOrders(*s_db, filled.userId, 5, kNow);
  EXPECT_EQ(Scalar("SELECT SUM(count) FROM order_status_counts WHERE organisation_id = ?1", filled.companyId), 25);
}

}  // namespace
