/*
 * Cuts a complete multipart body into parts in one forward pass. `Attribute` first takes the
 * boundary from the Content-Type value, and the same helper later reads the name and filename of
 * each part. Any structural error discards the parts gathered so far and yields nullopt. Part
 * contents are views, so the body must outlive the result, while names and types are copied.
 */
#include "http/Multipart.h"

#include <algorithm>
#include <cctype>

namespace server::http {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The value of attribute `name` in a header value like `form-data; name="file"; filename="a.pdf"`.
// A quoted value ends at its closing quote and may hold ";".
std::optional<std::string> Attribute(std::string_view header, std::string_view name) {
  // Skips the leading value, such as "form-data", and starts at the first attribute. `name` must
  // be given in lower case, because the keys are lowered before comparing.
  auto at = header.find(';');
  while (at != std::string_view::npos) {
    const auto equals = header.find_first_of("=;", at + 1);
    // A piece without "=" is passed over by moving to the next ";", or ends the loop when there is
    // none.
    if (equals == std::string_view::npos || header[equals] == ';') {
      at = equals;
      continue;
    }
    const auto key = Lower(Trim(header.substr(at + 1, equals - at - 1)));
    std::string value;
    if (equals + 1 < header.size() && header[equals + 1] == '"') {
      const auto close = header.find('"', equals + 2);
      if (close == std::string_view::npos) {
        return std::nullopt;
      }
      value = header.substr(equals + 2, close - equals - 2);
      // Searching from the closing quote keeps a ";" inside the quoted value from being taken as
      // the next attribute.
      at = header.find(';', close);
    } else {
      at = header.find(';', equals);
      value = Trim(header.substr(equals + 1, at == std::string_view::npos ? at : at - equals - 1));
    }
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<MultipartPart>> ParseMultipart(std::string_view contentType, std::string_view body) {
  const auto boundary = Attribute(contentType, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 200) {
    return std::nullopt;
  }
  const std::string delimiter = "--" + *boundary;
  // The body must begin with the delimiter itself; text ahead of it is refused.
  if (!body.starts_with(delimiter)) {
    return std::nullopt;
  }
  std::vector<MultipartPart> parts;
  std::size_t at = delimiter.size();
  const std::string separator = "\r\n" + delimiter;
  while (true) {
    // Here `at` stands just behind a delimiter: "--" marks the last one, and whatever follows is
    // ignored, while a line break opens another part. As `at` is at most the body's size, substr
    // cannot throw.
    if (body.substr(at, 2) == "--") {
      return parts;
    }
    if (body.substr(at, 2) != "\r\n") {
      return std::nullopt;
    }
    at += 2;
    const auto headersEnd = body.find("\r\n\r\n", at);
    if (headersEnd == std::string_view::npos) {
      return std::nullopt;
    }
    MultipartPart part;
    auto headers = body.substr(at, headersEnd - at);
    while (!headers.empty()) {
      const auto lineEnd = headers.find("\r\n");
      const auto line = headers.substr(0, lineEnd);
      headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 2);
      const auto colon = line.find(':');
      if (colon == std::string_view::npos) {
        return std::nullopt;
      }
      const auto name = Lower(Trim(line.substr(0, colon)));
      const auto value = Trim(line.substr(colon + 1));
      if (name == "content-disposition") {
        // An absent attribute is stored as "", so a missing filename and an empty one look the
        // same to the caller.
        part.name = Attribute(value, "name").value_or("");
        part.filename = Attribute(value, "filename").value_or("");
      } else if (name == "content-type") {
        part.contentType = std::string(value);
      }
    }
    const auto contentStart = headersEnd + 4;
    // The separator includes the line break before the delimiter, so that break is not counted as
    // content. With boundary "b" it is "\r\n--b", five bytes. A body that ends without a further
    // delimiter is refused as cut short.
    const auto contentEnd = body.find(separator, contentStart);
    if (contentEnd == std::string_view::npos) {
      return std::nullopt;
    }
    part.content = body.substr(contentStart, contentEnd - contentStart);
    parts.push_back(std::move(part));
    at = contentEnd + separator.size();
  }
}

}  // namespace server::http
