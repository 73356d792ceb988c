// The client's command line: the automation switches of the system's parser ("/" or "-" and a
// name, any letter case) and our own "--automation" for a WebDriver session.
#pragma once

#include <string>
#include <vector>

namespace drayko::client {

enum class ShellCommand {
  Normal,      // no switch: register the automation object, then run the window
  Embedding,   // "Embedding" or "Automation": started by the automation system
  Register,    // "Register" or "Regserver": register, then end without a window
  Unregister,  // "Unregister" or "Unregserver": unregister, then end without a window
};

struct CommandLineInfo {
  ShellCommand shellCommand = ShellCommand::Normal;
  bool webDriverSession = false;  // "--automation": a WebKitWebDriver session drives the window
};

// `args` excludes the program name. Of several switches the last one counts.
CommandLineInfo ParseCommandLine(const std::vector<std::string>& args);

}  // namespace drayko::client
