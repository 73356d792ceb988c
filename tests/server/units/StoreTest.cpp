#include "catalogue/PriceModel.h"
#include "store/CommitWatch.h"
#include "store/Migrations.h"
#include "store/Seeder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include <unistd.h>

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_file = std::filesystem::temp_directory_path() / ("store-test-" + std::to_string(getpid()) + ".db");
    m_db = std::make_unique<server::store::Database>(m_file);
  }
  void TearDown() override {
    m_db.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(m_file.string() + suffix);
    }
  }
  std::int64_t Count(const std::string& sql) {
    auto statement = m_db->Prepare(sql);
    EXPECT_TRUE(statement.Step());
    return statement.Int(0);
  }

  std::filesystem::path m_file;
  std::unique_ptr<server::store::Database> m_db;
};

TEST_F(StoreTest, MigrationsRunOnceAndTurnForeignKeysOn) {
  const int version = server::store::Migrate(*m_db);
  EXPECT_GE(version, 3);
  EXPECT_EQ(server::store::Migrate(*m_db), version);
  EXPECT_EQ(Count("PRAGMA foreign_keys"), 1);
  auto mode = m_db->Prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.Step());
  EXPECT_EQ(mode.Text(0), "wal");
  EXPECT_THROW(m_db->Execute("INSERT INTO cities(id, province_id, name, sort) VALUES (1, 999, 'x', 1)"),
               server::store::DatabaseError);
}

TEST_F(StoreTest, SeedFillsEveryPickerLevelOnce) {
  server::store::Migrate(*m_db);
  EXPECT_EQ(server::store::Seed(*m_db, 1).size(), 4u);
  EXPECT_TRUE(server::store::Seed(*m_db, 2).empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM provinces"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM cities"), 21);
  // Every city has districts, and the manufacturing belt has townships.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM cities c WHERE NOT EXISTS (SELECT 1 FROM districts d WHERE d.city_id = c.id)"), 0);
  EXPECT_GT(Count("SELECT COUNT(*) FROM locations"), 500);
  for (const char* district : {"440306", "440307", "440605", "440606", "441923", "441924", "440113", "441303"}) {
    EXPECT_GT(Count(std::string("SELECT COUNT(*) FROM locations WHERE district_id = ") + district), 3) << district;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM terminals WHERE port_area_id = '755'"), 5);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM terminals WHERE port_area_id = '20'"), 7);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM terminal_pricing"), 12 * 4);
  EXPECT_GT(Count("SELECT COUNT(*) FROM world_ports"), 300);
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT catalogue) FROM option_items"), 7);
  // Every township of a priced district can be priced: it or its city has a position.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM locations l JOIN districts d ON d.id = l.district_id JOIN cities c ON c.id = "
                  "d.city_id WHERE COALESCE(d.latitude, c.latitude) IS NULL"),
            0);
}

TEST_F(StoreTest, SeedKeepsTheIdsTheOrderPagesUse) {
  server::store::Migrate(*m_db);
  server::store::Seed(*m_db, 1);
  auto types = m_db->Prepare("SELECT id, name FROM option_items WHERE catalogue = 'containertype' ORDER BY sort");
  const std::vector<std::pair<std::string, std::string>> expected{{"1", "20GP"}, {"2", "40GP"}, {"3", "40HQ"}, {"4", "45HQ"}};
  for (const auto& [id, name] : expected) {
    ASSERT_TRUE(types.Step());
    EXPECT_EQ(types.Text(0), id);
    EXPECT_EQ(types.Text(1), name);
  }
  auto weighing = m_db->Prepare("SELECT name FROM option_items WHERE catalogue = 'isweight' AND id = '2'");
  ASSERT_TRUE(weighing.Step());
  EXPECT_EQ(weighing.Text(0), "空重都过磅");
  auto customs = m_db->Prepare("SELECT name FROM option_items WHERE catalogue = 'customstype' AND id = '3'");
  ASSERT_TRUE(customs.Step());
  EXPECT_EQ(customs.Text(0), "进口清关");
}

