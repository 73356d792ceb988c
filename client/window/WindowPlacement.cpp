#include "WindowPlacement.h"

namespace drayko::client {

ScreenPoint PlaceWindow(const ScreenArea& workArea, int width, int height) {
  const int x = width <= workArea.width ? workArea.x + (workArea.width - width) / 2
                                        : workArea.x + workArea.width - width;
  const int y = height <= workArea.height ? workArea.y + (workArea.height - height) / 2 : workArea.y;
  return {x, y};
}

}  // namespace drayko::client
