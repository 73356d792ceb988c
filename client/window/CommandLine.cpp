/*
 * Reads the argument list in one pass and passes over whatever it does not recognise without an
 * error.
 */
#include "CommandLine.h"

#include <glib.h>

namespace drayko::client {

CommandLineInfo ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineInfo info;
  for (const std::string& arg : args) {
    if (arg == "--automation") {
      info.webDriverSession = true;
      continue;
    }
    // A lone "/" or "-" has no name to compare. One leading character is stripped, so "--register"
    // is compared as "-register" and matches nothing.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) continue;
    const char* name = arg.c_str() + 1;
    if (g_ascii_strcasecmp(name, "Embedding") == 0 || g_ascii_strcasecmp(name, "Automation") == 0) {
      info.shellCommand = ShellCommand::Embedding;
    } else if (g_ascii_strcasecmp(name, "Register") == 0 ||
               g_ascii_strcasecmp(name, "Regserver") == 0) {
      info.shellCommand = ShellCommand::Register;
    } else if (g_ascii_strcasecmp(name, "Unregister") == 0 ||
               g_ascii_strcasecmp(name, "Unregserver") == 0) {
      info.shellCommand = ShellCommand::Unregister;
    }
  }
  return info;
}

}  // namespace drayko::client
