// An order's detail, evaluation, statement export, documents, map and status notices through
// the routes, each scoped to the signed-in user's company.
#include "OrderLifeServer.h"
#include "XlsxReader.h"

#include "http/Sessions.h"
#include "orderlife/ExportSlot.h"
#include "orderlife/OrderLife.h"
#include "orderlife/StatementBook.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ordertest {
namespace {

using nlohmann::json;
using server::orderlife::AdvanceOrder;
using server::orderlife::Dispatch;

// Fields not named here keep their defaults, so this dispatch brings a truck and driver but no
// container or seal number.
const Dispatch kTruck{.truckNumber = "粤B12345", .driverName = "张师傅", .driverPhone = "13900139000"};
// Carries no driver: an order finished with it relies on the truck details stored by an earlier
// AdvanceOrder call.
const Dispatch kContainer{.containerNo = "CSQU3054383", .sealNo = "SEAL001"};

// Repeats whole characters, so the length limit can be met with text of three UTF-8 bytes each.
std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) {
    repeated += text;
  }
  return repeated;
}

// The cast for all tests: two users of one company, a user of another, and one order placed by the
// first. The tests move that order on by calling the order functions directly on the server's
// database, then look at the result through HTTP. The workmate shows what is shared within a
// company, the other user what is kept from outsiders.
class OrderLifeRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same company name puts the first two users in one company. Each call returns the cookie
    // that later requests pass to act as that user.
    m_cookie = m_server.SignedIn("13800138001", "深圳测试货主");
    m_workmate = m_server.SignedIn("13800138002", "深圳测试货主");
    m_other = m_server.SignedIn("13800138003", "广州别家货代");
    m_orderNo = PlaceMonthlyOrder(m_server, m_cookie, "SO0001");
  }

  // Goes by way of status 4 so that the truck and driver are on record before the order is
  // finished at 9. The times, one and two minutes after kNow, keep the steps in order.
  void Finish(const std::string& orderNo) {
    AdvanceOrder(m_server.Db(), orderNo, 4, kTruck, kNow + 60);
    AdvanceOrder(m_server.Db(), orderNo, 9, kContainer, kNow + 120);
  }

  json Detail(const std::string& orderNo, const std::string& cookie) {
    return m_server.Get("/api/get.consign.order.single", {{"orderNo", orderNo}}, cookie);
  }

  // A complete form that is accepted for a finished order, with the same score in all six places.
  // Tests spoil one field at a time, so a refusal can be traced to that field.
  httplib::Params Evaluation(const std::string& orderNo, const std::string& score = "4") {
    httplib::Params params{{"actionType", "addSave"}, {"vo.orderNo", orderNo}, {"vo.remark", "准时"},
                           {"vo.s1", "2,5"},          {"vo.driverName", "张师傅"}, {"vo.driverPhone", "13900139000"}};
    for (const char* name : {"vo.driverQuality", "vo.driverAttitude", "vo.driverIntime", "vo.serviceQuality",
                             "vo.serviceAttitude", "vo.servicePerfect"}) {
      // Params is a multimap: emplace adds a further value under a name and does not replace one.
      // Whoever changes a field of the returned form has to erase it first.
      params.emplace(name, score);
    }
    return params;
  }

  // A plain GET of a page or download; status, body and headers.
  httplib::Result Fetch(const std::string& path, const httplib::Params& params, const std::string& cookie) {
    // A client of its own, because these replies are pages and files, not the JSON that
    // m_server.Get returns, and the tests need their status and headers. An empty cookie sends no
    // Cookie header at all, which is how a signed-out caller looks.
    httplib::Client client("127.0.0.1", m_server.Port());
    httplib::Headers headers;
    if (!cookie.empty()) {
      headers.emplace("Cookie", cookie);
    }
    return client.Get(path, params, headers);
  }

  // A document filed with the order's form by the user who placed it.
  std::string FileDocument(const std::string& content) {
    // The form id and the user are read from the order itself, because the document belongs to the
    // order through them and not through the order number.
    auto form = m_server.Db().Prepare("SELECT form_id, user_id FROM orders WHERE order_no = ?1");
    form.BindAll(m_orderNo);
    EXPECT_TRUE(form.Step());
    m_server.Db()
        .Prepare("INSERT INTO order_documents(form_id, user_id, file_name, content_type, size, created_at) "
                 "VALUES (?1, ?2, '装箱单 1.pdf', 'application/pdf', ?3, ?4)")
        .BindAll(form.Text(0), form.Int(1), static_cast<std::int64_t>(content.size()), kNow)
        .Run();
    // The record has to be inserted first, as its id becomes the name of the file on disk. The
    // name shown to users, with its space and Chinese characters, is kept only in the record.
    const auto id = std::to_string(m_server.Db().LastInsertId());
    std::filesystem::create_directories(m_server.Data() / "documents");
    // The stream is a temporary, closed at the end of this statement, so the content is written
    // out before a test asks for the file.
    std::ofstream(m_server.Data() / "documents" / id, std::ios::binary) << content;
    return id;
  }

  OrderServer m_server;
  std::string m_cookie;
  std::string m_workmate;
  std::string m_other;
  std::string m_orderNo;
};

