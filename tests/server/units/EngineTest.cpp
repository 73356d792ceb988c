// The engine on its own, with a few routes: the framing of its replies for each HTTP version,
// and its time limits.
#include "http/Engine.h"

#include "http/Jsonp.h"
#include "http/Sessions.h"
#include "store/Migrations.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// 64 MiB, far more than the client's receive buffer takes, so the server cannot finish sending
// while the client does not read.
constexpr std::size_t kLargeReply = 64 * 1024 * 1024;

class Client {
 public:
  explicit Client(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    // A small receive buffer, so a large reply fills the way between server and client soon.
    const int small = 64 * 1024;
    // This comes before connect because the TCP window scale is settled in the handshake.
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { close(m_fd); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const { return m_connected; }
  bool Send(std::string_view data) const {
    return send(m_fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // Whether something arrives within `wait`, left unread.
  bool Readable(std::chrono::milliseconds wait) const {
    pollfd entry{m_fd, POLLIN, 0};
    return poll(&entry, 1, static_cast<int>(wait.count())) == 1;
  }
  // Everything that arrives within `wait`, and whether the server closed the connection then.
  struct Received {
    std::string text;
    std::size_t bytes = 0;
    bool closed = false;
  };
  Received Receive(std::chrono::milliseconds wait, std::size_t keepAtMost = 4096) const {
    Received received;
    const auto end = Clock::now() + wait;
    char buffer[64 * 1024];
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      pollfd entry{m_fd, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1) != 1) {
        continue;
      }
      const auto got = recv(m_fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        received.closed = true;
        break;
      }
      received.bytes += static_cast<std::size_t>(got);
      received.text.append(buffer, std::min(static_cast<std::size_t>(got), keepAtMost - std::min(keepAtMost, received.text.size())));
    }
    return received;
  }

 private:
  int m_fd;
  bool m_connected = false;
};

// Runs a real engine on a thread of its own, with one route that answers at once, one with a huge
// reply and one that is slow. The tests talk to it over loopback sockets.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_file = std::filesystem::temp_directory_path() / ("engine-test-" + std::to_string(getpid()) + ".db");
    m_db = std::make_unique<server::store::Database>(m_file);
    server::store::Migrate(*m_db);
    m_sessions = std::make_unique<server::http::Sessions>(*m_db, [] { return std::int64_t{1'000'000}; });
    m_router = std::make_unique<server::http::Router>(*m_sessions);
    m_router->Page("/quick", [](server::http::Call& call) { call.Response().set_content("quick", "text/plain"); });
    m_router->Page("/large", [](server::http::Call& call) {
      call.Response().set_content(std::string(kLargeReply, 'x'), "application/octet-stream");
    });
    m_router->Page("/slow", [](server::http::Call& call) {
      // Longer than both limits of 1 s set below, so the reply arrives only if a running route is
      // not cut off by them.
      std::this_thread::sleep_for(1500ms);
      call.Response().set_content("slow", "text/plain");
    }, server::http::Work::kBlocking);
    m_engine = std::make_unique<server::http::Engine>(
        *m_router, server::http::EngineLimits{.headerTimeout = 1s, .bodyTimeout = 1s});
    // Port 0 lets the system pick a free port, and Bind returns the one chosen. The requests need
    // it for their Host header.
    m_port = m_engine->Bind("127.0.0.1", 0, "http://127.0.0.1");
    ASSERT_GT(m_port, 0);
    m_serving = std::thread([this] { m_engine->Serve(); });
  }
  void TearDown() override {
    // Serve has to return before the join can finish. After that the objects go in reverse order
    // of creation, since each was built with a reference to the one before it.
    m_engine->Stop();
    m_serving.join();
    m_engine.reset();
    m_router.reset();
    m_sessions.reset();
    m_db.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(m_file.string() + suffix);
    }
  }

  std::string Get(const std::string& path) const {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) + "\r\n\r\n";
  }

  std::filesystem::path m_file;
  std::unique_ptr<server::store::Database> m_db;
  std::unique_ptr<server::http::Sessions> m_sessions;
  std::unique_ptr<server::http::Router> m_router;
  std::unique_ptr<server::http::Engine> m_engine;
  int m_port = 0;
  std::thread m_serving;
};

TEST_F(EngineTest, RepliesAreFramedForTheVersionAndTheConnectionAsked) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
  const struct {
    const char* name;
    std::string request;
    const char* statusLine;
    const char* connection;  // the Connection header's value, "" for none
    const char* body;
    // Whether the server leaves the connection open after the reply. HTTP/1.1 does so unless told
    // to close, HTTP/1.0 only when asked for keep-alive.
    bool kept;
  } cases[] = {
      {"1.1", "GET /quick HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200 OK", "", "quick", true},
      {"1.1, close", "GET /quick HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", "HTTP/1.1 200 OK", "close", "quick",
       false},
      {"1.0", "GET /quick HTTP/1.0\r\n" + host + "\r\n", "HTTP/1.0 200 OK", "", "quick", false},
      {"1.0, keep-alive", "GET /quick HTTP/1.0\r\n" + host + "Connection: keep-alive\r\n\r\n", "HTTP/1.0 200 OK",
       "keep-alive", "quick", true},
      {"HEAD", "HEAD /quick HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200 OK", "", "", true},
  };
  for (const auto& c : cases) {
    Client client(m_port);
    ASSERT_TRUE(client.Send(c.request)) << c.name;
    // 300 ms is well below the 1 s limits, so a close seen here belongs to the reply and not to a
    // timeout.
    const auto reply = client.Receive(300ms);
    const auto end = reply.text.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << c.name << ": " << reply.text;
    // The line break after the last header is kept, so each header, the last one too, can be
    // searched for with a line break on both sides.
    const std::string head = reply.text.substr(0, end + 2);
    EXPECT_TRUE(head.starts_with(std::string(c.statusLine) + "\r\n")) << c.name << ": " << head;
    EXPECT_NE(head.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << c.name << ": " << head;
    // HEAD is told the length of what GET would send.
    EXPECT_NE(head.find("\r\nContent-Length: 5\r\n"), std::string::npos) << c.name << ": " << head;
    if (*c.connection != '\0') {
      EXPECT_NE(head.find("\r\nConnection: " + std::string(c.connection) + "\r\n"), std::string::npos) << c.name << ": " << head;
    } else {
      EXPECT_EQ(head.find("\r\nConnection:"), std::string::npos) << c.name << ": " << head;
    }
    // An exact comparison, so for HEAD it also proves that no body follows the headers.
    EXPECT_EQ(reply.text.substr(end + 4), c.body) << c.name;
    EXPECT_EQ(reply.closed, !c.kept) << c.name;
    if (c.kept) {
      // The next request on the same connection is read from where this reply ended.
      ASSERT_TRUE(client.Send(Get("/quick"))) << c.name;
      EXPECT_TRUE(client.Receive(300ms).text.ends_with("\r\n\r\nquick")) << c.name;
    }
  }
}

