// The JSONP convention every route shares, checked against the real server over loopback.
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace servertest {
namespace {

using JsonpLayerTest = SharedServerTest;

// Uses a callback name and a "_" timestamp of the kind jQuery generates. The callback must come
// back unchanged, and the timestamp must not disturb the reply.
TEST_F(JsonpLayerTest, ReplyIsTheCallbackCallWithOneJsonValueTypedAsScript) {
  const auto reply = Get("/assitantapi/get.province.list.jsonp?callback=jQuery1113_42&_=1700000000000");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/javascript; charset=utf-8");
  // With nosniff a browser goes by the declared type, so only replies marked as JavaScript run as
  // script; the plain-text refusals tested below do not.
  EXPECT_EQ(reply->get_header_value("X-Content-Type-Options"), "nosniff");
  const auto parsed = ParseJsonp(reply->body);
  EXPECT_EQ(parsed.callback, "jQuery1113_42");
  ASSERT_TRUE(parsed.value.is_array());
  EXPECT_EQ(parsed.value.at(0), (nlohmann::json{{"pid", 44}, {"pname", "广东省"}}));
}

// A callback is one or more identifiers joined by dots; "$" and "_" may stand anywhere in them,
// digits anywhere but first.
TEST_F(JsonpLayerTest, AcceptsIdentifierPathsAsCallback) {
  for (const std::string callback : {"cb", "$", "_x$1", "a.b.c", "jQuery.fn.cb_2", "$.callbacks.x"}) {
    const auto reply = Get("/api/get.user.session?callback=" + callback);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << callback;
    // The callback has to be the very first thing in the body, followed directly by its argument,
    // here an object.
    EXPECT_TRUE(reply->body.starts_with(callback + "({")) << callback;
  }
}

// The callback is written into a script, so anything other than an identifier path is refused
// before data is sent.
TEST_F(JsonpLayerTest, RefusesAMissingOrUnsafeCallbackWithoutScript) {
  const std::string tooLong(129, 'a');
  // Covers a missing or empty name, a leading digit, empty parts between dots, and characters
  // outside identifiers. Some are percent-encoded, such as %3B for a semicolon, so the check has
  // to look at the decoded value.
  for (const std::string query : {"", "?callback=", "?callback=1cb", "?callback=a..b", "?callback=.a", "?callback=a.",
                                  "?callback=alert(1)", "?callback=a%20b", "?callback=a%3Bb", "?callback=%3Cscript%3E",
                                  "?callback=a%E4%B8%AD", "?callback=a-b", "?other=cb"}) {
    const auto reply = Get("/assitantapi/get.province.list.jsonp" + query);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400) << query;
    EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain; charset=utf-8") << query;
    // The refusal must not carry the catalogue data along in its plain text.
    EXPECT_EQ(reply->body.find("广东"), std::string::npos) << query;
  }
  const auto reply = Get("/assitantapi/get.province.list.jsonp?callback=" + tooLong);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
}

TEST_F(JsonpLayerTest, UnknownParametersAreIgnored) {
  const auto plain = Get("/assitantapi/get.city.list.jsonp?provinceId=44&callback=cb");
  const auto noisy = Get("/assitantapi/get.city.list.jsonp?_=123&provinceId=44&foo=bar&callback=cb&x%20y=%E4%B8%AD");
  ASSERT_TRUE(plain);
  ASSERT_TRUE(noisy);
  EXPECT_EQ(noisy->status, 200);
  // Bodies are compared byte for byte, so an extra parameter may not even change the order of the
  // records.
  EXPECT_EQ(noisy->body, plain->body);
  // Two identical but wrong replies would satisfy the comparison above; the known count of cities
  // rules that out.
  EXPECT_EQ(ParseJsonp(plain->body).value.size(), 21u);
}

// Searches for one port by its Chinese name in each request. The second leaves out ListType and
// the paging parameters, which shows that the route has defaults for them.
TEST_F(JsonpLayerTest, ChineseValuesArePercentDecodedAsUtf8) {
  // 鹿特丹 and 汉堡 percent-encoded as UTF-8, the way the page sends every value.
  const auto rotterdam = ParseJsonp(
      Get("/api/query.world.port?ListType=100&pager.pageSize=10&pager.currentPage=1"
          "&search.worldPortNo=%E9%B9%BF%E7%89%B9%E4%B8%B9&callback=cb")
          ->body);
  ASSERT_EQ(rotterdam.value.at("result").size(), 1u);
  EXPECT_EQ(rotterdam.value.at("result").at(0).at("portCode"), "NLRTM");
  EXPECT_EQ(rotterdam.value.at("result").at(0).at("nameCn"), "鹿特丹");
  const auto hamburg =
      ParseJsonp(Get("/api/query.world.port?search.worldPortNo=%E6%B1%89%E5%A0%A1&callback=cb")->body);
  ASSERT_EQ(hamburg.value.at("result").size(), 1u);
  EXPECT_EQ(hamburg.value.at("result").at(0).at("nameEn"), "HAMBURG");
}

// The bytes FF and FE never occur in valid UTF-8. The reply still has status 200 and calls the
// callback, with returnCode 0 and a message, because a page loading it as a script could not read
// the body of an error status.
TEST_F(JsonpLayerTest, MalformedUtf8IsAShortFailureNotAnError) {
  const auto reply = Get("/api/query.world.port?search.worldPortNo=%FF%FE&callback=cb");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  const auto value = ParseJsonp(reply->body).value;
  EXPECT_EQ(value.at("returnCode"), 0);
  EXPECT_EQ(value.at("message"), "参数编码错误");
}

TEST_F(JsonpLayerTest, SearchTextIsDataNotSql) {
  // Decoded, these are a percent sign, an underscore, a quote followed by "OR 1=1 --", and a
  // backslash. The first two are LIKE wildcards and would match ports if passed through as they
  // are. A returnCode of 1 with a total of 0 means the search ran and took the text literally.
  for (const std::string keyword : {"%25", "_", "'%20OR%201=1%20--", "%5C"}) {
    const auto value = ParseJsonp(Get("/api/query.world.port?search.worldPortNo=" + keyword + "&callback=cb")->body).value;
    EXPECT_EQ(value.at("returnCode"), 1) << keyword;
    EXPECT_EQ(value.at("pageInfo").at("total"), 0) << keyword;
  }
}

// Part of a script would not parse in the browser, so the Range header is ignored: status 200 and
// the full body, even for a range that starts far past the end.
TEST_F(JsonpLayerTest, ReplyIsWholeWhateverRangeIsAsked) {
  const std::string path = "/assitantapi/get.province.list.jsonp?callback=cb";
  const auto whole = Get(path);
  ASSERT_TRUE(whole);
  for (const std::string range : {"bytes=0-5", "bytes=-0", "bytes=5-", "bytes=0-1,3-4", "bytes=999999-"}) {
    const auto reply = s_server->Client().Get(path, {{"Range", range}});
    ASSERT_TRUE(reply) << range;
    EXPECT_EQ(reply->status, 200) << range;
    EXPECT_EQ(reply->body, whole->body) << range;
    EXPECT_FALSE(reply->has_header("Content-Range")) << range;
  }
}

TEST_F(JsonpLayerTest, UnknownPathIs404WithoutScript) {
  // Includes an unknown route with a valid callback and the bare prefix of a known one; neither
  // may be answered with a call.
  for (const std::string path : {"/nothing", "/api/get.nothing?callback=cb", "/assitantapi/", "/zs1/other.htm"}) {
    const auto reply = Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404) << path;
    EXPECT_EQ(reply->body.find("cb("), std::string::npos) << path;
  }
}

