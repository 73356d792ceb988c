/*
 * Sorts command-line arguments into options and positional words, then answers questions about
 * them by searching the option list. Options stay in the order given, repeats included, so lookups
 * and error messages follow the command line.
 */
#include "base/Arguments.h"

#include <algorithm>
#include <stdexcept>

namespace server::base {

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& arg = args[i];
    // Only a double dash marks an option; "-h" is kept as a word.
    if (!arg.starts_with("--")) {
      m_words.push_back(arg);
      continue;
    }
    // The first equals sign divides name and value, so "--a=b=c" is option "a" with value "b=c".
    const auto equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (equals != std::string::npos) {
      m_options.emplace_back(name, arg.substr(equals + 1));
    } else if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
      m_options.emplace_back(name, "");
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value whatever it looks like, even when it starts with
      // "--"; advancing i keeps it from being read again.
      m_options.emplace_back(name, args[++i]);
    } else {
      throw std::invalid_argument("--" + name + " needs a value");
    }
  }
}

bool Arguments::Has(const std::string& name) const {
  return std::any_of(m_options.begin(), m_options.end(), [&](const auto& option) { return option.first == name; });
}

// The first occurrence wins when an option is repeated.
std::optional<std::string> Arguments::Value(const std::string& name) const {
  for (const auto& [key, value] : m_options) {
    if (key == name) {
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

std::string CommandWordsProblem(const std::string& group, const std::vector<std::string>& words,
                                const std::vector<std::string>& commands) {
  if (words.empty()) {
    return "no " + group + " command given";
  }
  if (std::find(commands.begin(), commands.end(), words.front()) == commands.end()) {
    return "unknown command: " + group + " " + words.front();
  }
  // Reached only for a known command, so the caller must already have found the words not to fit;
  // {"add"} for group "user" gives "wrong number of words for user add".
  return "wrong number of words for " + group + " " + words.front();
}

}  // namespace server::base
