#include "analytics/AnalyticsStore.h"

#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

using server::analytics::kEventsPerClientHour;
using server::analytics::kRetentionSeconds;
using server::analytics::RecordEvent;

class AnalyticsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_file = std::filesystem::temp_directory_path() / ("analytics-test-" + std::to_string(getpid()) + ".db");
    m_db = std::make_unique<server::store::Database>(m_file);
    server::store::Migrate(*m_db);
  }
  void TearDown() override {
    m_db.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(m_file.string() + suffix);
    }
  }

  bool Record(const std::string& client, std::int64_t now) {
    return RecordEvent(*m_db, {"0.5", "菜单", "click", "运价查询", ""}, client, now);
  }

  std::int64_t Rows(const std::string& client) {
    auto statement = m_db->Prepare("SELECT count(*) FROM analytics_events WHERE client = ?1");
    statement.BindAll(client);
    statement.Step();
    return statement.Int(0);
  }

  std::filesystem::path m_file;
  std::unique_ptr<server::store::Database> m_db;
  std::int64_t m_now = 1'800'000'000;
};

// One sender's events stop at its hourly share; other senders keep theirs, and the share comes
// back as the hour moves on.
TEST_F(AnalyticsStoreTest, EachClientHasAnHourlyShare) {
  for (std::int64_t i = 0; i < kEventsPerClientHour; ++i) {
    ASSERT_TRUE(Record("10.0.0.1", m_now + i % 60)) << i;
  }
  EXPECT_FALSE(Record("10.0.0.1", m_now + 60));
  EXPECT_FALSE(Record("10.0.0.1", m_now + 3599));
  EXPECT_EQ(Rows("10.0.0.1"), kEventsPerClientHour);
  EXPECT_TRUE(Record("10.0.0.2", m_now + 60));
  EXPECT_EQ(Rows("10.0.0.2"), 1);

  // The first minute's events leave the hour at m_now + 3600 + 59.
  EXPECT_TRUE(Record("10.0.0.1", m_now + 3600 + 59));
  EXPECT_EQ(Rows("10.0.0.1"), kEventsPerClientHour + 1);
}

// Events older than the retention period are dropped by the next event of anyone.
TEST_F(AnalyticsStoreTest, OldEventsAreDropped) {
  ASSERT_TRUE(Record("10.0.0.1", m_now));
  ASSERT_TRUE(Record("10.0.0.2", m_now + 10));
  ASSERT_TRUE(Record("10.0.0.3", m_now + kRetentionSeconds));
  EXPECT_EQ(Rows("10.0.0.1"), 1);
  ASSERT_TRUE(Record("10.0.0.3", m_now + kRetentionSeconds + 1));
  EXPECT_EQ(Rows("10.0.0.1"), 0);
  EXPECT_EQ(Rows("10.0.0.2"), 1);
  EXPECT_EQ(Rows("10.0.0.3"), 2);
}

}  // namespace
