/*
 * Gives each test its own migrated database file and a clock that stands still until the test
 * changes m_now.
 */
#pragma once

#include "base/Clock.h"
#include "store/Database.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <sodium.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace signuptest {

// A migrated store in a fresh temporary folder and a clock the test moves.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "drayko-signup-XXXXXX").string();
    // mkdtemp replaces the X's inside the string, so the folder's name is known only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    m_db = std::make_unique<server::store::Database>(m_folder / "platform.db");
    server::store::Migrate(*m_db);
  }
  void TearDown() override {
    // The store is closed before its files are deleted.
    m_db.reset();
    std::filesystem::remove_all(m_folder);
  }

  server::base::Clock Clock() {
    // Reads m_now at each call, so later changes count.
    return [this] { return m_now; };
  }

  std::filesystem::path m_folder;
  std::unique_ptr<server::store::Database> m_db;
  std::int64_t m_now = 1'800'000'000;
};

}  // namespace signuptest
