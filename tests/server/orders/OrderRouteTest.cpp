// Placing orders through /amdorder/GenConsignationOrder: the server checks the user, the record,
// the terminal and the prices itself, and stores the order with the wallet payment in one step.
#include "OrderServer.h"

#include "orders/OrderStore.h"
#include "wallet/Ledger.h"

#include "store/Database.h"

#include <gtest/gtest.h>

#include <thread>

namespace ordertest {
namespace {

using nlohmann::json;

constexpr const char* kShipper = "13800138001";
constexpr const char* kCompany = "深圳测试货主";
// Belongs to port city 755; naming it together with another city is refused as a wrong terminal.
constexpr std::int64_t kYantian = 101;

// Each test gets a fresh server with one certified shipper and the prices quoted to Futian. Tests
// build a valid order with Order, change single fields with With and send it with Place. The
// wallet starts empty, so a test paying from it has to credit first.
class OrderRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cookie = m_server.SignedIn(kShipper, kCompany);
    // The server checks the prices an order carries, so they are fetched from it here and not
    // written into the test.
    m_quote = Quote(m_server, "755", kYantian, kFutian.location);
  }

  // A complete order for 2 x 20GP and 1 x 40HQ at the quoted prices, from Futian and Liwan.
  httplib::Params Order(int payType = 0) {
    // The counts here and the sum in Total must change together. The prices of 40GP and 45HQ are
    // sent although none are ordered. The two address records are joined by @@, and only the first
    // asks to be kept as a usual address.
    return {{"i", "0"},
            {"orderType", "1"},
            {"formid", "0.7312"},
            {"fromTerminalCityid", "755"},
            {"terminalId", std::to_string(kYantian)},
            {"expectedPackingDate", "2026-12-01 14:00:00"},
            {"customsTypeName", "出口清关"},
            {"customsType", "1"},
            {"isWeight", "0"},
            {"consignRemark", "小心轻放"},
            {"so", "CSQU3054383"},
            {"estimateGrossWeight", "2"},
            {"cyReservation", "1"},
            {"cyOpenDay", "2026-11-30 08:00:00"},
            {"siTime", "2026-11-30 18:00:00"},
            {"cyClosingTime", "2026-12-02 12:00:00"},
            {"shippingTail", "2"},
            {"doubleContainer", "1"},
            {"gp20Count", "2"},
            {"gp40Count", "0"},
            {"hq40Count", "1"},
            {"hq45Count", "0"},
            {"gp20Price", std::to_string(m_quote["20GP"])},
            {"gp40Price", std::to_string(m_quote["40GP"])},
            {"hq40Price", std::to_string(m_quote["40HQ"])},
            {"hq45Price", std::to_string(m_quote["45HQ"])},
            {"fromTerminalCityName", "深圳"},
            {"terminalName", "盐田国际"},
            {"payType", std::to_string(payType)},
            {"multFactory", AddressRecord(kFutian, "福田工厂", true) + "@@" + AddressRecord(kLiwan, "荔湾仓库")}};
  }

  // Params is a multimap, so the old value has to be erased first; emplace alone would send the
  // field twice. Working on a copy lets calls be nested to change several fields.
  static httplib::Params With(httplib::Params params, const std::string& name, const std::string& value) {
    params.erase(name);
    params.emplace(name, value);
    return params;
  }

  // An empty cookie stands for the fixture's shipper, so a request without a session needs a
  // made-up cookie or a direct Get.
  json Place(const httplib::Params& params, const std::string& cookie = "") {
    return m_server.Get("/amdorder/GenConsignationOrder", params, cookie.empty() ? m_cookie : cookie);
  }

  // In whole yuan like the quote; the store and the wallet count fen, hence the factor of 100
  // wherever they are compared.
  int Total() const { return 2 * m_quote.at("20GP") + m_quote.at("40HQ"); }

  // Credits whole yuan.
  void Credit(std::int64_t amount, const std::string& company = kCompany) {
    server::wallet::CreditCompany(m_server.Db(), company, amount * 100, "test", kNow);
  }

