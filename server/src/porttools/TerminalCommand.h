#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::porttools {

// `platform-server terminal container add|list ...`: records what a terminal reports about a
// container and shows the records. args are the words after "terminal". Returns the exit code.
int RunTerminalCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::porttools
