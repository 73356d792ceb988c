#include "lists/OrderFill.h"

#include "http/ListRequest.h"
#include "orders/OrderStore.h"

#include <array>
#include <string>
#include <vector>

namespace server::lists {

namespace {

constexpr int kCancelled = 13;
constexpr std::array kStatuses{1, 2, 3, 4, 5, 6, 7, 8, 9, kCancelled};
constexpr std::int64_t kTwoYears = 2 * 365 * 24 * 3600;

struct Terminal {
  std::int64_t id;
  std::string name, portAreaId, portAreaName;
};

std::vector<Terminal> Terminals(store::Database& db) {
  auto statement = db.Prepare(
      "SELECT t.id, t.name, t.port_area_id, p.name FROM terminals t JOIN port_areas p ON p.id = t.port_area_id "
      "ORDER BY t.sort, t.id");
  std::vector<Terminal> terminals;
  while (statement.Step()) {
    terminals.push_back({statement.Int(0), statement.Text(1), statement.Text(2), statement.Text(3)});
  }
  if (terminals.empty()) {
    throw store::DatabaseError("the store has no terminals");
  }
  return terminals;
}

// The region ids of the township every filled order loads in, so that its address is one the
// pickers and the rate query know (an order copied from the list queries its price).
struct Township {
  std::int64_t provinceId, cityId, districtId, locationId;
};

Township FilledTownship(store::Database& db) {
  auto statement = db.Prepare(
      "SELECT p.id, c.id, d.id, l.id FROM locations l JOIN districts d ON d.id = l.district_id "
      "JOIN cities c ON c.id = d.city_id JOIN provinces p ON p.id = c.province_id "
      "WHERE p.name = '广东省' AND c.name = '深圳市' AND d.name = '福田区' AND l.name = '园岭街道'");
  if (!statement.Step()) {
    throw store::DatabaseError("the store has no township 园岭街道 of 福田区, 深圳市");
  }
  return {statement.Int(0), statement.Int(1), statement.Int(2), statement.Int(3)};
}

// A number with the digits of i mixed, so neighbouring orders do not share their suffixes.
std::int64_t Mixed(std::int64_t i) { return (i * 7919 + 104729) % 10000000; }

}  // namespace

std::int64_t FillOrders(store::Database& db, std::int64_t userId, std::int64_t count, std::int64_t now) {
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  auto owner = db.Prepare("SELECT organisation_id FROM users WHERE id = ?1");
  owner.BindAll(userId);
  if (!owner.Step()) {
    throw store::DatabaseError("no user with id " + std::to_string(userId));
  }
  const auto organisationId = owner.Int(0);
  const auto terminals = Terminals(db);
  const auto township = FilledTownship(db);
  auto nextId = db.Prepare("SELECT COALESCE(MAX(id), 0) FROM orders");
  nextId.Step();
  const auto firstId = nextId.Int(0) + 1;

  auto order = db.Prepare(
      "INSERT INTO orders(id, order_no, organisation_id, user_id, order_type, form_id, from_terminal_city_id, "
      "from_terminal_city_name, terminal_id, terminal_name, expected_packing_date, customs_type, customs_type_name, "
      "is_weight, so, estimate_gross_weight, pay_type, total_fee, status, created_at, container_no, verification) "
      "VALUES (?1, ?2, ?3, ?4, 1, 'filled', ?5, ?6, ?7, ?8, ?9, '1', '出口清关', '0', ?10, '2', ?11, ?12, ?13, ?14, "
      "?15, ?16)");
  auto address = db.Prepare(
      "INSERT INTO order_addresses(order_id, position, factory_name, contact_person, contact_mobile, contact_telephone, "
      "province_name, city_name, district_name, location_name, factory_address, province_id, city_id, district_id, "
      "location_id) VALUES (?1, 1, ?2, '王五', '13800138000', '', '广东省', '深圳市', '福田区', '园岭街道', ?3, ?4, ?5, "
      "?6, ?7)");
  auto container = db.Prepare(
      "INSERT INTO order_containers(order_id, container_type, count, unit_price) VALUES (?1, ?2, 1, ?3)");
  auto freight = db.Prepare("INSERT INTO order_fees(order_id, fee_type, amount) VALUES (?1, 'freight', ?2)");
  auto history = db.Prepare(
      "INSERT INTO order_status_history(order_id, status, user_id, changed_at) VALUES (?1, ?2, NULL, ?3)");
  for (std::int64_t i = 0; i < count; ++i) {
    const auto id = firstId + i;
    const auto status = kStatuses[static_cast<std::size_t>(i) % kStatuses.size()];
    const auto& terminal = terminals[static_cast<std::size_t>(i / kStatuses.size()) % terminals.size()];
    const auto createdAt = now - (count - i) * (kTwoYears / (count + 1));
    const auto mixed = std::to_string(Mixed(i));
    const bool picked = status >= 5 && status <= 9;
    const auto payType = i % 4 == 0 ? 2 : 0;
    const std::int64_t total = 800 + i % 7 * 150;
    order.Reset();
    order.BindAll(id, orders::OrderNumber(id, createdAt), organisationId, userId, terminal.portAreaId,
                  terminal.portAreaName, terminal.id, terminal.name, LocalTimeText(createdAt + 2 * 24 * 3600),
                  "SO" + mixed, payType, total, status, createdAt,
                  picked ? "CSQU" + std::string(7 - mixed.size(), '0') + mixed : std::string(),
                  status == 9 && i % 3 == 0 ? 2 : 0);
    order.Run();
    address.Reset();
    address.BindAll(id, "工厂" + std::to_string(i % 50 + 1), "福中路" + std::to_string(i % 200 + 1) + "号",
                    township.provinceId, township.cityId, township.districtId, township.locationId);
    address.Run();
    container.Reset();
    container.BindAll(id, i % 2 == 0 ? "20GP" : "40HQ", total).Run();
    freight.Reset();
    freight.BindAll(id, total).Run();
    // Every status the order passed through, an hour apart; a cancelled order was waiting before.
    const auto last = status == kCancelled ? 1 : status;
    for (int passed = 1; passed <= last; ++passed) {
      history.Reset();
      history.BindAll(id, passed, createdAt + (passed - 1) * 3600).Run();
    }
    if (status == kCancelled) {
      history.Reset();
      history.BindAll(id, kCancelled, createdAt + 3600).Run();
    }
  }
  // The filled orders are the company's past: none of their changes comes as news.
  db.Prepare(
        "UPDATE status_notice_cursors SET last_history_id = (SELECT MAX(id) FROM order_status_history) "
        "WHERE user_id IN (SELECT id FROM users WHERE organisation_id = ?1)")
      .BindAll(organisationId)
      .Run();
  transaction.Commit();
  auto total = db.Prepare("SELECT COALESCE(SUM(count), 0) FROM order_status_counts WHERE organisation_id = ?1");
  total.BindAll(organisationId);
  total.Step();
  return total.Int(0);
}

}  // namespace server::lists
