/*
 * Runs a table of addresses through AddressGroup: IPv4 stays whole, an IPv4-mapped IPv6 address
 * becomes its IPv4 form, other IPv6 is cut to its /64, and text that is no address comes back
 * unchanged.
 */
#include "http/AddressGroup.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressGroup, IPv6AddressesCountByTheirSlash64) {
  const struct {
    const char* address;
    const char* group;
  } cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:0db8:0001:0002:ffff::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::http::AddressGroup(c.address), c.group) << c.address;
  }
}

}  // namespace
