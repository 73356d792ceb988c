/*
 * Answers the order page's requests: placing an order, reading the company wallet, finding usual
 * addresses and showing the agreement. The JSONP handlers first call RequireUser, and the user it
 * returns decides which organisation's wallet and addresses are read. Refusals reach the page as
 * RouteFailure with a message for the user. The address queries hold the database lock from before
 * the statement is prepared until its rows have been read.
 */
#include "orders/OrderRoutes.h"

#include "accounts/SessionRoutes.h"
#include "http/Lists.h"
#include "http/Text.h"
#include "orders/OrderRecord.h"
#include "orders/OrderStore.h"
#include "store/EmbeddedFiles.h"
#include "wallet/Ledger.h"

#include <algorithm>
#include <charconv>

namespace server::orders {

namespace {

using nlohmann::json;

constexpr std::size_t kSuggestions = 10;

// Joins the two halves of an order: ParseOrderRequest checks the syntax, then the store's
// PlaceOrder overload checks the content and saves it. Only OrderError is turned into a reply for
// the user; other exceptions pass through unchanged.
json PlaceOrder(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  try {
    const auto request = ParseOrderRequest([&call](std::string_view name) { return call.Param(name); });
    const auto placed = PlaceOrder(context.db, user, request, context.clock());
    return {{"returnCode", 1}, {"result", true}, {"orderNo", placed.orderNo},
            {"totalFee", wallet::YuanNumber(placed.totalFee)}};
  } catch (const OrderError& refused) {
    throw http::RouteFailure(refused.what());
  }
}

json SearchAddresses(http::Context& context, const accounts::User& user, const std::string& item) {
  json suggestions = json::array();
  const auto text = http::Trimmed(item);
  // A blank search returns an empty list, because a pattern around no text would match every
  // address.
  if (text.empty()) {
    return suggestions;
  }
  const auto lock = context.db.Lock();
  // ?2 is bound once and used for both columns. The ESCAPE clause lets a "%" or "_" typed by the
  // user be searched for literally.
  auto statement = context.db.Prepare(
      "SELECT id, factory_name, factory_address FROM usual_addresses WHERE organisation_id = ?1 AND "
      "(factory_name LIKE ?2 ESCAPE '\\' OR factory_address LIKE ?2 ESCAPE '\\') ORDER BY updated_at DESC LIMIT ?3");
  statement.BindAll(user.organisationId, http::ContainsPattern(text), static_cast<std::int64_t>(kSuggestions));
  while (statement.Step()) {
    const auto name = statement.Text(1);
    // The label adds the address, so factories with the same name can be told apart, while the
    // value is the name alone.
    suggestions.push_back({{"id", statement.Int(0)},
                           {"label", name + " " + statement.Text(2)},
                           {"value", name}});
  }
  return suggestions;
}

json OptionalNumber(store::Statement& statement, int column) {
  return statement.IsNull(column) ? json(nullptr) : json(statement.Int(column));
}

json SingleAddress(http::Context& context, const accounts::User& user, const std::string& idText) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
  // The whole text must be a number that fits: "12" passes, while "12a" stops early and an
  // overlong number sets the error.
  if (idText.empty() || error != std::errc() || end != idText.data() + idText.size()) {
    throw http::RouteFailure("地址不存在");
  }
  const auto lock = context.db.Lock();
  auto statement = context.db.Prepare(
      "SELECT id, factory_name, contact_person, contact_mobile, factory_address, province_id, city_id, district_id, "
      "location_id FROM usual_addresses WHERE id = ?1 AND organisation_id = ?2");
  // An id of another organisation finds no row and gets the same answer as an unknown one.
  statement.BindAll(id, user.organisationId);
  if (!statement.Step()) {
    throw http::RouteFailure("地址不存在");
  }
  return {{"returnCode", 1},
          {"result", true},
          {"infoid", statement.Int(0)},
          {"factoryName", statement.Text(1)},
          {"contactPerson", statement.Text(2)},
          {"contactMobile", statement.Text(3)},
          {"factoryAddress", statement.Text(4)},
          {"provinceId", OptionalNumber(statement, 5)},
          {"cityId", OptionalNumber(statement, 6)},
          {"districtId", OptionalNumber(statement, 7)},
          {"locationId", OptionalNumber(statement, 8)}};
}

}  // namespace

// The handlers keep a reference to context, so it must outlive the router.
void RegisterOrderRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/amdorder/GenConsignationOrder", [&context](http::Call& call) { return PlaceOrder(call, context); });

  router.Jsonp("/assitantapi/get.orgwallet.list.jsonp", [&context](http::Call& call) {
    const auto user = accounts::RequireUser(call, context);
    // The deposit sent here is the constant that PlaceOrder enforces, so the page and the check
    // agree.
    return http::Ok({{"totalAmount", wallet::YuanNumber(wallet::Balance(context.db, user.organisationId))},
                     {"deposit", wallet::YuanNumber(kWalletDeposit)}});
  });

  router.Jsonp("/amd/commonservice", [&context](http::Call& call) -> json {
    const auto user = accounts::RequireUser(call, context);
    const auto what = call.Param("call");
    if (what == "getallusageaddress") {
      return SearchAddresses(context, user, call.Param("item"));
    }
    if (what == "getsingleusageaddress") {
      return SingleAddress(context, user, call.Param("id"));
    }
    throw http::RouteFailure("未知的请求");
  });

  router.Page("/v2/views/index/orderagree.html", [](http::Call& call) {
    // The dereference relies on the page being embedded in the program.
    call.Response().set_content(std::string(*EmbeddedFile("www/orderagree.html")), "text/html; charset=utf-8");
  });
}

}  // namespace server::orders