TEST_F(OrderLifeRoutes, DetailCarriesTheOrderItsTrackAddressesChargesAndDocuments) {
  // One hour after the order was placed, which is the 09:53:20 expected in the track below.
  AdvanceOrder(m_server.Db(), m_orderNo, 4, kTruck, kNow + 3600);
  server::orderlife::SetCharge(m_server.Db(), m_orderNo, "weighing", 1'234);
  server::orderlife::SetIncomeRemark(m_server.Db(), m_orderNo, "按实收");
  const auto documentId = FileDocument("%PDF-1.4 test");

  // Asked by the workmate, who did not place the order: the detail is open to the whole company.
  const auto reply = Detail(m_orderNo, m_workmate);
  ASSERT_EQ(reply.at("returnCode"), 1) << reply.dump();
  const auto& result = reply.at("result");
  const auto& order = result.at("order");
  EXPECT_EQ(order.at("orderNo"), m_orderNo);
  EXPECT_EQ(order.at("orderStatus"), 4);
  EXPECT_EQ(order.at("evaluate"), 0);
  EXPECT_EQ(order.at("so"), "SO0001");
  EXPECT_EQ(order.at("containerTypeId"), 1);
  EXPECT_EQ(order.at("truckNumber"), "粤B12345");
  EXPECT_EQ(order.at("driverPhone"), "13900139000");
  // The truck was dispatched without a seal, and the missing value is sent as an empty string.
  EXPECT_EQ(order.at("sealNo"), "");
  EXPECT_EQ(order.at("isWeight"), "1");
  EXPECT_EQ(order.at("remarkIncome"), "按实收");
  EXPECT_EQ(order.at("fromTerminalCityid"), "755");
  EXPECT_EQ(order.at("payTypeName"), "合同月结");
  // kNow is 00:53:20 UTC, 08:53:20 on the platform's clock.
  EXPECT_EQ(result.at("orderStatusTransfer"),
            json::parse(R"([{"status":1,"transferDate":"2026-11-30 08:53:20","statusdesc":"待接收"},
                            {"status":4,"transferDate":"2026-11-30 09:53:20","statusdesc":"已派车"}])"));
  ASSERT_EQ(result.at("addresses").size(), 2u);
  EXPECT_EQ(result.at("addresses")[0].at("factoryName"), "福田工厂");
  EXPECT_EQ(result.at("addresses")[0].at("locationId"), kFutian.location);
  EXPECT_EQ(result.at("addresses")[1].at("factoryName"), "荔湾仓库");
  const auto& fees = result.at("orderFee");
  ASSERT_EQ(fees.size(), 2u);
  EXPECT_EQ(fees[0].at("feeName"), "基本运费");
  EXPECT_EQ(fees[1].at("feeName"), "过磅费");
  // Yuan on the wire, fen only where there are any.
  const std::int64_t freight = fees[0].at("feeValue");
  EXPECT_GT(freight, 0);
  // Compared as text, so a value that picked up rounding digits, such as 12.340000000000001, would
  // fail.
  EXPECT_EQ(fees[1].at("feeValue").dump(), "12.34");
  EXPECT_EQ(fees[1].at("feeDictId"), 2);
  // Freight is a whole number of yuan here, so the total can be put together as text: a freight of
  // 1500 would give "1512.34".
  EXPECT_EQ(order.at("totalFee").dump(), std::to_string(freight + 12) + ".34");
  ASSERT_EQ(result.at("attaches").size(), 1u);
  EXPECT_EQ(result.at("attaches")[0].at("filename"), "装箱单 1.pdf");
  // The record's id is what the client gets as the file's name on the server, and what it sends
  // back as "path" to download it.
  EXPECT_EQ(result.at("attaches")[0].at("serverfile"), documentId);
  EXPECT_EQ(result.at("attaches")[0].at("formId"), "form-SO0001");
}

// Every route answers another company's order exactly as one that does not exist.
TEST_F(OrderLifeRoutes, AnotherCompanysOrderIsRefusedOnEveryRouteLikeAnUnknownOne) {
  // The order has to be finished, or the evaluation could be turned down for its status instead of
  // for the company that asks.
  Finish(m_orderNo);
  const auto documentId = FileDocument("%PDF-1.4 test");
  const std::string unknown = "DK20261130999999";
  // Both calls are made by the other company's user, and only the order number differs between the
  // known and the unknown run.
  const auto jsonp = [&](const std::string& orderNo) {
    return std::vector<json>{Detail(orderNo, m_other),
                             m_server.Get("/amd/save.evaluate", Evaluation(orderNo), m_other)};
  };
  // The replies are compared whole, so a difference in any field would give away that the order
  // exists.
  const auto known = jsonp(m_orderNo);
  EXPECT_EQ(known, jsonp(unknown));
  EXPECT_EQ(known[0], json::parse(R"({"returnCode":0,"message":"订单不存在","result":null})")) << known[0].dump();
  EXPECT_EQ(known[1].at("message"), "订单不存在");

  const auto page = [&](const std::string& path, const httplib::Params& params) {
    const auto reply = Fetch(path, params, m_other);
    // Status and body are joined, so that one comparison covers both.
    return std::to_string(reply->status) + " " + reply->body;
  };
  const auto pages = [&](const std::string& orderNo, const std::string& document) {
    // The map call carries the other user's own mobile and a token. Without them it would be
    // answered 403 before the order mattered, and the two runs would agree for the wrong reason.
    return std::vector<std::string>{
        page("/amd/get.order.xls", {{"orderNos", orderNo}}),
        page("/zs1/zs_map.htm", {{"token", "0.5"}, {"mobile", "13800138003"}, {"orderNo", orderNo}}),
        page("/rest/vendor/downloadbyserver", {{"formId", "form-SO0001"}, {"path", document}})};
  };
  const auto knownPages = pages(m_orderNo, documentId);
  // The unknown run also asks for a document id that is not on record, under the same form id.
  EXPECT_EQ(knownPages, pages(unknown, "999"));
  for (const auto& answer : knownPages) {
    EXPECT_EQ(answer.substr(0, 4), "404 ") << answer;
  }
  // The owner's own company gets them.
  EXPECT_EQ(Fetch("/rest/vendor/downloadbyserver", {{"formId", "form-SO0001"}, {"path", documentId}}, m_workmate)
                ->status,
            200);
}

TEST_F(OrderLifeRoutes, SignedOutCallsAreAskedToSignIn) {
  EXPECT_EQ(Detail(m_orderNo, "").at("message"), "请先登录");
  EXPECT_EQ(m_server.Get("/api/get.status.notices", {}, "").at("message"), "请先登录");
  for (const char* path : {"/amd/get.order.xls", "/zs1/zs_map.htm", "/rest/vendor/downloadbyserver"}) {
    // One set of parameters serves all three paths, as the export reads orderNos and the map
    // orderNo. The download gets neither formId nor path and still has to answer 403, so signing
    // in comes before its parameters.
    EXPECT_EQ(Fetch(path, {{"orderNos", m_orderNo}, {"orderNo", m_orderNo}}, "")->status, 403) << path;
  }
}

TEST_F(OrderLifeRoutes, EvaluationOnceForAFinishedOrderWithinItsLimits) {
  // The form is valid, so the order's status is the only ground for this refusal.
  EXPECT_EQ(m_server.Get("/amd/save.evaluate", Evaluation(m_orderNo), m_cookie).at("message"), "订单完成后才能评价");
  Finish(m_orderNo);
  // Sends the valid form with one field replaced; the erase is needed because emplace alone would
  // leave both values in the request.
  const auto with = [this](const std::string& name, const std::string& value) {
    auto params = Evaluation(m_orderNo);
    params.erase(name);
    params.emplace(name, value);
    return m_server.Get("/amd/save.evaluate", params, m_cookie);
  };
  // Scores run from 1 to 5, so 0 and 6 lie just outside. The tag list is refused for a tag that is
  // not known, for one given twice, and for an empty entry after the last comma.
  const std::tuple<const char*, std::string, const char*> refusals[] = {
      {"vo.serviceQuality", "0", "请评分"},
      {"vo.driverQuality", "6", "请评分"},
      {"vo.driverIntime", "x", "请评分"},
      {"vo.s1", "2,17", "评价标签不正确"},
      {"vo.s1", "2,2", "评价标签不正确"},
      {"vo.s1", "2,", "评价标签不正确"},
      {"vo.remark", Repeated("好", 501), "评价长度不能超过 500"},
      {"actionType", "edit", "未知的操作"},
  };
  for (const auto& [name, value, message] : refusals) {
    EXPECT_EQ(with(name, value).at("message"), message) << name << "=" << value;
  }
  // Exactly 500 characters pass, though they take 1500 bytes. That this is accepted also shows
  // that none of the refused forms above was stored, since an order takes one evaluation.
  EXPECT_EQ(with("vo.remark", Repeated("好", 500)).at("returnCode"), 1);
  // The limit is one evaluation per order and not per user: the workmate's is turned down, and the
  // scores of 4 read below show that the 5s did not overwrite the first.
  EXPECT_EQ(m_server.Get("/amd/save.evaluate", Evaluation(m_orderNo, "5"), m_workmate).at("message"), "该订单已评价");
  EXPECT_EQ(Detail(m_orderNo, m_cookie).at("result").at("order").at("evaluate"), 1);

  // Kept against the order's own driver, with nothing that names the writer.
  auto stored = m_server.Db().Prepare(
      "SELECT driver_quality, service_perfect, tags, driver_name, length(remark) FROM order_evaluations");
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.Int(0), 4);
  EXPECT_EQ(stored.Int(1), 4);
  EXPECT_EQ(stored.Text(2), "2,5");
  EXPECT_EQ(stored.Text(3), "张师傅");
  // SQLite's length() counts the characters of a text, hence 500 and not 1500.
  EXPECT_EQ(stored.Int(4), 500);
}