  std::int64_t Count(const std::string& table) {
    // A table name cannot be a bound parameter, so it is joined into the SQL; callers pass
    // literals.
    auto statement = m_server.Db().Prepare("SELECT count(*) FROM " + table);
    statement.Step();
    return statement.Int(0);
  }

  // The balance in fen.
  std::int64_t Balance(const std::string& mobile = kShipper) {
    return server::wallet::Balance(m_server.Db(), m_server.CompanyOf(mobile));
  }

  OrderServer m_server;
  std::string m_cookie;
  // Whole yuan by container type, as quoted in SetUp.
  std::map<std::string, int> m_quote;
};

TEST_F(OrderRoutes, WalletOrderIsStoredWholeAndPaid) {
  // Leaves 1000 yuan after paying, well above the deposit the wallet has to keep.
  Credit(Total() + 1000);
  const auto reply = Place(Order());
  ASSERT_EQ(reply.at("returnCode"), 1) << reply.dump();
  EXPECT_EQ(reply.at("result"), true);
  const std::string orderNo = reply.at("orderNo");
  // The whole number is compared, so a change to its format or to the first number in a new store
  // shows here.
  EXPECT_EQ(orderNo, "DK20261130000001");

  auto order = m_server.Db().Prepare(
      "SELECT organisation_id, form_id, from_terminal_city_id, from_terminal_city_name, terminal_id, terminal_name, "
      "expected_packing_date, customs_type, customs_type_name, is_weight, consign_remark, so, estimate_gross_weight, "
      "cy_reservation, cy_open_day, si_time, cy_closing_time, shipping_tail, double_container, pay_type, "
      "total_fee_fen, status, id FROM orders WHERE order_no = ?1");
  order.BindAll(orderNo);
  ASSERT_TRUE(order.Step());
  EXPECT_EQ(order.Int(0), m_server.CompanyOf(kShipper));
  const std::vector<std::string> texts = {"0.7312", "755", "深圳"};
  EXPECT_EQ(order.Text(1), texts[0]);
  EXPECT_EQ(order.Text(2), texts[1]);
  EXPECT_EQ(order.Text(3), texts[2]);
  EXPECT_EQ(order.Int(4), kYantian);
  EXPECT_EQ(order.Text(5), "盐田国际");
  EXPECT_EQ(order.Text(6), "2026-12-01 14:00:00");
  EXPECT_EQ(order.Text(7), "1");
  EXPECT_EQ(order.Text(8), "出口清关");
  EXPECT_EQ(order.Text(9), "0");
  EXPECT_EQ(order.Text(10), "小心轻放");
  EXPECT_EQ(order.Text(11), "CSQU3054383");
  EXPECT_EQ(order.Text(12), "2");
  EXPECT_EQ(order.Text(13), "1");
  EXPECT_EQ(order.Text(14), "2026-11-30 08:00:00");
  EXPECT_EQ(order.Text(15), "2026-11-30 18:00:00");
  EXPECT_EQ(order.Text(16), "2026-12-02 12:00:00");
  EXPECT_EQ(order.Text(17), "2");
  EXPECT_EQ(order.Text(18), "1");
  EXPECT_EQ(order.Int(19), 0);
  // Total is in yuan, the column in fen.
  EXPECT_EQ(order.Int(20), Total() * 100);
  EXPECT_EQ(order.Int(21), 1);
  // The containers, addresses and wallet entry below are found or checked by this id.
  const auto orderId = order.Int(22);

  auto containers = m_server.Db().Prepare(
      "SELECT container_type, count, unit_price_fen FROM order_containers WHERE order_id = ?1 ORDER BY container_type");
  containers.BindAll(orderId);
  ASSERT_TRUE(containers.Step());
  EXPECT_EQ(containers.Text(0), "20GP");
  EXPECT_EQ(containers.Int(1), 2);
  EXPECT_EQ(containers.Int(2), m_quote["20GP"] * 100);
  ASSERT_TRUE(containers.Step());
  EXPECT_EQ(containers.Text(0), "40HQ");
  EXPECT_EQ(containers.Int(1), 1);
  // Only types with a count above zero get a row: 40GP and 45HQ were sent with 0 and must not
  // appear.
  EXPECT_FALSE(containers.Step());

  // Names come from the platform's catalogue, not from the record.
  auto addresses = m_server.Db().Prepare(
      "SELECT position, factory_name, location_id, province_name, city_name, district_name, location_name, "
      "usual_address_id FROM order_addresses WHERE order_id = ?1 ORDER BY position");
  addresses.BindAll(orderId);
  ASSERT_TRUE(addresses.Step());
  EXPECT_EQ(addresses.Text(1), "福田工厂");
  EXPECT_EQ(addresses.Int(2), kFutian.location);
  EXPECT_EQ(addresses.Text(3), "广东省");
  EXPECT_EQ(addresses.Text(4), "深圳市");
  EXPECT_EQ(addresses.Text(5), "福田区");
  // The first address asked to be kept, so it points at its new usual address; the second did not
  // and holds null.
  EXPECT_FALSE(addresses.IsNull(7));
  ASSERT_TRUE(addresses.Step());
  EXPECT_EQ(addresses.Text(1), "荔湾仓库");
  EXPECT_EQ(addresses.Text(4), "广州市");
  EXPECT_TRUE(addresses.IsNull(7));
  EXPECT_FALSE(addresses.Step());

  // Placing writes the first history row and a single charge, next to the one usual address.
  EXPECT_EQ(Count("order_status_history"), 1);
  EXPECT_EQ(Count("order_fees"), 1);
  EXPECT_EQ(Count("usual_addresses"), 1);
  EXPECT_EQ(Balance(), 1000 * 100);
  // The credit made at the start is an entry too; bargain_type 1 picks out the payment alone.
  auto entry = m_server.Db().Prepare("SELECT amount_fen, order_id, bargain_no FROM wallet_entries WHERE bargain_type = 1");
  ASSERT_TRUE(entry.Step());
  // Payments are stored as negative amounts, so the entry is the order's total with its sign
  // turned.
  EXPECT_EQ(entry.Int(0), -Total() * 100);
  EXPECT_EQ(entry.Text(2), orderNo);
  EXPECT_EQ(entry.Int(1), orderId);
}

