// The search filters of the lists other than the order list, on any query string, run as their
// routes run them: the wallet list and the member points (days and a bargain number, the
// wallet's transaction type), the world ports (a keyword) and the account lists (no filters).
// Input: "list|query", list one of wallet, points, ports, account. A request is refused with
// one of the list refusals, or every row it lists meets every filter, read here on its own from
// the row as the list shows it, and none that meets them all is missed.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzText.h"
#include "http/Lists.h"
#include "http/Message.h"
#include "http/Sessions.h"
#include "http/Text.h"
#include "porttools/PortToolRoutes.h"
#include "store/Database.h"
#include "wallet/WalletRoutes.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace server;

// As SQLite's LIKE compares: the case of ASCII letters only is ignored.
bool Contains(const std::string& haystack, const std::string& needle) {
  return fuzz::Lower(haystack).find(fuzz::Lower(needle)) != std::string::npos;
}

// The first non-blank value of search.<name>, as the filters take it.
std::optional<std::string> Wanted(const http::Params& params, const std::string& name) {
  const auto [first, last] = params.equal_range("search." + name);
  for (auto it = first; it != last; ++it) {
    if (auto text = fuzz::Trim(it->second); !text.empty()) return text;
  }
  return std::nullopt;
}

bool OffersOnly(const http::Params& params, std::initializer_list<std::string_view> offered) {
  for (const auto& [name, value] : params) {
    if (name.starts_with("search.") &&
        std::find(offered.begin(), offered.end(), std::string_view(name).substr(7)) == offered.end()) {
      return false;
    }
  }
  return true;
}

std::set<std::int64_t> Listed(store::Database& db, const std::string& table, const http::Conditions& where) {
  auto query = db.Prepare("SELECT id FROM " + table + (where.Count() ? " WHERE " + where.Sql() : "") + " ORDER BY id");
  where.BindTo(query);
  std::set<std::int64_t> listed;
  while (query.Step()) listed.insert(query.Int(0));
  return listed;
}

// Year, month and day of a date as the list writes it ("2026-03-01 08:00:00", the year as long
// as it is), to compare by the calendar.
std::tuple<int, int, int> DayOf(const std::string& text) {
  int year = 0, month = 0, day = 0;
  std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day);
  return {year, month, day};
}

struct Entry {
  std::int64_t id;
  std::int64_t owner;  // company of a wallet entry, user of a point entry
  std::int64_t createdAt;
  std::string bargainNo;
  std::int64_t type;
};

// Wallet entries or member points: the days of the entries as the list shows them, a part of
// the bargain number, and for the wallet the transaction type.
void CheckEntries(store::Database& db, const http::Call& call, bool wallet) {
  const auto& params = call.Request().params;
  const std::string fromName = wallet ? "createDate" : "bonusDate";
  std::optional<http::Conditions> where;
  try {
    where = wallet ? server::wallet::WalletEntryConditions(call, 1) : server::wallet::PointEntryConditions(call, 1);
  } catch (const http::RouteFailure& refusal) {
    fuzz::Require(fuzz::kListRefusals.contains(refusal.what()), "a refusal is one of the list refusals");
    if (std::string(refusal.what()) == "未知的查询条件") {
      fuzz::Require(!(wallet ? OffersOnly(params, {"createDate", "createDateEnd", "bargainNo", "bargainTypeId"})
                             : OffersOnly(params, {"bonusDate", "bonusDateEnd", "bargainNo"})),
                    "only a filter the list does not offer is unknown");
    }
    return;
  }
  const auto from = Wanted(params, fromName);
  const auto to = Wanted(params, fromName + "End");
  const auto bargainNo = Wanted(params, "bargainNo");
  const auto typeText = wallet ? Wanted(params, "bargainTypeId") : std::nullopt;
  const std::optional<std::int64_t> type = typeText ? std::optional(std::stoll(*typeText)) : std::nullopt;
  for (const auto& day : {from, to}) {
    if (day) {
      fuzz::Require(http::LocalTimeText(http::DayStart(*day)) == *day + " 00:00:00" &&
                        http::LocalTimeText(http::DayAfter(*day) - 1) == *day + " 23:59:59",
                    "a filter's day runs from its first to its last second");
    }
  }
  fuzz::Require(!from || !to || *from <= *to, "a range ends after it starts");

  // Entries at the edges of the range, around the bargain number searched, and another owner's.
  const auto start = http::DayStart(from.value_or(to.value_or("2026-03-01")));
  const auto end = http::DayAfter(to.value_or(from.value_or("2026-03-01")));
  const auto b = bargainNo.value_or("CZ");
  const auto n = type.value_or(3);
  const std::vector<Entry> entries = {{1, 1, start - 1, b, n},        {2, 1, start, "a" + b + "z", n},
                                      {3, 1, end - 1, fuzz::Lower(b), n},   {4, 1, end, b, n},
                                      {5, 1, start, "100%_\\", n},     {6, 1, start + 3600, b, n == 0 ? 1 : n / 2},
                                      {7, 2, start, b, n},            {8, 1, end - 1, "", n}};
  db.Execute("DELETE FROM entries");
  for (const auto& e : entries) {
    db.Prepare("INSERT INTO entries VALUES (?1, ?2, ?2, ?3, ?4, ?5)")
        .BindAll(e.id, e.owner, e.createdAt, e.bargainNo, e.type)
        .Run();
  }
  const auto listed = Listed(db, "entries", *where);
  for (const auto& e : entries) {
    const auto day = DayOf(http::LocalTimeText(e.createdAt));
    const bool meets = e.owner == 1 && (!from || day >= DayOf(*from)) && (!to || day <= DayOf(*to)) &&
                       (!bargainNo || Contains(e.bargainNo, *bargainNo)) && (!type || e.type == *type);
    fuzz::Require(listed.contains(e.id) == meets, "an entry is listed exactly when it meets every filter");
  }
}