TEST_F(JsonpLayerTest, OnlyGetIsServed) {
  const auto reply = s_server->Client().Post("/assitantapi/get.province.list.jsonp?callback=cb", "", "text/plain");
  ASSERT_TRUE(reply);
  // Any error status will do; what matters is that the POST does not run the route and return its
  // data.
  EXPECT_GE(reply->status, 400);
  EXPECT_EQ(reply->body.find("cb("), std::string::npos);
}

TEST_F(JsonpLayerTest, LogHasOneLinePerRequestWithoutQueryValues) {
  ASSERT_TRUE(Get("/api/get.user.session?j_password=hunter2secret&callback=cb"));
  ASSERT_TRUE(Get("/nowhere?code=998877"));
  s_server->Client().Get("/assitantapi/get.province.list.jsonp?callback=cb");
  // The server writes its request lines once its event loop has handled what was ready, which
  // may be just after the reply reached the client.
  const auto logged = [](const std::string& text) {
    // Each pattern has the path followed directly by the status, so a line that included the query
    // string would not match.
    for (const char* line : {" GET /api/get.user.session 200 ", " GET /nowhere 404 ", " GET /assitantapi/get.province.list.jsonp 200 "}) {
      if (text.find(line) == std::string::npos) {
        return false;
      }
    }
    return true;
  };
  auto log = s_server->Log();
  // Waits at most 1000 times 10 ms, about ten seconds, and stops as soon as the three lines are
  // there.
  for (int i = 0; i < 1000 && !logged(log); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    log = s_server->Log();
  }
  // Checked only after the wait: in a log read too early the values would be absent simply because
  // the requests had not been written yet.
  EXPECT_EQ(log.find("hunter2secret"), std::string::npos);
  EXPECT_EQ(log.find("998877"), std::string::npos);
  EXPECT_TRUE(logged(log)) << log;
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// Each server gets a data folder of its own, so the second can fail only over the port and not
// over shared files. The folders are declared before the running server and therefore outlive it.
TEST(ListenSocket, ASecondServerCannotTakeTheSamePort) {
  TempFolder first;
  TempFolder second;
  ServerProcess running(first.Path() / "data");
  EXPECT_THROW(ServerProcess(second.Path() / "data", "127.0.0.1:" + std::to_string(running.Port())), std::runtime_error);
  // The failed start must leave the first server answering on its port.
  const auto reply = running.Client().Get("/assitantapi/get.province.list.jsonp?callback=cb");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
}

}  // namespace
}  // namespace servertest
