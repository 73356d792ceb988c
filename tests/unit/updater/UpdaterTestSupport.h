// Helpers of the updater's tests: throw-away folders, the test certificates, signing, a
// loopback HTTP server for the update files, and a client control that only records.
#pragma once

#include <httplib.h>

#include "Updater.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace drayko::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drayko-updater-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts a signature appended by sign-programs.sh off `file`, leaving the program's own bytes.
inline void RemoveSignature(const std::filesystem::path& file) {
  const std::string bytes = ReadFile(file);
  if (bytes.size() < 16 || bytes.compare(bytes.size() - 8, 8, "DRAYKSIG") != 0) return;
  std::uint64_t length = 0;
  for (std::size_t i = bytes.size() - 16; i < bytes.size() - 8; ++i) {
    length = (length << 8) | static_cast<unsigned char>(bytes[i]);
  }
  std::filesystem::resize_file(file, bytes.size() - 16 - length);
}

inline void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The certificates of make-test-pki.sh, made once per test program.
class TestPki {
 public:
  static const TestPki& Get() {
    static TestPki pki;
    return pki;
  }
  std::filesystem::path Dir() const { return m_dir.Path(); }

  // Signs `file` in place as `signer` ("publisher", "second", "impostor", "nocodesign").
  void Sign(const std::filesystem::path& file, const std::string& signer) const {
    Run(SignCommand(signer) + " " + Quoted(file) + " >/dev/null");
  }
  // Adds the SHA-256 keys of the files listed in `versionFile` (they lie beside it) and writes
  // its signature by `signer` beside it, as the build's signing step does.
  void SignVersionFile(const std::filesystem::path& versionFile, const std::string& signer) const {
    Run(SignCommand(signer) + " --version-file " + Quoted(versionFile) + " >/dev/null");
  }
  // Only the detached signature of `file` (file.sig), the file left as it is.
  void SignDetached(const std::filesystem::path& file, const std::string& signer) const {
    Run("openssl cms -sign -binary -md sha256 -nosmimecap -outform DER -in " + Quoted(file) +
        " -signer " + Quoted(Dir() / (signer + ".pem")) + " -inkey " +
        Quoted(Dir() / (signer + ".key")) + " -certfile " + Quoted(Dir() / "ca.pem") + " -out " +
        Quoted(file.string() + ".sig"));
  }

 private:
  TestPki() { Run(std::string(DRAYKO_PKI_SCRIPT) + " " + Quoted(m_dir.Path())); }
  std::string SignCommand(const std::string& signer) const {
    const std::string chain = signer == "impostor" ? "other-ca.pem" : "ca.pem";
    return std::string(DRAYKO_SIGN_SCRIPT) + " --key " + Quoted(Dir() / (signer + ".key")) +
           " --cert " + Quoted(Dir() / (signer + ".pem")) + " --chain " + Quoted(Dir() / chain);
  }
  TempDir m_dir;
};

// Serves the folder `root` as the server's root on 127.0.0.1 at a free port, or at `port`.
class UpdateServer {
 public:
  explicit UpdateServer(const std::filesystem::path& root, const std::string& host = "127.0.0.1",
                        int port = 0)
      : m_server(std::make_unique<httplib::Server>()) {
    m_server->set_mount_point("/", root.string());
    // The library's own choice (SO_REUSEPORT alone) leaves connections in TIME_WAIT that keep
    // every later server without SO_REUSEPORT, the stand-in platform server among them, off
    // this port for a minute.
    m_server->set_socket_options([](socket_t socket) {
      int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    m_server->set_logger([this](const httplib::Request& request, const httplib::Response&) {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
      m_logged.notify_all();
    });
    m_port = port == 0 ? m_server->bind_to_any_port(host) : (m_server->bind_to_port(host, port) ? port : -1);
    if (m_port <= 0) throw std::runtime_error("cannot listen on " + host);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop before the loop runs would be lost and the join would never return.
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~UpdateServer() {
    m_server->stop();
    m_thread.join();
  }
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  int Port() const { return m_port; }
  httplib::Server& Server() { return *m_server; }
  // The requests served so far. The server notes a request after its reply has gone out, so
  // this waits (a few seconds at most) until `atLeast` are noted.
  std::vector<httplib::Request> Requests(std::size_t atLeast = 0) {
    std::unique_lock lock(m_mutex);
    m_logged.wait_for(lock, std::chrono::seconds(5), [&] { return m_requests.size() >= atLeast; });
    return m_requests;
  }

 private:
  std::unique_ptr<httplib::Server> m_server;
  int m_port = -1;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_logged;
  std::vector<httplib::Request> m_requests;
};

// Records what the updater asks of the running client instead of doing it. A started client
// reports that it came up the way the real one does, unless it is told to end at once or to
// stay silent.
class RecordingClients final : public updater::ClientControl {
 public:
  enum class Behaviour { ComesUp, EndsAtOnce, StaysSilent };

  std::vector<platform::ProcessEntry> Processes() override { return processes; }
  bool Terminate(int pid) override {
    terminated.push_back(pid);
    return true;
  }
  std::optional<int> Start(const std::filesystem::path& folder,
                           const std::filesystem::path& file) override {
    started.push_back(folder / file);
    const int pid = kFirstPid + int(started.size()) - 1;
    if (onStart) onStart();
    if (behaviour == Behaviour::ComesUp) updater::ReportCameUp(folder, pid);
    return pid;
  }
  bool HasEnded(int pid) override {
    return behaviour == Behaviour::EndsAtOnce ||
           std::find(terminated.begin(), terminated.end(), pid) != terminated.end();
  }

  static constexpr int kFirstPid = 5000;
  std::vector<platform::ProcessEntry> processes;
  std::vector<int> terminated;
  std::vector<std::filesystem::path> started;
  Behaviour behaviour = Behaviour::ComesUp;
  // Called at each start before the client reports.
  std::function<void()> onStart;
};

// A port on 127.0.0.1 where nothing listens: bound once to learn a free number, then closed.
inline int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot find a free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace drayko::test