TEST_F(OrderLifeRoutes, StatementExportIsASpreadsheetOfTheFilteredOrdersWithTheirCharges) {
  // Four orders besides their charges set up the filter: two finished ones of the company, of
  // which one is settled, a cancelled one, and one of another company. Only the two finished ones
  // belong in the first export.
  const auto second = PlaceMonthlyOrder(m_server, m_cookie, "SO0002", false);
  const auto cancelled = PlaceMonthlyOrder(m_server, m_cookie, "SO0003");
  PlaceMonthlyOrder(m_server, m_other, "SO0004");
  Finish(m_orderNo);
  Finish(second);
  server::orderlife::CancelOrder(m_server.Db(), cancelled, kNow);
  server::orderlife::SetCharge(m_server.Db(), second, "weighing", 1'234);
  server::orderlife::SettleOrder(m_server.Db(), second, kNow);

  const auto rows = [this](const httplib::Params& params) {
    const auto reply = Fetch("/amd/get.order.xls", params, m_cookie);
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(reply->get_header_value("Content-Type"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    // The test's HTTP client hands header values over with their percent-escapes decoded.
    EXPECT_EQ(reply->get_header_value("Content-Disposition"),
              "attachment; filename=\"statement-2026-11-30.xlsx\"; filename*=UTF-8''账单-2026-11-30.xlsx");
    // The rows come back as text with the header as row 0, so an export of one order has two rows.
    return sheettest::SheetRows(reply->body);
  };
  auto statement = rows({{"ListType", "100"}, {"search.orderStatus", "9"}});
  // The header and the two finished orders. The checks below index into these rows, so a wrong
  // count has to end the test here.
  ASSERT_EQ(statement.size(), 3u);
  const std::vector<std::string> header{"序号", "工作单号", "状态",  "做柜时间", "订舱号码", "集装箱号",
                                        "柜型", "起运码头", "工厂地址", "结算方式", "结算状态", "基本运费",
                                        "过磅费", "压车费", "压夜费", "多点装货费", "高速费", "吊柜费",
                                        "其他费用", "运费小计"};
  EXPECT_EQ(statement[0], header);
  // Takes the freight of whichever order comes first, so the expected price below relies on that
  // order costing the same as the second one.
  auto freight = m_server.Db().Prepare("SELECT amount_fen FROM order_fees WHERE fee_type = 'freight' LIMIT 1");
  ASSERT_TRUE(freight.Step());
  // The expected texts are built from whole yuan plus ".34", which holds only while freight has no
  // fen.
  ASSERT_EQ(freight.Int(0) % 100, 0);
  const auto price = std::to_string(freight.Int(0) / 100);
  const auto total = std::to_string(freight.Int(0) / 100 + 12) + ".34";
  // The newest order stands first. Cell 8, the factory address, is filled in from the row itself
  // and so is not checked. Charges the order does not have are blank cells, not zeros.
  EXPECT_EQ(statement[1], (std::vector<std::string>{"1", second, "已完成", "2026-12-01 14:00", "SO0002",
                                                    "CSQU3054383", "20GPx1", "盐田国际", statement[1][8], "合同月结",
                                                    "已结算", price, "12.34", "", "", "", "", "", "", total}));
  // The statement list shows the same total.
  const auto listed = m_server.Get("/ordercenterlist/GetTailerList",
                                   {{"ListType", "100"}, {"pager.pageSize", "10"}, {"pager.currentPage", "1"},
                                    {"search.orderStatus", "9"}, {"search.so", "SO0002"}},
                                   m_cookie);
  ASSERT_EQ(listed.at("result").size(), 1u) << listed.dump();
  // The list sends a JSON number and the sheet gives text; dump() brings the two to the same form.
  EXPECT_EQ(listed.at("result")[0].at("totalExpense").dump(), total);
  EXPECT_EQ(statement[2][1], m_orderNo);
  EXPECT_EQ(statement[2][10], "未结算");

  // One finished order is settled and the other is not, so filtering by settlement leaves the
  // header and one row.
  EXPECT_EQ(rows({{"search.orderStatus", "9"}, {"search.verification", "2"}}).size(), 2u);
  // Naming an order number without a status reaches even the cancelled order.
  const auto one = rows({{"orderNos", cancelled}});
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[1][2], "已取消");
  // A month of 13 is answered as a bad request; the filter is not silently dropped, which would
  // export more than was asked for.
  EXPECT_EQ(Fetch("/amd/get.order.xls", {{"search.expectedPackingDate", "2026-13-01"}}, m_cookie)->status, 400);
}

// Each workbook is built whole in memory: while two companies' exports are being built a third
// company is asked to come back, and is served once they are done; one company builds one at a time.
TEST_F(OrderLifeRoutes, StatementExportsRunOneAtATimePerCompanyAndTwoInAll) {
  // Signed in only so that a third company exists; its cookie is not needed.
  m_server.SignedIn("13800138004", "东莞第三货主");
  const auto companyOf = [this](const std::string& mobile) {
    auto company = m_server.Db().Prepare("SELECT organisation_id FROM users WHERE mobile = ?1");
    company.BindAll(mobile);
    EXPECT_TRUE(company.Step());
    return company.Int(0);
  };
  const auto own = companyOf("13800138001");
  const auto other = companyOf("13800138003");
  const auto third = companyOf("13800138004");
  // The request under test always comes from the first company; the slots held below decide
  // whether it is served.
  const auto exported = [this] { return Fetch("/amd/get.order.xls", {{"orderNos", m_orderNo}}, m_cookie); };
  const auto expectBusy = [&](const char* held) {
    const auto reply = exported();
    EXPECT_EQ(reply->status, 503) << held;
    EXPECT_NE(reply->body.find("正在导出账单，请稍后再试"), std::string::npos) << held << ": " << reply->body;
  };
  {
    // The slots are taken directly, in the place of exports that are still being built, and are
    // given back at the closing brace. That makes the busy state certain, with no need to time
    // real requests against each other.
    const server::orderlife::ExportSlot first(other);
    const server::orderlife::ExportSlot second(third);
    ASSERT_TRUE(first.Taken());
    ASSERT_TRUE(second.Taken());
    expectBusy("two other companies");
  }
  {
    // A single slot is in use here, so the limit of two is not reached and the refusal can only
    // come from the company's own running export.
    const server::orderlife::ExportSlot running(own);
    ASSERT_TRUE(running.Taken());
    expectBusy("the company's own");
  }
  // Held to the end of the test: with one other company busy, a place is left and the request is
  // served. This also shows that the slots of the blocks above were given back.
  const server::orderlife::ExportSlot first(other);
  ASSERT_TRUE(first.Taken());
  const auto served = exported();
  EXPECT_EQ(served->status, 200) << served->body;
  EXPECT_EQ(sheettest::SheetRows(served->body).size(), 2u);
}

TEST_F(OrderLifeRoutes, AStatementHoldsAtMostItsRowCapNewestFirst) {
  const auto second = PlaceMonthlyOrder(m_server, m_cookie, "SO0012");
  const auto third = PlaceMonthlyOrder(m_server, m_cookie, "SO0013");
  server::http::Conditions all;
  all.Add("o.id > ?", std::int64_t{0});
  // Called without a company condition and with a cap of 2 for three orders, so the oldest, the
  // fixture's own, is the one left out. These rows do not include the header, unlike those read
  // back from a workbook.
  const auto capped = server::orderlife::StatementTable(m_server.Db(), all, 2);
  ASSERT_EQ(capped.rows.size(), 2u);
  EXPECT_EQ(std::get<std::string>(capped.rows[0][1]), third);
  EXPECT_EQ(std::get<std::string>(capped.rows[1][1]), second);
  // A cap above the number of orders changes nothing.
  EXPECT_EQ(server::orderlife::StatementTable(m_server.Db(), all, 50000).rows.size(), 3u);
}

TEST_F(OrderLifeRoutes, DocumentsAreFoundByTheirRecordNeverByAPath) {
  const auto id = FileDocument("%PDF-1.4 body");
  // The fileName parameter points outside the folder but has no effect: the content is found
  // through form id and record id, and the name sent back is the one in the record.
  const auto reply = Fetch("/rest/vendor/downloadbyserver",
                           {{"formId", "form-SO0001"}, {"path", id}, {"fileName", "../../etc/passwd"},
                            {"businessType", "order"}, {"zsmb", "13800138001"}},
                           m_cookie);
  ASSERT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "%PDF-1.4 body");
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(reply->get_header_value("Content-Disposition"),
            "attachment; filename=\"document-" + id + "\"; filename*=UTF-8''装箱单 1.pdf");
  // Asked with the owner's cookie, so these 404s are due to the lookup and not to the company.
  // Form id and document id have to match one record together, and the id has to match whole: with
  // id 1, the last case asks for 10.
  for (const auto& [formId, path] : std::vector<std::pair<std::string, std::string>>{
           {"form-SO0001", "../platform.db"}, {"form-SO0001", "/etc/passwd"}, {"other-form", id}, {"", id},
           {"form-SO0001", id + "0"}}) {
    EXPECT_EQ(Fetch("/rest/vendor/downloadbyserver", {{"formId", formId}, {"path", path}}, m_cookie)->status, 404)
        << formId << " " << path;
  }
}

TEST_F(OrderLifeRoutes, MapPageDrawsTheRoadAndTheContainerForTheSessionsOwnMobile) {
  const httplib::Params map{{"token", "0.123"}, {"mobile", "13800138001"}, {"orderNo", m_orderNo}};
  auto page = Fetch("/zs1/zs_map.htm", map, m_cookie);
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<svg"), std::string::npos);
  EXPECT_NE(page->body.find("盐田国际"), std::string::npos);
  EXPECT_NE(page->body.find("福田工厂"), std::string::npos);
  // No truck is under way yet, so the map has the road but no container on it.
  EXPECT_EQ(page->body.find("id=\"container\""), std::string::npos);
  // The search is for the bare letters, so even an XML namespace address written into the SVG
  // would fail it.
  EXPECT_EQ(page->body.find("http"), std::string::npos) << "the page loads nothing from anywhere";
  // Jumps straight to status 6. No earlier step has stored a truck, so container, seal, truck and
  // driver are all given in this one call.
  AdvanceOrder(m_server.Db(), m_orderNo, 6, {.containerNo = "CSQU3054383", .sealNo = "S1", .truckNumber = "粤B1",
                                             .driverName = "张", .driverPhone = "13900139000"},
               kNow);
  page = Fetch("/zs1/zs_map.htm", map, m_cookie);
  EXPECT_NE(page->body.find("id=\"container\""), std::string::npos);
  EXPECT_NE(page->body.find("在途中"), std::string::npos);

  // This is the workmate's number. Belonging to the same company is not enough here: the mobile
  // has to be that of the signed-in user.
  EXPECT_EQ(Fetch("/zs1/zs_map.htm", {{"token", "0.1"}, {"mobile", "13800138002"}, {"orderNo", m_orderNo}}, m_cookie)
                ->status,
            403);
  // The right mobile, but no token. The accepted and refused calls use different token values, so
  // what is tested here is that one is present.
  EXPECT_EQ(Fetch("/zs1/zs_map.htm", {{"mobile", "13800138001"}, {"orderNo", m_orderNo}}, m_cookie)->status, 403);
}

TEST_F(OrderLifeRoutes, StatusNoticesTellEachChangeOnceAndOnlyToTheCompany) {
  const auto notices = [this](const std::string& cookie) {
    const auto reply = m_server.Get("/api/get.status.notices", {}, cookie);
    EXPECT_EQ(reply.at("returnCode"), 1) << reply.dump();
    return reply.at("result");
  };
  // The first call starts the user's stream: what happened before is not told.
  AdvanceOrder(m_server.Db(), m_orderNo, 2, {}, kNow);
  // An empty result is an array and not null. The other user's first call follows at once, because
  // each user's stream has to be started before later changes can be told to it.
  EXPECT_EQ(notices(m_cookie), json::array());
  EXPECT_EQ(notices(m_other), json::array());

  AdvanceOrder(m_server.Db(), m_orderNo, 3, {}, kNow);
  AdvanceOrder(m_server.Db(), m_orderNo, 4, kTruck, kNow);
  // Placing an order is not a change of status that gets told: the reply below holds only the two
  // steps of the first order.
  PlaceMonthlyOrder(m_server, m_cookie, "SO0002");
  // Both changes since the last call come in the order they happened, not just the latest status.
  EXPECT_EQ(notices(m_cookie),
            json::parse(R"([{"orderNo":")" + m_orderNo + R"(","so":"SO0001","status":3,"statusName":"已打单"},
                            {"orderNo":")" + m_orderNo + R"(","so":"SO0001","status":4,"statusName":"已派车"}])"));
  // Told once, whichever session of the user asks next (a client started again signs in anew).
  server::http::Sessions sessions(m_server.Db(), [] { return kNow; });
  // A second session is opened straight on the server's database for the same user. An empty
  // answer to it means that what has been told is remembered for the user and not for the session.
  const auto again = std::string(server::http::Sessions::kCookieName) + "=" +
                     sessions.Open(server::accounts::Accounts(m_server.Db()).FindByMobile("13800138001")->id);
  EXPECT_EQ(notices(again), json::array());
  EXPECT_EQ(notices(m_other), json::array());
  // The order is placed first, as the argument of the call, and then cancelled. Only the
  // cancelling is told, so the other company gets one notice, and the first company gets none.
  server::orderlife::CancelOrder(m_server.Db(), PlaceMonthlyOrder(m_server, m_other, "SO0009"), kNow);
  EXPECT_EQ(notices(m_cookie), json::array());
  EXPECT_EQ(notices(m_other).size(), 1u);
}

}  // namespace
}  // namespace ordertest
