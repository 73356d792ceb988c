// The Host check on any header. Input: the Host header's value. The server listens on
// 127.0.0.1:8848 and is reached as drayko.example:8000 too.
#include "FuzzCheck.h"
#include "FuzzText.h"
#include "http/HostCheck.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kBoundPort = 8848;
constexpr int kPlatformPort = 8000;

bool IsAddressLiteral(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The port a header ends with, ":" and its digits (any number of leading zeros); -1 without one.
long PortOf(std::string_view header) {
  const auto colon = header.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == header.size()) return -1;
  auto digits = header.substr(colon + 1);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  return digits.size() > 6 ? -1 : digits.empty() ? 0 : std::stol(std::string(digits));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const server::http::HostCheck check("127.0.0.1", kBoundPort, "http://drayko.example:8000/");
  const std::string header(reinterpret_cast<const char*>(data), size);

  fuzz::Require(!check.Allows(header, false, 11) && check.Allows(header, false, 10),
                "only HTTP/1.0 may leave the Host out");
  if (check.Allows(header, true, 11)) {
    // Allowed are our own names and address literals at our ports, and nothing else: a name of
    // somebody else's pointed at this machine never passes.
    const long port = PortOf(header);
    fuzz::Require(port == kBoundPort || port == kPlatformPort, "an allowed Host names one of our ports");
    std::string host = fuzz::Lower(header.substr(0, header.rfind(':')));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const bool ours = host == "drayko.example" || ((host == "127.0.0.1" || host == "localhost" || IsAddressLiteral(host)) &&
                                                   port == kBoundPort);
    fuzz::Require(ours, "an allowed Host is one of our names or an address literal");
  }
  // Whatever the header, our own names at our port stay allowed and a foreign name is refused.
  const std::string label = fuzz::Lower(header.substr(0, std::min<std::size_t>(header.size(), 40)));
  if (!label.empty() && label.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos &&
      label != "localhost") {
    fuzz::Require(!check.Allows(label + ".example.org:8848", true, 11), "a foreign name is refused");
  }
  fuzz::Require(check.Allows("LocalHost:8848", true, 11) && check.Allows("[::1]:8848", true, 11) &&
                    check.Allows("drayko.example:8000", true, 11),
                "our own names are allowed");
  return 0;
}
