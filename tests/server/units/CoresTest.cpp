/*
 * Checks how a cgroup CPU quota is turned into a core count, and that the count of usable cores
 * stays between one and the size of the affinity mask.
 */
#include "base/Cores.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <string>

namespace {

TEST(Cores, QuotasCountInWholeProcessorsRoundedUp) {
  const struct {
    const char* cpuMax;
    std::optional<std::size_t> cores;
  } cases[] = {
      {"max 100000", std::nullopt}, {"300000 100000", 3},  {"150000 100000", 2}, {"50000 100000", 1},
      {"100000 100000", 1},         {"", std::nullopt},    {"abc 100000", std::nullopt},
      {"100000", std::nullopt},     {"0 100000", std::nullopt}, {"200000 0", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::base::CoresOfQuota(c.cpuMax), c.cores) << '"' << c.cpuMax << '"';
  }
  // cgroup v1: a quota of -1 is none.
  EXPECT_EQ(server::base::CoresOfQuota(-1, 100000), std::nullopt);
  // 250000 / 100000 is 2.5 processors, which rounds up to 3.
  EXPECT_EQ(server::base::CoresOfQuota(250000, 100000), std::optional<std::size_t>(3));
}

TEST(Cores, NeverMoreThanTheAffinityMaskNorNone) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 asks for the calling thread's own mask, whose CPU_COUNT is the upper bound below.
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_GE(server::base::UsableCores(), 1u);
  EXPECT_LE(server::base::UsableCores(), static_cast<std::size_t>(CPU_COUNT(&set)));
}

}  // namespace
