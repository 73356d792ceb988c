/*
 * Sends requests to a server that hands out files from a temporary folder, and checks what came
 * back as well as what the server noted. A test puts content under the folder or registers a
 * handler, builds an HttpRequest on the fixture's session, and calls Send before it looks at the
 * status or the body. Bodies are pulled with Read until it gives a count of zero. ParseUrl is
 * checked apart from this, without a server.
 */
#include "Http.h"
#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace drayko::platform {
namespace {

// Collects pieces until Read gives zero, the end of the body. An empty result is a failed read and
// is thrown, so that a shortened body is never returned as a whole one. `largestPiece` must not be
// null.
std::string ReadBody(HttpRequest& request, std::size_t pieceSize, std::size_t* largestPiece) {
  std::string body;
  std::vector<char> piece(pieceSize);
  *largestPiece = 0;
  for (;;) {
    const auto count = request.Read(piece);
    if (!count) throw std::runtime_error("read failed: " + request.ErrorText());
    if (*count == 0) return body;
    *largestPiece = std::max(*largestPiece, *count);
    body.append(piece.data(), *count);
  }
}

class UpdaterHttp : public ::testing::Test {
 protected:
  UpdaterHttp() : m_server(m_root.Path()), m_session("update") {
    m_session.SetConnectTimeout(std::chrono::seconds(5));
  }
  // Declared before the server, which is given this folder's path: the folder exists first and is
  // destroyed after the server.
  test::TempDir m_root;
  test::UpdateServer m_server;
  HttpSession m_session;
};

TEST_F(UpdaterHttp, SendsAPlainHttp10GetWithTheUserAgentAndNoAcceptTypes) {
  test::WriteFile(m_root.Path() / "update" / "update.ini", "[drayko]\nVERSION=1.1\n");
  HttpRequest request(m_session, "127.0.0.1", m_server.Port(), "/update/update.ini");
  ASSERT_TRUE(request.Send()) << request.ErrorText();
  EXPECT_EQ(request.StatusCode(), 200);
  std::size_t largest = 0;
  EXPECT_EQ(ReadBody(request, 2048, &largest), "[drayko]\nVERSION=1.1\n");
  const auto requests = m_server.Requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].version, "HTTP/1.0");
  EXPECT_EQ(requests[0].path, "/update/update.ini");
  EXPECT_EQ(requests[0].get_header_value("User-Agent"), "update");
  EXPECT_FALSE(requests[0].has_header("Accept"));
}

TEST_F(UpdaterHttp, DeliversTheBodyInPiecesOfTheCallersSize) {
  std::string content(100'000, '\0');
  // The pattern repeats every 251 bytes, which does not divide 2048, so a lost or doubled piece in
  // the middle shifts what follows and fails the comparison.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7 % 251);
  test::WriteFile(m_root.Path() / "big.bin", content);
  HttpRequest request(m_session, "127.0.0.1", m_server.Port(), "/big.bin");
  ASSERT_TRUE(request.Send());
  EXPECT_EQ(request.ContentLength(), content.size());
  std::size_t largest = 0;
  EXPECT_EQ(ReadBody(request, 2048, &largest), content);
  EXPECT_EQ(largest, 2048u);
}

TEST_F(UpdaterHttp, AFastLinkWaitsForTheReaderInsteadOfPilingUpTheBody) {
  std::string content(32 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = char((i * 2654435761u) >> 13);
  test::WriteFile(m_root.Path() / "large.bin", content);
  HttpRequest request(m_session, "127.0.0.1", m_server.Port(), "/large.bin");
  ASSERT_TRUE(request.Send());
  std::string body;
  std::vector<char> piece(2048);
  std::size_t mostWaiting = 0;
  for (;;) {
    const auto count = request.Read(piece);
    ASSERT_TRUE(count) << request.ErrorText();
    if (*count == 0) break;
    body.append(piece.data(), *count);
    // Looked at after each piece is taken, so the maximum is the largest backlog left behind the
    // reader at those moments.
    mostWaiting = std::max(mostWaiting, request.Waiting());
  }
  // EXPECT_EQ would print both 32 MiB strings on a mismatch.
  EXPECT_TRUE(body == content);
  // Paused once 256 KiB wait: at most that and one read of the connection's 256 KiB more.
  EXPECT_LT(mostWaiting, 512u * 1024);
}

TEST_F(UpdaterHttp, DoesNotFollowRedirections) {
  m_server.Server().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/update/update.ini");
  });
  HttpRequest request(m_session, "127.0.0.1", m_server.Port(), "/moved");
  ASSERT_TRUE(request.Send());
  EXPECT_EQ(request.StatusCode(), 302);
  EXPECT_EQ(request.StatusLine().rfind("HTTP/1.", 0), 0u);
  std::size_t largest = 0;
  // A followed redirection would show as a second request at the server, besides a status other
  // than 302.
  ReadBody(request, 2048, &largest);
  EXPECT_EQ(m_server.Requests(1).size(), 1u);
}

TEST_F(UpdaterHttp, ReportsAServerThatDoesNotAnswer) {
  HttpRequest request(m_session, "127.0.0.1", test::UnusedPort(), "/update/update.ini");
  EXPECT_FALSE(request.Send());
  EXPECT_FALSE(request.ErrorText().empty());
}

TEST_F(UpdaterHttp, TheWaitHookCanAbandonARequest) {
  m_server.Server().Get("/slow", [](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    response.set_content("late", "text/plain");
  });
  HttpRequest request(m_session, "127.0.0.1", m_server.Port(), "/slow");
  int waits = 0;
  // The hook returns true, true, then false, and the count of 3 shows it is not called again after
  // refusing. All three calls have to come within the handler's 500 ms, or Send would get its
  // reply.
  request.SetWaitHook([&] { return ++waits < 3; });
  EXPECT_FALSE(request.Send());
  EXPECT_EQ(waits, 3);
}

TEST(UpdaterUrl, SplitsUrls) {
  const auto url = ParseUrl("http://[::1]:9000/update/update.ini?a=b");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->host, "::1");
  EXPECT_EQ(url->port, 9000);
  EXPECT_EQ(url->object, "/update/update.ini?a=b");
  // Without a port the result is 80, and without a path the object is "/".
  const auto bare = ParseUrl("http://example.test");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->port, 80);
  EXPECT_EQ(bare->object, "/");
  EXPECT_FALSE(ParseUrl("beta"));
  EXPECT_FALSE(ParseUrl(""));
}

}  // namespace
}  // namespace drayko::platform