// The wallet keeps a deposit of 200 yuan; monthly settlement does not touch it.
TEST_F(OrderRoutes, WalletPaymentKeepsTheDeposit) {
  // Yuan credited beyond the order's total, which is what a wallet payment would leave over.
  struct Case {
    int extra;
    int payType;
    bool placed;
  };
  // Leaving 199 is refused and leaving exactly 200 is allowed, so the deposit itself is the lowest
  // balance permitted. Settlement 2 is placed with nothing to spare.
  for (const auto& c : {Case{199, 0, false}, Case{-1, 0, false}, Case{200, 0, true}, Case{0, 2, true}}) {
    // A server per case keeps credits and orders from adding up; prices still come from the
    // fixture's quote, as both servers start alike.
    OrderServer server;
    const auto cookie = server.SignedIn(kShipper, kCompany);
    if (Total() + c.extra > 0) {
      server::wallet::CreditCompany(server.Db(), kCompany, (Total() + c.extra) * 100, "test", kNow);
    }
    const auto reply = server.Get("/amdorder/GenConsignationOrder", Order(c.payType), cookie);
    EXPECT_EQ(reply.at("returnCode"), c.placed ? 1 : 0) << c.extra << " " << reply.dump();
    // A paid order leaves just the extra; a refused or monthly one leaves the full credit. With a
    // total of 1000, an extra of 200 ends at 200, while 199 ends at 1199.
    const int expected = c.placed && c.payType == 0 ? c.extra : std::max(0, Total() + c.extra);
    EXPECT_EQ(server::wallet::Balance(server.Db(), server.CompanyOf(kShipper)), expected * 100) << c.extra;
  }
}

