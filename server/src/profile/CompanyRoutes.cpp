// The company's data and the documents its certification rests on.
#include "accounts/SessionRoutes.h"
#include "profile/CompanyDocuments.h"
#include "profile/FormFields.h"
#include "profile/ProfileRoutes.h"

namespace server::profile {

namespace {

using nlohmann::json;

json CertificateList(http::Context& context, std::int64_t organisationId) {
  json list = json::array();
  for (const auto& document : HandedInDocuments(context.db, organisationId)) {
    list.push_back({{"id", document.id}, {"fileName", document.fileName}, {"size", document.size}});
  }
  return list;
}

// A company without a name has never been described by its users: the page shows an empty form.
json OwnerInfo(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  json result = {{"orgCertificateList", CertificateList(context, user.organisationId)}};
  const auto lock = context.db.Lock();
  auto row = context.db.Prepare(
      "SELECT id, name, contact_name, office_address, contact_tel, emp_count, remark, org_status "
      "FROM organisations WHERE id = ?1");
  row.BindAll(user.organisationId);
  if (row.Step() && !row.Text(1).empty()) {
    result["ownerInfo"] = {{"orgId", row.Int(0)},        {"orgCnName", row.Text(1)},  {"orgContactName", row.Text(2)},
                           {"customAddress", row.Text(3)}, {"orgContactTel", row.Text(4)}, {"empCount", row.Text(5)},
                           {"remark", row.Text(6)},      {"orgStatus", row.Text(7)}};
  }
  return http::Ok(std::move(result));
}

std::int64_t DocumentsOnFile(http::Context& context, std::int64_t organisationId, std::int64_t userId,
                             const std::string& filing) {
  auto count = context.db.Prepare(
      "SELECT (SELECT COUNT(*) FROM organisation_documents WHERE organisation_id = ?1) + "
      "(SELECT COUNT(*) FROM order_documents d WHERE d.user_id = ?2 AND d.form_id = ?3 AND NOT EXISTS "
      "(SELECT 1 FROM organisation_documents o WHERE o.document_id = d.id))");
  count.BindAll(organisationId, userId, filing);
  count.Step();
  return count.Int(0);
}

// The company's filing of an upload token; "" (which files nothing) for a malformed token.
std::string CompanyFiling(const std::string& token) {
  return orders::IsFormId(token) ? CompanyFormId(token) : std::string();
}

// The licence the company save requires: documents already handed in for the company, or
// uploaded through the company's upload frame under the page's token and not yet handed in.
json LicenceCheck(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  const auto filing = CompanyFiling(call.Param("token"));
  const auto lock = context.db.Lock();
  return http::Ok({{"count", DocumentsOnFile(context, user.organisationId, user.id, filing)}});
}

bool IsWholeNumber(const std::string& text) {
  return text.find_first_not_of("0123456789") == std::string::npos;
}

// Saves the company's data, hands in the documents uploaded under the token and asks for the
// review: a company not yet certified waits for the operator ('0'); a certified one stays
// certified and keeps its name.
json SaveCompany(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  const auto orgId = OptionalId(call, "vo.orgId", "公司不存在");
  if (orgId && *orgId != user.organisationId) {
    throw http::RouteFailure("公司不存在");
  }
  const auto name = Field(call, {"vo.orgCnName", 100, "企业名称", true});
  const auto contactName = Field(call, {"vo.orgContactName", 20, "联系人", true});
  const auto address = Field(call, {"vo.customAddress", 100, "办公地点", true});
  const auto tel = Field(call, {"vo.orgContactTel", 30, "联系电话", true});
  const auto empCount = Field(call, {"vo.empCount", 5, "企业人数"});
  const auto remark = Field(call, {"vo.remark", 100, "备注"});
  if (!IsWholeNumber(empCount)) {
    throw http::RouteFailure("企业人数应为数字");
  }
  const auto filing = CompanyFiling(call.Param("token"));
  const auto now = context.clock();

  const auto lock = context.db.Lock();
  store::Transaction transaction(context.db);
  auto current = context.db.Prepare("SELECT name, org_status FROM organisations WHERE id = ?1");
  current.BindAll(user.organisationId);
  current.Step();
  const bool certified = current.Text(1) == "1";
  if (certified && current.Text(0) != name) {
    throw http::RouteFailure("企业已认证,名称不能修改");
  }
  // Operators and the order records find a company by its name.
  auto taken = context.db.Prepare("SELECT 1 FROM organisations WHERE name = ?1 AND id <> ?2");
  taken.BindAll(name, user.organisationId);
  if (taken.Step()) {
    throw http::RouteFailure("企业名称已被使用");
  }
  context.db
      .Prepare(
          "INSERT OR IGNORE INTO organisation_documents(document_id, organisation_id, handed_in_at) "
          "SELECT id, ?1, ?4 FROM order_documents WHERE user_id = ?2 AND form_id = ?3")
      .BindAll(user.organisationId, user.id, filing, now)
      .Run();
  if (DocumentsOnFile(context, user.organisationId, user.id, "") == 0) {
    throw http::RouteFailure("请上传营业执照");
  }
  context.db
      .Prepare(
          "UPDATE organisations SET name = ?2, contact_name = ?3, office_address = ?4, contact_tel = ?5, "
          "emp_count = ?6, remark = ?7, org_status = ?8 WHERE id = ?1")
      .BindAll(user.organisationId, name, contactName, address, tel, empCount, remark, certified ? "1" : "0")
      .Run();
  transaction.Commit();
  return http::Ok();
}

}  // namespace

void RegisterCompanyRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/api/get.owner.info", [&context](http::Call& call) { return OwnerInfo(call, context); });
  router.Jsonp("/api/check.owner.licence", [&context](http::Call& call) { return LicenceCheck(call, context); });
  router.Jsonp("/restful/regservice/step34", [&context](http::Call& call) { return SaveCompany(call, context); });
}

}  // namespace server::profile
