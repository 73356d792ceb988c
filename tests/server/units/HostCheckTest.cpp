/*
 * Checks which Host headers the server answers to. A table pairs a listen address and a header
 * with the expected verdict, and each row gets its own HostCheck because the listen address
 * varies. Both the name and the port have to fit.
 */
#include "http/HostCheck.h"

#include <gtest/gtest.h>

namespace {

struct HostCase {
  const char* name;
  const char* listen;
  const char* host;
  // Tells a missing header from an empty one, since host is "" in both cases.
  bool present;
  // Major and minor digit together: 11 is HTTP/1.1, which requires the header, and 10 is HTTP/1.0,
  // which does not.
  unsigned version;
  bool allowed;
};

// A foreign name is refused even at the right port: a browser sends the name it looked up,
// whatever address that name resolved to.
TEST(HostCheckTest, AnswersOnlyTheServersOwnNames) {
  // Bound at 8000; the client is built for platform.test at port 9000.
  const HostCase cases[] = {
      {"listen address", "127.0.0.1", "127.0.0.1:8000", true, 11, true},
      {"localhost", "127.0.0.1", "localhost:8000", true, 11, true},
      {"localhost in capitals", "127.0.0.1", "LocalHost:8000", true, 11, true},
      {"other address literal", "0.0.0.0", "192.168.1.20:8000", true, 11, true},
      {"IPv6 literal", "::1", "[::1]:8000", true, 11, true},
      {"listen name", "devbox", "devbox:8000", true, 11, true},
      {"platform name at its port", "127.0.0.1", "platform.test:9000", true, 11, true},
      {"platform name at the bound port", "127.0.0.1", "platform.test:8000", true, 11, true},
      {"foreign name", "127.0.0.1", "rebind.example:8000", true, 11, false},
      {"foreign name without port", "127.0.0.1", "rebind.example", true, 11, false},
      {"name ending like localhost", "127.0.0.1", "localhost.rebind.example:8000", true, 11, false},
      {"other port", "127.0.0.1", "127.0.0.1:8001", true, 11, false},
      {"default port", "127.0.0.1", "127.0.0.1", true, 11, false},
      {"platform name at another port", "127.0.0.1", "platform.test:9001", true, 11, false},
      {"empty", "127.0.0.1", "", true, 11, false},
      {"bad port", "127.0.0.1", "127.0.0.1:80x", true, 11, false},
      {"unclosed bracket", "::1", "[::1:8000", true, 11, false},
      {"missing in HTTP/1.1", "127.0.0.1", "", false, 11, false},
      {"missing in HTTP/1.0", "127.0.0.1", "", false, 10, true},
  };
  for (const auto& c : cases) {
    const server::http::HostCheck check(c.listen, 8000, "http://platform.test:9000");
    EXPECT_EQ(check.Allows(c.host, c.present, c.version), c.allowed) << c.name;
  }
}

// Port 80 is the default of http, so the bare name and :80 mean the same address. The slash at the
// end of the configured address must not become part of the name.
TEST(HostCheckTest, PlatformAddressWithoutPortMeansPortEighty) {
  const server::http::HostCheck check("127.0.0.1", 8000, "http://platform.test/");
  EXPECT_TRUE(check.Allows("platform.test", true, 11));
  EXPECT_TRUE(check.Allows("platform.test:80", true, 11));
  EXPECT_FALSE(check.Allows("platform.test:81", true, 11));
}

}  // namespace