// Every refused order answers with a message and leaves no trace in the store or the wallet.
TEST_F(OrderRoutes, RefusedOrdersStoreNothing) {
  // More than enough for any of these orders, so the shipper's own cases cannot fail for lack of
  // money.
  Credit(100000);
  const std::string other = m_server.SignedIn("13800138009", "别家公司");
  const std::string uncertified = m_server.SignedIn("13800138002", "未认证公司", false);
  const std::string forwarder = m_server.SignedIn("13800138003", "货代公司", true, "1002");
  // Even a price in the customer's favour by 10 yuan has to be caught, since the server compares
  // it with its own.
  const auto lower = std::to_string(m_quote["20GP"] - 10);
  struct Case {
    const char* what;
    httplib::Params params;
    std::string cookie;
    const char* message;
  };
  // Each case spoils a valid order in one respect, so the message shows which check answered. The
  // uncertified company and the forwarder have empty wallets as well, yet are told about their
  // standing: those checks must come before the payment.
  const std::vector<Case> cases = {
      {"lower price", With(Order(), "gp20Price", lower), m_cookie, "运价已变动,请重新查询"},
      {"not signed in", Order(), "drayko_session=none", "请先登录"},
      {"uncertified", Order(), uncertified, "您未通过认证,不能下单"},
      {"not a shipper", Order(), forwarder, "您不是货主,不能下单"},
      {"other company's wallet is empty", Order(), other, "钱包余额不够支付，请先充值"},
      {"terminal of another port", With(Order(), "fromTerminalCityid", "20"), m_cookie, "起运码头不正确"},
      {"no containers", With(With(Order(), "gp20Count", "0"), "hq40Count", "0"), m_cookie, "货箱数量不为0"},
      {"typed count", With(Order(), "gp20Count", "12a"), m_cookie, "货箱数量不正确"},
      {"placement missing", With(Order(), "shippingTail", ""), m_cookie, "摆放位置 不为空"},
      {"unknown option", With(Order(), "customsType", "9"), m_cookie, "报关方式不正确"},
      {"bad time", With(Order(), "expectedPackingDate", "2026-13-01 14:00:00"), m_cookie, "预计装箱时间格式不正确"},
      {"unknown address field", With(Order(), "multFactory", "evil=1~~" + AddressRecord(kFutian, "x")), m_cookie,
       "地址格式不正确"},
      {"record not closed", With(Order(), "multFactory", AddressRecord(kFutian, "x") + "@@address_usage=0"), m_cookie,
       "地址格式不正确"},
      {"three addresses",
       With(Order(), "multFactory",
            AddressRecord(kFutian, "a") + "@@" + AddressRecord(kFutian, "b") + "@@" + AddressRecord(kFutian, "c")),
       m_cookie, "最多两个装/卸地址"},
      {"township of another district",
       With(Order(), "multFactory", AddressRecord({44, 4403, 440304, 440103001}, "x")), m_cookie, "地址不正确"},
      {"placeholder phone",
       With(Order(), "multFactory",
            "address_usage=0~~contactMobile=手机或者座机~~provinceId=44~~cityId=4403~~districtId=440304~~"
            "locationId=440304001~~"),
       m_cookie, "请输入手机或者座机"},
      {"no address", With(Order(), "multFactory", ""), m_cookie, "请填写装/卸地址"},
  };
  for (const auto& c : cases) {
    const auto reply = Place(c.params, c.cookie);
    EXPECT_EQ(reply.at("returnCode"), 0) << c.what;
    EXPECT_EQ(reply.value("message", ""), c.message) << c.what;
  }
  // Counted once after all cases, so a row left by any one of them shows up.
  EXPECT_EQ(Count("orders"), 0);
  EXPECT_EQ(Count("order_addresses"), 0);
  // Many of the refused orders asked to keep their Futian address; it may only be saved when the
  // order is.
  EXPECT_EQ(Count("usual_addresses"), 0);
  EXPECT_EQ(Balance(), 100000 * 100);
}

