// The port tools' routes: a container's terminal record and the world port list, and the
// operator command that records terminal events.
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <set>

namespace servertest {
namespace {

// The callback is appended with "&", so the path must already contain a "?". Refusals are expected
// with status 200 as well; the returnCode in the value tells them apart. EXPECT is used because
// ASSERT needs a function returning void.
nlohmann::json ReplyOf(const ServerProcess& server, const std::string& pathAndQuery) {
  const auto reply = server.Client().Get(pathAndQuery + "&callback=cb");
  EXPECT_TRUE(reply);
  EXPECT_EQ(reply->status, 200) << pathAndQuery;
  return ParseJsonp(reply->body).value;
}

// The tests share one server on a fresh data folder, and they only read from it.
class PortToolRouteTest : public SharedServerTest {
 protected:
  static nlohmann::json Reply(const std::string& pathAndQuery) { return ReplyOf(*s_server, pathAndQuery); }
  // Fixes the page size at 10, which the page arithmetic below relies on. Callers add the page
  // number and the keyword.
  static nlohmann::json Ports(const std::string& query) {
    return Reply("/api/query.world.port?ListType=100&pager.pageSize=10&" + query);
  }
};

TEST_F(PortToolRouteTest, TerminalQueryAnswersTheRecordOfTheEventsInOrder) {
  // No test adds this container: its record with three events is there on a fresh data folder.
  const auto reply = Reply("/api/query.sct?i=0&ContainerNo=CSQU3054383");
  ASSERT_EQ(reply.at("returnCode"), 1);
  const auto& record = reply.at("result");
  EXPECT_EQ(record.at("ContainerNbr"), "CSQU3054383");
  EXPECT_EQ(record.at("dbid"), "SCT");
  EXPECT_EQ(record.at("Vgm"), "16480");
  // Set by the first event, changed by the second and the third.
  EXPECT_EQ(record.at("ReleaseStatus"), "已放行");
  EXPECT_EQ(record.at("Location"), "船上");
  EXPECT_EQ(record.at("OutTime"), "2025-12-16 10:00");

  // Typed in lower case with blanks around it, as the field may hold it before it is left.
  const auto typed = Reply("/api/query.sct?i=0&ContainerNo=%20tghu8765436%20");
  ASSERT_EQ(typed.at("returnCode"), 1);
  EXPECT_EQ(typed.at("result").at("ContainerNbr"), "TGHU8765436");
  // A field that no event has set is left out, not sent empty.
  EXPECT_FALSE(typed.at("result").contains("Vgm"));
}

TEST_F(PortToolRouteTest, TerminalQueryRefusesUnknownAndMalformedNumbersWithAMessage) {
  // In order: a valid number without a record, a wrong check digit, one digit too few, a digit
  // where the fourth letter belongs, nothing, markup, and a valid number written twice.
  for (const std::string number : {"CMAU4521070", "CSQU3054384", "CSQU305438", "CSQ13054383", "", "%3Cb%3E",
                                   "CSQU3054383CSQU3054383"}) {
    const auto reply = Reply("/api/query.sct?i=0&ContainerNo=" + number);
    EXPECT_EQ(reply.at("returnCode"), 0) << number;
    EXPECT_FALSE(reply.value("message", "").empty()) << number;
    EXPECT_FALSE(reply.contains("result")) << number;
  }
  // The two numbers differ only in the check digit. For CMAU452107 the weighted sum is 4421, which
  // leaves 10 when divided by 11 and is written as 0; so ...070 is valid but unknown, and ...071
  // is mistyped.
  EXPECT_NE(Reply("/api/query.sct?ContainerNo=CMAU4521070").at("message"),
            Reply("/api/query.sct?ContainerNo=CMAU4521071").at("message"))
      << "an unknown number and a wrong one are told apart";
}

TEST_F(PortToolRouteTest, WorldPortsAreFoundByCodeOrNameWhateverTheCase) {
  struct Case {
    std::string keyword;
    std::vector<std::string> codes;
  };
  // Codes and names match in either case, and in English or Chinese. "usl" is only the start of a
  // code and finds two ports.
  const std::vector<Case> cases{
      {"nlrtm", {"NLRTM"}},
      {"rotterdam", {"NLRTM"}},
      {"RoTtErDaM", {"NLRTM"}},
      {"%E9%B9%BF%E7%89%B9%E4%B8%B9", {"NLRTM"}},  // 鹿特丹
      {"usl", {"USLAX", "USLGB"}},
  };
  for (const auto& [keyword, codes] : cases) {
    const auto reply = Ports("pager.currentPage=1&search.worldPortNo=" + keyword);
    ASSERT_EQ(reply.at("returnCode"), 1) << keyword;
    std::vector<std::string> found;
    for (const auto& row : reply.at("result")) {
      found.push_back(row.at("portCode"));
    }
    // Compares whole lists, so an extra port or a different order fails too.
    EXPECT_EQ(found, codes) << keyword;
  }
}

TEST_F(PortToolRouteTest, AnyKeywordIsASearchNeverAnError) {
  const std::string longKeyword(3000, 'x');
  // Blanks, the LIKE wildcards % and _, a backslash, a quote that could end an SQL string, markup,
  // a four-byte UTF-8 character, a NUL byte inside the text, and 3,000 letters.
  for (const std::string& keyword : std::vector<std::string>{"%20%20", "%25", "_", "%5C", "'%20OR%20''='",
                                                             "%3Cscript%3E", "%F0%9F%9A%A2", "a%00b", longKeyword}) {
    const auto reply = Ports("pager.currentPage=1&search.worldPortNo=" + keyword);
    // Cut to 20 characters so that the long keyword does not flood the failure message.
    EXPECT_EQ(reply.at("returnCode"), 1) << keyword.substr(0, 20);
    EXPECT_TRUE(reply.at("pageInfo").is_object()) << keyword.substr(0, 20);
  }
  // No port's code or name holds a NUL byte, whatever stands around it.
  for (const std::string keyword : {"a%00b", "%00", "CN%00"}) {
    const auto reply = Ports("pager.currentPage=1&search.worldPortNo=" + keyword);
    // A keyword cut off at the NUL would show here: "CN%00" would become "CN", which finds more
    // than ten ports, and "%00" would become empty and find the whole list.
    EXPECT_EQ(reply.at("pageInfo").at("total"), 0) << keyword;
    EXPECT_TRUE(reply.at("result").empty()) << keyword;
  }
  // Blanks only are no keyword: the whole list.
  EXPECT_GT(Ports("pager.currentPage=1&search.worldPortNo=%20%20").at("pageInfo").at("total").get<int>(), 300);
}

TEST_F(PortToolRouteTest, WorldPortPagesKeepTheKeyword) {
  const auto first = Ports("pager.currentPage=1&search.worldPortNo=cn");
  const auto total = first.at("pageInfo").at("total").get<int>();
  // More than one page is needed for the loop below to prove anything.
  ASSERT_GT(total, 10);
  std::set<int> seen;
  const int pages = first.at("pageInfo").at("pages").get<int>();
  // Rounds up: 20 ports make 2 pages, 21 make 3.
  ASSERT_EQ(pages, (total + 9) / 10);
  for (int page = 1; page <= pages; ++page) {
    const auto reply = Ports("pager.currentPage=" + std::to_string(page) + "&search.worldPortNo=cn");
    EXPECT_EQ(reply.at("pageInfo").at("currentPageInit"), page);
    for (const auto& row : reply.at("result")) {
      // A port that came on two pages counts once in the set, so the set reaches the total only if
      // the pages neither repeat nor skip a port.
      seen.insert(row.at("id").get<int>());
      const std::string text = row.at("portCode").get<std::string>() + row.at("nameEn").get<std::string>();
      EXPECT_NE(text.find("CN"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(static_cast<int>(seen.size()), total);
  // A page past the end is no error: it is empty and still reports the total.
  const auto past = Ports("pager.currentPage=" + std::to_string(pages + 1) + "&search.worldPortNo=cn");
  EXPECT_TRUE(past.at("result").empty());
  EXPECT_EQ(past.at("pageInfo").at("total"), total);
  // Paged like every list: the same refusals.
  EXPECT_EQ(Ports("pager.currentPage=0").at("returnCode"), 0);
  // Goes through Reply because Ports would add its own page size of 10.
  EXPECT_EQ(Reply("/api/query.world.port?pager.pageSize=101&pager.currentPage=1").at("returnCode"), 0);
  // A search field the route does not know is refused, not ignored.
  EXPECT_EQ(Ports("pager.currentPage=1&search.country=CN").at("returnCode"), 0);
}

TEST(TerminalCommandTest, RecordsEventsThatTheQueryThenAnswers) {
  TempFolder folder;
  const auto data = (folder.Path() / "data").string();
  // Takes the words by value and adds the folder to its own copy, so refused.back() in the loop
  // below still names the last word of the case.
  const auto run = [&data](std::vector<std::string> args) {
    args.insert(args.end(), {"--data", data});
    return RunServerCommand(args);
  };
  const auto added = run({"terminal", "container", "add", "cmau4521070", "dbid=CCT", "Location=A-01-02-3", "Vgm=9870"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  // Names only the location. The values of dbid and Vgm from the first event must survive it, as
  // the reply at the end shows.
  const auto moved = run({"terminal", "container", "add", "CMAU4521070", "Location=船上 2 层"});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;

  // In order: a wrong check digit, an unknown field, the container number given as a field, no
  // field at all, and a field without "=".
  for (const auto& refused : {std::vector<std::string>{"terminal", "container", "add", "CMAU4521071", "Vgm=1"},
                              std::vector<std::string>{"terminal", "container", "add", "CMAU4521070", "Weight=1"},
                              std::vector<std::string>{"terminal", "container", "add", "CMAU4521070", "ContainerNbr=X"},
                              std::vector<std::string>{"terminal", "container", "add", "CMAU4521070"},
                              std::vector<std::string>{"terminal", "container", "add", "CMAU4521070", "Vgm"}}) {
    EXPECT_NE(run(refused).exitCode, 0) << refused.back();
  }

  const auto list = run({"terminal", "container", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // Two events: the refused commands above recorded nothing.
  EXPECT_NE(list.out.find("CMAU4521070\t2\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("CSQU3054383\t3\t"), std::string::npos) << list.out;
  const auto one = run({"terminal", "container", "list", "CMAU4521070"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("Location\t船上 2 层\n"), std::string::npos) << one.out;

  // Started only now, on the folder the commands wrote to. It is declared after the folder and so
  // stops before the folder is deleted.
  ServerProcess server(folder.Path() / "data");
  const auto reply = ReplyOf(server, "/api/query.sct?i=0&ContainerNo=CMAU4521070");
  ASSERT_EQ(reply.at("returnCode"), 1);
  // Compares the whole object, so any field beyond these four would fail.
  EXPECT_EQ(reply.at("result"), (nlohmann::json{{"ContainerNbr", "CMAU4521070"}, {"dbid", "CCT"},
                                                  {"Location", "船上 2 层"}, {"Vgm", "9870"}}));
}

}  // namespace
}  // namespace servertest
