/*
 * Looks up an order within a company and builds the JSON of its detail view. FindCompanyOrder
 * turns an order number into an id, checking the company as it does so; OrderDetail takes such an
 * id and does not check the company again. Each section of the detail comes from its own helper
 * with its own query, and lists without rows become empty arrays. The helpers read columns by
 * position, so a SELECT and the code below it have to be changed together.
 */
#include "orderlife/OrderDetail.h"

#include "http/ListRequest.h"
#include "orders/OrderStatus.h"
#include "wallet/Money.h"

namespace server::orderlife {

namespace {

using nlohmann::json;
using store::Database;

// The container types in the catalogue's numbering 1 to 4.
int ContainerTypeId(const std::string& type) {
  static constexpr const char* kTypes[] = {"20GP", "40GP", "40HQ", "45HQ"};
  for (int i = 0; i < 4; ++i) {
    if (type == kTypes[i]) {
      return i + 1;
    }
  }
  // An order without containers arrives here as an empty text and gets 0, as does a type outside
  // the list.
  return 0;
}

// A null id becomes an empty string, so a reader of the JSON meets either a number or "" and never
// null.
json OptionalNumber(const store::Statement& statement, int column) {
  return statement.IsNull(column) ? json("") : json(statement.Int(column));
}

json OrderFields(Database& db, std::int64_t orderId) {
  // Column numbers count from 0 in this list: order_no is 0, created_at 33, the container type
  // subquery 34 and the evaluation check 35. A column added in the middle shifts each later
  // number, so a new one is easiest to add at the end. Of several container types the first in
  // text order is taken, so an order with 40HQ and 20GP shows 20GP and the type id 1.
  auto statement = db.Prepare(
      "SELECT o.order_no, o.status, o.pay_type, o.expected_packing_date, o.so, o.container_no, o.seal_no, o.pick_yard, "
      "o.terminal_id, o.terminal_name, o.is_weight, o.customs_type, o.customs_type_name, o.estimate_gross_weight, "
      "o.cy_open_day, o.si_time, o.cy_closing_time, o.consign_remark, o.container_weight, o.net_weight, o.vgm_weight, "
      "o.truck_number, o.driver_name, o.driver_phone, o.truck_remark, o.remark_income, o.from_terminal_city_id, "
      "o.from_terminal_city_name, o.cy_reservation, o.shipping_tail, o.double_container, o.verification, "
      "o.total_fee_fen, o.created_at, "
      "(SELECT container_type FROM order_containers WHERE order_id = o.id ORDER BY container_type LIMIT 1), "
      "EXISTS (SELECT 1 FROM order_evaluations WHERE order_id = o.id) "
      "FROM orders o WHERE o.id = ?1");
  statement.BindAll(orderId);
  // The result is not looked at: the id has to come from a lookup that found the order, such as
  // FindCompanyOrder.
  statement.Step();
  const auto status = statement.Int(1);
  const auto payType = statement.Int(2);
  // The subquery gives null when the order has no row in order_containers.
  const auto containerType = statement.IsNull(34) ? std::string() : statement.Text(34);
  // totalFee is the sum stored on the order, which SetCharge rewrites with each charge, and is not
  // added up here. evaluate is 1 once SaveEvaluation has stored a rating and 0 before.
  return {{"orderNo", statement.Text(0)},
          {"orderStatus", status},
          {"orderStatusDesc", orders::StatusName(status)},
          {"payType", payType},
          {"payTypeName", payType == 0 ? "钱包" : "合同月结"},
          {"expectedPackingDate", statement.Text(3)},
          {"so", statement.Text(4)},
          {"containerTypeId", ContainerTypeId(containerType)},
          {"containerType", containerType},
          {"containerNo", statement.Text(5)},
          {"sealNo", statement.Text(6)},
          {"pickYard", statement.Text(7)},
          {"terminalId", statement.Int(8)},
          {"terminalName", statement.Text(9)},
          {"isWeight", statement.Text(10)},
          {"customsType", statement.Text(11)},
          {"customsTypeName", statement.Text(12)},
          {"estimateGrossWeight", statement.Text(13)},
          {"cyOpenDay", statement.Text(14)},
          {"siTime", statement.Text(15)},
          {"cyClosingTime", statement.Text(16)},
          {"consignRemark", statement.Text(17)},
          {"containerWeight", statement.Text(18)},
          {"netWeight", statement.Text(19)},
          {"vgmWeight", statement.Text(20)},
          {"truckNumber", statement.Text(21)},
          {"driverName", statement.Text(22)},
          {"driverPhone", statement.Text(23)},
          {"truckRemark", statement.Text(24)},
          {"remarkIncome", statement.Text(25)},
          {"fromTerminalCityid", statement.Text(26)},
          {"fromTerminalCityName", statement.Text(27)},
          {"cyReservation", statement.Text(28)},
          {"shippingTail", statement.Text(29)},
          {"doubleContainer", statement.Text(30)},
          {"verification", statement.Int(31)},
          {"totalFee", wallet::YuanNumber(statement.Int(32))},
          {"createDate", http::LocalTimeText(statement.Int(33))},
          {"evaluate", statement.Int(35)},
          // The platform's own dispatch keeps no separate truck owner or ids.
          {"ownerPhone", ""},
          {"ownerName", ""},
          {"ownerOrgId", ""},
          {"truckId", ""},
          {"driverId", ""}};
}

json StatusTransfers(Database& db, std::int64_t orderId) {
  // Two changes may carry the same time, so the id decides between them and keeps the order in
  // which they were written.
  auto statement = db.Prepare(
      "SELECT status, changed_at FROM order_status_history WHERE order_id = ?1 ORDER BY changed_at, id");
  statement.BindAll(orderId);
  json transfers = json::array();
  while (statement.Step()) {
    const auto status = statement.Int(0);
    transfers.push_back({{"status", status},
                         {"transferDate", http::LocalTimeText(statement.Int(1))},
                         {"statusdesc", orders::StatusName(status)}});
  }
  return transfers;
}

json Addresses(Database& db, std::int64_t orderId) {
  // Sorted by position, the same order in which MapPage strings its stops together; position 1 is
  // also the address the order list shows.
  auto statement = db.Prepare(
      "SELECT id, factory_name, contact_person, contact_mobile, contact_telephone, province_name, city_name, "
      "district_name, location_name, factory_address, province_id, city_id, district_id, location_id, "
      "usual_address_id FROM order_addresses WHERE order_id = ?1 ORDER BY position");
  statement.BindAll(orderId);
  json addresses = json::array();
  while (statement.Step()) {
    // cofaId is the id of this order's own address row, while uaid carries usual_address_id and is
    // "" where the row has none.
    addresses.push_back({{"cofaId", statement.Int(0)},
                         {"factoryName", statement.Text(1)},
                         {"contactPerson", statement.Text(2)},
                         {"contactMobile", statement.Text(3)},
                         {"contactTelephone", statement.Text(4)},
                         {"provinceName", statement.Text(5)},
                         {"cityName", statement.Text(6)},
                         {"districtName", statement.Text(7)},
                         {"locationName", statement.Text(8)},
                         {"factoryAddress", statement.Text(9)},
                         {"provinceId", OptionalNumber(statement, 10)},
                         {"cityId", OptionalNumber(statement, 11)},
                         {"districtId", OptionalNumber(statement, 12)},
                         {"locationId", OptionalNumber(statement, 13)},
                         {"uaid", OptionalNumber(statement, 14)}});
  }
  return addresses;
}

json Charges(Database& db, std::int64_t orderId) {
  // The inner join drops a charge whose fee type is not in fee_kinds. SetCharge refuses such
  // types, so the charges it writes all appear here.
  auto statement = db.Prepare(
      "SELECT k.fee_dict_id, k.name, k.fee_type_id, f.rowid, f.amount_fen FROM order_fees f "
      "JOIN fee_kinds k ON k.fee_type = f.fee_type WHERE f.order_id = ?1 ORDER BY k.fee_dict_id");
  statement.BindAll(orderId);
  json charges = json::array();
  while (statement.Step()) {
    // orderFeeId is the row's rowid in order_fees, whereas feeDictId and feeTypeId describe the
    // kind of fee and repeat from order to order.
    charges.push_back({{"feeDictId", statement.Int(0)},
                       {"feeName", statement.Text(1)},
                       {"feeTypeId", statement.Int(2)},
                       {"orderFeeId", statement.Int(3)},
                       {"feeValue", wallet::YuanNumber(statement.Int(4))}});
  }
  return charges;
}

// The documents filed under the order's form by the user who placed it.
json Attaches(Database& db, std::int64_t orderId) {
  // The join needs both the form id and the user to match, so a document that another user filed
  // under the same form id is not listed.
  auto statement = db.Prepare(
      "SELECT d.id, d.file_name, u.name, d.created_at, d.form_id FROM orders o "
      "JOIN order_documents d ON d.form_id = o.form_id AND d.user_id = o.user_id "
      "JOIN users u ON u.id = d.user_id WHERE o.id = ?1 ORDER BY d.id");
  statement.BindAll(orderId);
  json attaches = json::array();
  while (statement.Step()) {
    // serverfile carries the document's id as text, unlike the other ids in this reply, which are
    // numbers.
    attaches.push_back({{"serverfile", std::to_string(statement.Int(0))},
                        {"filename", statement.Text(1)},
                        {"userName", statement.Text(2)},
                        {"createdate", http::LocalTimeText(statement.Int(3))},
                        {"formId", statement.Text(4)},
                        {"businessType", "order"}});
  }
  return attaches;
}

}  // namespace

std::optional<CompanyOrder> FindCompanyOrder(Database& db, std::int64_t organisationId, const std::string& orderNo) {
  // The company is part of the condition instead of being compared afterwards, so a foreign order
  // and an unknown one take the same path. No lock is taken here; SaveEvaluation calls this with
  // the lock held, which keeps the status it reads valid until its insert.
  auto statement = db.Prepare("SELECT id, order_no, status FROM orders WHERE order_no = ?1 AND organisation_id = ?2");
  statement.BindAll(orderNo, organisationId);
  if (!statement.Step()) {
    return std::nullopt;
  }
  return CompanyOrder{statement.Int(0), statement.Text(1), static_cast<int>(statement.Int(2))};
}

// Five separate queries make up one reply. The caller's lock keeps them in agreement, since the
// changes in OrderLife.cpp take the same lock: without it, the status in "order" could differ from
// the last entry of "orderStatusTransfer".
json OrderDetail(Database& db, std::int64_t orderId) {
  return {{"order", OrderFields(db, orderId)},
          {"orderStatusTransfer", StatusTransfers(db, orderId)},
          {"addresses", Addresses(db, orderId)},
          {"orderFee", Charges(db, orderId)},
          {"attaches", Attaches(db, orderId)}};
}

}  // namespace server::orderlife
