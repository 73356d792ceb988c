// What the page asks of an outside view: which of its frames the view stands for, the address
// it shows there and where the frame lies in the window. The page sends it as JSON through its
// one bridge call; nothing in it is taken on trust beyond its shape.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drayko::client {

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowRect&) const = default;
};

struct OutsideFrame {
  std::string frame;     // the id of the page's frame the view stands for
  std::string address;   // what the view shows; about:blank stops the site
  std::string document;  // markup shown as if it came from `address`, instead of loading it
  bool navigate = false; // load the address afresh, as setting a frame's src does
  bool visible = false;  // the frame's panel is shown
  bool scrolling = true; // the outside page may scroll and show its scroll bars
  WindowRect view;       // the outside page, its offsets included, in window coordinates
  WindowRect clip;       // the part of the window the outside page shows through
  std::vector<WindowRect> strips;  // the page's white strips lying over the frame
  std::vector<WindowRect> covers;  // the page's boxes over the frame, cut to its clip: no view there
};

// nullopt unless `json` is an object of that shape with sizes a window can hold.
std::optional<OutsideFrame> ParseOutsideFrame(std::string_view json);

}  // namespace drayko::client
