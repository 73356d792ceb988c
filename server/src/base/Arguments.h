#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server::base {

// Command-line arguments as name/value pairs: "--name value" and "--name=value"; flags without
// a value get "". Positional words are kept in order.
class Arguments {
 public:
  // flags: option names that take no value.
  Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags);

  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& Words() const { return m_words; }
  // Names given that are not in the list; for "unknown option" messages.
  std::vector<std::string> Unknown(const std::vector<std::string>& known) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_options;
  std::vector<std::string> m_words;
};

// Why the command words given to a command group are not one of its commands, for the line above
// its usage: the word that is unknown, a missing command, or a known command with words missing or
// to spare. commands: the group's command words (e.g. {"add", "list"}).
std::string CommandWordsProblem(const std::string& group, const std::vector<std::string>& words,
                                const std::vector<std::string>& commands);

}  // namespace server::base
