#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::orders {

inline constexpr const char* kOrderListUsage = "usage: platform-server order list [--data DIR]\n";

// `platform-server order list ...` for people running the stand-in. args are the words after
// "order". Returns the process exit code.
int RunOrderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::orders
