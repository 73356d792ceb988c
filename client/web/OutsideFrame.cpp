/*
 * Checks the page's JSON request field by field and builds an OutsideFrame only if all of it fits.
 * The small helpers each return nullopt for a wrong type or an excessive size, and
 * ParseOutsideFrame passes that on, so a caller never gets a half-filled frame. Keys it does not
 * know are ignored.
 */
#include "OutsideFrame.h"

#include <nlohmann/json.hpp>

namespace drayko::client {
namespace {

using nlohmann::json;

constexpr int kLargestCoordinate = 10000;  // far beyond any window of ours
constexpr std::size_t kMostStrips = 4;
constexpr std::size_t kMostCovers = 32;
constexpr std::size_t kLongestId = 64;
constexpr std::size_t kLongestAddress = 8192;
constexpr std::size_t kLongestDocument = 65536;

std::optional<int> Coordinate(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  // Written as a negated range test so that NaN fails it too. It must precede the cast, as
  // converting a double beyond int's range is undefined.
  if (!(number >= -kLargestCoordinate && number <= kLargestCoordinate)) return std::nullopt;
  // The page measures in CSS pixels, which may have fractions.
  return static_cast<int>(number >= 0 ? number + 0.5 : number - 0.5);
}

std::optional<WindowRect> Rect(const json& value) {
  // The size check guards the indexing below, which does not check bounds on a const array.
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  const auto x = Coordinate(value[0]);
  const auto y = Coordinate(value[1]);
  const auto width = Coordinate(value[2]);
  const auto height = Coordinate(value[3]);
  if (!x || !y || !width || !height || *width < 0 || *height < 0) return std::nullopt;
  return WindowRect{*x, *y, *width, *height};
}

std::optional<std::vector<WindowRect>> Rects(const json& object, const char* key, std::size_t most) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array() || it->size() > most) return std::nullopt;
  std::vector<WindowRect> rects;
  for (const json& value : *it) {
    const auto rect = Rect(value);
    // One bad rectangle refuses the whole list; an empty list is valid, a missing one is not.
    if (!rect) return std::nullopt;
    rects.push_back(*rect);
  }
  return rects;
}

std::optional<std::string> Text(const json& object, const char* key, std::size_t longest) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  std::string text = it->get<std::string>();
  // The limit counts UTF-8 bytes, not characters.
  if (text.size() > longest) return std::nullopt;
  return text;
}

std::optional<bool> Flag(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

std::optional<OutsideFrame> ParseOutsideFrame(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, which the object test below
  // refuses.
  const json object = json::parse(text, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  OutsideFrame frame;
  const auto id = Text(object, "frame", kLongestId);
  const auto address = Text(object, "address", kLongestAddress);
  const auto navigate = Flag(object, "navigate");
  const auto visible = Flag(object, "visible");
  const auto scrolling = Flag(object, "scrolling");
  if (!id || id->empty() || !address || !navigate || !visible || !scrolling) return std::nullopt;
  // The only optional key: when absent, `document` stays empty and the address is loaded instead.
  // When present, it must be a string within the limit, so null refuses the request.
  if (object.contains("document")) {
    const auto document = Text(object, "document", kLongestDocument);
    if (!document) return std::nullopt;
    frame.document = *document;
  }
  frame.frame = *id;
  frame.address = *address;
  frame.navigate = *navigate;
  frame.visible = *visible;
  frame.scrolling = *scrolling;
  const auto view = object.find("view");
  const auto clip = object.find("clip");
  if (view == object.end() || clip == object.end()) return std::nullopt;
  const auto viewRect = Rect(*view);
  const auto clipRect = Rect(*clip);
  const auto strips = Rects(object, "strips", kMostStrips);
  const auto covers = Rects(object, "covers", kMostCovers);
  if (!viewRect || !clipRect || !strips || !covers) return std::nullopt;
  frame.view = *viewRect;
  frame.clip = *clipRect;
  frame.strips = *strips;
  frame.covers = *covers;
  return frame;
}

}  // namespace drayko::client
