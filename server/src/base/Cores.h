#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace server::base {

// The processors this process may run on: those of its affinity mask, fewer where its control
// group's CPU quota allows less time than that (a quota of 1.5 processors counts as 2). Threads
// sized by the machine's processor count instead would wait for one another on a pinned or
// limited server.
std::size_t UsableCores();

// A quota as the control group files state it, in processors rounded up: cgroup v2's cpu.max
// ("150000 100000", or "max 100000" for none) or v1's quota and period in microseconds (a quota
// of -1 for none). nullopt where there is no limit or the text is not one.
std::optional<std::size_t> CoresOfQuota(std::string_view cpuMax);
std::optional<std::size_t> CoresOfQuota(long long quotaMicroseconds, long long periodMicroseconds);

}  // namespace server::base
