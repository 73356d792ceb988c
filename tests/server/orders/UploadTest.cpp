// The order form's upload page: real uploads filed under the form id, only for the signed-in
// user the page was opened for, with a size limit and a type allow-list.
#include "OrderServer.h"

#include "orders/Documents.h"

#include <gtest/gtest.h>

namespace ordertest {
namespace {

constexpr const char* kMobile = "13800138001";
// Starts with the PDF signature, so the content matches a .pdf name.
const std::string kPdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";

class Uploads : public ::testing::Test {
 protected:
  void SetUp() override { m_cookie = m_server.SignedIn(kMobile, "上传测试公司"); }

  // The token 0.55 is the form id the upload is filed under; Documents() lists by the same value,
  // so the two must change together.
  std::string Query(const std::string& mobile = kMobile) const {
    return "token=0.55&mobile=" + mobile + "&class=newpic_file_div";
  }

  // Cookie and mobile are separate arguments so that a test can pair one user's session with
  // another user's page. An empty origin sends no Origin header at all.
  httplib::Result Upload(const std::string& name, const std::string& content, const std::string& cookie,
                         const std::string& mobile = kMobile, const std::string& origin = "") {
    httplib::Client client("127.0.0.1", m_server.Port());
    httplib::Headers headers{{"Cookie", cookie}};
    if (!origin.empty()) {
      headers.emplace("Origin", origin);
    }
    // The declared type is the same for PDF, PNG and program uploads, so the differing outcomes
    // rest on the file name and content.
    const httplib::MultipartFormDataItems items = {{"file", content, name, "application/octet-stream"}};
    return client.Post(("/zs1/zs_up_order.htm?" + Query(mobile)).c_str(), headers, items);
  }

  std::string Page(const std::string& cookie, const std::string& mobile = kMobile) {
    httplib::Client client("127.0.0.1", m_server.Port());
    const auto reply = client.Get(("/zs1/zs_up_order.htm?" + Query(mobile)).c_str(), {{"Cookie", cookie}});
    return reply ? reply->body : "";
  }

  // Reads the database directly instead of the page, so a refused upload that was filed anyway
  // would still show up.
  std::vector<server::orders::Document> Documents() {
    const auto user = server::accounts::Accounts(m_server.Db()).FindByMobile(kMobile);
    return server::orders::ListDocuments(m_server.Db(), user->id, "0.55");
  }

  // Returns what follows "notice=" (7 characters) up to the end of the Location header, so the
  // notice must be the last parameter. A reply without that header gives "", which is what the 403
  // cases expect. The reply itself must not be null.
  static std::string Notice(const httplib::Result& reply) {
    const auto location = reply->get_header_value("Location");
    const auto at = location.find("notice=");
    return at == std::string::npos ? "" : location.substr(at + 7);
  }

  OrderServer m_server;
  std::string m_cookie;
};

TEST_F(Uploads, DocumentsAreFiledListedAndRemoved) {
  // The angle brackets in the name are there for the escaping check on the page further down.
  const auto reply = Upload("订舱单<1>.pdf", kPdf, m_cookie);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 303);
  EXPECT_EQ(Notice(reply), "uploaded");
  const auto documents = Documents();
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0].size, static_cast<std::int64_t>(kPdf.size()));
  // The content lies in a file named after the document's id, beside its database row; removal
  // must clear both.
  EXPECT_TRUE(std::filesystem::exists(m_server.Data() / "documents" / std::to_string(documents[0].id)));

  const auto page = Page(m_cookie);
  EXPECT_NE(page.find("订舱单&lt;1&gt;.pdf"), std::string::npos) << page;
  EXPECT_NE(page.find("class=\"newpic_file_div\""), std::string::npos);

  httplib::Client client("127.0.0.1", m_server.Port());
  const auto removed = client.Post(
      ("/zs1/zs_up_order.htm/remove?" + Query() + "&doc=" + std::to_string(documents[0].id)).c_str(),
      {{"Cookie", m_cookie}}, "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(removed);
  EXPECT_EQ(Notice(removed), "removed");
  EXPECT_TRUE(Documents().empty());
  EXPECT_FALSE(std::filesystem::exists(m_server.Data() / "documents" / std::to_string(documents[0].id)));
}

TEST_F(Uploads, RefusedUploadsFileNothing) {
  // The eight-byte PNG signature plus filler. The same bytes are refused as scan.pdf and accepted
  // as scan.png, so name and content have to agree.
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "data";
  const std::string other = m_server.SignedIn("13800138002", "别家公司");
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    std::string cookie;
    std::string mobile;
    std::string origin;
    int status;
    const char* notice;
  };
  // Each case departs from a good upload in one respect. The oversized file keeps a valid PDF
  // start and exceeds the limit by the length of kPdf, 29 bytes, so that size and not type is the
  // reason. Refusals about the file redirect with a notice, while refusals about the user or the
  // site answer 403.
  const std::vector<Case> cases = {
      {"program", "tool.exe", "MZ\x90\x00", m_cookie, kMobile, "", 303, "badtype"},
      {"disguised program", "scan.pdf", "MZ\x90\x00", m_cookie, kMobile, "", 303, "badtype"},
      {"png named pdf", "scan.pdf", png, m_cookie, kMobile, "", 303, "badtype"},
      {"too large", "big.pdf", kPdf + std::string(server::orders::kMaxDocumentBytes, 'x'), m_cookie, kMobile, "", 303,
       "toolarge"},
      {"empty", "empty.pdf", "", m_cookie, kMobile, "", 303, "missing"},
      {"not signed in", "scan.pdf", kPdf, "drayko_session=none", kMobile, "", 403, ""},
      {"another user's page", "scan.pdf", kPdf, other, kMobile, "", 403, ""},
      {"another site", "scan.pdf", kPdf, m_cookie, kMobile, "http://evil.example", 403, ""},
  };
  for (const auto& c : cases) {
    const auto reply = Upload(c.name, c.content, c.cookie, c.mobile, c.origin);
    // A missing reply ends the test here, because the next lines dereference it.
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->status, c.status) << c.what;
    EXPECT_EQ(Notice(reply), c.notice) << c.what;
  }
  // The cases are all aimed at kMobile's page, so listing that one user's documents covers them.
  EXPECT_TRUE(Documents().empty());
  EXPECT_NE(Page(other).find("请先登录"), std::string::npos);
  // A good upload after the refusals shows that the empty list above was not caused by a broken
  // setup.
  EXPECT_EQ(Upload("scan.png", png, m_cookie)->status, 303);
  EXPECT_EQ(Documents().size(), 1u);
}

}  // namespace
}  // namespace ordertest