// World ports: a keyword found anywhere in the code or either name.
void CheckPorts(store::Database& db, const http::Call& call) {
  const auto& params = call.Request().params;
  std::optional<http::Conditions> where;
  try {
    where = porttools::WorldPortConditions(call);
  } catch (const http::RouteFailure& refusal) {
    fuzz::Require(fuzz::kListRefusals.contains(refusal.what()), "a refusal is one of the list refusals");
    return;
  }
  const auto keyword = Wanted(params, "worldPortNo");
  if (!where) {
    const auto asked = params.find("search.worldPortNo");
    fuzz::Require(asked != params.end() && asked->second.find('\0') != std::string::npos,
                  "only a keyword no port can hold finds nothing at once");
    return;
  }
  fuzz::Require(OffersOnly(params, {"worldPortNo"}), "the ports are searched by their keyword only");
  const auto k = keyword.value_or("NL");
  struct Port {
    std::int64_t id;
    std::string code, nameCn, nameEn;
  };
  const std::vector<Port> ports = {{1, k, "鹿特丹", "ROTTERDAM"},   {2, "NLRTM", "x" + k + "y", "ROTTERDAM"},
                                   {3, "NLRTM", "鹿特丹", fuzz::Lower(k)}, {4, "CNSHA", "上海", "SHANGHAI"},
                                   {5, "100%_\\", "", ""}};
  db.Execute("DELETE FROM world_ports");
  for (const auto& p : ports) {
    db.Prepare("INSERT INTO world_ports VALUES (?1, ?2, ?3, ?4)").BindAll(p.id, p.code, p.nameCn, p.nameEn).Run();
  }
  const auto listed = Listed(db, "world_ports", *where);
  for (const auto& p : ports) {
    const bool meets =
        !keyword || Contains(p.code, *keyword) || Contains(p.nameCn, *keyword) || Contains(p.nameEn, *keyword);
    fuzz::Require(listed.contains(p.id) == meets, "a port is listed exactly when it holds the keyword");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static store::Database db(":memory:");
  static http::Sessions sessions(db, [] { return std::int64_t{0}; });
  static const bool created = [] {
    db.Execute(
        "CREATE TABLE entries(id INTEGER PRIMARY KEY, organisation_id INTEGER, user_id INTEGER, created_at INTEGER,"
        " bargain_no TEXT, bargain_type INTEGER);"
        "CREATE TABLE world_ports(id INTEGER PRIMARY KEY, port_code TEXT, name_cn TEXT, name_en TEXT)");
    return true;
  }();
  (void)created;

  const auto fields = fuzz::Fields(data, size, 2);
  http::Request request;
  request.method = "GET";
  http::ParseQuery(fields[1], request.params);
  // The JSONP layer lets only well-formed UTF-8 through to a route, and SQLite's LIKE compares
  // characters, not bytes.
  for (const auto& [name, value] : request.params) {
    if (!http::IsValidUtf8(name) || !http::IsValidUtf8(value)) return 0;
  }
  http::Response response;
  const http::Call call(request, response, sessions);
  try {
    const auto paging = http::PagingOf(call);
    fuzz::Require(paging.pageSize >= 1 && paging.pageSize <= 100 && paging.page >= 1, "paging within its bounds");
  } catch (const http::RouteFailure& refusal) {
    fuzz::Require(fuzz::kListRefusals.contains(refusal.what()), "a refusal is one of the list refusals");
    return 0;
  }
  const auto lock = db.Lock();
  if (fields[0] == "wallet" || fields[0] == "points") {
    CheckEntries(db, call, fields[0] == "wallet");
  } else if (fields[0] == "ports") {
    CheckPorts(db, call);
  } else if (fields[0] == "account") {
    // The account lists offer no filter: any search is refused, and nothing else is.
    bool refused = false;
    try {
      const http::ListFilters filters(call, {});
      fuzz::Require(filters.Empty(), "no filter is kept");
    } catch (const http::RouteFailure& refusal) {
      refused = true;
      fuzz::Require(std::string(refusal.what()) == "未知的查询条件", "a search is an unknown filter");
    }
    fuzz::Require(refused == !OffersOnly(request.params, {}), "refused exactly when a search is asked");
  }
  return 0;
}
