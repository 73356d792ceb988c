// What the server accepts from clients: bodies within a limit, clients that send slowly or too
// many connections, and only its own Host names.
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace servertest {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kHundredMegabytes = 100 * 1024 * 1024;

// A connected TCP socket, closed at the end; from a chosen loopback source address if given.
class Socket {
 public:
  Socket(int port, const char* source = nullptr) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    if (source) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, source, &local.sin_addr);
      EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval timeout{20, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~Socket() { close(m_fd); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool Connected() const { return m_connected; }
  bool Send(std::string_view data) const {
    return send(m_fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  bool Readable() const {
    pollfd entry{m_fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1;
  }
  // The peer has closed (or reset) the connection.
  bool ClosedByPeer() const {
    char byte = 0;
    return Readable() && recv(m_fd, &byte, 1, MSG_DONTWAIT) <= 0;
  }
  // Reads up to the end of a reply's header.
  std::string ReadHeader() const {
    std::string text;
    char buffer[4096];
    while (text.find("\r\n\r\n") == std::string::npos) {
      const auto got = recv(m_fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        break;
      }
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int m_fd;
  bool m_connected = false;
};

// A field of /proc/<pid>/status in kB (VmRSS, VmHWM).
long StatusKb(int pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

class EngineLimitsTest : public SharedServerTest {
 protected:
  static std::string HostHeader() { return "127.0.0.1:" + std::to_string(s_server->Port()); }
};

TEST_F(EngineLimitsTest, RefusesAHundredMegabyteBodyWithoutHoldingIt) {
  struct Case {
    const char* name;
    std::string head;
    bool chunked;
  };
  const std::string length = "Content-Length: " + std::to_string(kHundredMegabytes) + "\r\n\r\n";
  const Case cases[] = {
      {"form post", "POST /zs1/zs_up_order.htm/remove?doc=1 HTTP/1.1\r\nHost: " + HostHeader() +
                        "\r\nContent-Type: application/x-www-form-urlencoded\r\n" + length, false},
      {"upload", "POST /zs1/zs_up_order.htm HTTP/1.1\r\nHost: " + HostHeader() +
                     "\r\nContent-Type: multipart/form-data; boundary=b\r\n" + length, false},
      {"data call", "GET /api/get.user.session?callback=cb HTTP/1.1\r\nHost: " + HostHeader() + "\r\n" + length, false},
      {"chunked upload", "POST /zs1/zs_up_order.htm HTTP/1.1\r\nHost: " + HostHeader() +
                             "\r\nContent-Type: multipart/form-data; boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n", true},
  };
  const int pid = s_server->Pid();
  const long peakBefore = StatusKb(pid, "VmHWM");
  ASSERT_GT(peakBefore, 0);
  const std::string piece(1024 * 1024, 'x');
  char chunkHead[32];
  std::snprintf(chunkHead, sizeof chunkHead, "%zx\r\n", piece.size());
  const std::string chunk = chunkHead + piece + "\r\n";
  for (const auto& c : cases) {
    Socket client(s_server->Port());
    ASSERT_TRUE(client.Connected()) << c.name;
    ASSERT_TRUE(client.Send(c.head)) << c.name;
    // The whole body is offered, until the server answers or stops taking it.
    for (std::size_t sent = 0; sent < kHundredMegabytes && !client.Readable(); sent += piece.size()) {
      if (!client.Send(c.chunked ? std::string_view(chunk) : std::string_view(piece))) {
        break;
      }
    }
    EXPECT_TRUE(client.ReadHeader().starts_with("HTTP/1.1 413")) << c.name;
  }
  // Buffering even one of the bodies would have raised the peak by 100 MB. What it does rise by
  // is the chunked body read up to the limit, which a sanitizer's allocator keeps for a while
  // after it is freed.
  EXPECT_LT(StatusKb(pid, "VmHWM") - peakBefore, 60 * 1024) << "peak before " << peakBefore << " kB";
}

TEST_F(EngineLimitsTest, RefusesAChunkedBodyWhoseSizeLineOrTrailerNeverEnds) {
  struct Case {
    const char* name;
    std::string start;
    std::string piece;
  };
  const Case cases[] = {
      {"size line", "1;", std::string(64 * 1024, 'e')},
      {"trailer", "1\r\nx\r\n0\r\n", [] {
         std::string fields;
         while (fields.size() < 64 * 1024) {
           fields += "X-Trailing: field\r\n";
         }
         return fields;
       }()},
  };
  const int pid = s_server->Pid();
  const long peakBefore = StatusKb(pid, "VmHWM");
  ASSERT_GT(peakBefore, 0);
  for (const auto& c : cases) {
    Socket client(s_server->Port());
    ASSERT_TRUE(client.Connected()) << c.name;
    ASSERT_TRUE(client.Send("POST /zs1/zs_up_order.htm HTTP/1.1\r\nHost: " + HostHeader() +
                            "\r\nContent-Type: multipart/form-data; boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n" +
                            c.start))
        << c.name;
    for (std::size_t sent = 0; sent < kHundredMegabytes && !client.Readable(); sent += c.piece.size()) {
      if (!client.Send(c.piece)) {
        break;
      }
    }
    EXPECT_TRUE(client.ReadHeader().starts_with("HTTP/1.1 400")) << c.name;
  }
  // Holding what was sent would have raised the peak by well over 100 MB.
  EXPECT_LT(StatusKb(pid, "VmHWM") - peakBefore, 16 * 1024) << "peak before " << peakBefore << " kB";
}

TEST_F(EngineLimitsTest, HoldsLittleOfAFileForClientsThatDoNotRead) {
  // A client program of 8.7 MB, asked for by 128 connections that never read their replies.
  std::string program(8'700'000, '\0');
  for (std::size_t i = 0; i < program.size(); ++i) {
    program[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  std::filesystem::create_directories(Data() / "update");
  std::ofstream(Data() / "update" / "drayko.exe", std::ios::binary) << program;
  const int pid = s_server->Pid();
  const long peakBefore = StatusKb(pid, "VmHWM");
  ASSERT_GT(peakBefore, 0);
  std::vector<std::unique_ptr<Socket>> stalled;
  for (int i = 0; i < 128; ++i) {
    stalled.push_back(std::make_unique<Socket>(s_server->Port(), "127.0.0.5"));
    ASSERT_TRUE(stalled.back()->Send("GET /api/download.drayko.exe HTTP/1.1\r\nHost: " + HostHeader() + "\r\n\r\n"));
  }
  std::this_thread::sleep_for(2s);
  // Whole replies would have held 1.1 GB.
  EXPECT_LT(StatusKb(pid, "VmHWM") - peakBefore, 64 * 1024) << "peak before " << peakBefore << " kB";
  // A client that reads gets the whole file meanwhile.
  const auto reply = s_server->Client().Get("/api/download.drayko.exe");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(reply->body == program) << reply->body.size() << " bytes";
}

TEST_F(EngineLimitsTest, SlowClientsDoNotStopOthersBeingServed) {
  // 150 clients on another loopback address send a request's header a byte at a time.
  constexpr int kSlowClients = 150;
  std::vector<std::unique_ptr<Socket>> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    slow.push_back(std::make_unique<Socket>(s_server->Port(), "127.0.0.2"));
    ASSERT_TRUE(slow.back()->Connected());
    slow.back()->Send("GET /api/get.user.session?callback=cb HTTP/1.1\r\nX");
  }
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    while (!done) {
      for (const auto& client : slow) {
        client->Send("x");
      }
      std::this_thread::sleep_for(1s);
    }
  });
  std::this_thread::sleep_for(1500ms);

  auto client = s_server->Client();
  client.set_read_timeout(10s);
  const auto reply = client.Get("/assitantapi/get.province.list.jsonp?callback=cb");
  done = true;
  trickle.join();
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(reply->status, 200);
  EXPECT_FALSE(ParseJsonp(reply->body).value.empty());

  // Past the per-address cap the server closes the connections it is offered.
  int closed = 0;
  for (const auto& slowClient : slow) {
    closed += slowClient->ClosedByPeer() ? 1 : 0;
  }
  EXPECT_EQ(closed, kSlowClients - 128);
}

// A field of /proc/<pid>/limits: "Max open files  512  512  files" gives {512, 512}.
std::pair<long, long> DescriptorLimits(int pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (line.starts_with("Max open files")) {
      std::istringstream values(line.substr(14));
      long soft = 0;
      long hard = 0;
      values >> soft >> hard;
      return {soft, hard};
    }
  }
  return {-1, -1};
}

TEST(EngineDescriptors, IdleConnectionsFromManyAddressesLeaveRoomForOthers) {
  TempFolder folder;
  // Started with a soft limit of 256 descriptors under a hard one of 512.
  ServerProcess server(folder.Path() / "data", "127.0.0.1:0", {"prlimit", "--nofile=256:512", "--"});
  EXPECT_EQ(DescriptorLimits(server.Pid()), std::make_pair(512L, 512L));
  // Three addresses open 128 connections each and send nothing: more than the server's
  // descriptors.
  std::vector<std::unique_ptr<Socket>> idle;
  for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
    for (int i = 0; i < 128; ++i) {
      idle.push_back(std::make_unique<Socket>(server.Port(), address));
    }
  }
  std::this_thread::sleep_for(2500ms);
  auto client = server.Client();
  client.set_connection_timeout(5s);
  client.set_read_timeout(5s);
  const auto reply = client.Get("/assitantapi/get.province.list.jsonp?callback=cb");
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(reply->status, 200);
}

TEST(EngineLocalClients, IdleLocalConnectionsNeitherBlockTheClientNorGoUnanswered) {
  TempFolder folder;
  // A cap of (512 - 64) / 2 = 224 connections in all.
  ServerProcess server(folder.Path() / "data", "127.0.0.1:0", {"prlimit", "--nofile=512:512", "--"});
  auto client = server.Client();
  client.set_connection_timeout(5s);
  client.set_read_timeout(5s);
  // More idle connections from 127.0.0.1 than one address may hold: the client's own request,
  // from the same address, is still served at once.
  std::vector<std::unique_ptr<Socket>> idle;
  for (int i = 0; i < 150; ++i) {
    idle.push_back(std::make_unique<Socket>(server.Port()));
    ASSERT_TRUE(idle.back()->Connected());
  }
  const auto served = client.Get("/assitantapi/get.province.list.jsonp?callback=cb");
  ASSERT_TRUE(served) << httplib::to_string(served.error());
  EXPECT_EQ(served->status, 200);
  // Past the total cap a local connection is told so instead of being dropped in silence.
  for (int i = 0; i < 80; ++i) {
    idle.push_back(std::make_unique<Socket>(server.Port()));
  }
  const Socket refused(server.Port());
  ASSERT_TRUE(refused.Connected());
  const auto answer = refused.ReadHeader();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer;
  EXPECT_NE(answer.find("Retry-After: 2\r\n"), std::string::npos) << answer;
  // The crowded server closes the connections that sent nothing, and the client is served again.
  std::this_thread::sleep_for(2500ms);
  const auto again = client.Get("/assitantapi/get.province.list.jsonp?callback=cb");
  ASSERT_TRUE(again) << httplib::to_string(again.error());
  EXPECT_EQ(again->status, 200);
}

// The threads of a server once it has started all of them.
std::size_t SettledThreads(int pid) {
  std::size_t count = 0;
  for (int look = 0; look < 50; ++look) {
    std::this_thread::sleep_for(100ms);
    const auto now = static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"), {}));
    if (now == count && look >= 5) {
      break;
    }
    count = now;
  }
  return count;
}

TEST(EngineThreads, FollowTheProcessorsTheServerMayRunOn) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE && processors.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &mine)) {
      processors.push_back(cpu);
    }
  }
  if (processors.size() < 2) {
    GTEST_SKIP() << "one processor only";
  }
  TempFolder folder;
  std::size_t threads[2] = {};
  for (const std::size_t allowed : {1u, 2u}) {
    std::string list = std::to_string(processors[0]);
    if (allowed == 2) {
      list += "," + std::to_string(processors[1]);
    }
    ServerProcess server(folder.Path() / "data", "127.0.0.1:0", {"taskset", "-c", list});
    ASSERT_EQ(server.Client().Get("/assitantapi/get.province.list.jsonp?callback=cb")->status, 200);
    threads[allowed - 1] = SettledThreads(server.Pid());
  }
  // Each processor brings its event loop and the workers of the sign-in's password hashing, one
  // hashing and four waiting for it.
  EXPECT_EQ(threads[1] - threads[0], 6u) << threads[0] << " threads on one processor, " << threads[1] << " on two";
}

TEST_F(EngineLimitsTest, AnswersOnlyItsOwnHostNames) {
  const std::string port = std::to_string(s_server->Port());
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"LOCALHOST:" + port, 200},
      {"rebind.example:" + port, 421},
      {"rebind.example", 421},
      {"localhost.rebind.example:" + port, 421},
      {"127.0.0.1:" + std::to_string(s_server->Port() + 1), 421},
  };
  auto client = s_server->Client();
  for (const auto& c : cases) {
    const auto reply = client.Get("/api/get.user.session?callback=cb", {{"Host", c.host}});
    ASSERT_TRUE(reply) << c.host;
    EXPECT_EQ(reply->status, c.status) << c.host;
    if (c.status != 200) {
      EXPECT_EQ(reply->body.find("cb("), std::string::npos) << c.host;
    }
  }
}

}  // namespace

}  // namespace servertest