// Statements go back to the connection's cache when done with: a reused one starts afresh, with
// no value of its last use and no read left open, and one text used twice at once is two statements.
TEST_F(StoreTest, ReusedStatementsStartAfresh) {
  m_db->Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
  for (int id = 1; id <= 3; ++id) {
    m_db->Prepare("INSERT INTO t VALUES (?1, ?2)").BindAll(id, "n" + std::to_string(id)).Run();
  }
  const std::string byId = "SELECT name FROM t WHERE id = ?1";
  {
    auto first = m_db->Prepare(byId);
    first.Bind(1, 2);
    ASSERT_TRUE(first.Step());
    auto nested = m_db->Prepare(byId);
    nested.Bind(1, 3);
    ASSERT_TRUE(nested.Step());
    EXPECT_EQ(first.Text(0), "n2");
    EXPECT_EQ(nested.Text(0), "n3");
  }
  // Left unbound, the reused statement's parameter is NULL again, not the 2 of its last use.
  EXPECT_FALSE(m_db->Prepare(byId).Step());
  {
    // Left in the middle of its rows: were its read still open, the connection would go on
    // seeing the rows as they were before another connection's change.
    auto all = m_db->Prepare("SELECT id FROM t ORDER BY id");
    ASSERT_TRUE(all.Step());
  }
  server::store::Database other(m_file);
  other.Execute("DELETE FROM t");
  auto all = m_db->Prepare("SELECT id FROM t ORDER BY id");
  EXPECT_FALSE(all.Step());
}

TEST_F(StoreTest, CopiedRowsReadLikeTheirStatementAfterItMovedOn) {
  m_db->Execute("CREATE TABLE t(i INTEGER, r REAL, s TEXT, n TEXT)");
  m_db->Execute("INSERT INTO t VALUES (7, 2.5, '东莞', NULL), (8, 0.5, '', NULL)");
  std::vector<server::store::Row> rows;
  {
    auto statement = m_db->Prepare("SELECT i, r, s, n FROM t ORDER BY i");
    while (statement.Step()) {
      rows.push_back(statement.Copy());
    }
  }
  m_db->Execute("UPDATE t SET s = 'changed'");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Int(0), 7);
  EXPECT_EQ(rows[0].Text(0), "7");
  EXPECT_DOUBLE_EQ(rows[0].Real(1), 2.5);
  EXPECT_EQ(rows[0].Text(2), "东莞");
  EXPECT_TRUE(rows[0].IsNull(3));
  EXPECT_EQ(rows[0].Text(3), "");
  EXPECT_EQ(rows[0].Int(3), 0);
  EXPECT_FALSE(rows[1].IsNull(2));
  EXPECT_EQ(rows[1].Text(2), "");
}

TEST_F(StoreTest, CommitWatchMarkMovesWithEveryCommitOfAnyConnectionOnly) {
  m_db->Execute("CREATE TABLE t(id INTEGER PRIMARY KEY)");
  const auto& watch = m_db->Watch();
  const auto before = watch.Now();
  ASSERT_TRUE(before);
  Count("SELECT count(*) FROM t");
  EXPECT_EQ(watch.Now(), before) << "a read moved the mark";

  server::store::Database other(m_file);
  other.Execute("INSERT INTO t VALUES (1)");
  const auto afterOther = watch.Now();
  EXPECT_NE(afterOther, before);
  m_db->Execute("INSERT INTO t VALUES (2)");
  EXPECT_NE(watch.Now(), afterOther);
  // After a checkpoint the log starts over at its first frame; the next commit still moves the mark.
  other.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  const auto checkpointed = watch.Now();
  other.Execute("INSERT INTO t VALUES (3)");
  EXPECT_NE(watch.Now(), checkpointed);

  // A connection without a write-ahead log has no wal-index to watch.
  sqlite3* memory = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &memory), SQLITE_OK);
  EXPECT_FALSE(server::store::CommitWatch(memory).Now());
  sqlite3_close(memory);
}

TEST(PriceModel, DistanceAndRounding) {
  // Yantian terminal to central Dongguan: about 73 km as the crow flies.
  const double km = server::catalogue::DistanceKm({22.576, 114.276}, {23.021, 113.752});
  EXPECT_NEAR(km, 73.0, 1.0);
  EXPECT_DOUBLE_EQ(server::catalogue::RoadKm({22.0, 113.0}, {22.0, 113.0}), 0.0);
  EXPECT_EQ(server::catalogue::HaulagePrice(600, 6.0, 0), 600);
  EXPECT_EQ(server::catalogue::HaulagePrice(600, 6.0, 10), 660);
  EXPECT_EQ(server::catalogue::HaulagePrice(600, 6.0, 10.1), 670);
  EXPECT_EQ(server::catalogue::HaulagePrice(555, 0, 0), 560);
}

}  // namespace
