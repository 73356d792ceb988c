#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::orders {

// `platform-server order list ...` for people running the stand-in. args are the words after
// "order". Returns the process exit code.
int RunOrderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::orders
