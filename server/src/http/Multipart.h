#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::http {

// One part of a multipart/form-data body; the content points into the body.
struct MultipartPart {
  std::string name;
  std::string filename;
  std::string contentType;
  std::string_view content;
};

// The parts of a whole multipart/form-data body, given its Content-Type header value; nullopt
// when the boundary is missing or the body is not well formed.
std::optional<std::vector<MultipartPart>> ParseMultipart(std::string_view contentType, std::string_view body);

}  // namespace server::http
