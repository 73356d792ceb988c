/*
 * Checks how ParseCommandLine maps switches to a shell command, and that the WebDriver switch sets
 * its own flag without changing that command.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

using drayko::client::ParseCommandLine;
using drayko::client::ShellCommand;

TEST(CommandLineTest, SwitchesAreParsedWithoutCaseAfterSlashOrDash) {
  const std::vector<std::pair<std::vector<std::string>, ShellCommand>> cases = {
      {{}, ShellCommand::Normal},
      {{"/Embedding"}, ShellCommand::Embedding},
      {{"-automation"}, ShellCommand::Embedding},
      {{"/REGISTER"}, ShellCommand::Register},
      {{"-regserver"}, ShellCommand::Register},
      {{"/Unregister"}, ShellCommand::Unregister},
      {{"-UnRegServer"}, ShellCommand::Unregister},
      {{"Register"}, ShellCommand::Normal},            // no switch character: a file name
      {{"/Registers"}, ShellCommand::Normal},          // whole names only
      {{"/Register", "/Unregserver"}, ShellCommand::Unregister},  // the last one counts
  };
  for (const auto& [args, expected] : cases) {
    // The guard is needed because back() on an empty vector is undefined, and the first case has
    // no arguments.
    EXPECT_EQ(ParseCommandLine(args).shellCommand, expected) << (args.empty() ? "" : args.back());
  }
}

TEST(CommandLineTest, WebDriverSwitchIsSeparateFromTheAutomationSwitch) {
  // The double dash matters: -Automation with a single dash counts as the case-blind automation
  // switch, so it must not start a WebDriver session.
  const auto info = ParseCommandLine({"--automation"});
  EXPECT_TRUE(info.webDriverSession);
  EXPECT_EQ(info.shellCommand, ShellCommand::Normal);
  EXPECT_FALSE(ParseCommandLine({"-Automation"}).webDriverSession);
}

}  // namespace
