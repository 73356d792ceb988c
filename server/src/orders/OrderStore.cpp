/*
 * Places haulage orders and lists them. PlaceOrder works under one database lock and one
 * transaction: it looks for a repeat of the order, resolves the options, terminal and addresses
 * named in the request, quotes prices and checks the wallet, and only then writes rows. The
 * helpers that query the store rely on that lock being held, and a refusal is an OrderError thrown
 * before Commit. ListOrders takes the lock itself. Totals are kept in fen, while quoted prices are
 * whole yuan and are multiplied by 100 on the way in.
 */
#include "orders/OrderStore.h"

#include "base/Clock.h"
#include "catalogue/PriceModel.h"
#include "orders/OrderDigest.h"
#include "wallet/Ledger.h"

#include <cstdio>
#include <ctime>

namespace server::orders {

namespace {

using store::Database;
using store::Statement;

// An address after checking. The ids come from the request, and a name is filled in only where its
// id is present, so an address that stops at the city has empty district and location names.
struct Place {
  std::optional<std::int64_t> provinceId;
  std::optional<std::int64_t> cityId;
  std::optional<std::int64_t> districtId;
  std::optional<std::int64_t> locationId;
  std::string provinceName;
  std::string cityName;
  std::string districtName;
  std::string locationName;
};

// The name of the option of a catalogue; OrderError when the option is not in it.
std::string OptionName(Database& db, const char* catalogue, const std::string& id, const char* title) {
  // The id is matched together with its catalogue, so an option of another catalogue is refused.
  // The title starts the message: "货重" gives "货重不正确".
  auto statement = db.Prepare("SELECT name FROM option_items WHERE catalogue = ?1 AND id = ?2");
  statement.BindAll(catalogue, id);
  if (!statement.Step()) {
    throw OrderError(std::string(title) + "不正确");
  }
  return statement.Text(0);
}

// An empty id means the field was left blank and passes. For any other id only the check matters,
// so the name found is dropped.
void CheckOptionalOption(Database& db, const char* catalogue, const std::string& id, const char* title) {
  if (!id.empty()) {
    OptionName(db, catalogue, id, title);
  }
}

// One level of an address: its name when it exists under the parent.
std::string LevelName(Database& db, const char* sql, std::int64_t id, std::int64_t parent) {
  // The sql must take the id as ?1 and the parent as ?2. Matching both refuses a district that
  // exists but belongs to another city.
  auto statement = db.Prepare(sql);
  statement.BindAll(id, parent);
  if (!statement.Step()) {
    throw OrderError("地址不正确");
  }
  return statement.Text(0);
}

// The address levels form a chain from the province down; a lower level needs the ones above it.
Place ResolvePlace(Database& db, const AddressRecord& address, bool needTownship) {
  Place place{address.provinceId, address.cityId, address.districtId, address.locationId, {}, {}, {}, {}};
  // The ids are tested for gaps before any query, and the dereferences below rely on it. A
  // district without a city is refused, while a province and city alone pass unless needTownship
  // is set.
  if (!place.provinceId || (place.districtId && !place.cityId) || (place.locationId && !place.districtId) ||
      (needTownship && !place.locationId)) {
    throw OrderError("请选择完整装货地址");
  }
  auto province = db.Prepare("SELECT name FROM provinces WHERE id = ?1");
  province.BindAll(*place.provinceId);
  if (!province.Step()) {
    throw OrderError("地址不正确");
  }
  place.provinceName = province.Text(0);
  if (place.cityId) {
    place.cityName = LevelName(db, "SELECT name FROM cities WHERE id = ?1 AND province_id = ?2", *place.cityId,
                               *place.provinceId);
  }
  if (place.districtId) {
    place.districtName = LevelName(db, "SELECT name FROM districts WHERE id = ?1 AND city_id = ?2",
                                   *place.districtId, *place.cityId);
  }
  if (place.locationId) {
    place.locationName = LevelName(db, "SELECT name FROM locations WHERE id = ?1 AND district_id = ?2",
                                   *place.locationId, *place.districtId);
  }
  return place;
}

// The unit prices the platform quotes for the terminal and the township, per container type, in
// whole yuan.
std::array<std::optional<int>, 4> QuotedPrices(Database& db, std::int64_t terminalId, catalogue::Coordinates terminal,
                                               std::int64_t locationId) {
  // Distance is measured to the district's coordinates, and a missing one is taken from the city.
  // When neither level has it, no price can be worked out and the address is refused.
  auto where = db.Prepare(
      "SELECT COALESCE(d.latitude, c.latitude), COALESCE(d.longitude, c.longitude) FROM locations l "
      "JOIN districts d ON d.id = l.district_id JOIN cities c ON c.id = d.city_id WHERE l.id = ?1");
  where.BindAll(locationId);
  if (!where.Step() || where.IsNull(0) || where.IsNull(1)) {
    throw OrderError("该码头不服务此装货地址");
  }
  const double roadKm = catalogue::RoadKm(terminal, {where.Real(0), where.Real(1)});
  std::array<std::optional<int>, 4> prices;
  auto pricing = db.Prepare(
      "SELECT container_type_id, base_price, price_per_km FROM terminal_pricing WHERE terminal_id = ?1");
  pricing.BindAll(terminalId);
  while (pricing.Step()) {
    const auto type = pricing.Int(0);
    // Type ids 1 to 4 map to indexes 0 to 3 of kContainerTypes, so id 3 fills the 40HQ slot. Other
    // ids are skipped, and a type without a row stays nullopt, which PlaceOrder refuses only if
    // that type is ordered.
    if (type >= 1 && type <= 4) {
      prices[static_cast<std::size_t>(type - 1)] = catalogue::HaulagePrice(pricing.Real(1), pricing.Real(2), roadKm);
    }
  }
  return prices;
}

// Writes NULL for a missing id, so an absent level is not stored as the number 0.
void BindOptionalId(Statement& statement, int index, const std::optional<std::int64_t>& id) {
  if (id) {
    statement.Bind(index, *id);
  } else {
    statement.BindNull(index);
  }
}

// The usual address a row was taken from, when it is one of the company's.
std::optional<std::int64_t> CompanyAddress(Database& db, const AddressRecord& address, std::int64_t organisationId) {
  // Both an absent id and 0 mean that the address was not taken from the usual ones.
  if (!address.uaid || *address.uaid == 0) {
    return std::nullopt;
  }
  // An id that is unknown or belongs to another company refuses the order. KeepUsualAddress
  // depends on this check, because its update goes by id alone.
  auto statement = db.Prepare("SELECT id FROM usual_addresses WHERE id = ?1 AND organisation_id = ?2");
  statement.BindAll(*address.uaid, organisationId);
  if (!statement.Step()) {
    throw OrderError("常用地址不存在");
  }
  return *address.uaid;
}

// Keeps a ticked address among the company's usual addresses: the one it came from is brought
// up to date, otherwise a new one is added. Returns its id.
std::int64_t KeepUsualAddress(Database& db, const accounts::User& user, const AddressRecord& address, const Place& place,
                              std::optional<std::int64_t> existing, std::int64_t now) {
  if (existing) {
    // Setting updated_at also moves the address to the front of the search suggestions, which are
    // sorted by it.
    auto update = db.Prepare(
        "UPDATE usual_addresses SET factory_name = ?1, contact_person = ?2, contact_mobile = ?3, province_id = ?4, "
        "city_id = ?5, district_id = ?6, location_id = ?7, factory_address = ?8, updated_at = ?9 WHERE id = ?10");
    update.BindAll(address.factoryName, address.contactPerson, address.contactMobile);
    BindOptionalId(update, 4, place.provinceId);
    BindOptionalId(update, 5, place.cityId);
    BindOptionalId(update, 6, place.districtId);
    BindOptionalId(update, 7, place.locationId);
    update.Bind(8, address.factoryAddress).Bind(9, now).Bind(10, *existing).Run();
    return *existing;
  }
  // ?11 fills both created_at and updated_at, so a new address starts with equal times.
  auto insert = db.Prepare(
      "INSERT INTO usual_addresses(organisation_id, factory_name, contact_person, contact_mobile, province_id, "
      "city_id, district_id, location_id, factory_address, created_by, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)");
  insert.BindAll(user.organisationId, address.factoryName, address.contactPerson, address.contactMobile);
  BindOptionalId(insert, 5, place.provinceId);
  BindOptionalId(insert, 6, place.cityId);
  BindOptionalId(insert, 7, place.districtId);
  BindOptionalId(insert, 8, place.locationId);
  insert.Bind(9, address.factoryAddress).Bind(10, user.id).Bind(11, now).Run();
  return db.LastInsertId();
}

// a + b, or OrderError when the sum leaves the amounts the platform keeps.
Amount CheckedSum(Amount a, Amount b) {
  // The builtin reports a sum that does not fit the type, and the comparisons then apply the
  // platform's own limit. A sum of exactly kMaxAmount still passes.
  Amount sum = 0;
  if (__builtin_add_overflow(a, b, &sum) || sum > kMaxAmount || sum < -kMaxAmount) {
    throw OrderError("金额超出范围");
  }
  return sum;
}

// Has the same limits as CheckedSum. It prices one container type: 120000 fen times 3 gives
// 360000.
Amount CheckedProduct(Amount a, Amount b) {
  Amount product = 0;
  if (__builtin_mul_overflow(a, b, &product) || product > kMaxAmount || product < -kMaxAmount) {
    throw OrderError("金额超出范围");
  }
  return product;
}

// The order placed moments before under the same form id with the same content, if any.
std::optional<PlacedOrder> RecentSameOrder(Database& db, std::int64_t organisationId, const std::string& formId,
                                           const std::string& digest, std::int64_t now) {
  // The window includes its first second: with now at 10000, orders created from 9400 on count.
  // The search covers the whole organisation, so a colleague's identical request under the same
  // form id matches too.
  auto statement = db.Prepare(
      "SELECT id, order_no, total_fee_fen FROM orders WHERE organisation_id = ?1 AND form_id = ?2 AND created_at >= ?3 "
      "AND request_digest = ?4 ORDER BY id LIMIT 1");
  statement.BindAll(organisationId, formId, now - kRepeatWindowSeconds, digest);
  if (!statement.Step()) {
    return std::nullopt;
  }
  return PlacedOrder{statement.Int(0), statement.Text(1), statement.Int(2)};
}

}  // namespace

std::string OrderNumber(std::int64_t id, std::int64_t createdAt) {
  // The offset is added by hand and the result read with gmtime_r, so the date does not depend on
  // the time zone of the host.
  const std::time_t local = static_cast<std::time_t>(createdAt + base::kPlatformUtcOffset);
  std::tm parts{};
  gmtime_r(&local, &parts);
  char text[40];
  // The id is padded to six digits: order 42 created on 5 March 2024 gives DK20240305000042. A
  // longer id is written in full and makes the number longer.
  std::snprintf(text, sizeof text, "DK%04d%02d%02d%06lld", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                static_cast<long long>(id));
  return text;
}

// The order needs at least one address, because the first one sets the price. Anything thrown on
// the way leaves before Commit.
PlacedOrder PlaceOrder(Database& db, const accounts::User& user, const OrderRequest& order, std::int64_t now) {
  if (user.orgStatus != "1") {
    throw OrderError("您未通过认证,不能下单");
  }
  if (user.regType != "1001") {
    throw OrderError("您不是货主,不能下单");
  }
  // The digest needs no store access, so it is computed before the lock is taken.
  const auto digest = OrderDigest(order);
  // The lock is held from the search for a repeat to the commit. Otherwise two copies of a request
  // arriving together could both find no earlier order and both be charged.
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  // A repeat is answered before prices and balance are looked at, so it succeeds even if the first
  // order used up the wallet.
  if (auto same = RecentSameOrder(db, user.organisationId, order.formId, digest, now)) {
    return *same;
  }

  auto portArea = db.Prepare("SELECT name FROM port_areas WHERE id = ?1");
  portArea.BindAll(order.portAreaId);
  if (!portArea.Step()) {
    throw OrderError("起运港口不正确");
  }
  const auto portAreaName = portArea.Text(0);
  // The terminal must belong to the chosen port area; its id alone is not enough.
  auto terminal = db.Prepare("SELECT name, latitude, longitude FROM terminals WHERE id = ?1 AND port_area_id = ?2");
  terminal.BindAll(order.terminalId, order.portAreaId);
  if (!terminal.Step()) {
    throw OrderError("起运码头不正确");
  }
  const auto terminalName = terminal.Text(0);
  const catalogue::Coordinates terminalPoint{terminal.Real(1), terminal.Real(2)};

  const auto customsTypeName = OptionName(db, "customstype", order.customsType, "报关方式");
  // These two options are required as well, but the order row keeps only their ids, so the
  // returned names are not used.
  OptionName(db, "isweight", order.isWeight, "是否过磅");
  OptionName(db, "estimategrossweight", order.estimateGrossWeight, "货重");
  CheckOptionalOption(db, "cyreservation", order.cyReservation, "堆场预约");
  CheckOptionalOption(db, "shippingtail", order.shippingTail, "摆放位置");
  CheckOptionalOption(db, "doublecontainer", order.doubleContainer, "是否双拼");

  std::vector<Place> places;
  std::vector<std::optional<std::int64_t>> usual;
  for (std::size_t i = 0; i < order.addresses.size(); ++i) {
    // Only the first address must reach down to the township, because the price is quoted for it.
    // Later addresses may stop at a higher level.
    places.push_back(ResolvePlace(db, order.addresses[i], i == 0));
    usual.push_back(CompanyAddress(db, order.addresses[i], user.organisationId));
  }

  // The page's prices are only compared: the order is charged what the platform quotes now.
  const auto quoted = QuotedPrices(db, order.terminalId, terminalPoint, *places.front().locationId);
  Amount total = 0;
  for (std::size_t i = 0; i < kContainerTypes.size(); ++i) {
    // Types that are not ordered are skipped, so a missing price for them does not block the
    // order.
    if (order.counts[i] == 0) {
      continue;
    }
    if (!quoted[i]) {
      throw OrderError(std::string(kContainerTypes[i]) + "暂无运价,不能下单");
    }
    // Both sides are optional, so a price the page did not send also counts as different. If the
    // page showed 1200 and the quote is now 1250, the user must look the price up again.
    if (order.pagePrices[i] != quoted[i]) {
      throw OrderError("运价已变动,请重新查询");
    }
    // Yuan become fen here: 1200 yuan for 2 containers adds 120000 * 2 = 240000.
    total = CheckedSum(total, CheckedProduct(Amount{*quoted[i]} * 100, order.counts[i]));
  }

  if (order.payType == 0) {
    // The deposit must remain after payment. With 100000 fen, an order of 90000 leaves 10000,
    // below 20000, and the message mentions the deposit; an order of 110000 leaves less than zero
    // and gets the plain message.
    const wallet::Fen left = wallet::BalanceLocked(db, user.organisationId) - total;
    if (left < kWalletDeposit) {
      throw OrderError(left >= 0 ? "钱包余额不够支付，请先充值(需要留200元押金)" : "钱包余额不够支付，请先充值");
    }
  }

  // The id is chosen before the insert because the order number contains it. An empty table gives
  // 1, and the lock keeps another PlaceOrder from reading the same maximum.
  auto nextId = db.Prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM orders");
  nextId.Step();
  const auto orderId = nextId.Int(0);
  const auto orderNo = OrderNumber(orderId, now);
  // The literal 1s are the order type and the first status. The names of the port area, terminal
  // and customs type are stored beside their ids, so the order keeps them as they were when it was
  // placed.
  db.Prepare(
        "INSERT INTO orders(id, order_no, organisation_id, user_id, order_type, form_id, from_terminal_city_id, "
        "from_terminal_city_name, terminal_id, terminal_name, expected_packing_date, customs_type, customs_type_name, "
        "is_weight, consign_remark, so, estimate_gross_weight, cy_reservation, cy_open_day, si_time, cy_closing_time, "
        "shipping_tail, double_container, pay_type, total_fee_fen, status, created_at, request_digest) VALUES "
        "(?1, ?2, ?3, ?4, 1, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, "
        "?23, ?24, 1, ?25, ?26)")
      .BindAll(orderId, orderNo, user.organisationId, user.id, order.formId, order.portAreaId, portAreaName,
               order.terminalId, terminalName, order.expectedPackingDate, order.customsType, customsTypeName,
               order.isWeight, order.consignRemark, order.so, order.estimateGrossWeight, order.cyReservation,
               order.cyOpenDay, order.siTime, order.cyClosingTime, order.shippingTail, order.doubleContainer,
               order.payType, total, now, digest)
      .Run();

  auto container = db.Prepare(
      "INSERT INTO order_containers(order_id, container_type, count, unit_price_fen) VALUES (?1, ?2, ?3, ?4)");
  for (std::size_t i = 0; i < kContainerTypes.size(); ++i) {
    if (order.counts[i] > 0) {
      // One statement serves all the rows, so it is reset before each new binding.
      container.Reset();
      // The quote is present here, because the pricing loop refused ordered types without one.
      container.BindAll(orderId, kContainerTypes[i], order.counts[i], Amount{*quoted[i]} * 100).Run();
    }
  }
  db.Prepare("INSERT INTO order_fees(order_id, fee_type, amount_fen) VALUES (?1, 'freight', ?2)")
      .BindAll(orderId, total)
      .Run();

  auto address = db.Prepare(
      "INSERT INTO order_addresses(order_id, position, usual_address_id, factory_name, contact_person, contact_mobile, "
      "contact_telephone, province_id, city_id, district_id, location_id, province_name, city_name, district_name, "
      "location_name, factory_address) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
  for (std::size_t i = 0; i < order.addresses.size(); ++i) {
    const auto& record = order.addresses[i];
    const auto& place = places[i];
    auto usualId = usual[i];
    // An unticked address still records the usual address it came from, if any; a ticked one
    // records the id that was updated or added.
    if (record.keepAsUsual) {
      usualId = KeepUsualAddress(db, user, record, place, usual[i], now);
    }
    address.Reset();
    // Positions are stored from 1, so the address that set the price has position 1.
    address.BindAll(orderId, static_cast<std::int64_t>(i + 1));
    BindOptionalId(address, 3, usualId);
    address.Bind(4, record.factoryName).Bind(5, record.contactPerson).Bind(6, record.contactMobile);
    address.Bind(7, record.contactTelephone);
    BindOptionalId(address, 8, place.provinceId);
    BindOptionalId(address, 9, place.cityId);
    BindOptionalId(address, 10, place.districtId);
    BindOptionalId(address, 11, place.locationId);
    address.Bind(12, place.provinceName).Bind(13, place.cityName).Bind(14, place.districtName);
    address.Bind(15, place.locationName).Bind(16, record.factoryAddress).Run();
  }
  // The history starts with the status the order row was given, and the two must stay the same.
  db.Prepare("INSERT INTO order_status_history(order_id, status, user_id, changed_at) VALUES (?1, 1, ?2, ?3)")
      .BindAll(orderId, user.id, now)
      .Run();
  if (order.payType == 0) {
    // The payment is posted as a negative amount inside the same transaction, so an order is not
    // kept without its payment, nor a payment without its order.
    wallet::Post(db, {user.organisationId, wallet::BargainType::Payment, orderNo, "拖车订单付款", -total, orderId},
                 now);
  }
  transaction.Commit();
  return {orderId, orderNo, total};
}

std::vector<OrderSummary> ListOrders(Database& db) {
  const auto lock = db.Lock();
  // The inner query sorts the container rows before group_concat joins them into text such as
  // "20GPx2 40HQx1". The joins drop an order whose organisation or user row does not exist.
  auto statement = db.Prepare(
      "SELECT o.order_no, g.name, u.mobile, o.terminal_name, "
      "(SELECT group_concat(container_type || 'x' || count, ' ') FROM "
      "  (SELECT container_type, count FROM order_containers WHERE order_id = o.id ORDER BY container_type)), "
      "o.total_fee_fen, o.pay_type, o.status, o.created_at FROM orders o "
      "JOIN organisations g ON g.id = o.organisation_id JOIN users u ON u.id = o.user_id ORDER BY o.id DESC");
  std::vector<OrderSummary> orders;
  while (statement.Step()) {
    orders.push_back({statement.Text(0), statement.Text(1), statement.Text(2), statement.Text(3), statement.Text(4),
                      statement.Int(5), static_cast<int>(statement.Int(6)),
                      static_cast<int>(statement.Int(7)), statement.Int(8)});
  }
  return orders;
}

}  // namespace server::orders
