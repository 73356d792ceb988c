/*
 * Parses IPv6 text to bytes and writes it back, so different spellings of one address give the
 * same key.
 */
#include "http/AddressGroup.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace server::http {

std::string AddressGroup(std::string_view address) {
  const std::string text(address);
  std::array<unsigned char, 16> bytes{};
  // IPv4 text fails this parse too and returns unchanged.
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) {
    return text;
  }
  char written[INET6_ADDRSTRLEN] = {};
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(bytes.data(), kMappedPrefix, sizeof kMappedPrefix) == 0) {
    inet_ntop(AF_INET, bytes.data() + 12, written, sizeof written);
    return written;
  }
  // Clearing the low 8 bytes leaves the network half, so its hosts share one key.
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  inet_ntop(AF_INET6, bytes.data(), written, sizeof written);
  return std::string(written) + "/64";
}

}  // namespace server::http