// A usual address belongs to its company: another company can neither read it nor order with it.
TEST_F(OrderRoutes, UsualAddressesStayWithTheirCompany) {
  Credit(100000);
  // Placing the order is what saves the usual address searched for below.
  ASSERT_EQ(Place(Order()).at("returnCode"), 1);
  // The spaces around the search text must not keep it from matching.
  const auto found = m_server.Get("/amd/commonservice", {{"id", "0"}, {"call", "getallusageaddress"}, {"item", " 福田 "}},
                                  m_cookie);
  // Only the Futian address was kept. The assertion has to stop the test here, because the next
  // line reads the first element.
  ASSERT_EQ(found.size(), 1u) << found.dump();
  const auto id = found[0].at("id").get<std::int64_t>();
  EXPECT_EQ(found[0].at("value"), "福田工厂");

  const auto single = m_server.Get("/amd/commonservice",
                                   {{"id", std::to_string(id)}, {"call", "getsingleusageaddress"}}, m_cookie);
  EXPECT_EQ(single.at("result"), true);
  EXPECT_EQ(single.at("infoid"), id);
  EXPECT_EQ(single.at("locationId"), kFutian.location);
  EXPECT_EQ(single.at("contactMobile"), "13800138000");

  const auto other = m_server.SignedIn("13800138009", "别家公司");
  // Gives the second company enough money, so that its order can fail only because of the address.
  Credit(100000, "别家公司");
  EXPECT_EQ(m_server.Get("/amd/commonservice", {{"id", "0"}, {"call", "getallusageaddress"}, {"item", "福田"}}, other),
            json::array());
  EXPECT_NE(m_server.Get("/amd/commonservice", {{"id", std::to_string(id)}, {"call", "getsingleusageaddress"}}, other)
                .at("result"),
            true);
  // The record carries the id of the first company's address, sent with the second company's
  // session.
  const auto forged =
      Place(With(Order(), "multFactory", AddressRecord(kFutian, "福田工厂", true, std::to_string(id))), other);
  EXPECT_EQ(forged.at("returnCode"), 0);
  EXPECT_EQ(forged.at("message"), "常用地址不存在");
  // Still just the order placed at the start.
  EXPECT_EQ(Count("orders"), 1);

  // A wildcard is searched for literally.
  EXPECT_EQ(m_server.Get("/amd/commonservice", {{"id", "0"}, {"call", "getallusageaddress"}, {"item", "%"}}, m_cookie),
            json::array());
}

TEST_F(OrderRoutes, WalletRouteShowsTheOwnCompanysBalance) {
  Credit(4321);
  const auto other = m_server.SignedIn("13800138009", "别家公司");
  // The route answers in yuan: 4321 credited, 4321 shown, though the wallet holds 432100 fen.
  EXPECT_EQ(m_server.Get("/assitantapi/get.orgwallet.list.jsonp", {}, m_cookie).at("result").at("totalAmount"), 4321);
  EXPECT_EQ(m_server.Get("/assitantapi/get.orgwallet.list.jsonp", {}, other).at("result").at("totalAmount"), 0);
  // Calls Get directly, since an empty cookie passed to Place would become the shipper's.
  EXPECT_EQ(m_server.Get("/assitantapi/get.orgwallet.list.jsonp", {}, "").at("returnCode"), 0);
}

