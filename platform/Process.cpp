#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <sys/wait.h>

namespace drayko::platform {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool IsPid(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::filesystem::path Executable(const std::filesystem::path& processDir) {
  std::error_code error;
  std::string target = std::filesystem::read_symlink(processDir / "exe", error).string();
  if (error) return {};
  constexpr std::string_view kDeleted = " (deleted)";
  // Linux appends this suffix once the running file is unlinked: "/opt/app (deleted)" becomes
  // "/opt/app".
  if (target.ends_with(kDeleted)) target.erase(target.size() - kDeleted.size());
  return target;
}

std::string ShortName(const std::filesystem::path& processDir) {
  std::ifstream in(processDir / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> processes;
  std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc) return processes;
  while (const dirent* entry = readdir(proc.get())) {
    if (!IsPid(entry->d_name)) continue;
    const std::filesystem::path dir = std::filesystem::path("/proc") / entry->d_name;
    ProcessEntry process;
    process.pid = std::atoi(entry->d_name);
    process.executable = Executable(dir);
    process.name =
        process.executable.empty() ? ShortName(dir) : process.executable.filename().string();
    if (process.name.empty()) continue;  // gone while we looked
    processes.push_back(std::move(process));
  }
  return processes;
}

// kill reads 0 and negative pids as process groups, or as every process for -1, so they are turned
// away first.
bool TerminateProcess(int pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

bool HasEnded(int pid) {
  if (pid <= 0) return true;
  int status = 0;
  pid_t result = 0;
  do {
    result = waitpid(pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  return result != 0;
}

}  // namespace drayko::platform
