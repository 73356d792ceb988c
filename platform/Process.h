// The process snapshot and termination the updater needs, over /proc.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace drayko::platform {

struct ProcessEntry {
  int pid = 0;
  // The executable's file name (the base name of /proc/<pid>/exe, else the kernel's short name).
  std::string name;
  // The executable's path; empty when it cannot be read (another user's process). A file that
  // was replaced or removed since the process started still shows its old path.
  std::filesystem::path executable;
};

// Every process of the system, in the order /proc lists them.
std::vector<ProcessEntry> ListProcesses();

// Ends the process at once, as a forced termination does. False when it could not be signalled.
bool TerminateProcess(int pid);

// True once the child `pid` of this process has ended (it is reaped then), or when it is no
// child of ours.
bool HasEnded(int pid);

}  // namespace drayko::platform
