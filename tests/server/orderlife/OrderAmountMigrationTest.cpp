// A store an older server left, with order amounts in whole yuan, read and charged after the
// upgrade to fen: every figure the routes, the statement and the operator show stays the same.
#include "orderlife/OrderDetail.h"
#include "orderlife/OrderLife.h"
#include "orderlife/StatementBook.h"
#include "orders/OrderStore.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// The last version whose order amounts were whole yuan.
constexpr int kYuanVersion = 18;

// Each test writes rows in the old layout, upgrades the store, and then reads through the current
// code. Gtest builds the fixture anew for each test, so a change made by one test is not seen by
// the next.
class OrderAmountMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stopping at version 18 gives the insert below the columns it names, such as total_fee and
    // unit_price. The second Migrate then runs the remaining steps over filled tables, which an
    // upgrade of an empty store would not exercise.
    ASSERT_EQ(server::store::Migrate(*m_db, kYuanVersion), kYuanVersion);
    // Order 1 adds up as 2 x 600 freight + 80 weighing = 1280 yuan. Order 2 holds 2^53 - 1 yuan,
    // which a double still holds exactly and which, times 100, still fits a signed 64-bit integer.
    // Its later created_at makes it the first row in newest-first lists.
    m_db->Execute(R"(
      INSERT INTO organisations(id, name, org_status, created_at) VALUES (1, '旧单公司', '1', 0);
      INSERT INTO users(id, mobile, name, organisation_id, password_hash, created_at)
        VALUES (1, '13800000001', '旧单用户', 1, 'none', 0);
      INSERT INTO port_areas(id, name, sort) VALUES ('755', '深圳', 1);
      INSERT INTO terminals(id, port_area_id, name, full_name, latitude, longitude, sort)
        VALUES (101, '755', '盐田国际', '盐田国际集装箱码头', 22.57, 114.27, 1);
      INSERT INTO orders(id, order_no, organisation_id, user_id, order_type, form_id, from_terminal_city_id,
                         from_terminal_city_name, terminal_id, terminal_name, expected_packing_date, customs_type,
                         customs_type_name, is_weight, estimate_gross_weight, pay_type, total_fee, status, created_at)
        VALUES (1, 'DK20260101000001', 1, 1, 1, 'a', '755', '深圳', 101, '盐田国际', '2026-01-02 10:00:00', '1',
                '出口清关', '0', '2', 2, 1280, 8, 1),
               (2, 'DK20260101000002', 1, 1, 1, 'b', '755', '深圳', 101, '盐田国际', '2026-01-02 10:00:00', '1',
                '出口清关', '0', '2', 2, 9007199254740991, 1, 2);
      INSERT INTO order_containers(order_id, container_type, count, unit_price)
        VALUES (1, '20GP', 2, 600), (2, '40HQ', 1, 9007199254740991);
      INSERT INTO order_fees(order_id, fee_type, amount)
        VALUES (1, 'freight', 1200), (1, 'weighing', 80), (2, 'freight', 9007199254740991);
    )");
    server::store::Migrate(*m_db);
  }
  void TearDown() override {
    // The database is closed before its files go. The "-wal" and "-shm" files are SQLite's
    // companions and may be absent, which remove() accepts without an error.
    m_db.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(m_file.string() + suffix);
    }
  }

  std::int64_t Number(const std::string& sql) {
    auto statement = m_db->Prepare(sql);
    EXPECT_TRUE(statement.Step()) << sql;
    return statement.Int(0);
  }

  // The total and each charge as the detail route sends them.
  std::vector<std::string> DetailFigures(std::int64_t orderId) {
    const auto detail = server::orderlife::OrderDetail(*m_db, orderId);
    // dump() gives the JSON text, so the tests compare the figure as it is written: 1280 and
    // 1280.0 would differ.
    std::vector<std::string> figures{detail.at("order").at("totalFee").dump()};
    for (const auto& fee : detail.at("orderFee")) {
      figures.push_back(fee.at("feeValue").dump());
    }
    return figures;
  }

  // The fee cells and the total of each statement row that is filled, newest order first.
  std::vector<std::vector<double>> StatementFigures() {
    server::http::Conditions all;
    // A condition that holds for both orders, so the table is not narrowed to a company.
    all.Add("o.id > ?", std::int64_t{0});
    std::vector<std::vector<double>> figures;
    for (const auto& row : server::orderlife::StatementTable(*m_db, all, 10).rows) {
      std::vector<double> numbers;
      // Column 11 is the first fee column, after the eleven that describe the order. A charge the
      // order lacks holds no double and is skipped, so the numbers left are the filled fees
      // followed by the total.
      for (std::size_t column = 11; column < row.size(); ++column) {
        if (const auto* number = std::get_if<double>(&row[column])) {
          numbers.push_back(*number);
        }
      }
      figures.push_back(numbers);
    }
    return figures;
  }

  // Declared before m_db, whose initialiser opens this path. The process id keeps test processes
  // running side by side off each other's file.
  std::filesystem::path m_file =
      std::filesystem::temp_directory_path() / ("order-amounts-" + std::to_string(getpid()) + ".db");
  std::unique_ptr<server::store::Database> m_db = std::make_unique<server::store::Database>(m_file);
};

