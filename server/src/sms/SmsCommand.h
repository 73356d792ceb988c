#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::sms {

// `platform-server sms list [--mobile M] [--data DIR]`: the text messages the stand-in has sent,
// oldest first, so that a code or a default password can be read on the server's machine. args
// are the words after "sms". Returns the process exit code.
int RunSmsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::sms
