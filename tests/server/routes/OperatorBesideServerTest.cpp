// Operator commands opening the store one after another while the server serves signed-in and
// catalogue requests from several clients: the server answers every request and keeps the locks
// SQLite holds on the shared-memory file, which tell every other process that it is not alone.
#include "ServerProcess.h"

#include "accounts/Accounts.h"
#include "base/Clock.h"
#include "http/Sessions.h"
#include "store/Database.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace servertest {
namespace {

constexpr const char* kMobile = "13912345678";
constexpr const char* kCompany = "东莞长安五金制品厂";
constexpr int kCommands = 300;
constexpr int kClients = 3;

// The byte of the shared-memory file that every connection holds a read lock on for as long as it
// has the database open (SQLite's "dead man switch"): a connection that can lock it exclusively
// believes it is the only one and rebuilds the file.
constexpr long kLiveConnectionByte = 128;

struct ShmLocks {
  int total = 0;
  bool liveConnection = false;
};

// The server's POSIX locks on the file, as the kernel lists them:
// "1: POSIX  ADVISORY  READ 23223 fe:00:10953764 128 128".
ShmLocks LocksOf(int pid, const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    return {};
  }
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(status.st_dev), minor(status.st_dev),
                static_cast<unsigned long>(status.st_ino));
  ShmLocks locks;
  std::ifstream list("/proc/locks");
  std::string line;
  while (std::getline(list, line)) {
    if (line.find("->") != std::string::npos) {
      continue;  // a waiter, not a held lock
    }
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, owner, file_id, start, end;
    fields >> number >> kind >> advisory >> mode >> owner >> file_id >> start >> end;
    if (kind != "POSIX" || owner != std::to_string(pid) || file_id != id) {
      continue;
    }
    ++locks.total;
    locks.liveConnection = locks.liveConnection || (start == std::to_string(kLiveConnectionByte));
  }
  return locks;
}

TEST(OperatorBesideServerTest, CommandsOpenTheStoreWhileTheServerServes) {
  TempFolder folder;
  const auto data = folder.Path() / "data";
  const auto added = RunServerCommand({"user", "add", "--mobile", kMobile, "--name", "甲", "--company", kCompany, "--data",
                                       data.string()},
                                      "Secret-123\n");
  ASSERT_EQ(added.exitCode, 0) << added.err;
  ServerProcess server(data);
  std::string cookie;
  {
    // Closed again before the run, so that the server's connection is the only one it leaves open.
    server::store::Database db(data / "platform.db");
    const auto userId = server::accounts::Accounts(db).FindByMobile(kMobile)->id;
    cookie = "drayko_session=" + server::http::Sessions(db, server::base::SystemNow).Open(userId);
  }
  // As SQLite set them when the server opened the store, before any request.
  const auto shm = data / "platform.db-shm";
  const auto settled = LocksOf(server.Pid(), shm);
  ASSERT_TRUE(settled.liveConnection) << "the server holds no lock on " << shm;

  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> clients;
  for (int n = 0; n < kClients; ++n) {
    clients.emplace_back([&] {
      auto client = server.Client();
      const httplib::Headers headers{{"Cookie", cookie}};
      while (!done) {
        const auto catalogue = client.Get("/assitantapi/get.city.list.jsonp?provinceId=44&callback=cb");
        const auto session = client.Get("/api/get.user.session?callback=cb", headers);
        const bool good = catalogue && catalogue->status == 200 && session && session->status == 200 &&
                          ParseJsonp(session->body).value.value("returnCode", -1) == 1;
        ++(good ? answered : failed);
      }
    });
  }
  int withoutLiveLock = 0;
  for (int n = 0; n < kCommands; ++n) {
    const auto command = n % 2 == 0 ? RunServerCommand({"wallet", "credit", "--company", kCompany, "--amount", "1",
                                                        "--data", data.string()})
                                    : RunServerCommand({"user", "list", "--data", data.string()});
    EXPECT_EQ(command.exitCode, 0) << n << ": " << command.err;
    withoutLiveLock += LocksOf(server.Pid(), shm).liveConnection ? 0 : 1;
  }
  done = true;
  for (auto& client : clients) {
    client.join();
  }
  EXPECT_EQ(failed, 0) << server.Log();
  EXPECT_GT(answered, kClients);
  EXPECT_EQ(withoutLiveLock, 0);
  const auto after = server.Client().Get("/api/get.user.session?callback=cb", {{"Cookie", cookie}});
  ASSERT_TRUE(after) << "the server is gone: " << server.Log();
  EXPECT_EQ(ParseJsonp(after->body).value.at("returnCode"), 1);
  const auto idle = LocksOf(server.Pid(), shm);
  EXPECT_TRUE(idle.liveConnection);
  EXPECT_EQ(idle.total, settled.total);
  EXPECT_EQ(server.Stop(), 0) << server.Log();
}

}  // namespace
}  // namespace servertest
