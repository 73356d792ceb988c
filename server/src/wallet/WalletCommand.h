#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::wallet {

// `platform-server wallet credit|transfers|approve|reject ...` and `platform-server payment
// confirm TRADE` for people running the stand-in. args are the words after "wallet" or
// "payment". Returns the process exit code; messages go to out and err.
int RunWalletCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunPaymentCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::wallet
