// Splits a fuzz input into its fields: the first `count - 1` end at a '|', the last takes the rest
// (so it may hold any byte). Missing fields are empty. Seeds stay readable text this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::vector<std::string_view> Fields(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const std::size_t bar = rest.find('|');
    fields.push_back(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  fields.push_back(rest);
  return fields;
}

}  // namespace fuzz
