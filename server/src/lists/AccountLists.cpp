// The lists of the company's and the user's own records: usual addresses, wallet entries,
// workmates, invitations and member points.
#include "lists/ListRequest.h"
#include "lists/ListRoutes.h"
#include "routes/Lists.h"

#include <algorithm>
#include <array>
#include <functional>

namespace server::lists {

namespace {

using nlohmann::json;
using RowReader = std::function<json(const store::Statement&)>;

// One page of "SELECT <columns> <from> WHERE <where> ORDER BY <order>" and the count of all rows.
json PagedList(routes::Context& context, const routes::Paging& paging, const std::string& columns,
               const std::string& from, const Conditions& where, const std::string& order, const RowReader& read) {
  const auto lock = context.db.Lock();
  auto count = context.db.Prepare("SELECT COUNT(*) " + from + " WHERE " + where.Sql());
  where.BindTo(count);
  count.Step();
  const auto total = count.Int(0);
  const auto next = where.Count() + 1;
  auto rows = context.db.Prepare("SELECT " + columns + " " + from + " WHERE " + where.Sql() + " ORDER BY " + order +
                                 " LIMIT ?" + std::to_string(next) + " OFFSET ?" + std::to_string(next + 1));
  where.BindTo(rows);
  rows.Bind(next, paging.pageSize).Bind(next + 1, paging.Offset());
  json result = json::array();
  while (rows.Step()) {
    result.push_back(read(rows));
  }
  return routes::ListReply(std::move(result), total, paging);
}

json OptionalId(const store::Statement& row, int column) {
  return row.IsNull(column) ? json("") : json(row.Int(column));
}

// A change of a balance as two columns: the credit or the debit, the other one empty.
void SplitAmount(json& row, std::int64_t amount) {
  row["incomings"] = amount > 0 ? json(amount) : json("");
  row["outgoings"] = amount < 0 ? json(-amount) : json("");
}

json AddressList(http::Call& call, routes::Context& context) {
  const auto user = routes::RequireUser(call, context);
  const auto paging = routes::PagingOf(call);
  const ListFilters filters(call, {});
  Conditions where;
  where.Add("u.organisation_id = ?", user.organisationId);
  return PagedList(
      context, paging,
      "u.id, u.factory_name, u.contact_person, u.contact_mobile, u.factory_address, u.province_id, u.city_id, "
      "u.district_id, u.location_id, COALESCE(p.name, ''), COALESCE(c.name, ''), COALESCE(d.name, ''), "
      "COALESCE(l.name, ''), u.code, u.factory_full_name",
      "FROM usual_addresses u LEFT JOIN provinces p ON p.id = u.province_id LEFT JOIN cities c ON c.id = u.city_id "
      "LEFT JOIN districts d ON d.id = u.district_id LEFT JOIN locations l ON l.id = u.location_id",
      where, "u.updated_at DESC, u.id DESC", [](const store::Statement& row) -> json {
        return {{"infoid", row.Int(0)},
                {"factoryName", row.Text(1)},
                {"code", row.Text(13)},
                {"factoryFullName", row.Text(14)},
                {"contactPerson", row.Text(2)},
                {"contactMobile", row.Text(3)},
                {"factoryAddress", row.Text(4)},
                {"provinceid", OptionalId(row, 5)},
                {"cityid", OptionalId(row, 6)},
                {"districtid", OptionalId(row, 7)},
                {"locationid", OptionalId(row, 8)},
                {"provincename", row.Text(9)},
                {"cityname", row.Text(10)},
                {"districtname", row.Text(11)},
                {"locationname", row.Text(12)}};
      });
}

// Wallet transaction types as the page's catalogue numbers them, and the entry kinds they are.
struct BargainType {
  int id;
  const char* kind;
  const char* name;
};
constexpr std::array kBargainTypes{BargainType{1, "order", "付款"}, BargainType{2, "gift", "赠送"},
                                   BargainType{3, "credit", "充值"}, BargainType{4, "refund", "退款"}};

json WalletList(http::Call& call, routes::Context& context) {
  const auto user = routes::RequireUser(call, context);
  const auto paging = routes::PagingOf(call);
  const ListFilters filters(call, {{"createDate", FilterKind::Day},
                                   {"createDateEnd", FilterKind::Day},
                                   {"bargainNo", FilterKind::Text},
                                   {"bargainTypeId", FilterKind::Number}});
  Conditions where;
  where.Add("e.organisation_id = ?", user.organisationId);
  if (const auto from = filters.Text("createDate")) {
    where.Add("e.created_at >= ?", DayStart(*from));
  }
  if (const auto to = filters.Text("createDateEnd")) {
    where.Add("e.created_at < ?", DayAfter(*to));
  }
  if (const auto bargainNo = filters.Text("bargainNo")) {
    where.Add("o.order_no LIKE ? ESCAPE '\\'", routes::ContainsPattern(*bargainNo));
  }
  if (const auto typeId = filters.Number("bargainTypeId")) {
    const auto type = std::find_if(kBargainTypes.begin(), kBargainTypes.end(),
                                   [&](const BargainType& t) { return t.id == *typeId; });
    where.Add("e.kind = ?", std::string(type == kBargainTypes.end() ? "" : type->kind));
  }
  return PagedList(context, paging, "e.id, e.created_at, COALESCE(o.order_no, ''), e.kind, e.note, e.amount, e.balance_after",
                   "FROM wallet_entries e LEFT JOIN orders o ON o.id = e.order_id", where,
                   "e.created_at DESC, e.id DESC", [](const store::Statement& row) {
                     const auto kind = row.Text(3);
                     const auto type = std::find_if(kBargainTypes.begin(), kBargainTypes.end(),
                                                    [&](const BargainType& t) { return kind == t.kind; });
                     json entry = {{"id", row.Int(0)},
                                   {"createDate", LocalTimeText(row.Int(1))},
                                   {"bargainNo", row.Text(2)},
                                   {"bargainTypeId", type == kBargainTypes.end() ? 0 : type->id},
                                   {"bargainTypeName", type == kBargainTypes.end() ? "" : type->name},
                                   {"content", row.Text(4)},
                                   {"balance", row.Int(6)}};
                     SplitAmount(entry, row.Int(5));
                     return entry;
                   });
}

json WorkmateList(http::Call& call, routes::Context& context) {
  const auto user = routes::RequireUser(call, context);
  const auto paging = routes::PagingOf(call);
  const ListFilters filters(call, {});
  Conditions where;
  where.Add("w.organisation_id = ?", user.organisationId);
  return PagedList(context, paging,
                   "w.id, w.role_ids, w.name, (SELECT COALESCE(group_concat(r.name, ','), '') FROM roles r WHERE "
                   "',' || w.role_ids || ',' LIKE '%,' || r.id || ',%'), w.mobile, w.status, w.email",
                   "FROM users w", where, "w.id", [](const store::Statement& row) -> json {
                     return {{"id", row.Int(0)},
                             {"roleIds", row.Text(1)},
                             {"username", row.Text(2)},
                             {"roles", row.Text(3)},
                             {"email", row.Text(6)},
                             {"loginid", row.Text(4)},
                             {"status", row.Int(5)}};
                   });
}

json InvitationList(http::Call& call, routes::Context& context) {
  const auto user = routes::RequireUser(call, context);
  const auto paging = routes::PagingOf(call);
  const ListFilters filters(call, {});
  Conditions where;
  where.Add("i.inviter_user_id = ?", user.id);
  return PagedList(context, paging, "i.invitee_user_id, i.created_at, u.name",
                   "FROM invitations i JOIN users u ON u.id = i.invitee_user_id", where,
                   "i.created_at DESC, i.invitee_user_id DESC", [](const store::Statement& row) -> json {
                     return {{"id", row.Int(0)}, {"createDate", LocalTimeText(row.Int(1))}, {"userName", row.Text(2)}};
                   });
}

json PointList(http::Call& call, routes::Context& context) {
  const auto user = routes::RequireUser(call, context);
  const auto paging = routes::PagingOf(call);
  const ListFilters filters(call, {{"bonusDate", FilterKind::Day},
                                   {"bonusDateEnd", FilterKind::Day},
                                   {"bargainNo", FilterKind::Text}});
  Conditions where;
  where.Add("b.user_id = ?", user.id);
  if (const auto from = filters.Text("bonusDate")) {
    where.Add("b.created_at >= ?", DayStart(*from));
  }
  if (const auto to = filters.Text("bonusDateEnd")) {
    where.Add("b.created_at < ?", DayAfter(*to));
  }
  if (const auto bargainNo = filters.Text("bargainNo")) {
    where.Add("b.bargain_no LIKE ? ESCAPE '\\'", routes::ContainsPattern(*bargainNo));
  }
  return PagedList(context, paging, "b.id, b.created_at, b.bargain_no, b.business_type, b.content, b.amount, b.balance_after",
                   "FROM bonus_entries b", where, "b.created_at DESC, b.id DESC", [](const store::Statement& row) {
                     json entry = {{"id", row.Int(0)},
                                   {"bonusDate", LocalTimeText(row.Int(1))},
                                   {"bargainNo", row.Text(2)},
                                   {"businessTypeId", row.Int(3)},
                                   {"businessTypeName", row.Int(3) == 2 ? "下单" : ""},
                                   {"content", row.Text(4)},
                                   {"balance", row.Int(6)}};
                     SplitAmount(entry, row.Int(5));
                     return entry;
                   });
}

}  // namespace

void RegisterAccountListRoutes(http::Router& router, routes::Context& context) {
  router.Jsonp("/amd/getUsageAddressList", [&context](http::Call& call) { return AddressList(call, context); });
  router.Jsonp("/api/get.wallet.list", [&context](http::Call& call) { return WalletList(call, context); });
  router.Jsonp("/aperm/vendor/getUserList/hil", [&context](http::Call& call) { return WorkmateList(call, context); });
  router.Jsonp("/api/get.myinvite.user.list", [&context](http::Call& call) { return InvitationList(call, context); });
  router.Jsonp("/api/get.bonus.detail.list", [&context](http::Call& call) { return PointList(call, context); });
}

}  // namespace server::lists
