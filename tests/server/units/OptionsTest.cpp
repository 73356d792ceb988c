/*
 * Checks three steps of command-line handling on plain strings: splitting a listen address into
 * host and port, reading options, flags and words from an argument list, and moving data options
 * that stand before a command to its end.
 */
#include "app/Options.h"
#include "base/Arguments.h"

#include <gtest/gtest.h>

namespace {

using server::base::Arguments;
using server::app::CommandFirst;
using server::app::ParseListenAddress;

TEST(ListenAddress, ParsesHostAndPort) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  // The brackets of an IPv6 host are dropped from the result, and both ends of the port range, 0
  // and 65535, are accepted.
  for (const auto& c : {Case{"127.0.0.1:8848", "127.0.0.1", 8848}, Case{"localhost:0", "localhost", 0},
                        Case{"[::1]:9000", "::1", 9000}, Case{"0.0.0.0:65535", "0.0.0.0", 65535}}) {
    const auto address = ParseListenAddress(c.text);
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
  }
}

TEST(ListenAddress, RefusesMalformedText) {
  // Without brackets, "::1:80" does not show where the address ends and the port begins, so it is
  // refused.
  for (const char* text : {"", "8848", "host:", ":8848", "host:65536", "host:-1", "host:80x", "::1:80", "[::1]80", "[::1]:"}) {
    EXPECT_FALSE(ParseListenAddress(text)) << text;
  }
}

TEST(Arguments, ReadsBothOptionFormsFlagsAndWords) {
  // The second argument names the options that take no value, so --certified does not swallow
  // --roles.
  const Arguments arguments({"add", "--mobile", "138", "--name=张三", "--certified", "--roles", "11"}, {"certified"});
  EXPECT_EQ(arguments.Words(), std::vector<std::string>{"add"});
  EXPECT_EQ(arguments.Value("mobile"), "138");
  EXPECT_EQ(arguments.Value("name"), "张三");
  EXPECT_TRUE(arguments.Has("certified"));
  EXPECT_EQ(arguments.Value("roles"), "11");
  EXPECT_FALSE(arguments.Value("data"));
  EXPECT_EQ(arguments.Unknown({"mobile", "name", "certified"}), std::vector<std::string>{"roles"});
  // --data is not declared a flag and nothing follows it, so construction throws.
  EXPECT_THROW(Arguments({"--data"}, {}), std::invalid_argument);
}

TEST(CommandFirst, MovesLeadingDataOptionsBehindTheCommand) {
  using Args = std::vector<std::string>;
  struct Case {
    Args given;
    Args expected;
  };
  // A list without a command word comes back as it was, even a lone --data with no value.
  for (const auto& c : {
           Case{{"--data", "/d", "user", "add", "--mobile", "138"}, {"user", "add", "--mobile", "138", "--data", "/d"}},
           Case{{"--data=/d", "order", "list"}, {"order", "list", "--data=/d"}},
           Case{{"user", "list", "--data", "/d"}, {"user", "list", "--data", "/d"}},
           Case{{"--data", "/d", "--listen", "127.0.0.1:0"}, {"--data", "/d", "--listen", "127.0.0.1:0"}},
           Case{{"--data", "/d"}, {"--data", "/d"}},
           Case{{"--data"}, {"--data"}},
           Case{{}, {}},
       }) {
    EXPECT_EQ(CommandFirst(c.given), c.expected);
  }
}

}  // namespace
