// The lists of the company's and the user's own records: usual addresses, workmates and
// invitations.
#include "accounts/SessionRoutes.h"
#include "http/Lists.h"
#include "http/PagedList.h"
#include "lists/ListRoutes.h"

namespace server::lists {

namespace {

using nlohmann::json;

// The field changes type with the row: a number when the id is set, an empty string when it is
// NULL.
json OptionalId(const store::Row& row, int column) {
  return row.IsNull(column) ? json("") : json(row.Int(column));
}

// The organisation id comes from the signed-in user, not from a request parameter. The LEFT JOINs
// keep an address whose region ids are NULL or match no region; its region names then come out as
// empty text through COALESCE.
json AddressList(http::Call& call, http::Context& context, http::PageStartCache& starts) {
  const auto user = accounts::RequireUser(call, context);
  const auto paging = http::PagingOf(call);
  const http::ListFilters filters(call, {});
  // In each list of this file, the id beside the list's name in the last braces is the same one
  // the where condition binds; change the two together.
  http::ListQuery list{"FROM usual_addresses u LEFT JOIN provinces p ON p.id = u.province_id LEFT JOIN cities c ON "
                       "c.id = u.city_id LEFT JOIN districts d ON d.id = u.district_id LEFT JOIN locations l ON "
                       "l.id = u.location_id",
                       {},
                       {"u.updated_at", "u.id", true},
                       {"usual_addresses", user.organisationId}};
  list.where.Add("u.organisation_id = ?", user.organisationId);
  return http::PagedList(
      context.db, starts, paging,
      "u.id, u.factory_name, u.contact_person, u.contact_mobile, u.factory_address, u.province_id, u.city_id, "
      "u.district_id, u.location_id, COALESCE(p.name, ''), COALESCE(c.name, ''), COALESCE(d.name, ''), "
      "COALESCE(l.name, ''), u.code, u.factory_full_name",
      list, [](const store::Row& row) -> json {
        // Columns are read by their position in the select list above, so the two must change
        // together. The code and the full factory name are selected last, as 13 and 14, although
        // they are written near the front of the object.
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

// Nothing in the condition leaves out the signed-in user or filters by status, so users of the
// company appear whatever their status, which is returned for the page to show.
json WorkmateList(http::Call& call, http::Context& context, http::PageStartCache& starts) {
  const auto user = accounts::RequireUser(call, context);
  const auto paging = http::PagingOf(call);
  const http::ListFilters filters(call, {});
  http::ListQuery list{"FROM users w", {}, {"w.id", "w.id", false}, {"users", user.organisationId}};
  list.where.Add("w.organisation_id = ?", user.organisationId);
  // role_ids is a comma-separated list. Wrapping both it and the role id in commas makes the match
  // exact: role 1 is found in ",1,12," but not in ",12,". COALESCE covers a user without matching
  // roles, for whom group_concat gives NULL.
  return http::PagedList(context.db, starts, paging,
                         "w.id, w.role_ids, w.name, (SELECT COALESCE(group_concat(r.name, ','), '') FROM roles r WHERE "
                         "',' || w.role_ids || ',' LIKE '%,' || r.id || ',%'), w.mobile, w.status, w.email",
                         list, [](const store::Row& row) -> json {
                           // The mobile number, column 4, is sent as loginid.
                           return {{"id", row.Int(0)},
                                   {"roleIds", row.Text(1)},
                                   {"username", row.Text(2)},
                                   {"roles", row.Text(3)},
                                   {"email", row.Text(6)},
                                   {"loginid", row.Text(4)},
                                   {"status", row.Int(5)}};
                         });
}

// Here the owner is the user, not the company, so colleagues do not see each other's invitations.
// The inner join leaves out an invitation whose invitee has no row in users.
json InvitationList(http::Call& call, http::Context& context, http::PageStartCache& starts) {
  const auto user = accounts::RequireUser(call, context);
  const auto paging = http::PagingOf(call);
  const http::ListFilters filters(call, {});
  http::ListQuery list{"FROM invitations i JOIN users u ON u.id = i.invitee_user_id",
                       {},
                       {"i.created_at", "i.invitee_user_id", true},
                       {"invitations", user.id}};
  list.where.Add("i.inviter_user_id = ?", user.id);
  return http::PagedList(context.db, starts, paging, "i.invitee_user_id, i.created_at, u.name", list,
                         [](const store::Row& row) -> json {
                           // The id is the invitee's user id; the row carries no id of the
                           // invitation itself.
                           return {{"id", row.Int(0)},
                                   {"createDate", http::LocalTimeText(row.Int(1))},
                                   {"userName", row.Text(2)}};
                         });
}

}  // namespace

// The three routes share one page start cache. Each handler copies the shared pointer, which keeps
// the cache alive after this function returns, but holds the context by reference, so the context
// must outlive the router's handlers.
void RegisterAccountListRoutes(http::Router& router, http::Context& context) {
  const auto starts = std::make_shared<http::PageStartCache>();
  router.Jsonp("/amd/getUsageAddressList",
               [&context, starts](http::Call& call) { return AddressList(call, context, *starts); });
  router.Jsonp("/aperm/vendor/getUserList/hil",
               [&context, starts](http::Call& call) { return WorkmateList(call, context, *starts); });
  router.Jsonp("/api/get.myinvite.user.list",
               [&context, starts](http::Call& call) { return InvitationList(call, context, *starts); });
}

}  // namespace server::lists
