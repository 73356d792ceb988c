/*
 * Checks the process list against the test's own process, and the ending of a process against a
 * forked child.
 */
#include "Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace drayko::platform {
namespace {

TEST(UpdaterProcess, ListsTheRunningProgramWithItsExecutable) {
  const auto processes = ListProcesses();
  const auto self = std::find_if(processes.begin(), processes.end(),
                                 [](const ProcessEntry& p) { return p.pid == getpid(); });
  ASSERT_NE(self, processes.end());
  const auto executable = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(self->executable, executable);
  EXPECT_EQ(self->name, executable.filename().string());
}

TEST(UpdaterProcess, TerminatesAProcessAtOnce) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) pause();
  }
  EXPECT_TRUE(TerminateProcess(child));
  int status = 0;
  // Waiting reaps the child and yields the signal that ended it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // To kill(), 0 means the caller's whole process group and -1 every process it may signal, so
  // both must be refused.
  EXPECT_FALSE(TerminateProcess(0));
  EXPECT_FALSE(TerminateProcess(-1));
}

}  // namespace
}  // namespace drayko::platform
