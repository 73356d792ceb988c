#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace server::app {

struct ListenAddress {
  std::string host = "127.0.0.1";
  int port = 8848;
};

// "127.0.0.1:8848", "localhost:0", "[::1]:8848"; nullopt when malformed.
std::optional<ListenAddress> ParseListenAddress(const std::string& text);

// "--data DIR user add …" as "user add … --data DIR": the global option may stand before an
// operator command as well as after it. Arguments without a command word come back unchanged.
std::vector<std::string> CommandFirst(const std::vector<std::string>& args);

}  // namespace server::app
