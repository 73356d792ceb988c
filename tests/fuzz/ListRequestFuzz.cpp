// The order and statement lists' paging and search filters on any query string, run as the list
// routes run them: the filters become the routes' own bound conditions, queried over a small
// orders table in memory. Input: the query string ("pager.pageSize=10&search.so=a%25b&...").
// A request is refused with one of the list refusals, or every row it lists meets every filter
// and none that meets them all is missed.
#include "FuzzCheck.h"
#include "FuzzText.h"
#include "http/Message.h"
#include "http/Sessions.h"
#include "lists/OrderFilters.h"
#include "http/Lists.h"
#include "store/Database.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

struct Filters {
  std::optional<std::string> so;
  std::optional<std::string> container;
  std::optional<std::int64_t> status;
  std::optional<std::int64_t> terminal;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::int64_t> payType;
  std::optional<std::int64_t> verification;
};

struct Row {
  std::int64_t id;
  std::int64_t organisation;
  std::string so;
  std::string container;
  std::int64_t number;     // status, terminal, pay type and verification alike
  std::string packingDate;  // "YYYY-MM-DD HH:MM:SS", as the wizard keeps it
};

std::int64_t NumberOf(const Filters& f) {
  return f.status.value_or(f.terminal.value_or(f.payType.value_or(f.verification.value_or(7))));
}

// Rows around whatever the input searches for: its text inside others and literally, texts with
// the LIKE pattern characters, packing times at the edges of the range, another company's row
// that meets everything.
std::vector<Row> RowsFor(const Filters& f) {
  const std::string so = f.so.value_or("x");
  const std::string container = f.container.value_or("c");
  const std::string day = f.from.value_or(f.to.value_or("2026-03-01"));
  const std::string last = f.to.value_or(day);
  const std::int64_t n = NumberOf(f);
  return {{1, 1, "a" + so + "b", container, n, day + " 00:00:00"},
          {2, 1, so, "x" + container + "y", n, last + " 23:59:59"},
          {3, 1, "100%_\\", container, n, day + " 12:00:00"},
          {4, 1, "", container, n == 0 ? 1 : n / 2, last + " 00:00:00"},
          {5, 1, "A" + so, container, n, day + " 08:00:00"},
          {6, 1, so, container, n, "2000-01-01 00:00:00"},
          {7, 2, so, container, n, day + " 09:00:00"}};
}

bool ContainsIgnoringAsciiCase(const std::string& haystack, const std::string& needle) {
  return fuzz::Lower(haystack).find(fuzz::Lower(needle)) != std::string::npos;
}

bool Meets(const Row& row, const Filters& f) {
  const auto day = row.packingDate.substr(0, 10);
  const auto numberMeets = [&](const std::optional<std::int64_t>& wanted) { return !wanted || row.number == *wanted; };
  return row.organisation == 1 && (!f.so || ContainsIgnoringAsciiCase(row.so, *f.so)) &&
         (!f.container || ContainsIgnoringAsciiCase(row.container, *f.container)) && numberMeets(f.status) &&
         numberMeets(f.terminal) && numberMeets(f.payType) && numberMeets(f.verification) &&
         (!f.from || day >= *f.from) && (!f.to || day <= *f.to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace server;
  static store::Database db(":memory:");
  static http::Sessions sessions(db, [] { return std::int64_t{0}; });
  static const bool created = [] {
    db.Execute(
        "CREATE TABLE orders(id INTEGER PRIMARY KEY, organisation_id INTEGER, so TEXT, container_no TEXT,"
        " status INTEGER, terminal_id INTEGER, pay_type INTEGER, verification INTEGER, expected_packing_date TEXT)");
    return true;
  }();
  (void)created;

  http::Request request;
  request.method = "GET";
  http::ParseQuery(std::string_view(reinterpret_cast<const char*>(data), size), request.params);
  http::Response response;
  http::Call call(request, response, sessions);

  std::optional<http::Paging> paging;
  std::optional<http::ListFilters> filters;
  try {
    paging = http::PagingOf(call);
    filters.emplace(lists::OrderListFilters(call));
  } catch (const http::RouteFailure& refusal) {
    fuzz::Require(fuzz::kListRefusals.contains(refusal.what()), "a refusal is one of the list refusals");
    return 0;
  }
  fuzz::Require(paging->pageSize >= 1 && paging->pageSize <= 100 && paging->page >= 1 && paging->Offset() >= 0,
                "paging within its bounds");

  const Filters f{filters->Text("so"),       filters->Text("containerNo"),
                  filters->Number("orderStatus"), filters->Number("terminalId"),
                  filters->Text("expectedPackingDate"), filters->Text("expectedPackingDateEnd"),
                  filters->Number("payType"),    filters->Number("verification")};
  // Blanks are spaces, tabs and line ends, as a search box's text has them.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (const auto& value : {f.so, f.container, f.from, f.to}) {
    fuzz::Require(!value || (!value->empty() && !blank(value->front()) && !blank(value->back())),
                  "a filter value is trimmed and not blank");
  }
  fuzz::Require(!f.from || !f.to || *f.from <= *f.to, "a range ends after it starts");
  fuzz::Require(filters->Text("orderStatus").has_value() == f.status.has_value(), "a number filter reads as a number");

  const auto lock = db.Lock();
  db.Execute("DELETE FROM orders");
  const auto rows = RowsFor(f);
  for (const auto& row : rows) {
    db.Prepare("INSERT INTO orders VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?5, ?5, ?6)")
        .BindAll(row.id, row.organisation, row.so, row.container, row.number, row.packingDate)
        .Run();
  }
  const auto where = lists::OrderFilterConditions(*filters, 1);
  auto query = db.Prepare("SELECT o.id FROM orders o WHERE " + where.Sql() + " ORDER BY o.id");
  where.BindTo(query);
  std::set<std::int64_t> listed;
  while (query.Step()) listed.insert(query.Int(0));
  for (const auto& row : rows) {
    // Texts are compared as SQLite's LIKE does, ignoring the case of ASCII letters only.
    fuzz::Require(listed.contains(row.id) == Meets(row, f), "a row is listed exactly when it meets every filter");
  }
  return 0;
}
