#include "http/SameOrigin.h"

namespace server::http {

bool SameOrigin(const Request& request) {
  const auto origin = request.get_header_value("Origin");
  return origin.empty() || origin == "http://" + request.get_header_value("Host");
}

}  // namespace server::http
