#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace servertest {

// A fresh temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs platform-server with the arguments, feeding input to its standard input.
CommandResult RunServerCommand(const std::vector<std::string>& args, const std::string& input = "");

// The real platform-server on a free loopback port with its own data folder; stopped with
// SIGTERM at the end. Its request log goes to a file in the data folder.
class ServerProcess {
 public:
  // launcher: a command (found on PATH) that starts the server given after it, e.g. prlimit.
  explicit ServerProcess(const std::filesystem::path& dataFolder, const std::string& listen = "127.0.0.1:0",
                         const std::vector<std::string>& launcher = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return m_port; }
  int Pid() const { return m_pid; }
  httplib::Client Client() const;
  std::string Log() const;
  // Stops the server and returns its exit code.
  int Stop();

 private:
  std::filesystem::path m_logFile;
  int m_pid = -1;
  int m_port = 0;
};

// A suite whose tests share one fresh server with its own data folder.
class SharedServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = std::make_unique<TempFolder>();
    s_server = std::make_unique<ServerProcess>(Data());
  }
  static void TearDownTestSuite() {
    s_server.reset();
    s_folder.reset();
  }
  static httplib::Result Get(const std::string& target) { return s_server->Client().Get(target); }
  static std::filesystem::path Data() { return s_folder->Path() / "data"; }

  static inline std::unique_ptr<TempFolder> s_folder;
  static inline std::unique_ptr<ServerProcess> s_server;
};

// A JSONP reply split into its callback name and its JSON value; fails the test when the body is
// not exactly name(json);
struct JsonpReply {
  std::string callback;
  nlohmann::json value;
};
JsonpReply ParseJsonp(const std::string& body);

}  // namespace servertest
