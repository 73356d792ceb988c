#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::orders {

// `platform-server wallet credit ...` and `platform-server order list ...` for people running the
// stand-in. args are the words after "wallet" or "order". Returns the process exit code.
int RunWalletCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunOrderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::orders
