/*
 * Raises the descriptor limit and turns a descriptor count into a connection cap, at two per
 * connection after a fixed reserve.
 */
#include "http/Descriptors.h"

#include <sys/resource.h>

#include <algorithm>

namespace server::http {

namespace {

constexpr std::size_t kKeptForTheServer = 64;

}  // namespace

std::size_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return 0;
  }
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      limit = raised;
    }
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t ConnectionCapFor(std::size_t descriptors) {
  // The inner max keeps the unsigned subtraction from wrapping: 0 descriptors give 1 connection,
  // 1024 give (1024 - 64) / 2 = 480.
  return std::max<std::size_t>(1, (std::max(descriptors, kKeptForTheServer) - kKeptForTheServer) / 2);
}

}  // namespace server::http