// An order sent again under its form id (the reply came too late, "确认" was pressed again) answers
// the first order's number and charges nothing; a different order under the same form id, the
// same order from another company or after the repeat window is a new order.
TEST_F(OrderRoutes, SameOrderSentAgainIsPlacedOnce) {
  // Covers every wallet order below. The first, the remark, the address and the late repeat cost
  // up to one total each and the doubled 40HQ less than two, so at most six of the ten are spent.
  Credit(10 * Total() + 1000);
  const auto first = Place(Order());
  ASSERT_EQ(first.at("returnCode"), 1) << first.dump();
  const std::string orderNo = first.at("orderNo");

  // Moves the server's clock by a minute, still inside the repeat window.
  m_server.Advance(60);
  const auto again = Place(Order());
  EXPECT_EQ(again.at("returnCode"), 1);
  EXPECT_EQ(again.at("result"), true);
  EXPECT_EQ(again.at("orderNo"), orderNo);
  // The repeat answers with the first order's fee as well, in yuan.
  EXPECT_EQ(again.at("totalFee"), Total());
  EXPECT_EQ(Count("orders"), 1);
  EXPECT_EQ(Count("order_addresses"), 2);
  EXPECT_EQ(Count("usual_addresses"), 1);
  // Ten totals less one: the repeat was not charged.
  EXPECT_EQ(Balance(), (9 * Total() + 1000) * 100);

  struct Case {
    const char* what;
    httplib::Params params;
  };
  // Every case keeps the form id of the first order and changes something else, the last one only
  // the settlement.
  const std::vector<Case> different = {
      {"another count", With(Order(), "hq40Count", "2")},
      {"another remark", With(Order(), "consignRemark", "加急")},
      {"another address", With(Order(), "multFactory", AddressRecord(kFutian, "福田工厂", true))},
      {"another settlement", Order(2)},
  };
  // Starts with the first order's number, so a case wrongly answered as a repeat is found in the
  // list.
  std::vector<std::string> numbers = {orderNo};
  for (const auto& c : different) {
    const auto reply = Place(c.params);
    ASSERT_EQ(reply.at("returnCode"), 1) << c.what << " " << reply.dump();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), reply.at("orderNo").get<std::string>()), 0) << c.what;
    numbers.push_back(reply.at("orderNo"));
  }
  // The first order plus four different ones; the repeat added none.
  EXPECT_EQ(Count("orders"), 5);

  const auto other = m_server.SignedIn("13800138009", "别家公司");
  // Monthly settlement, because this company has no money in its wallet. The content equals an
  // order the first company has just placed, so only the company sets it apart.
  const auto theirs = Place(Order(2), other);
  ASSERT_EQ(theirs.at("returnCode"), 1) << theirs.dump();
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), theirs.at("orderNo").get<std::string>()), 0);

  // The first order is still recognised after four others under the same form id.
  EXPECT_EQ(Place(Order()).at("orderNo"), orderNo);
  // Together with the minute above, the first order is now older than the window.
  m_server.Advance(server::orders::kRepeatWindowSeconds);
  const auto later = Place(Order());
  ASSERT_EQ(later.at("returnCode"), 1);
  EXPECT_NE(later.at("orderNo"), orderNo);
  // Five from before, one from the other company and the late one; the repeat in between adds
  // nothing.
  EXPECT_EQ(Count("orders"), 7);
}

// Copies of one order arriving together are placed once: the check and the order are one step.
TEST_F(OrderRoutes, SameOrderSentInParallelIsPlacedOnce) {
  Credit(Total() + 1000);
  // Sized before the threads start, so each writes to its own string and no element moves while
  // they run.
  std::vector<std::string> numbers(8);
  std::vector<std::thread> senders;
  for (auto& number : numbers) {
    senders.emplace_back([this, &number] { number = Place(Order()).value("orderNo", ""); });
  }
  // All threads have to finish before the numbers are read, and a thread still joinable when
  // destroyed would end the program.
  for (auto& sender : senders) {
    sender.join();
  }
  // Eight refusals would give eight equal empty strings and pass the next check, so an empty
  // number is ruled out first.
  EXPECT_FALSE(numbers.front().empty());
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), numbers.front()), 8);
  EXPECT_EQ(Count("orders"), 1);
  EXPECT_EQ(Balance(), 1000 * 100);
}

