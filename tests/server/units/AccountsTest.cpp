/*
 * Covers the account rules from the text formats up to the store: mobile numbers, role lists,
 * password hashes, and adding users who may share a company. All but the last need no database.
 */
#include "accounts/Accounts.h"
#include "accounts/PasswordHash.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <filesystem>

namespace {

using namespace server::accounts;

TEST(MobileNumber, FollowsTheClientsRule) {
  for (const char* ok : {"13800138000", "14700000000", "15000000000", "17000000000", "18999999999"}) {
    EXPECT_TRUE(IsMobileNumber(ok)) << ok;
  }
  // Refused are a wrong second digit, ten or twelve digits, a letter at the end and a wrong first
  // digit.
  for (const char* bad : {"", "12800138000", "16800138000", "19800138000", "1380013800", "138001380000", "1380013800a",
                          "23800138000"}) {
    EXPECT_FALSE(IsMobileNumber(bad)) << bad;
  }
}

TEST(RoleIds, ParseAndWrapInCommas) {
  EXPECT_EQ(ParseRoleIds(""), std::vector<int>{});
  EXPECT_EQ(ParseRoleIds("11"), std::vector<int>{11});
  EXPECT_EQ(ParseRoleIds("11,12,105"), (std::vector<int>{11, 12, 105}));
  // Nothing is repaired: empty items, ids below 1 and spaces are all errors.
  for (const char* bad : {",", "11,", ",11", "11,,12", "a", "0", "-1", "11 ,12"}) {
    EXPECT_THROW(ParseRoleIds(bad), AccountError) << bad;
  }
  EXPECT_EQ(RoleIdsText({}), "");
  EXPECT_EQ(RoleIdsText({11}), ",11,");
  // With a comma on both sides, a search for ",11," finds 11 but does not match inside 111.
  EXPECT_EQ(RoleIdsText({111, 11}), ",111,11,");
}

TEST(PasswordHash, VerifiesOnlyTheSamePassword) {
  ASSERT_GE(sodium_init(), 0);
  const auto hash = HashPassword("密码 with space");
  EXPECT_EQ(hash.find("密码"), std::string::npos);
  EXPECT_TRUE(VerifyPassword(hash, "密码 with space"));
  EXPECT_FALSE(VerifyPassword(hash, "密码 with spac"));
  EXPECT_FALSE(VerifyPassword(hash, ""));
  EXPECT_NE(HashPassword("same"), HashPassword("same"));  // salted
}

TEST(Accounts, CompanyIsSharedAndCertificationSticks) {
  ASSERT_GE(sodium_init(), 0);
  // The process id keeps test programs running at the same time apart.
  const auto file = std::filesystem::temp_directory_path() / ("accounts-test-" + std::to_string(getpid()) + ".db");
  {
    server::store::Database db(file);
    server::store::Migrate(db);
    Accounts accounts(db);
    const auto first = accounts.Add({"13800000001", "pw", "甲", "同一公司", false, "1001", {11}}, 100);
    // Same company name, so the same organisation, but only this user is added as certified.
    const auto second = accounts.Add({"13800000002", "pw", "乙", "同一公司", true, "1001", {}}, 200);
    EXPECT_EQ(first.organisationId, second.organisationId);
    // Joining a company never certifies it.
    EXPECT_EQ(accounts.FindByMobile("13800000001")->orgStatus, "");
    EXPECT_EQ(accounts.List().size(), 2u);
    // The number alone decides what is a duplicate; another name and company do not help.
    EXPECT_THROW(accounts.Add({"13800000001", "pw", "丙", "别的公司", false, "1001", {}}, 300), AccountError);
    EXPECT_FALSE(accounts.CheckPassword("13800000003", "pw"));
    EXPECT_TRUE(accounts.CheckPassword("13800000002", "pw"));
  }
  // SQLite may leave these two files beside the database. Removing one that does not exist is no
  // error.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(file.string() + suffix);
  }
}

}  // namespace
