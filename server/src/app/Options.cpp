/*
 * Splits a listen address into host and port, and moves a leading --data option behind the command
 * word so that main can pick the command by the first argument.
 */
#include "app/Options.h"

#include <charconv>

namespace server::app {

std::optional<ListenAddress> ParseListenAddress(const std::string& text) {
  std::string host;
  std::string port;
  // Brackets let the host contain colons: in "[::1]:8848" the bracket closes at index 4, so the
  // host is "::1" and the port starts at index 6.
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return std::nullopt;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    // A second colon without brackets is refused, since the end of the host would be ambiguous.
    if (colon == std::string::npos || text.find(':') != colon) {
      return std::nullopt;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  int number = -1;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // from_chars accepts a minus sign and stops at the first non-digit, so "-1" fails on the range
  // and "80x" on the end pointer.
  if (host.empty() || port.empty() || error != std::errc() || end != port.data() + port.size() || number < 0 ||
      number > 65535) {
    return std::nullopt;
  }
  return ListenAddress{host, number};
}

std::vector<std::string> CommandFirst(const std::vector<std::string>& args) {
  std::size_t command = 0;
  while (command < args.size()) {
    if (args[command].starts_with("--data=")) {
      command += 1;
    } else if (args[command] == "--data" && command + 1 < args.size()) {
      command += 2;
    } else {
      break;
    }
  }
  // {"--data", "d", "user", "add"} stops at index 2 and becomes {"user", "add", "--data", "d"}.
  // When another option follows instead of a word, the order stays as given.
  if (command == 0 || command == args.size() || args[command].starts_with("--")) {
    return args;
  }
  std::vector<std::string> reordered(args.begin() + static_cast<std::ptrdiff_t>(command), args.end());
  reordered.insert(reordered.end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(command));
  return reordered;
}

}  // namespace server::app