// Wallets and orders count fen in 64 bits, checked against the largest amount the page shows to
// the fen; the store refuses what the checks would miss.
TEST_F(OrderRoutes, AmountsPass32BitsAndStayBounded) {
  // Two credits of two billion yuan make four billion, past the signed 32-bit limit of
  // 2,147,483,647 even before the conversion to fen.
  Credit(2'000'000'000);
  Credit(2'000'000'000);
  EXPECT_EQ(Balance(), 400'000'000'000);
  EXPECT_EQ(m_server.Get("/assitantapi/get.orgwallet.list.jsonp", {}, m_cookie).at("result").at("totalAmount"),
            4'000'000'000);

  const auto max = server::wallet::kMaxBalance;
  // Credit takes whole yuan; the bounds have to be met to the single fen.
  const auto creditFen = [this](std::int64_t fen) {
    server::wallet::CreditCompany(m_server.Db(), kCompany, fen, "test", kNow);
  };
  // With 400,000,000,000 fen in the wallet, this amount would end at max + 1. It is within range
  // by itself, so the refusal must look at the sum.
  EXPECT_THROW(creditFen(max - 400'000'000'000 + 1), server::wallet::WalletError);
  EXPECT_THROW(creditFen(max + 1), server::wallet::WalletError);
  EXPECT_EQ(Balance(), 400'000'000'000);
  // Reaching the limit exactly is allowed, after which a single fen is too much.
  creditFen(max - 400'000'000'000);
  EXPECT_EQ(Balance(), max);
  EXPECT_THROW(creditFen(1), server::wallet::WalletError);
  EXPECT_EQ(Balance(), max);

  auto& db = m_server.Db();
  // These statements go past the ledger's checks straight to the table, so the refusal has to come
  // from the database itself: one above the limit, one below zero and one far beyond 64 bits.
  EXPECT_THROW(db.Prepare("UPDATE wallets SET balance_fen = balance_fen + 1").Run(), server::store::DatabaseError);
  EXPECT_THROW(db.Prepare("UPDATE wallets SET balance_fen = -1").Run(), server::store::DatabaseError);
  EXPECT_THROW(db.Prepare("UPDATE wallets SET balance_fen = 1e30").Run(), server::store::DatabaseError);
  EXPECT_EQ(Balance(), max);

  // 4999 containers at two billion yuan each, on monthly settlement, come close to the bound of
  // 9,999,999,999,999.99 yuan; 9999 of them pass it and are refused.
  OrderServer server;
  const auto cookie = server.SignedIn(kShipper, kCompany);
  // Sets the price for 20GP alone, which is why the orders below carry no other type.
  server.Db()
      .Prepare("UPDATE terminal_pricing SET base_price = 2000000000 WHERE terminal_id = ?1 AND container_type_id = 1")
      .BindAll(kYantian)
      .Run();
  // Asked again after the change, since the fixture's quote comes from the other server and its
  // old price.
  const std::int64_t price = Quote(server, "755", kYantian, kFutian.location).at("20GP");
  // The quote adds to the base price, so it lies above two billion.
  ASSERT_GT(price, 2'000'000'000);
  // Guards the test's own numbers: 4999 containers stay within the limit only up to 2,000,400,080
  // yuan each. If the additions to the base price ever grew beyond that, this line would say so
  // before the orders fail.
  ASSERT_LE(price * 4999 * 100, server::orders::kMaxAmount);
  // Builds on the monthly order, so no wallet needs to hold such sums.
  const auto containers = [&](const char* count) {
    return With(With(With(Order(2), "gp20Count", count), "hq40Count", "0"), "gp20Price", std::to_string(price));
  };
  const auto refused = server.Get("/amdorder/GenConsignationOrder", containers("9999"), cookie);
  EXPECT_EQ(refused.at("returnCode"), 0) << refused.dump();
  EXPECT_EQ(refused.at("message"), "金额超出范围");
  const auto reply = server.Get("/amdorder/GenConsignationOrder", containers("4999"), cookie);
  ASSERT_EQ(reply.at("returnCode"), 1) << reply.dump();
  EXPECT_EQ(reply.at("totalFee"), price * 4999);
  auto stored = server.Db().Prepare("SELECT total_fee_fen FROM orders");
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.Int(0), price * 4999 * 100);
  // A second row would mean that the refused order of 9999 had been stored.
  EXPECT_FALSE(stored.Step());
  // Ten to the fifteenth fen is exactly one fen above the limit.
  EXPECT_THROW(server.Db().Prepare("UPDATE orders SET total_fee_fen = 1000000000000000").Run(),
               server::store::DatabaseError);
}

}  // namespace
}  // namespace ordertest
