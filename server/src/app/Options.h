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

}  // namespace server::app
