/*
 * Answers the web requests about single orders, statements and status changes. Each handler first
 * establishes the signed-in user and then looks only at orders of that user's organisation. The
 * JSONP handlers return json and report a refusal by throwing RouteFailure; the page handlers
 * write the response themselves and refuse through Refuse. Where a handler takes the store's lock
 * itself, it keeps it for the lookups and lets go before the response is filled.
 */
#include "orderlife/OrderLifeRoutes.h"

#include "accounts/SessionRoutes.h"
#include "http/ListRequest.h"
#include "http/Text.h"
#include "lists/OrderFilters.h"
#include "orderlife/Evaluation.h"
#include "orderlife/ExportSlot.h"
#include "orderlife/MapPage.h"
#include "orderlife/OrderDetail.h"
#include "orderlife/StatementBook.h"
#include "orderlife/StatusNotices.h"
#include "orders/OrderRecord.h"
#include "orders/OrderStatus.h"

#include <charconv>
#include <sstream>

namespace server::orderlife {

namespace {

using nlohmann::json;

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr const char* kUnknownOrder = "订单不存在";
// The limit for one request: the 101st number refuses the whole export instead of shortening it.
constexpr std::size_t kMaxExportedOrderNos = 100;

// Pages and downloads open in a window or frame of their own, so a refusal is a short page.
void Refuse(http::Call& call, int status, const std::string& text) {
  call.Response().status = status;
  // A stored refusal could otherwise be shown again after the user has signed in.
  call.Response().set_header("Cache-Control", "no-store");
  // The text is escaped because it is placed inside markup, in the title as well as the body.
  call.Response().set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + http::HtmlText(text) +
                                  "</title></head><body><p>" + http::HtmlText(text) + "</p></body></html>",
                              kHtmlType);
}

// The signed-in user of a page or download, or nullopt after answering "请先登录".
std::optional<accounts::User> PageUser(http::Call& call, http::Context& context) {
  try {
    // RequireUser reports a missing session by throwing. Callers of PageUser get nullopt with the
    // response already filled, and have only to return.
    return accounts::RequireUser(call, context);
  } catch (const http::RouteFailure& refused) {
    Refuse(call, 403, refused.what());
    return std::nullopt;
  }
}

// Content-Disposition for a download under this name, readable by every browser: an ASCII
// stand-in and the UTF-8 name percent-encoded.
std::string AttachmentHeader(const std::string& fileName, const std::string& asciiName) {
  // The encoded name has two hex digits for each escaped byte: the character 账 is E8 B4 A6 in
  // UTF-8 and becomes %E8%B4%A6. asciiName goes in as it is, so callers must build it from plain
  // ASCII without quotes.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : fileName) {
    // char may be signed; without the cast a byte such as E8 would be negative and index outside
    // kHex. As unsigned, E8 gives 14 and 8, the digits E and 8.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '.' || byte == '-' || byte == '_') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return "attachment; filename=\"" + asciiName + "\"; filename*=UTF-8''" + encoded;
}

// Anything but a whole number that fits an int counts as 0, a missing score included. The end is
// compared as well because from_chars stops at the first foreign character: "4x" would otherwise
// pass as 4.
int Score(const http::Call& call, std::string_view name) {
  const auto text = call.Param(name);
  int score = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), score);
  return error == std::errc() && end == text.data() + text.size() ? score : 0;
}

json Detail(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  // Held over both steps, so that the detail is read from the same state of the store in which the
  // order was found.
  const auto lock = context.db.Lock();
  const auto order = FindCompanyOrder(context.db, user.organisationId, call.Param("orderNo"));
  if (!order) {
    throw http::RouteFailure(kUnknownOrder);
  }
  return http::Ok(OrderDetail(context.db, order->id));
}

