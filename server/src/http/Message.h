#pragma once

#include "http/ReplyFile.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server::http {

// Header names compare without regard to case, as HTTP has them.
struct HeaderNameLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

using Headers = std::multimap<std::string, std::string, HeaderNameLess>;
using Params = std::multimap<std::string, std::string, std::less<>>;

// A request as routes see it, whatever engine read it: the decoded path, the decoded query (and
// form body) parameters, the headers, the body, the client's address, and the groups a route
// pattern captured (matches[0] is the whole path).
struct Request {
  std::string method;
  std::string path;
  Params params;
  Headers headers;
  std::string body;
  std::string remote_addr;
  int remote_port = 0;
  std::vector<std::string> matches;

  // The first value of the header or parameter, or "" when absent.
  std::string get_header_value(std::string_view name) const;
  bool has_header(std::string_view name) const;
  std::string get_param_value(std::string_view name) const;
  bool has_param(std::string_view name) const;
  bool is_multipart_form_data() const;
};

// The reply a route fills; the engine adds the length and the connection headers. Its body is
// `body`, or the content of `file` when there is one.
struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  std::shared_ptr<const ReplyFile> file;

  std::string get_header_value(std::string_view name) const;
  bool has_header(std::string_view name) const;
  // Adds a header line; a reply may carry several of one name (Set-Cookie).
  void set_header(std::string_view name, std::string_view value);
  // The body and its type, replacing an earlier type.
  void set_content(std::string content, std::string_view contentType);
  // A file as the body, and its type.
  void set_file(std::shared_ptr<const ReplyFile> content, std::string_view contentType);
  void set_redirect(std::string_view location, int status = 302);
};

// Percent-decoding of a URL part; "+" becomes a space in query parameters only.
std::string DecodeUrl(std::string_view text, bool plusIsSpace);
// Percent-encoding of a query parameter value (unreserved characters stay).
std::string EncodeQueryParam(std::string_view text);
// Adds the name=value pairs of a query or form body, decoded.
void ParseQuery(std::string_view query, Params& params);

}  // namespace server::http