// Four clients stall in different ways: one sends nothing, one never completes its header, one
// sends 5 of 10 promised body bytes, and one does not read its reply. The other two behave and
// must be answered meanwhile.
TEST_F(EngineTest, ClientsThatHoldAConnectionLoseItAndOthersAreServed) {
  // All at once, so the whole case takes the time of the longest limit.
  Client idle(m_port);
  Client trickling(m_port);
  Client bodiless(m_port);
  Client notReading(m_port);
  Client keptAlive(m_port);
  Client waiting(m_port);
  for (const Client* client : {&idle, &trickling, &bodiless, &notReading, &keptAlive, &waiting}) {
    ASSERT_TRUE(client->Connected());
  }
  ASSERT_TRUE(bodiless.Send("POST /quick HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
                            "\r\nContent-Length: 10\r\n\r\n12345"));
  ASSERT_TRUE(notReading.Send(Get("/large")));
  ASSERT_TRUE(waiting.Send(Get("/slow")));

  // A request every 0.6 s on one connection: each answer moves the limit on, so the third
  // request comes after the first limit has passed and is still answered.
  const auto started = Clock::now();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(keptAlive.Send(Get("/quick")));
    // Also the pause between requests: the connection stays open, so this takes the full 0.6 s and
    // the requests go out at about 0, 0.6 and 1.2 s.
    const auto reply = keptAlive.Receive(600ms);
    EXPECT_TRUE(reply.text.starts_with("HTTP/1.1 200")) << "request " << i << ": " << reply.text;
    EXPECT_FALSE(reply.closed) << "request " << i;
    // The header a byte at a time, well within each byte's own time but never whole.
    trickling.Send("G");
  }
  // Confirms that the loop really outlasted the 1 s limits, without which the checks below would
  // mean little.
  ASSERT_GT(Clock::now() - started, 1500ms);

  // A route running longer than the limits is waited for.
  const auto slow = waiting.Receive(1500ms);
  EXPECT_TRUE(slow.text.starts_with("HTTP/1.1 200")) << slow.text;
  EXPECT_NE(slow.text.find("\r\n\r\nslow"), std::string::npos) << slow.text;

  EXPECT_TRUE(idle.Receive(1500ms).closed);
  const auto trickled = trickling.Receive(1500ms);
  EXPECT_TRUE(trickled.closed);
  // The connection is closed without any reply, not even an error status.
  EXPECT_EQ(trickled.bytes, 0u);
  const auto unfinished = bodiless.Receive(1500ms);
  EXPECT_TRUE(unfinished.closed);
  EXPECT_EQ(unfinished.bytes, 0u);
  // Reading starts only now and drains what was still in the buffers. 64 bytes of text are enough
  // for the status line, while the count covers everything.
  const auto partial = notReading.Receive(5000ms, 64);
  EXPECT_TRUE(partial.closed);
  EXPECT_TRUE(partial.text.starts_with("HTTP/1.1 200")) << partial.text;
  // A complete reply would count the body plus its headers and so exceed kLargeReply; fewer bytes
  // show that sending was given up.
  EXPECT_LT(partial.bytes, kLargeReply);
}

TEST_F(EngineTest, AnAddressHoldsLargeRepliesItDoesNotReadOnlyWithinItsShare) {
  Client notReading(m_port);
  ASSERT_TRUE(notReading.Send(Get("/large")));
  ASSERT_TRUE(notReading.Readable(3000ms));
  // The address holds 64 MB already: another large reply is refused, a small one is sent.
  Client more(m_port);
  ASSERT_TRUE(more.Send(Get("/large")));
  const auto refused = more.Receive(300ms);
  EXPECT_TRUE(refused.text.starts_with("HTTP/1.1 503")) << refused.text;
  EXPECT_TRUE(refused.closed);
  Client small(m_port);
  ASSERT_TRUE(small.Send(Get("/quick")));
  EXPECT_TRUE(small.Receive(300ms).text.ends_with("\r\n\r\nquick"));
  // Once the first reply has been read, large replies are sent again.
  EXPECT_GE(notReading.Receive(3000ms, 0).bytes, kLargeReply);
  Client later(m_port);
  ASSERT_TRUE(later.Send(Get("/large")));
  const auto sent = later.Receive(3000ms, 64);
  EXPECT_TRUE(sent.text.starts_with("HTTP/1.1 200")) << sent.text;
}

}  // namespace
