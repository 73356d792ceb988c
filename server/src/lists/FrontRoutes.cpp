// The welcome page of the account centre: the wallet and point balances, and the company's order
// statistics by port area and by month.
#include "accounts/SessionRoutes.h"
#include "http/ListRequest.h"
#include "lists/ListRoutes.h"
#include "wallet/Ledger.h"

#include <algorithm>
#include <array>
#include <utility>

namespace server::lists {

namespace {

using nlohmann::json;

// The statistics' four port areas and the terminals counted in each.
constexpr std::array<const char*, 4> kStatisticsAreas{"shekou", "yict", "huangpu", "nansha"};
// Each area named here must also be in kStatisticsAreas: TerminalCounts reads the old count as a
// number, which throws if the area was not set to 0 first.
constexpr std::array<std::pair<std::int64_t, const char*>, 12> kTerminalAreas{{{101, "yict"},
                                                                              {102, "shekou"},
                                                                              {103, "shekou"},
                                                                              {104, "shekou"},
                                                                              {105, "shekou"},
                                                                              {201, "nansha"},
                                                                              {202, "nansha"},
                                                                              {203, "nansha"},
                                                                              {204, "nansha"},
                                                                              {205, "huangpu"},
                                                                              {206, "huangpu"},
                                                                              {207, "huangpu"}}};

// Months before the current one that the monthly series shows at least.
constexpr int kShortestHistory = 5;

// The two balances have different owners: the wallet belongs to the company, the points to the
// user.
json Front(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  const auto balance = wallet::Balance(context.db, user.organisationId);
  const auto lock = context.db.Lock();
  // Entries carry the running balance, so the newest one holds the current points and no sum is
  // needed. The id decides between entries with the same created_at; a user without entries has 0.
  auto points = context.db.Prepare(
      "SELECT balance_after FROM bonus_entries WHERE user_id = ?1 ORDER BY created_at DESC, id DESC LIMIT 1");
  points.BindAll(user.id);
  const std::int64_t pointBalance = points.Step() ? points.Int(0) : 0;
  return http::Ok(
      {{"wallet", {{"totalAmount", wallet::YuanNumber(balance)}}}, {"bonusPoint", {{"totalNum", pointBalance}}}});
}

// All areas start at 0, so the page gets each of them even without orders. Terminals missing from
// kTerminalAreas count nowhere, not even in the total: 3 orders at 102, 4 at 103 and 5 at an
// unlisted terminal give shekou 7 and total 7.
json TerminalCounts(store::Database& db, std::int64_t organisationId) {
  json counts = {{"total", 0}};
  for (const auto* area : kStatisticsAreas) {
    counts[area] = 0;
  }
  auto statement =
      db.Prepare("SELECT terminal_id, COUNT(*) FROM orders WHERE organisation_id = ?1 GROUP BY terminal_id");
  statement.BindAll(organisationId);
  std::int64_t total = 0;
  while (statement.Step()) {
    const auto terminal = statement.Int(0);
    const auto area = std::find_if(kTerminalAreas.begin(), kTerminalAreas.end(),
                                   [terminal](const auto& entry) { return entry.first == terminal; });
    if (area != kTerminalAreas.end()) {
      counts[area->second] = counts[area->second].get<std::int64_t>() + statement.Int(1);
      total += statement.Int(1);
    }
  }
  counts["total"] = total;
  return counts;
}

// The series starts five months back or at the company's first order, whichever is earlier. In
// June it starts in January and has six values; with a first order in the previous November it has
// eight.
json MonthData(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  const auto current = http::MonthOf(context.clock());
  auto start = http::AddMonths(current, -kShortestHistory);
  // Held until the response is built, because TerminalCounts takes no lock of its own.
  const auto lock = context.db.Lock();
  auto first = context.db.Prepare("SELECT MIN(created_at) FROM orders WHERE organisation_id = ?1");
  first.BindAll(user.organisationId);
  // MIN over no orders still returns a row, holding NULL, so a successful Step alone does not mean
  // there is a first order.
  if (first.Step() && !first.IsNull(0)) {
    const auto firstMonth = http::MonthOf(first.Int(0));
    if (http::MonthStart(firstMonth) < http::MonthStart(start)) {
      start = firstMonth;
    }
  }
  auto count = context.db.Prepare(
      "SELECT COUNT(*) FROM orders WHERE organisation_id = ?1 AND created_at >= ?2 AND created_at < ?3");
  json months = json::array();
  // Months without orders add a 0, so a value's position is its distance in months from startYear
  // and startMonth. The range includes the month's start and excludes the next one's, so an order
  // on the boundary is counted once.
  for (auto month = start; http::MonthStart(month) <= http::MonthStart(current); month = http::AddMonths(month, 1)) {
    count.Reset();
    count.BindAll(user.organisationId, http::MonthStart(month), http::MonthStart(http::AddMonths(month, 1)));
    count.Step();
    months.push_back(count.Int(0));
  }
  // The terminal counts have no date limit, and the monthly ones no terminal limit, so their sums
  // can differ.
  return http::Ok({{"terminal", TerminalCounts(context.db, user.organisationId)},
                   {"monthdata", std::move(months)},
                   {"startYear", start.year},
                   {"startMonth", start.month}});
}

}  // namespace

void RegisterFrontRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/api/get.reriz.front", [&context](http::Call& call) { return Front(call, context); });
  router.Jsonp("/api/get.terminal.month.data", [&context](http::Call& call) { return MonthData(call, context); });
}

}  // namespace server::lists
