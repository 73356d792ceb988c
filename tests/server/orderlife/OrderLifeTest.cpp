// The operator's moves in the life of an order: statuses only forward, dispatch data where the
// status needs it, charges and settlement, and the command line that drives them.
#include "OrderLifeServer.h"

#include "orderlife/OrderLife.h"
#include "orderlife/OrderLifeCommand.h"
#include "orders/OrderCommand.h"
#include "orders/OrderRecord.h"
#include "wallet/WalletCommand.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ordertest {
namespace {

using server::orderlife::AdvanceOrder;
using server::orderlife::CancelOrder;
using server::orderlife::Dispatch;
using server::orderlife::SetCharge;
using server::orderlife::SetIncomeRemark;
using server::orderlife::SettleOrder;
using server::orders::OrderError;

// Enough by itself to reach status 4, but not status 5, which also wants a container number.
const Dispatch kTruck{.truckNumber = "粤B12345", .driverName = "张师傅", .driverPhone = "13900139000"};
// Meant to follow kTruck. An order that stored the truck data at status 4 reaches 9 with only
// these two fields added, because a move counts what the order already holds.
const Dispatch kContainer{.containerNo = "CSQU3054383", .sealNo = "SEAL001"};

// gtest builds a new fixture for each test, so every test starts with its own server and one order
// at status 1. Monthly settlement lets that order be placed without crediting a wallet first.
class OrderLife : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cookie = m_server.SignedIn("13800138001", "深圳测试货主");
    m_orderNo = PlaceMonthlyOrder(m_server, m_cookie, "SO0001");
  }

  // Stamps the change at kNow plus one minute per status number, so status 4 is recorded at kNow +
  // 240. The history check relies on these offsets. An OrderError is not caught here and fails the
  // test.
  void Advance(int status, const Dispatch& dispatch = {}) {
    AdvanceOrder(m_server.Db(), m_orderNo, status, dispatch, kNow + status * 60);
  }

  // Reads the first column of the first row. The SQL must take the order number as its only
  // parameter, ?1, and yield at least one row.
  std::string Text(const std::string& sql) {
    auto statement = m_server.Db().Prepare(sql);
    statement.BindAll(m_orderNo);
    EXPECT_TRUE(statement.Step()) << sql;
    return statement.Text(0);
  }

  // The refusal's message, or "" when the move was made.
  template <typename Move>
  static std::string Refusal(Move move) {
    // Only OrderError counts as a refusal; any other exception passes through and fails the test.
    try {
      move();
      return "";
    } catch (const OrderError& refused) {
      return refused.what();
    }
  }

  OrderServer m_server;
  std::string m_cookie;
  // The order that Advance and Text work on. Assigning another number turns both to that order.
  std::string m_orderNo;
};

TEST_F(OrderLife, AdvancesThroughEveryStatusKeepingEachChangeAndTheDispatchData) {
  Advance(2);
  Advance(3);
  Advance(4, kTruck);
  Advance(5, kContainer);
  Advance(6);
  Advance(7);
  // Weights are optional data: the other tests reach status 9 without them.
  Advance(8, {.containerWeight = "2200", .netWeight = "15000.5", .vgmWeight = "17200.5"});
  Advance(9);
  // Joins the history in insertion order as status@seconds since kNow. Status 1 at 0 comes from
  // placing the order; 4@240 is the fourth minute. A skipped or doubled history row would change
  // the string.
  EXPECT_EQ(Text("SELECT group_concat(status || '@' || (changed_at - " + std::to_string(kNow) +
                 "), ' ') FROM (SELECT h.status, h.changed_at FROM order_status_history h JOIN orders o "
                 "ON o.id = h.order_id WHERE o.order_no = ?1 ORDER BY h.id)"),
            "1@0 2@120 3@180 4@240 5@300 6@360 7@420 8@480 9@540");
  // The truck data was given at status 4 and the container data at 5, yet both are still there at
  // 9: a later move with empty fields must not wipe what is stored.
  EXPECT_EQ(Text("SELECT status || ' ' || truck_number || ' ' || driver_name || ' ' || driver_phone || ' ' || "
                 "container_no || ' ' || seal_no || ' ' || container_weight || ' ' || net_weight || ' ' || vgm_weight "
                 "FROM orders WHERE order_no = ?1"),
            "9 粤B12345 张师傅 13900139000 CSQU3054383 SEAL001 2200 15000.5 17200.5");
}

