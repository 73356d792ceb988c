/*
 * Turns command-line text into values: listen addresses, a reordered argument list, and named
 * options beside positional words. CommandFirst works on the raw list, so it can run before an
 * Arguments is built from it. A malformed address gives nullopt, while an option with no value
 * left to take throws.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace server::app {

std::optional<ListenAddress> ParseListenAddress(const std::string& text) {
  std::string host;
  std::string port;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    // A bracketed host must be followed by a colon: "[::1]" alone is refused, "[::1]:80" gives
    // host ::1 and port 80.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return std::nullopt;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    // A second colon means an IPv6 address without brackets, in which the port could not be told
    // apart.
    if (colon == std::string::npos || text.find(':') != colon) {
      return std::nullopt;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  int number = -1;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // Port 0 is allowed; "80x" fails the end check and 70000 the range check.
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
  // Nothing is moved if the command already leads, is absent, or has another option before it.
  if (command == 0 || command == args.size() || args[command].starts_with("--")) {
    return args;
  }
  // For --data d user add, command is 2: the tail "user add" is copied first, then "--data d".
  std::vector<std::string> reordered(args.begin() + static_cast<std::ptrdiff_t>(command), args.end());
  reordered.insert(reordered.end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(command));
  return reordered;
}

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& arg = args[i];
    if (!arg.starts_with("--")) {
      m_words.push_back(arg);
      continue;
    }
    const auto equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (equals != std::string::npos) {
      m_options.emplace_back(name, arg.substr(equals + 1));
    } else if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
      m_options.emplace_back(name, "");
    } else if (i + 1 < args.size()) {
      // Takes the next argument as the value even if it starts with --, and ++i keeps the loop
      // from reading it again.
      m_options.emplace_back(name, args[++i]);
    } else {
      throw std::invalid_argument("--" + name + " needs a value");
    }
  }
}

bool Arguments::Has(const std::string& name) const {
  return std::any_of(m_options.begin(), m_options.end(), [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> Arguments::Value(const std::string& name) const {
  for (const auto& [key, value] : m_options) {
    if (key == name) {
      // The first match wins, so a repeated option yields its earliest value.
      return value;
    }
  }
  return std::nullopt;
}

std::vector<std::string> Arguments::Unknown(const std::vector<std::string>& known) const {
  std::vector<std::string> unknown;
  for (const auto& option : m_options) {
    if (std::find(known.begin(), known.end(), option.first) == known.end()) {
      unknown.push_back(option.first);
    }
  }
  return unknown;
}

}  // namespace server::app