TEST_F(OrderAmountMigration, KeptAmountsBecomeFenAndShowTheSameFigures) {
  EXPECT_EQ(Number("SELECT total_fee_fen FROM orders WHERE id = 1"), 128'000);
  EXPECT_EQ(Number("SELECT amount_fen FROM order_fees WHERE order_id = 1 AND fee_type = 'weighing'"), 8'000);
  EXPECT_EQ(Number("SELECT unit_price_fen FROM order_containers WHERE order_id = 1"), 60'000);
  EXPECT_EQ(DetailFigures(1), (std::vector<std::string>{"1280", "1200", "80"}));
  // The old bound of whole yuan, beyond the new one, is kept and shown exactly.
  EXPECT_EQ(DetailFigures(2), (std::vector<std::string>{"9007199254740991", "9007199254740991"}));
  // The newer order 2 comes first: its freight, then its total, the same figure. Order 1 follows
  // with freight, weighing and total.
  EXPECT_EQ(StatementFigures(), (std::vector<std::vector<double>>{{9007199254740991.0, 9007199254740991.0},
                                                                  {1200, 80, 1280}}));
  const auto listed = server::orders::ListOrders(*m_db);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(server::wallet::YuanFigure(listed[1].totalFee), "1280");
}

TEST_F(OrderAmountMigration, AnUpgradedOrderTakesChargesInFenAndEarnsItsPointsPerYuan) {
  // The new charge replaces the kept 80 yuan instead of adding to it: 1200 + 12.34 = 1212.34.
  server::orderlife::SetCharge(*m_db, "DK20260101000001", "weighing", 1'234);
  EXPECT_EQ(DetailFigures(1), (std::vector<std::string>{"1212.34", "1200", "12.34"}));
  EXPECT_EQ(StatementFigures()[1], (std::vector<double>{1200, 12.34, 1212.34}));
  server::orderlife::AdvanceOrder(*m_db, "DK20260101000001", 9,
                                  {.containerNo = "CSQU3054383", .sealNo = "S1", .truckNumber = "粤B1",
                                   .driverName = "张", .driverPhone = "13900139000"},
                                  10);
  // A total of 1212.34 yuan earns 1212 points; the 34 fen earn nothing.
  EXPECT_EQ(Number("SELECT amount FROM bonus_entries WHERE bargain_no = 'DK20260101000001'"), 1212);
  // The plain UPDATE goes round SetCharge, so the refusal comes from the store itself. Order 2's
  // migrated amounts are larger than this one and were kept, so the bound applies to new writes
  // and not to what the upgrade carried over.
  EXPECT_THROW(m_db->Prepare("UPDATE order_fees SET amount_fen = 1000000000000000 WHERE order_id = 1").Run(),
               server::store::DatabaseError);
}

}  // namespace
