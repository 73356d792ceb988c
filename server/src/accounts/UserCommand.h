#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::accounts {

// `platform-server user add|list ...` for people running the stand-in. args are the words after
// "user". Returns the process exit code; messages go to out and err.
int RunUserCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace server::accounts
