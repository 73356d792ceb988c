// The order list and the statement list: one route, paged by status group, with the company's
// counts per group.
#include "accounts/SessionRoutes.h"
#include "http/Lists.h"
#include "http/PagedList.h"
#include "lists/ListRoutes.h"
#include "lists/OrderFilters.h"
#include "orders/OrderStatus.h"
#include "wallet/Money.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace server::lists {

namespace {

using nlohmann::json;

// ListType: 100 every order, otherwise the orders whose status_group has this value.
constexpr int kAllOrders = 100;
// The values ListType may take besides kAllOrders. 80 is no order status of its own: GroupOf folds
// the statuses 2 to 8 into it.
constexpr std::array kGroups{1, 80, 9, 13};

// Status 5 gives 80, while 1, 9 and 13 keep their own number. This has to agree with the
// status_group column: the page is chosen by that column, but its total is summed through this
// function.
int GroupOf(std::int64_t status) { return status >= 2 && status <= 8 ? 80 : static_cast<int>(status); }

// A request without ListType lists all orders. A given value is compared as text with the plain
// decimal form, so "080" or an empty text is refused and not read as a number.
int ListTypeOf(const http::Call& call) {
  if (!call.HasParam("ListType")) {
    return kAllOrders;
  }
  const auto text = call.Param("ListType");
  for (const int group : kGroups) {
    if (text == std::to_string(group)) {
      return group;
    }
  }
  if (text != std::to_string(kAllOrders)) {
    throw http::RouteFailure("未知的列表类别");
  }
  return kAllOrders;
}

using StatusCountMap = std::map<std::int64_t, std::int64_t>;

// What the order list keeps in memory: the sort keys of each category under each filter, brought
// up to date as the company's orders change, and the status counts under each filter until then.
struct OrderListMemory {
  http::PageStartCache starts;
  http::KeptUntilChange<StatusCountMap> counts{1024};
};

// Orders per status of the company under the filters: without filters the counts the store
// keeps, with them counted once per change of the company's orders.
StatusCountMap StatusCounts(store::Database& db, const http::Conditions& where, bool filtered,
                            std::int64_t organisationId, http::KeptUntilChange<StatusCountMap>& kept) {
  const http::ListOwner owner{"orders", organisationId};
  std::int64_t serial = 0;
  if (filtered) {
    serial = http::ChangeSerial(db, owner);
    if (const auto counts = kept.Find(where.Key(), serial)) {
      return *counts;
    }
  }
  auto statement = filtered ? db.Prepare("SELECT o.status, COUNT(*) FROM orders o WHERE " + where.Sql() +
                                         " GROUP BY o.status")
                            : db.Prepare("SELECT status, count FROM order_status_counts WHERE organisation_id = ?1");
  if (filtered) {
    where.BindTo(statement);
  } else {
    statement.Bind(1, organisationId);
  }
  StatusCountMap counts;
  while (statement.Step()) {
    counts[statement.Int(0)] += statement.Int(1);
  }
  if (filtered) {
    kept.Keep(where.Key(), serial, std::make_shared<const StatusCountMap>(counts), 1);
  }
  return counts;
}

json OrderRow(const store::Row& row) {
  const auto status = row.Int(1);
  const auto payType = row.Int(8);
  return {{"orderNo", row.Text(0)},
          {"orderStatus", status},
          {"orderStatusDesc", orders::StatusName(status)},
          {"expectedPackingDate", row.Text(2)},
          {"so", row.Text(3)},
          {"containerNo", row.Text(4)},
          {"terminalId", row.Int(5)},
          {"terminalName", row.Text(6)},
          {"factoryFulladdress", row.Text(7)},
          {"payType", payType},
          {"payTypeName", payType == 0 ? "钱包" : "合同月结"},
          {"verification", row.Int(9)},
          {"totalExpense", wallet::YuanNumber(row.Int(10))},
          {"createDate", http::LocalTimeText(row.Int(11))}};
}

json OrderList(http::Call& call, http::Context& context, OrderListMemory& memory) {
  const auto user = accounts::RequireUser(call, context);
  const auto paging = http::PagingOf(call);
  const auto listType = ListTypeOf(call);
  const auto filters = OrderListFilters(call);
  const auto where = OrderFilterConditions(filters, user.organisationId);
  http::ListQuery list{"FROM orders o LEFT JOIN order_addresses a ON a.order_id = o.id AND a.position = 1",
                       where,
                       {"o.created_at", "o.id", true},
                       {"orders", user.organisationId}};
  if (listType != kAllOrders) {
    list.where.Add("o.status_group = ?", std::int64_t{listType});
  }

  StatusCountMap counts;
  std::vector<store::Row> page;
  {
    const auto lock = context.db.Lock();
    const store::ReadSnapshot snapshot(context.db);
    counts = StatusCounts(context.db, where, !filters.Empty(), user.organisationId, memory.counts);
    // The counts give the total, so the first page, read from the list's top, needs no keys:
    // opening the list costs no pass over it after the company's orders changed.
    const auto keys = paging.page == 1 ? nullptr : memory.starts.Of(context.db, list);
    page = http::ReadPage(context.db,
                          "o.order_no, o.status, o.expected_packing_date, o.so, o.container_no, o.terminal_id, "
                          "o.terminal_name, COALESCE(a.province_name || a.city_name || a.district_name || "
                          "a.location_name || a.factory_address, ''), o.pay_type, o.verification, o.total_fee_fen, "
                          "o.created_at",
                          list, paging, keys.get());
  }

  std::map<int, std::int64_t> groups;
  std::int64_t all = 0;
  for (const auto& [status, count] : counts) {
    groups[GroupOf(status)] += count;
    all += count;
  }
  const auto total = listType == kAllOrders ? all : groups[listType];
  json result = json::array();
  for (const auto& row : page) {
    result.push_back(OrderRow(row));
  }
  auto reply = http::ListReply(std::move(result), total, paging);
  reply["countInfo"] = {{"countAll", all},
                        {"count1", groups[1]},
                        {"countProcess", groups[80]},
                        {"count9", groups[9]},
                        {"count13", groups[orders::kCancelled]}};
  return reply;
}

}  // namespace

void RegisterOrderListRoutes(http::Router& router, http::Context& context) {
  const auto memory = std::make_shared<OrderListMemory>();
  router.Jsonp("/ordercenterlist/GetTailerList",
               [&context, memory](http::Call& call) { return OrderList(call, context, *memory); });
}

}  // namespace server::lists
