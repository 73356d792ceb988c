/*
 * Runs the platform-server program as a real child process for the tests, either to its end with
 * its output collected or in the background as a server. A one-off command has its three standard
 * streams tied to files in a temporary folder. A background server reports its port through a
 * pipe, and the constructor returns only after that line has come, so clients can be made at once.
 * Stopping sends SIGTERM and waits, so the exit code tells whether the server shut down in order.
 */
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace servertest {

namespace {

// The pointers lead into the strings of args, which must outlive the result and stay unchanged
// until the spawn. The null pointer at the end marks the end of the list.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  return argv;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "drayko-server-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the six X's, in the string itself.
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  m_path = pattern;
}

TempFolder::~TempFolder() {
  // Errors are swallowed because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

CommandResult RunServerCommand(const std::vector<std::string>& arguments, const std::string& input) {
  TempFolder scratch;
  const auto inFile = scratch.Path() / "in";
  const auto outFile = scratch.Path() / "out";
  const auto errFile = scratch.Path() / "err";
  // Files rather than pipes: the child can write any amount without blocking while the parent just
  // waits for it.
  std::ofstream(inFile, std::ios::binary) << input;
  std::vector<std::string> args{PLATFORM_SERVER_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  auto argv = Argv(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    throw std::runtime_error("cannot start platform-server");
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // -1 stands for a child ended by a signal, which no exit code can be mistaken for.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outFile), ReadFile(errFile)};
}

ServerProcess::ServerProcess(const std::filesystem::path& dataFolder, const std::string& listen,
                             const std::vector<std::string>& launcher)
    : m_logFile(dataFolder.parent_path() / "server.log") {
  std::vector<std::string> args = launcher;
  args.insert(args.end(), {PLATFORM_SERVER_PATH, "--listen", listen, "--data", dataFolder.string()});
  auto argv = Argv(args);
  std::array<int, 2> pipe{};
  if (::pipe(pipe.data()) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe[0]);
  posix_spawn_file_actions_addopen(&actions, 2, m_logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Unlike posix_spawn above, this searches PATH, so a launcher may be given by its bare name.
  const int rc = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held its own copy of the write end, the read below would never see the end of
  // the pipe if the server died without a word.
  close(pipe[1]);
  if (rc != 0) {
    close(pipe[0]);
    throw std::runtime_error("cannot start platform-server");
  }
  // The first line names the bound address: "... listening on http://127.0.0.1:PORT with ..."
  std::string line;
  char c = 0;
  while (read(pipe[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  close(pipe[0]);
  const auto marker = line.find("http://127.0.0.1:");
  if (marker == std::string::npos) {
    // The destructor does not run when the constructor throws, so the child is ended and collected
    // here.
    Stop();
    throw std::runtime_error("platform-server did not start: " + line + ReadFile(m_logFile));
  }
  // The marker is 17 characters long; stoi reads the digits after it and stops at the space.
  m_port = std::stoi(line.substr(marker + 17));
}

ServerProcess::~ServerProcess() { Stop(); }

httplib::Client ServerProcess::Client() const {
  httplib::Client client("127.0.0.1", m_port);
  client.set_read_timeout(std::chrono::seconds(30));
  return client;
}

std::string ServerProcess::Log() const { return ReadFile(m_logFile); }

int ServerProcess::Stop() {
  // A second call, such as the destructor's after a test has stopped the server itself, finds -1
  // and signals nothing.
  if (m_pid <= 0) {
    return -1;
  }
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

JsonpReply ParseJsonp(const std::string& body) {
  const auto open = body.find('(');
  EXPECT_NE(open, std::string::npos) << body;
  EXPECT_TRUE(body.size() >= 2 && body.ends_with(");")) << body;
  // The checks above record a failure but go on, so this keeps the length below from wrapping
  // around.
  if (open == std::string::npos || body.size() < open + 3) {
    return {};
  }
  // For "cb({});" the bracket is at 2 and the size 7, so 7 - 2 - 3 = 2 characters, "{}", are
  // parsed.
  return {body.substr(0, open), nlohmann::json::parse(body.substr(open + 1, body.size() - open - 3))};
}

}  // namespace servertest
