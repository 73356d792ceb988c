// The company's usual factory addresses: the proposed factory code and the address form's save.
#include "accounts/SessionRoutes.h"
#include "profile/FactoryCode.h"
#include "profile/FormFields.h"
#include "profile/ProfileRoutes.h"

namespace server::profile {

namespace {

using nlohmann::json;

// The four ids of one address, filled only by RegionOf once they are known to belong together.
struct Region {
  std::int64_t province = 0;
  std::int64_t city = 0;
  std::int64_t district = 0;
  std::int64_t location = 0;
};

// The four levels must all be given and lie inside one another.
Region RegionOf(const http::Call& call, http::Context& context) {
  constexpr std::string_view kIncomplete = "省市县区不完整";
  const auto province = OptionalId(call, "provinceid", kIncomplete);
  const auto city = OptionalId(call, "cityid", kIncomplete);
  const auto district = OptionalId(call, "districtid", kIncomplete);
  const auto location = OptionalId(call, "locationid", kIncomplete);
  // A missing level gets the same message as levels that don't fit together, so the form shows one
  // text for both.
  if (!province || !city || !district || !location) {
    throw http::RouteFailure(std::string(kIncomplete));
  }
  // Held for this lookup only and released on return; SaveAddress calls this function before it
  // takes the lock for its own write.
  const auto lock = context.db.Lock();
  // The joins climb from the location to its city, and the WHERE compares each level with the id
  // sent. If location 7 lies in district 3 but the request says district 4, no row comes back and
  // the region is refused.
  auto chain = context.db.Prepare(
      "SELECT 1 FROM locations l JOIN districts d ON d.id = l.district_id JOIN cities c ON c.id = d.city_id "
      "WHERE l.id = ?4 AND d.id = ?3 AND c.id = ?2 AND c.province_id = ?1");
  chain.BindAll(*province, *city, *district, *location);
  if (!chain.Step()) {
    throw http::RouteFailure(std::string(kIncomplete));
  }
  return {*province, *city, *district, *location};
}

// Fields are read and checked one after another before the write, so the first bad one decides the
// message and a refused form leaves the table untouched.
json SaveAddress(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  const auto action = call.Param("actionType");
  if (action != "addSave" && action != "editSave") {
    throw http::RouteFailure("未知的操作");
  }
  // Parsed for both actions, but only editSave needs it; addSave ignores the value and gets a new
  // id from the insert.
  const auto infoid = OptionalId(call, "infoid", "地址不存在");
  const auto factoryName = Field(call, {"factoryName", 50, "工厂简称"});
  const auto code = Field(call, {"code", kFactoryCodeLength, "工厂代码"});
  const auto fullName = Field(call, {"factoryFullName", 100, "工厂全称"});
  const auto contactPerson = Field(call, {"contactPerson", 20, "联系人"});
  const auto contactMobile = Field(call, {"contactMobile", 100, "联系电话", true});
  const auto region = RegionOf(call, context);
  const auto factoryAddress = Field(call, {"factoryAddress", 100, "详细地址", true});
  const auto now = context.clock();

  const auto lock = context.db.Lock();
  if (action == "editSave") {
    if (!infoid) {
      throw http::RouteFailure("地址不存在");
    }
    // The company in the condition keeps another company's address out of reach.
    context.db
        .Prepare(
            "UPDATE usual_addresses SET factory_name = ?3, code = ?4, factory_full_name = ?5, contact_person = ?6, "
            "contact_mobile = ?7, province_id = ?8, city_id = ?9, district_id = ?10, location_id = ?11, "
            "factory_address = ?12, updated_at = ?13 WHERE id = ?1 AND organisation_id = ?2")
        .BindAll(*infoid, user.organisationId, factoryName, code, fullName, contactPerson, contactMobile,
                 region.province, region.city, region.district, region.location, factoryAddress, now)
        .Run();
    // No changed row means that the id is unknown or belongs to another company. Both get the same
    // answer, so the reply doesn't reveal that another company's address exists.
    if (context.db.Changes() == 0) {
      throw http::RouteFailure("地址不存在");
    }
    return http::Ok({{"infoid", *infoid}});
  }
  // ?13 is used twice, so created_at and updated_at start out equal: thirteen bound values fill
  // fourteen columns. Keep the order of BindAll in step with the column list.
  context.db
      .Prepare(
          "INSERT INTO usual_addresses(organisation_id, factory_name, code, factory_full_name, contact_person, "
          "contact_mobile, province_id, city_id, district_id, location_id, factory_address, created_by, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13)")
      .BindAll(user.organisationId, factoryName, code, fullName, contactPerson, contactMobile, region.province,
               region.city, region.district, region.location, factoryAddress, user.id, now)
      .Run();
  // Read while the lock is still held, so no other insert made under that lock can replace the id.
  return http::Ok({{"infoid", context.db.LastInsertId()}});
}

}  // namespace

// The handlers keep a reference to context, so it must outlive the router that calls them.
void RegisterAddressRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/amd/tranfer.to.pinyin", [&context](http::Call& call) {
    // The returned user isn't needed here; the call is made for its check, which must come before
    // the name is read.
    accounts::RequireUser(call, context);
    const auto name = Field(call, {"chsname", 50, "工厂简称", true});
    return http::Ok({{"pinyin", FactoryCode(name)}});
  });
  router.Jsonp("/amd/usageaddress", [&context](http::Call& call) { return SaveAddress(call, context); });
}

}  // namespace server::profile
