#include "OutsideFrame.h"

#include <gtest/gtest.h>

using drayko::client::OutsideFrame;
using drayko::client::ParseOutsideFrame;
using drayko::client::WindowRect;

namespace {

constexpr const char* kDcb =
    R"({"frame":"iframe_other","address":"http://127.0.0.11:8849/web/dcblink/container-info-public","navigate":false,)"
    R"("visible":true,"scrolling":false,"view":[-211,-100,998,750],"clip":[1,160,998,528.4],)"
    R"("strips":[[983,160,17,528]],"covers":[[420,300,200,35.5]]})";

TEST(OutsideFrame, ReadsTheFrameItsPlaceItsStripsAndTheBoxesOverIt) {
  const auto frame = ParseOutsideFrame(kDcb);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->frame, "iframe_other");
  EXPECT_EQ(frame->address, "http://127.0.0.11:8849/web/dcblink/container-info-public");
  EXPECT_FALSE(frame->navigate);
  EXPECT_TRUE(frame->visible);
  EXPECT_FALSE(frame->scrolling);
  EXPECT_EQ(frame->view, (WindowRect{-211, -100, 998, 750}));
  EXPECT_EQ(frame->clip, (WindowRect{1, 160, 998, 528}));
  EXPECT_EQ(frame->strips, (std::vector<WindowRect>{{983, 160, 17, 528}}));
  EXPECT_EQ(frame->covers, (std::vector<WindowRect>{{420, 300, 200, 36}}));
}

TEST(OutsideFrame, RefusesAnythingElse) {
  const std::string good = kDcb;
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string tooManyCovers = "[0,0,1,1]";
  for (int i = 1; i < 33; ++i) tooManyCovers += ",[0,0,1,1]";
  for (const std::string& text : {
           std::string(""), std::string("null"), std::string("[]"), std::string("{"), good.substr(0, good.size() - 1),
           with(R"("frame":"iframe_other")", R"("frame":"")"),
           with(R"("frame":"iframe_other")", R"("frame":)" + std::string("\"") + std::string(65, 'f') + "\""),
           with(R"("navigate":false)", R"("navigate":0)"),
           with(R"("visible":true,)", ""),
           with(R"("address":"http)", R"("address":7,"x":"http)"),
           with("[-211,-100,998,750]", "[-211,-100,998]"),
           with("[-211,-100,998,750]", "[-211,-100,-998,750]"),
           with("[-211,-100,998,750]", "[-211,-100,1e9,750]"),
           with("[-211,-100,998,750]", R"([-211,"-100",998,750])"),
           with("[[983,160,17,528]]", "[[1,1,1,1],[1,1,1,1],[1,1,1,1],[1,1,1,1],[1,1,1,1]]"),
           with("[[983,160,17,528]]", "{}"),
           with(R"(,"covers":[[420,300,200,35.5]])", ""),
           with("[[420,300,200,35.5]]", "[[420,300,200]]"),
           with("[[420,300,200,35.5]]", "[" + tooManyCovers + "]"),
       }) {
    EXPECT_FALSE(ParseOutsideFrame(text)) << text;
  }
  EXPECT_TRUE(ParseOutsideFrame(with("[[983,160,17,528]]", "[]")));
  EXPECT_TRUE(ParseOutsideFrame(with("[[420,300,200,35.5]]", "[]")));
  EXPECT_FALSE(ParseOutsideFrame(with(R"("navigate":false)", R"("navigate":false,"document":1)")));
  EXPECT_FALSE(ParseOutsideFrame(
      with(R"("navigate":false)", R"("navigate":false,"document":")" + std::string(65537, 'd') + "\"")));
  const auto share = ParseOutsideFrame(with(R"("navigate":false)", R"("navigate":true,"document":"<p id=\"b\"></p>")"));
  ASSERT_TRUE(share);
  EXPECT_EQ(share->document, "<p id=\"b\"></p>");
  EXPECT_TRUE(share->navigate);
  EXPECT_EQ(ParseOutsideFrame(good)->document, "");
}

}  // namespace
