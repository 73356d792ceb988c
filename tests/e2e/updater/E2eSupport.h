// Helpers of the updater's end-to-end tests: xdotool on the test's X display, processes.
#pragma once

#include "UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace drayko::test {

// Runs a command and returns its standard output.
inline std::string Output(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  std::array<char, 4096> buffer{};
  while (const std::size_t count = fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    output.append(buffer.data(), count);
  }
  return output;
}

// The visible windows whose name matches `pattern` (xdotool matches without regard to case).
inline std::vector<std::string> VisibleWindows(const std::string& pattern) {
  std::istringstream lines(Output("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null"));
  std::vector<std::string> ids;
  for (std::string id; std::getline(lines, id);) {
    if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

// Waits (a bounded while) for `condition`; false when it never came.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

inline void PressKey(const std::string& window, const std::string& key) {
  Output("xdotool windowfocus --sync " + window + " key " + key + " 2>/dev/null");
}

inline void PressReturn(const std::string& window) { PressKey(window, "Return"); }

inline void Screenshot(const std::filesystem::path& file) {
  Output("import -window root '" + file.string() + "' 2>/dev/null");
}

// A program started by the test and ended (if still running) when the test is done.
class Child {
 public:
  explicit Child(const std::filesystem::path& program, const std::filesystem::path& folder) {
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (m_pid > 0 && !m_status) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return m_pid; }
  // The wait status once the program has ended.
  std::optional<int> Status() {
    if (!m_status && m_pid > 0) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
    }
    return m_status;
  }
  bool Running() { return !Status().has_value(); }

 private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
};

}  // namespace drayko::test
