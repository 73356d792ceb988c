// The wallet's entries and the member points as the account centre lists them, and the
// transaction-type maps of both.
#include "accounts/SessionRoutes.h"
#include "http/PagedList.h"
#include "wallet/Ledger.h"
#include "wallet/WalletRoutes.h"

namespace server::wallet {

namespace {

using nlohmann::json;

// Member-point transaction types: 2 points earned by an order.
const char* PointTypeName(std::int64_t type) { return type == 2 ? "下单" : ""; }

// EntryRow reads these columns by position, so a change of order here must be made there too.
constexpr const char* kEntryColumns = "id, created_at, bargain_no, bargain_type, content, amount_fen, balance_after_fen";

// Amounts go out as text, split by sign: -350 fen gives incomings "" and outgoings "3.50". The
// balance is always filled.
json EntryRow(const store::Row& row) {
  const Fen amount = row.Int(5);
  return {{"id", row.Int(0)},
          {"createDate", http::LocalTimeText(row.Int(1))},
          {"bargainNo", row.Text(2)},
          {"bargainTypeId", row.Int(3)},
          {"bargainTypeName", BargainTypeName(row.Int(3))},
          {"content", row.Text(4)},
          {"incomings", amount > 0 ? YuanText(amount) : ""},
          {"outgoings", amount < 0 ? YuanText(-amount) : ""},
          {"balance", YuanText(row.Int(6))}};
}

// What both ledgers are filtered by: the days of the entries, from one to another, and a part
// of the bargain number.
void AddDaysAndBargain(http::Conditions& where, const http::ListFilters& filters, const char* fromDay,
                       const char* toDay) {
  // The days form a half-open range: from the start of the first day up to, but not including, the
  // day after the last. The same day given twice therefore selects that whole day, and either end
  // may be left out.
  if (const auto from = filters.Text(fromDay)) {
    where.Add("created_at >= ?", http::DayStart(*from));
  }
  if (const auto to = filters.Text(toDay)) {
    where.Add("created_at < ?", http::DayAfter(*to));
  }
  // The backslash named in the ESCAPE clause has to be the character ContainsPattern escapes with;
  // the two must change together.
  if (const auto bargainNo = filters.Text("bargainNo")) {
    where.Add("bargain_no LIKE ? ESCAPE '\\'", http::ContainsPattern(*bargainNo));
  }
}

// Entries are selected by the user's company, so colleagues see the same list. The sort takes the
// id after the time, which gives entries of the same moment a fixed order across pages.
json WalletList(http::Call& call, http::Context& context, http::PageStartCache& starts) {
  const auto user = accounts::RequireUser(call, context);
  const auto paging = http::PagingOf(call);
  const http::ListQuery list{"FROM wallet_entries", WalletEntryConditions(call, user.organisationId),
                             {"created_at", "id", true}, {"wallet_entries", user.organisationId}};
  return http::PagedList(context.db, starts, paging, kEntryColumns, list, EntryRow);
}

// Member points, the user's own: the point balance moves by whole points.
json PointList(http::Call& call, http::Context& context, http::PageStartCache& starts) {
  const auto user = accounts::RequireUser(call, context);
  const auto paging = http::PagingOf(call);
  // Both lists share one cache of page starts, so the last pair carries the table name beside the
  // owner: user 5 and company 5 would otherwise be the same owner.
  const http::ListQuery list{"FROM bonus_entries", PointEntryConditions(call, user.id), {"created_at", "id", true},
                             {"bonus_entries", user.id}};
  return http::PagedList(context.db, starts, paging,
                         "id, created_at, bargain_no, business_type, content, amount, balance_after", list,
                         [](const store::Row& row) {
                           // Points are plain counts, so they go out as JSON numbers, not as yuan
                           // text: 30 gives incomings 30 and outgoings "", and -30 the reverse.
                           const auto points = row.Int(5);
                           return json{{"id", row.Int(0)},
                                       {"bonusDate", http::LocalTimeText(row.Int(1))},
                                       {"bargainNo", row.Text(2)},
                                       {"businessTypeId", row.Int(3)},
                                       {"businessTypeName", PointTypeName(row.Int(3))},
                                       {"content", row.Text(4)},
                                       {"incomings", points > 0 ? json(points) : json("")},
                                       {"outgoings", points < 0 ? json(-points) : json("")},
                                       {"balance", row.Int(6)}};
                         });
}

// A catalogue as the page reads it: type ids as keys, names as values.
json TypeMap(std::initializer_list<std::int64_t> ids, const char* (*name)(std::int64_t)) {
  // Starts as an object so that an empty list of ids would give {} and not null. The ids become
  // text keys: 1 to 4 for the wallet, "2" alone for points.
  json map = json::object();
  for (const auto id : ids) {
    map[std::to_string(id)] = name(id);
  }
  return http::Ok(std::move(map));
}

}  // namespace

// The page and the spreadsheet both select through this, so a filter added here reaches both. The
// company condition is added whatever the call contains, and the filters can only narrow it.
http::Conditions WalletEntryConditions(const http::Call& call, std::int64_t organisationId) {
  const http::ListFilters filters(call, {{"createDate", http::FilterKind::Day},
                                         {"createDateEnd", http::FilterKind::Day},
                                         {"bargainNo", http::FilterKind::Text},
                                         {"bargainTypeId", http::FilterKind::Number}});
  http::Conditions where;
  where.Add("organisation_id = ?", organisationId);
  AddDaysAndBargain(where, filters, "createDate", "createDateEnd");
  if (const auto type = filters.Number("bargainTypeId")) {
    where.Add("bargain_type = ?", *type);
  }
  return where;
}

// Tied to the user, not the company, and without a type filter. It shares the day and number
// conditions with the wallet but reads the days under their own names.
http::Conditions PointEntryConditions(const http::Call& call, std::int64_t userId) {
  const http::ListFilters filters(call, {{"bonusDate", http::FilterKind::Day},
                                         {"bonusDateEnd", http::FilterKind::Day},
                                         {"bargainNo", http::FilterKind::Text}});
  http::Conditions where;
  where.Add("user_id = ?", userId);
  AddDaysAndBargain(where, filters, "bonusDate", "bonusDateEnd");
  return where;
}

void RegisterWalletListRoutes(http::Router& router, http::Context& context) {
  // Both list handlers hold a copy of this pointer, so the cache outlives this function. The
  // context is captured by reference and must outlive the router's handlers.
  const auto starts = std::make_shared<http::PageStartCache>();
  router.Jsonp("/api/get.wallet.list",
               [&context, starts](http::Call& call) { return WalletList(call, context, *starts); });
  router.Jsonp("/api/get.bonus.detail.list",
               [&context, starts](http::Call& call) { return PointList(call, context, *starts); });
  router.Jsonp("/api/get.bargaintype.map", [](http::Call&) { return TypeMap({1, 2, 3, 4}, BargainTypeName); });
  router.Jsonp("/api/get.bonus.bargaintype.map", [](http::Call&) { return TypeMap({2}, PointTypeName); });
}

}  // namespace server::wallet
