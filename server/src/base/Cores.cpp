/*
 * Works out how many processors the process can use by taking the smaller of its affinity mask and
 * its control group's CPU quota. The quota is found by following the paths in /proc/self/cgroup to
 * the limit files of cgroup v1 or v2. A limit that cannot be read counts as none, and the result
 * is kept for the life of the process.
 */
#include "base/Cores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <thread>

namespace server::base {

namespace {

// The whole text has to be a number, so "max", "12x" and empty text all give nullopt.
std::optional<long long> Number(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// A file that cannot be opened gives an empty line, which the callers then read as no limit.
std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::size_t AffinityCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  }
  // hardware_concurrency may return 0 when the count is not known, hence the lower bound of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

// The process's own control group: "0::/path" for cgroup v2, "N:cpu,cpuacct:/path" for v1's
// CPU controller.
std::optional<std::size_t> QuotaCores() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  std::optional<std::size_t> cores;
  while (std::getline(groups, line)) {
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      continue;
    }
    // "4:cpu,cpuacct:/x" gives controllers "cpu,cpuacct" and path "/x"; "0::/x" gives no
    // controllers, which marks cgroup v2.
    const auto controllers = std::string_view(line).substr(first + 1, second - first - 1);
    const auto path = line.substr(second + 1);
    std::optional<std::size_t> found;
    if (controllers.empty()) {
      found = CoresOfQuota(FirstLine("/sys/fs/cgroup" + path + "/cpu.max"));
    } else if (("," + std::string(controllers) + ",").find(",cpu,") != std::string::npos) {
      const auto base = "/sys/fs/cgroup/" + std::string(controllers) + path;
      const auto quota = Number(FirstLine(base + "/cpu.cfs_quota_us"));
      const auto period = Number(FirstLine(base + "/cpu.cfs_period_us"));
      if (quota && period) {
        found = CoresOfQuota(*quota, *period);
      }
    }
    // Both cgroup versions can be mounted together, so the tightest quota found is kept.
    if (found && (!cores || *found < *cores)) {
      cores = found;
    }
  }
  return cores;
}

}  // namespace

std::optional<std::size_t> CoresOfQuota(long long quotaMicroseconds, long long periodMicroseconds) {
  if (quotaMicroseconds <= 0 || periodMicroseconds <= 0) {
    return std::nullopt;
  }
  // Rounds up: 150000 of 100000 gives 249999 / 100000 = 2, while exactly 200000 also gives 2.
  return static_cast<std::size_t>((quotaMicroseconds + periodMicroseconds - 1) / periodMicroseconds);
}

std::optional<std::size_t> CoresOfQuota(std::string_view cpuMax) {
  const auto space = cpuMax.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const auto quota = Number(cpuMax.substr(0, space));
  const auto period = Number(cpuMax.substr(space + 1));
  if (!quota || !period) {
    return std::nullopt;
  }
  return CoresOfQuota(*quota, *period);
}

// Computed on the first call, with thread-safe initialisation of the static; a quota or affinity
// changed later is not noticed until a restart.
std::size_t UsableCores() {
  static const std::size_t cores = [] {
    const auto affinity = AffinityCores();
    const auto quota = QuotaCores();
    return quota ? std::min(affinity, std::max<std::size_t>(1, *quota)) : affinity;
  }();
  return cores;
}

}  // namespace server::base
