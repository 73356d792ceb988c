#include "accounts/PasswordRule.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordRuleTest, TheStrengthRuleOfThePage) {
  const struct {
    const char* password;
    bool strong;
  } cases[] = {
      {"123456", true},
      {"abcdef", true},
      {"Ab1!", false},            // too short
      {"aaaaaa", false},          // one character repeated
      {"111111111", false},
      {"aaaaab", true},
      {"abc 123", false},         // a space is no allowed mark
      {"abcdé1", false},          // nor is a letter outside ASCII
      {"密码密码密码", false},
      {"abc。12", true},          // the ideographic full stop is
      {"。。。。。。", false},
      {",`_-[]~!@#$%^+*&\\/?|:.<>{}()';=\"", true},
      {"", false},
      {"Pass\tword1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::accounts::IsStrongEnough(c.password), c.strong) << c.password;
  }
}

}  // namespace
