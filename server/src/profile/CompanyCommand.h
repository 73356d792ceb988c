#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::profile {

// `platform-server company list|certify|reject ...`: the operator reviews the companies that
// asked for certification and decides. args are the words after "company"; returns the exit code.
int RunCompanyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::profile