TEST_F(OrderLife, RefusesImpossibleMovesAndLeavesTheOrderAsItWas) {
  // Goes from 1 straight to 3, which is allowed: statuses may be skipped, just not repeated or
  // reversed.
  Advance(3);
  struct Case {
    int status;
    Dispatch dispatch;
    const char* message;
  };
  // Staying at 3 is refused like going back, and 13, the cancelled status, lies outside what an
  // advance accepts. The lower-case container number comes without truck data, yet the message
  // expected is about its form, so malformed values are reported before missing ones. The
  // 31-character name is one past the limit.
  const Case cases[] = {
      {3, {}, "is at status 3 (已打单) and cannot go back to 3 (已打单)"},
      {2, {}, "is at status 3 (已打单) and cannot go back to 2 (已接收)"},
      {1, {}, "advances to a status from 2 to 9"},
      {10, {}, "advances to a status from 2 to 9"},
      {13, {}, "advances to a status from 2 to 9"},
      {4, {.truckNumber = "粤B1", .driverName = "张"}, "needs --driver-phone to reach status 4 (已派车)"},
      {5, kTruck, "needs --container-no to reach status 5 (提柜中)"},
      {6, {.containerNo = "CSQU3054383", .truckNumber = "粤B1", .driverName = "张", .driverPhone = "13900139000"},
       "needs --seal-no to reach status 6 (在途中)"},
      {4, {.containerNo = "csqu3054383"}, "container number"},
      {4, {.driverPhone = "12345"}, "driver phone"},
      {8, {.vgmWeight = "heavy"}, "VGM"},
      {4, {.driverName = std::string(31, 'x')}, "a driver name is one line of up to 30 characters"},
  };
  // The cases share one order, so a move accepted by mistake would also upset the cases after it.
  for (const auto& c : cases) {
    const auto message = Refusal([&] { AdvanceOrder(m_server.Db(), m_orderNo, c.status, c.dispatch, kNow); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.status << ": " << message;
  }
  // Several refused moves carried a truck or container number; the empty fields show that a
  // refusal stores none of its dispatch data.
  EXPECT_EQ(Text("SELECT status || '/' || truck_number || '/' || container_no FROM orders WHERE order_no = ?1"), "3//");
  // Status and dispatch data would be valid, which leaves the unknown number as the only reason to
  // refuse.
  EXPECT_EQ(Refusal([&] { AdvanceOrder(m_server.Db(), "DK20261130999999", 4, kTruck, kNow); }),
            "no order DK20261130999999");
}

TEST_F(OrderLife, NothingMovesAfterTheEnd) {
  const auto finished = m_orderNo;
  // Two moves are enough to finish: 1 to 4 with the truck, then 4 to 9 with the container and
  // seal.
  Advance(4, kTruck);
  Advance(9, kContainer);
  // From here Text reads the second order; the first stays reachable through finished.
  m_orderNo = PlaceMonthlyOrder(m_server, m_cookie, "SO0002");
  CancelOrder(m_server.Db(), m_orderNo, kNow);
  EXPECT_EQ(Text("SELECT status FROM orders WHERE order_no = ?1"), "13");
  const std::pair<std::string, const char*> ended[] = {{finished, "is finished"}, {m_orderNo, "is cancelled"}};
  for (const auto& [orderNo, message] : ended) {
    // Advancing the finished order to 9 would also fail as a repeat of its status, but the message
    // expected is the one about its end, so that check has to come first.
    for (const auto& refusal : {Refusal([&] { CancelOrder(m_server.Db(), orderNo, kNow); }),
                                Refusal([&] { AdvanceOrder(m_server.Db(), orderNo, 9, {}, kNow); })}) {
      EXPECT_NE(refusal.find(message), std::string::npos) << refusal;
    }
  }
}

TEST_F(OrderLife, ChargesByFeeTypeMakeTheTotalUntilTheOrderIsSettled) {
  // Amounts in fen.
  SetCharge(m_server.Db(), m_orderNo, "freight", 15'000);
  // Set twice on purpose: a charge replaces the earlier one of its fee type. The total is 15000 +
  // 9000 + 0 + 1234 = 25234 fen; adding both weighing charges would give 33234.
  SetCharge(m_server.Db(), m_orderNo, "weighing", 8'000);
  SetCharge(m_server.Db(), m_orderNo, "waiting", 0);
  SetCharge(m_server.Db(), m_orderNo, "weighing", 9'000);
  SetCharge(m_server.Db(), m_orderNo, "highway", 1'234);
  SetIncomeRemark(m_server.Db(), m_orderNo, "过磅费按实收");
  EXPECT_EQ(Text("SELECT total_fee_fen || ' ' || remark_income FROM orders WHERE order_no = ?1"), "25234 过磅费按实收");
  EXPECT_NE(Refusal([&] { SetCharge(m_server.Db(), m_orderNo, "tips", 500); }).find("no fee type tips"),
            std::string::npos);
  // One fen below the range and one fen above it.
  for (const auto fen : {std::int64_t{-1}, server::orders::kMaxAmount + 1}) {
    EXPECT_EQ(Refusal([&] { SetCharge(m_server.Db(), m_orderNo, "other", fen); }),
              "a charge is an amount of yuan from 0 to 9999999999999.99 with at most two decimals, e.g. 5000 or "
              "1234.56");
  }
  // Fills the total exactly to the limit, 25234 + (kMaxAmount - 25234), which is still accepted.
  // One more fen under another fee type then passes it, although that charge is valid by itself.
  SetCharge(m_server.Db(), m_orderNo, "other", server::orders::kMaxAmount - 25'234);
  EXPECT_EQ(Refusal([&] { SetCharge(m_server.Db(), m_orderNo, "lifting", 1); }),
            "the order's total would pass 9999999999999.99 yuan");
  // Takes the filler out again, so the total is back at 25234 for the last check.
  SetCharge(m_server.Db(), m_orderNo, "other", 0);

  EXPECT_NE(Refusal([&] { SettleOrder(m_server.Db(), m_orderNo, kNow); }).find("only a finished order is settled"),
            std::string::npos);
  Advance(4, kTruck);
  Advance(9, kContainer);
  SettleOrder(m_server.Db(), m_orderNo, kNow);
  // SettleOrder marks the order by setting verification to 2.
  EXPECT_EQ(Text("SELECT verification FROM orders WHERE order_no = ?1"), "2");
  EXPECT_NE(Refusal([&] { SettleOrder(m_server.Db(), m_orderNo, kNow); }).find("settled already"), std::string::npos);
  EXPECT_NE(Refusal([&] { SetCharge(m_server.Db(), m_orderNo, "other", 500); }).find("is settled"), std::string::npos);
  // The refused 500 fen must not have reached the total.
  EXPECT_EQ(Text("SELECT total_fee_fen FROM orders WHERE order_no = ?1"), "25234");
}

TEST_F(OrderLife, CommandLineReportsEachMoveAndEachRefusal) {
  // Runs the command on the fixture's own data directory and joins the result as code|out|err, so
  // one comparison also shows that the other stream stayed empty.
  const auto run = [this](std::vector<std::string> args) {
    args.insert(args.end(), {"--data", m_server.Data().string()});
    std::ostringstream out;
    std::ostringstream err;
    const int code = server::orderlife::RunOrderLifeCommand(args, out, err);
    return std::to_string(code) + "|" + out.str() + "|" + err.str();
  };
  EXPECT_TRUE(server::orderlife::IsOrderLifeCommand({"advance", "x"}));
  EXPECT_FALSE(server::orderlife::IsOrderLifeCommand({"list"}));
  EXPECT_EQ(run({"advance", m_orderNo, "--status", "4", "--truck", "粤B12345", "--driver", "张师傅", "--driver-phone",
                 "13900139000"}),
            "0|order " + m_orderNo + " is now 4 已派车\n|");
  // Code 1 means the order refused the move; code 2, further down, means the arguments themselves
  // were wrong.
  EXPECT_EQ(run({"advance", m_orderNo, "--status", "2"}),
            "1||refused: order " + m_orderNo + " is at status 4 (已派车) and cannot go back to 2 (已接收)\n");
  EXPECT_EQ(run({"charge", m_orderNo, "--fee", "highway", "--amount", "35"}),
            "0|order " + m_orderNo + " charges 35 for highway\n|");
  EXPECT_EQ(run({"cancel", m_orderNo}), "0|order " + m_orderNo + " is cancelled\n|");
  // The order is cancelled by now, so it cannot be settled.
  EXPECT_EQ(run({"settle", m_orderNo}).substr(0, 2), "1|");
  // Still code 2 on a cancelled order: a missing --status is noticed before the order's state
  // matters.
  EXPECT_EQ(run({"advance", m_orderNo}).substr(0, 2), "2|");
  EXPECT_EQ(run({"advance", m_orderNo, "--status", "5", "--colour", "red"}).substr(0, 2), "2|");
  EXPECT_EQ(run({"charge", m_orderNo, "--fee", "other"}).substr(0, 2), "2|");
}

// An order's charge and a wallet's credit read one amount syntax into fen; a credit starts at one fen.
TEST_F(OrderLife, ChargeAndCreditTakeTheSameAmounts) {
  // Each accepted amount replaces the last one for the fee type other, so the cases do not add up.
  const auto charge = [this](const std::string& amount) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = server::orderlife::RunOrderLifeCommand(
        {"charge", m_orderNo, "--fee", "other", "--amount", amount, "--data", m_server.Data().string()}, out, err);
    return std::to_string(code) + "|" + out.str() + "|" + err.str();
  };
  const auto credit = [this](const std::string& amount) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = server::wallet::RunWalletCommand(
        {"credit", "--company", "深圳测试货主", "--amount", amount, "--data", m_server.Data().string()}, out, err);
    return std::to_string(code) + "|" + out.str() + "|" + err.str();
  };
  const std::string rule = " with at most two decimals, e.g. 5000 or 1234.56\n";
  // Zero is a valid charge, since it clears a fee, but not a valid credit; the two messages differ
  // only in that lower bound.
  const std::string chargeRefused = "2||--amount must be an amount of yuan from 0 to 9999999999999.99" + rule;
  const std::string creditRefused = "2||--amount must be an amount of yuan from 0.01 to 9999999999999.99" + rule;
  struct Case {
    const char* amount;
    const char* charged;   // as the charge reports it; nullptr when refused
    const char* credited;  // as the credit reports it; nullptr when refused
  };
  // A charge is shown without decimals when it is whole yuan, a credit with two every time: 35
  // gives 35 and 35.00, while 0.5 gives 0.50 in both. The refused forms include signs, exponents,
  // separators, spaces, a bare point, a full-width digit and one fen above the limit.
  const Case cases[] = {
      {"12.34", "12.34", "12.34"}, {"35", "35", "35.00"},     {"0.5", "0.50", "0.50"},  {"007", "7", "7.00"},
      {"0.01", "0.01", "0.01"},    {"0", "0", nullptr},       {"0.00", "0", nullptr},   {"12.345", nullptr, nullptr},
      {"-1", nullptr, nullptr},    {"+5", nullptr, nullptr},  {"1e3", nullptr, nullptr}, {"1,000", nullptr, nullptr},
      {" 5", nullptr, nullptr},    {"5.", nullptr, nullptr},  {".5", nullptr, nullptr},  {"５", nullptr, nullptr},
      {"", nullptr, nullptr},      {"10000000000000", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(charge(c.amount), c.charged ? "0|order " + m_orderNo + " charges " + c.charged + " for other\n|"
                                          : chargeRefused)
        << c.amount;
    const auto credited = credit(c.amount);
    if (c.credited) {
      // Credits add up from case to case, so the balance that follows is cut off before comparing.
      EXPECT_EQ(credited.substr(0, credited.find(", balance")), std::string("0|credited ") + c.credited + " to 深圳测试货主")
          << c.amount;
    } else {
      EXPECT_EQ(credited, creditRefused) << c.amount;
    }
  }

  // The charge is kept in fen and shown in yuan.
  EXPECT_EQ(charge("12.34").substr(0, 2), "0|");
  EXPECT_EQ(Text("SELECT amount_fen FROM order_fees f JOIN orders o ON o.id = f.order_id "
                 "WHERE o.order_no = ?1 AND f.fee_type = 'other'"),
            "1234");
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(server::orders::RunOrderCommand({"list", "--data", m_server.Data().string()}, out, err), 0) << err.str();
  // The quoted price is whole yuan, so adding 12.34 leaves a total ending in .34. The yuan part
  // depends on the quote and is not compared.
  EXPECT_NE(out.str().find(".34\tmonthly\t1\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace ordertest