json Evaluate(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  if (call.Param("actionType") != "addSave") {
    throw http::RouteFailure("未知的操作");
  }
  try {
    Evaluation evaluation;
    // Kept by position: the three driver scores first, then the three for the service.
    evaluation.scores = {Score(call, "vo.driverQuality"), Score(call, "vo.driverAttitude"),
                         Score(call, "vo.driverIntime"),  Score(call, "vo.serviceQuality"),
                         Score(call, "vo.serviceAttitude"), Score(call, "vo.servicePerfect")};
    evaluation.tags = ParseTags(call.Param("vo.s1"));
    evaluation.remark = call.Param("vo.remark");
    SaveEvaluation(context.db, user.organisationId, call.Param("vo.orderNo"), evaluation, context.clock());
    return http::Ok(true);
  } catch (const orders::OrderError& refused) {
    // Passed on as the failure the JSONP handlers report with, keeping the wording of the refusal.
    throw http::RouteFailure(refused.what());
  }
}

// orderNos: the detail's order (or several, joined by ","); otherwise the statement filters.
// A statement's workbook is built whole in memory, some 4 KB for each row: an export has at most
// as many rows as the wallet's, and takes an export slot while it is built.
constexpr std::int64_t kMaxStatementRows = 50000;

// Works in three stages: collect the conditions, take a slot, build the workbook. Both ways of
// collecting scope the conditions to the user's organisation, which StatementTable leaves to its
// caller.
void ExportStatement(http::Call& call, http::Context& context) {
  const auto user = PageUser(call, context);
  if (!user) {
    return;
  }
  http::Conditions where;
  try {
    // The parameter's presence decides, not its content: an empty orderNos is refused below and
    // does not fall back to the filters, which could export far more than was asked for.
    if (call.HasParam("orderNos")) {
      json orderNos = json::array();
      std::stringstream list(call.Param("orderNos"));
      std::string orderNo;
      while (std::getline(list, orderNo, ',')) {
        // Taken anew for each number, so other requests can get at the store between the lookups.
        const auto lock = context.db.Lock();
        // One number that is not found refuses the whole export, so a statement never silently
        // lacks an order that was asked for.
        if (orderNos.size() == kMaxExportedOrderNos || !FindCompanyOrder(context.db, user->organisationId, orderNo)) {
          Refuse(call, 404, kUnknownOrder);
          return;
        }
        orderNos.push_back(orderNo);
      }
      if (orderNos.empty()) {
        Refuse(call, 404, kUnknownOrder);
        return;
      }
      where.Add("o.organisation_id = ?", user->organisationId);
      where.Add("o.order_no IN (SELECT value FROM json_each(?))", orderNos.dump());
    } else {
      where = lists::OrderFilterConditions(lists::OrderListFilters(call), user->organisationId);
    }
  } catch (const http::RouteFailure& refused) {
    Refuse(call, 400, refused.what());
    return;
  }
  // Taken only once the request has proved valid, so a refused one occupies no slot. The object
  // lives until the handler returns and so covers both the reading and the building.
  const ExportSlot slot(user->organisationId);
  if (!slot.Taken()) {
    Refuse(call, 503, "正在导出账单，请稍后再试");
    return;
  }
  // StatementTable has released the store's lock by the time it returns; the workbook is put
  // together without holding up other requests.
  const auto book = sheets::XlsxWorkbook(StatementTable(context.db, where, kMaxStatementRows));
  const auto day = http::LocalTimeText(context.clock()).substr(0, 10);
  call.Response().set_header("Content-Disposition", AttachmentHeader("账单-" + day + ".xlsx", "statement-" + day + ".xlsx"));
  call.Response().set_header("Cache-Control", "no-store");
  call.Response().set_content(book, kXlsxType);
}

