// The platform pages and the update files.
#include "ServerProcess.h"

#include "store/Database.h"

#include <gtest/gtest.h>

#include <fstream>

namespace servertest {
namespace {

using PageRouteTest = SharedServerTest;

TEST_F(PageRouteTest, HomePageIsSelfContainedHtml) {
  const auto reply = Get("/zs1/homepc.htm");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(reply->body.find("<html lang=\"zh-CN\">"), std::string::npos);
  EXPECT_NE(reply->body.find("运价查询"), std::string::npos);
  // Looks at what directly follows the opening quote. The "//" entry catches addresses that take
  // over the page's own scheme, such as href="//host/x.css"; relative paths pass.
  for (const char* outside : {"http:", "https:", "//", "@import", "url("}) {
    EXPECT_EQ(reply->body.find(std::string("src=\"") + outside), std::string::npos) << outside;
    EXPECT_EQ(reply->body.find(std::string("href=\"") + outside), std::string::npos) << outside;
  }
  EXPECT_EQ(reply->body.find("@import"), std::string::npos);
  EXPECT_EQ(reply->body.find("url("), std::string::npos);
}

TEST_F(PageRouteTest, TrackingPageRecordsTheEventWithItsToken) {
  // baidutj's frame address: token, then obj = {"category","action","opt_label","opt_value"}
  const auto reply = Get(
      "/zs1/zs_tj.htm?token=0.8372&obj=%7B%22category%22%3A%22%E8%8F%9C%E5%8D%95%22%2C%22action%22%3A%22click%22%2C"
      "%22opt_label%22%3A%22%E8%BF%90%E4%BB%B7%E6%9F%A5%E8%AF%A2%22%2C%22opt_value%22%3A%22%22%7D");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The page must not echo the label it was sent.
  EXPECT_EQ(reply->body.find("运价"), std::string::npos);
  // Broken or incomplete events are not stored.
  ASSERT_TRUE(Get("/zs1/zs_tj.htm?token=1&obj=%7Bbroken"));
  // This one is valid JSON but has no action; the next request has no query at all.
  ASSERT_TRUE(Get("/zs1/zs_tj.htm?token=2&obj=%7B%22category%22%3A%22x%22%7D"));
  ASSERT_TRUE(Get("/zs1/zs_tj.htm"));

  // Opens a second connection to the store while the server is still running. The columns are read
  // by their position in the SELECT, from 0.
  server::store::Database db(Data() / "platform.db");
  auto rows = db.Prepare("SELECT token, category, action, label, value, client FROM analytics_events");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.Text(0), "0.8372");
  EXPECT_EQ(rows.Text(1), "菜单");
  EXPECT_EQ(rows.Text(2), "click");
  EXPECT_EQ(rows.Text(3), "运价查询");
  EXPECT_EQ(rows.Text(4), "");
  // The client in ServerProcess connects over loopback, so this is the address the server sees.
  EXPECT_EQ(rows.Text(5), "127.0.0.1");
  // Just one row may exist. The suite shares one server, so another test here that sent a complete
  // event would break this check.
  EXPECT_FALSE(rows.Step());
}

TEST_F(PageRouteTest, UpdateFolderServesItsFilesOnly) {
  // No test wrote this file: a server started on a fresh data folder provides it, and the update
  // folder that the lines below write into.
  const auto ini = Get("/update/update.ini");
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->status, 200);
  EXPECT_EQ(ini->body, "[drayko]\r\nVERSION=1.0\r\n");

  // The length is passed because the content holds a NUL byte; built from the bare pointer, the
  // string would end after "MZ".
  const std::string program("MZ\0\x01\x02binary", 11);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is requested.
  std::ofstream(Data() / "update" / "drayko.exe", std::ios::binary) << program;
  std::ofstream(Data() / "secret.txt") << "outside";
  // The link itself lies in the update folder but its target does not, so following it would serve
  // the text "outside".
  std::filesystem::create_symlink(Data() / "secret.txt", Data() / "update" / "link.txt");
  std::filesystem::create_directory(Data() / "update" / "sub");
  std::ofstream(Data() / "update" / "sub" / "inner.txt") << "inner";
  std::ofstream(Data() / "update" / ".hidden") << "hidden";

  const auto file = Get("/update/drayko.exe");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, program);
  EXPECT_EQ(file->get_header_value("Content-Type"), "application/octet-stream");

  // Covers the link, a missing file, the way up with an encoded and a plain slash, a subfolder and
  // a file in it, a hidden file, and the folder itself, which must not be listed.
  for (const std::string path : {"/update/link.txt", "/update/missing.exe", "/update/..%2Fsecret.txt", "/update/../secret.txt",
                                 "/update/sub", "/update/sub/inner.txt", "/update/.hidden", "/update/..", "/update/"}) {
    const auto refused = Get(path);
    ASSERT_TRUE(refused) << path;
    EXPECT_EQ(refused->status, 404) << path;
    // "outside" is the content of secret.txt, so this catches a leak even in the body of an error
    // reply.
    EXPECT_EQ(refused->body.find("outside"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace servertest
