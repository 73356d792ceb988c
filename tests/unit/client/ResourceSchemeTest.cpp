/*
 * Pins the address form ParseResourceUri takes: one or three slashes after the scheme, a type,
 * then '#' and an id, both returned as text.
 */
#include "ResourceUri.h"

#include <gtest/gtest.h>

namespace {

using drayko::client::ParseResourceUri;

TEST(ResourceSchemeTest, AddressesMapToTypeAndId) {
  const auto page = ParseResourceUri("res:/HTML/#104");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->type, "HTML");
  EXPECT_EQ(page->id, "104");
  const auto script = ParseResourceUri("res:///JS/#178");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->type, "JS");
  EXPECT_EQ(script->id, "178");
}

TEST(ResourceSchemeTest, AnythingElseIsRefused) {
  // Near misses count too: a lower-case type or an id like 17a is refused.
  for (const char* uri : {"res:/JS/178", "res:/JS/#", "res:/#178", "res:/JS/#17a", "res:/../JS/#1",
                          "res:/js/#178", "http://x/JS/#178", "res:/JS/#1/../2"}) {
    EXPECT_FALSE(ParseResourceUri(uri)) << uri;
  }
}

}  // namespace
