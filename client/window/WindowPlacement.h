// Where the fixed-size window goes on its monitor. The page's title block runs along the top of
// the window with the minimise and close glyphs at its right end: wherever the window is larger
// than the work area (a small screen, a large scale factor), that corner stays inside it.
#pragma once

namespace drayko::client {

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// The window's top left corner for a window of `width` × `height` in `workArea` (the monitor
// less the panels): centred along each side where it fits; where it is wider, its right edge
// on the area's right edge; where it is taller, its top on the area's top.
ScreenPoint PlaceWindow(const ScreenArea& workArea, int width, int height);

}  // namespace drayko::client
