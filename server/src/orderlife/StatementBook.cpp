/*
 * Turns the orders that match the caller's conditions into rows of text and numbers. The header is
 * built first, with the fixed columns, one for each kind of charge and the total, and a map
 * remembers where each kind went. One query then walks the orders while a second is run again for
 * each of them to fill in its charges. The lock is held throughout, so header and rows agree.
 */
#include "orderlife/StatementBook.h"

#include "orders/OrderStatus.h"
#include "wallet/Money.h"

#include <map>

namespace server::orderlife {

sheets::Table StatementTable(store::Database& db, const http::Conditions& where, std::int64_t maxRows) {
  // The first eleven cells of each row below follow this order.
  sheets::Table table{"账单",
                      {"序号", "工作单号", "状态", "做柜时间", "订舱号码", "集装箱号", "柜型", "起运码头", "工厂地址",
                       "结算方式", "结算状态"},
                      {}};
  const auto lock = db.Lock();
  std::map<std::string, std::size_t> feeColumns;
  auto kinds = db.Prepare("SELECT fee_type, name FROM fee_kinds ORDER BY fee_dict_id");
  while (kinds.Step()) {
    // The size before the heading is added is its index: the first kind gets column 11, the next
    // 12.
    feeColumns[kinds.Text(0)] = table.header.size();
    table.header.push_back(kinds.Text(1));
  }
  table.header.push_back("运费小计");

  // The left join on position 1 keeps orders without an address and gives each at most one.
  // Joining text with NULL yields NULL, hence the COALESCE.
  auto orders = db.Prepare(
      "SELECT o.id, o.order_no, o.status, o.expected_packing_date, o.so, o.container_no, "
      "(SELECT group_concat(container_type || 'x' || count, ' ') FROM "
      "  (SELECT container_type, count FROM order_containers WHERE order_id = o.id ORDER BY container_type)), "
      "o.terminal_name, "
      "COALESCE(a.province_name || a.city_name || a.district_name || a.location_name || a.factory_address, ''), "
      "o.pay_type, o.verification, o.total_fee_fen FROM orders o "
      "LEFT JOIN order_addresses a ON a.order_id = o.id AND a.position = 1 WHERE " +
      where.Sql() + " ORDER BY o.created_at DESC, o.id DESC LIMIT " + std::to_string(maxRows));
  where.BindTo(orders);
  auto fees = db.Prepare("SELECT fee_type, amount_fen FROM order_fees WHERE order_id = ?1");
  while (orders.Step()) {
    std::vector<sheets::Cell> row{static_cast<double>(table.rows.size() + 1),
                                  orders.Text(1),
                                  orders::StatusName(orders.Int(2)),
                                  orders.Text(3).substr(0, 16),
                                  orders.Text(4),
                                  orders.Text(5),
                                  orders.IsNull(6) ? std::string() : orders.Text(6),
                                  orders.Text(7),
                                  orders.Text(8),
                                  std::string(orders.Int(9) == 0 ? "钱包" : "合同月结"),
                                  std::string(orders.Int(10) == 2 ? "已结算" : "未结算")};
    // Makes room for charges and total; a kind the order lacks stays blank, not 0.
    row.resize(table.header.size(), std::string());
    fees.Reset();
    fees.BindAll(orders.Int(0));
    while (fees.Step()) {
      const auto column = feeColumns.find(fees.Text(0));
      // A charge of a type without a column is left out here, yet the total may include it, being
      // read from the order and not summed.
      if (column != feeColumns.end()) {
        row[column->second] = wallet::YuanNumber(fees.Int(1)).get<double>();
      }
    }
    row.back() = wallet::YuanNumber(orders.Int(11)).get<double>();
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace server::orderlife