// A document filed with one of the company's orders, found by its record (formId and the id the
// detail handed out as path); no part of the request names a file.
void DownloadDocument(http::Call& call, http::Context& context) {
  const auto user = PageUser(call, context);
  if (!user) {
    return;
  }
  const auto idText = call.Param("path");
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
  // The whole text has to be a number, because idText becomes part of the ASCII file name in the
  // header further down.
  if (idText.empty() || error != std::errc() || end != idText.data() + idText.size()) {
    Refuse(call, 404, "文件不存在");
    return;
  }
  std::string fileName;
  std::string contentType;
  {
    // The lock ends with this block, before the file is opened; the two strings are copied out
    // because the statement ends here too.
    const auto lock = context.db.Lock();
    auto statement = context.db.Prepare(
        "SELECT d.file_name, d.content_type FROM order_documents d "
        "JOIN orders o ON o.form_id = d.form_id AND o.user_id = d.user_id "
        "WHERE d.id = ?1 AND d.form_id = ?2 AND o.organisation_id = ?3 LIMIT 1");
    // A document belongs to an order when form and user both match. LIMIT 1 suffices, as only the
    // document's own columns are read.
    statement.BindAll(id, call.Param("formId"), user->organisationId);
    if (!statement.Step()) {
      Refuse(call, 404, "文件不存在");
      return;
    }
    fileName = statement.Text(0);
    contentType = statement.Text(1);
  }
  // The file is found under the record's number alone; the stored name serves only for the
  // download's header.
  const auto content = http::ReplyFile::Open(context.dataFolder / "documents" / std::to_string(id));
  if (!content) {
    Refuse(call, 404, "文件不存在");
    return;
  }
  call.Response().set_header("Content-Disposition", AttachmentHeader(fileName, "document-" + idText));
  call.Response().set_header("Cache-Control", "no-store");
  call.Response().set_file(content, contentType);
}

// The map of one of the company's orders for the signed-in user the page names.
void ShowMap(http::Call& call, http::Context& context) {
  const auto user = PageUser(call, context);
  if (!user) {
    return;
  }
  const auto token = call.Param("token");
  // The mobile must be that of the signed-in user, so a map address made for one user does not
  // open in a colleague's session.
  if (token.empty() || token.size() > 64 || call.Param("mobile") != user->mobile) {
    Refuse(call, 403, "请先登录");
    return;
  }
  std::string page;
  {
    const auto lock = context.db.Lock();
    const auto order = FindCompanyOrder(context.db, user->organisationId, call.Param("orderNo"));
    if (!order) {
      Refuse(call, 404, kUnknownOrder);
      return;
    }
    page = MapPage(context.db, order->id);
  }
  call.Response().set_header("Cache-Control", "no-store");
  call.Response().set_content(page, kHtmlType);
}

json Notices(http::Call& call, http::Context& context) {
  const auto user = accounts::RequireUser(call, context);
  // Starts as an array so that a call without news answers [] and not null.
  json notices = json::array();
  // Taking the notices also moves the user's place forward, so this request changes the store:
  // repeating it does not bring the same notices again.
  for (const auto& notice : TakeStatusNotices(context.db, user.id, user.organisationId)) {
    notices.push_back({{"orderNo", notice.orderNo},
                       {"so", notice.so},
                       {"status", notice.status},
                       {"statusName", orders::StatusName(notice.status)}});
  }
  return http::Ok(std::move(notices));
}

}  // namespace

// The handlers keep a reference to context, which must therefore outlive the router. The export
// and the document download are registered as blocking work, since one builds a whole workbook and
// the other opens a file.
void RegisterOrderLifeRoutes(http::Router& router, http::Context& context) {
  router.Jsonp("/api/get.consign.order.single", [&context](http::Call& call) { return Detail(call, context); });
  router.Jsonp("/amd/save.evaluate", [&context](http::Call& call) { return Evaluate(call, context); });
  router.Jsonp("/api/get.status.notices", [&context](http::Call& call) { return Notices(call, context); });
  router.Page("/amd/get.order.xls", [&context](http::Call& call) { ExportStatement(call, context); }, http::Work::kBlocking);
  router.Page("/rest/vendor/downloadbyserver", [&context](http::Call& call) { DownloadDocument(call, context); },
              http::Work::kBlocking);
  router.Page("/zs1/zs_map.htm", [&context](http::Call& call) { ShowMap(call, context); });
}

}  // namespace server::orderlife
