/*
 * Follows the delays a reach probe hands out over repeated calls: the probe itself remembers how
 * far it has got, so a second call gives 2000 after 1000, and Reset rewinds that memory.
 */
#include "ReachProbe.h"

#include <gtest/gtest.h>
#include <vector>

namespace drayko::client {
namespace {

std::vector<unsigned> Delays(ReachProbe& probe, int count) {
  std::vector<unsigned> delays;
  for (int i = 0; i < count; ++i) delays.push_back(probe.NextDelayMs());
  return delays;
}

TEST(ReachProbeTest, DoublesFromOneSecondUpToTenSeconds) {
  ReachProbe probe;
  EXPECT_EQ(Delays(probe, 7), (std::vector<unsigned>{1000, 2000, 4000, 8000, 10000, 10000, 10000}));
}

TEST(ReachProbeTest, StartsOverAfterReset) {
  ReachProbe probe;
  Delays(probe, 5);
  probe.Reset();
  EXPECT_EQ(Delays(probe, 2), (std::vector<unsigned>{1000, 2000}));
}

}  // namespace
}  // namespace drayko::client
