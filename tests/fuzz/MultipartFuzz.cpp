// The upload body reader on any body. Input: "<name>|<filename>|<content>": the three are put into
// a well-formed body of one file part, and the content is also read as a whole body.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "http/Multipart.h"

#include <string>

namespace {

// The semicolon and the capitals in the boundary make the reader honour the quotes and keep the
// case: cut at the semicolon or lower-cased, it would no longer match kDelimiter.
constexpr std::string_view kContentType = "multipart/form-data; boundary=\"----drayko;XyZ\"";
// Two dashes and then the boundary, so six dashes here against four above; change both together.
constexpr std::string_view kDelimiter = "------drayko;XyZ";

// A quote would end the quoted header value early, and a CR or LF would end the header line.
bool Quotable(std::string_view text) { return text.find_first_of("\"\r\n") == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = fuzz::Fields(data, size, 3);
  const std::string name(fields[0]);
  const std::string filename(fields[1]);
  const std::string content(fields[2]);

  if (const auto parts = server::http::ParseMultipart(kContentType, content)) {
    const auto* begin = content.data();
    const auto* end = content.data() + content.size();
    for (const auto& part : *parts) {
      // An empty part is exempt, since its view need not point into the body.
      fuzz::Require(part.content.empty() || (part.content.data() >= begin && part.content.data() + part.content.size() <= end),
                    "a part's content lies in the body");
      fuzz::Require(part.content.find("\r\n" + std::string(kDelimiter)) == std::string_view::npos,
                    "a part's content ends at the next delimiter");
    }
  }

  // Content that starts with the delimiter, without a line break of its own, still passes here, so
  // the reader must not take the header's closing line break as part of a delimiter.
  if (Quotable(name) && Quotable(filename) && content.find("\r\n" + std::string(kDelimiter)) == std::string::npos) {
    const std::string body = std::string(kDelimiter) + "\r\nContent-Disposition: form-data; name=\"" + name +
                             "\"; filename=\"" + filename + "\"\r\nContent-Type: application/pdf\r\n\r\n" + content +
                             "\r\n" + std::string(kDelimiter) + "--\r\n";
    const auto parts = server::http::ParseMultipart(kContentType, body);
    fuzz::Require(parts.has_value() && parts->size() == 1, "a well-formed body of one part reads as one part");
    const auto& part = parts->front();
    fuzz::Require(part.name == name && part.filename == filename && part.contentType == "application/pdf",
                  "the part's header fields read back");
    fuzz::Require(part.content == content, "the part's content reads back byte for byte");
  }
  return 0;
}
