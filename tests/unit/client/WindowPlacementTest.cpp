/*
 * Checks where PlaceWindow puts the window's top left corner for various work areas, given in
 * coordinates that may start away from 0, 0.
 */
#include "WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using drayko::client::PlaceWindow;
using drayko::client::ScreenArea;

struct Case {
  const char* what;
  ScreenArea workArea;
  int x;
  int y;
};

// Where there is room, the spare space is halved: 48 + (1232 - 1000) / 2 = 164. Where the area is
// too narrow, the right edges meet instead, 640 - 1000 = -360, and where it is too low, the window
// starts at the area's top.
TEST(WindowPlacementTest, CentresWhereItFitsAndKeepsTheTitleBlockCornerInsideWhereItDoesNot) {
  // The window at its fixed 1000 × 690.
  const Case cases[] = {
      {"1280 × 1024, no panels", {0, 0, 1280, 1024}, 140, 167},
      {"a panel at the top and one at the left", {48, 32, 1232, 992}, 164, 183},
      {"1024 × 600: fits across, too low", {0, 0, 1024, 600}, 12, 0},
      {"1024 × 600 below a 27-pixel panel", {0, 27, 1024, 573}, 12, 27},
      {"1280 × 1024 at scale 2 (640 × 512)", {0, 0, 640, 512}, -360, 0},
      {"a second monitor to the right at scale 2", {640, 0, 640, 512}, 280, 0},
      {"exactly the window's size", {0, 0, 1000, 690}, 0, 0},
  };
  for (const Case& c : cases) {
    const auto corner = PlaceWindow(c.workArea, 1000, 690);
    EXPECT_EQ(corner.x, c.x) << c.what;
    EXPECT_EQ(corner.y, c.y) << c.what;
    // The close glyph's corner is inside the work area.
    EXPECT_LE(corner.x + 1000, c.workArea.x + c.workArea.width) << c.what;
    EXPECT_GE(corner.y, c.workArea.y) << c.what;
  }
}

}  // namespace
