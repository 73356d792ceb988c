#include "lists/OrderFill.h"

#include "http/ListRequest.h"
#include "orders/OrderStore.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace server::lists {

namespace {

constexpr int kCancelled = 13;
constexpr std::array kStatuses{1, 2, 3, 4, 5, 6, 7, 8, 9, kCancelled};
constexpr std::int64_t kTwoYears = 2 * 365 * 24 * 3600;
// Orders per transaction: the write-ahead log stays small and other writers get their turn
// between batches.
constexpr std::int64_t kBatch = 50000;
// The triggers that count every inserted order one by one; a batch sets them aside and writes
// its counts and its list change once.
constexpr std::array kPerOrderTriggers{"orders_counted_insert", "orders_listed_insert"};

struct Terminal {
  std::int64_t id;
  std::string name, portAreaId, portAreaName;
};

// An empty result is an error because FillOrders takes the order's index modulo the number of
// terminals.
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

// The triggers' own SQL, read before they are dropped and run again to put them back, so their
// one definition stays the migrations'.
std::vector<std::string> SetTriggersAside(store::Database& db) {
  std::vector<std::string> definitions;
  auto definition = db.Prepare("SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND name = ?1");
  for (const auto* name : kPerOrderTriggers) {
    definition.Reset();
    definition.BindAll(name);
    if (!definition.Step()) {
      throw store::DatabaseError(std::string("missing trigger ") + name);
    }
    definitions.push_back(definition.Text(0));
    definition.Reset();
    db.Execute(std::string("DROP TRIGGER ") + name);
  }
  return definitions;
}

struct Batch {
  std::int64_t organisationId;
  std::int64_t userId;
  std::int64_t count;  // of the whole fill
  std::int64_t from;   // first index of the fill in this batch
  std::int64_t to;     // one past the last
  std::int64_t now;
  Township township;
};

void FillBatch(store::Database& db, const std::vector<Terminal>& terminals, const Batch& batch) {
  store::Transaction transaction(db);
  const auto triggers = SetTriggersAside(db);
  const auto firstId = [&db, &batch] {
    auto last = db.Prepare("SELECT COALESCE(MAX(id), 0) FROM orders");
    last.Step();
    return last.Int(0) + 1 - batch.from;
  }();
  const auto organisationId = batch.organisationId;
  const auto userId = batch.userId;
  const auto count = batch.count;
  const auto now = batch.now;
  std::map<std::int64_t, std::int64_t> statusCounts;

  auto order = db.Prepare(
      "INSERT INTO orders(id, order_no, organisation_id, user_id, order_type, form_id, from_terminal_city_id, "
      "from_terminal_city_name, terminal_id, terminal_name, expected_packing_date, customs_type, customs_type_name, "
      "is_weight, so, estimate_gross_weight, pay_type, total_fee_fen, status, created_at, container_no, verification) "
      "VALUES (?1, ?2, ?3, ?4, 1, 'filled', ?5, ?6, ?7, ?8, ?9, '1', '出口清关', '0', ?10, '2', ?11, ?12, ?13, ?14, "
      "?15, ?16)");
  for (std::int64_t i = batch.from; i < batch.to; ++i) {
    const auto id = firstId + i;
    const auto status = kStatuses[static_cast<std::size_t>(i) % kStatuses.size()];
    const auto& terminal = terminals[static_cast<std::size_t>(i / kStatuses.size()) % terminals.size()];
    const auto createdAt = now - (count - i) * (kTwoYears / (count + 1));
    const auto mixed = std::to_string(Mixed(i));
    const bool picked = status >= 5 && status <= 9;
    const auto payType = i % 4 == 0 ? 2 : 0;
    const std::int64_t total = (800 + i % 7 * 150) * 100;
    order.Reset();
    order.BindAll(id, orders::OrderNumber(id, createdAt), organisationId, userId, terminal.portAreaId,
                  terminal.portAreaName, terminal.id, terminal.name, http::LocalTimeText(createdAt + 2 * 24 * 3600),
                  "SO" + mixed, payType, total, status, createdAt,
                  picked ? "CSQU" + std::string(7 - mixed.size(), '0') + mixed : std::string(),
                  status == 9 && i % 3 == 0 ? 2 : 0);
    order.Run();
    ++statusCounts[status];
  }
  // What follows from each order's own fields is written for the whole batch at once, one
  // statement per table: ?1 and ?2 are the batch's first and last order ids, ?3 the id of the
  // fill's first order (so id - ?3 is the order's number in the fill).
  const auto batchIds = std::make_pair(firstId + batch.from, firstId + batch.to - 1);
  const auto forBatch = [&](const char* sql) { db.Prepare(sql).BindAll(batchIds.first, batchIds.second).Run(); };
  const auto forBatchInFill = [&](const char* sql) {
    db.Prepare(sql).BindAll(batchIds.first, batchIds.second, firstId).Run();
  };
  const auto& township = batch.township;
  db.Prepare(
        "INSERT INTO order_addresses(order_id, position, factory_name, contact_person, contact_mobile, "
        "contact_telephone, province_name, city_name, district_name, location_name, factory_address, province_id, "
        "city_id, district_id, location_id) "
        "SELECT id, 1, '工厂' || ((id - ?3) % 50 + 1), '王五', '13800138000', '', '广东省', '深圳市', '福田区', "
        "'园岭街道', '福中路' || ((id - ?3) % 200 + 1) || '号', ?4, ?5, ?6, ?7 FROM orders WHERE id BETWEEN ?1 AND ?2 "
        "ORDER BY id")
      .BindAll(batchIds.first, batchIds.second, firstId, township.provinceId, township.cityId, township.districtId,
               township.locationId)
      .Run();
  forBatchInFill(
      "INSERT INTO order_containers(order_id, container_type, count, unit_price_fen) "
      "SELECT id, CASE (id - ?3) % 2 WHEN 0 THEN '20GP' ELSE '40HQ' END, 1, total_fee_fen FROM orders "
      "WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
  forBatch(
      "INSERT INTO order_fees(order_id, fee_type, amount_fen) SELECT id, 'freight', total_fee_fen FROM orders "
      "WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
  // Every status the order passed through, an hour apart; a cancelled order was waiting (status
  // 1) an hour before it was cancelled.
  forBatch(
      "WITH RECURSIVE passed(status) AS (SELECT 1 UNION ALL SELECT status + 1 FROM passed WHERE status < 9) "
      "INSERT INTO order_status_history(order_id, status, user_id, changed_at) "
      "SELECT o.id, p.status, NULL, o.created_at + (p.status - 1) * 3600 FROM orders o "
      "JOIN passed p ON p.status <= CASE o.status WHEN 13 THEN 1 ELSE o.status END WHERE o.id BETWEEN ?1 AND ?2 "
      "UNION ALL SELECT id, 13, NULL, created_at + 3600 FROM orders WHERE id BETWEEN ?1 AND ?2 AND status = 13 "
      "ORDER BY 1, 2");
  auto counted = db.Prepare(
      "INSERT INTO order_status_counts(organisation_id, status, count) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(organisation_id, status) DO UPDATE SET count = count + excluded.count");
  for (const auto& [status, number] : statusCounts) {
    counted.Reset();
    counted.BindAll(organisationId, status, number).Run();
  }
  db.Prepare(
        "INSERT INTO list_changes(list, owner_id, serial) VALUES ('orders', ?1, 1) "
        "ON CONFLICT(list, owner_id) DO UPDATE SET serial = serial + 1")
      .BindAll(organisationId)
      .Run();
  // The filled orders are the company's past: none of their changes comes as news.
  db.Prepare(
        "UPDATE status_notice_cursors SET last_history_id = (SELECT MAX(id) FROM order_status_history) "
        "WHERE user_id IN (SELECT id FROM users WHERE organisation_id = ?1)")
      .BindAll(organisationId)
      .Run();
  for (const auto& definition : triggers) {
    db.Execute(definition);
  }
  transaction.Commit();
}

}  // namespace

std::int64_t FillOrders(store::Database& db, std::int64_t userId, std::int64_t count, std::int64_t now) {
  const auto lock = db.Lock();
  auto owner = db.Prepare("SELECT organisation_id FROM users WHERE id = ?1");
  owner.BindAll(userId);
  if (!owner.Step()) {
    throw store::DatabaseError("no user with id " + std::to_string(userId));
  }
  const auto organisationId = owner.Int(0);
  const auto terminals = Terminals(db);
  const auto township = FilledTownship(db);
  for (std::int64_t from = 0; from < count; from += kBatch) {
    FillBatch(db, terminals, {organisationId, userId, count, from, std::min(count, from + kBatch), now, township});
  }
  auto total = db.Prepare("SELECT COALESCE(SUM(count), 0) FROM order_status_counts WHERE organisation_id = ?1");
  total.BindAll(organisationId);
  total.Step();
  return total.Int(0);
}

}  // namespace server::lists
