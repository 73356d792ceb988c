#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::orderlife {

// `platform-server order advance|cancel|charge|settle ...`: the operator plays the life of an
// order. IsOrderLifeCommand tells whether the word after "order" is one of these; args are the
// words after "order". Returns the process exit code.
bool IsOrderLifeCommand(const std::vector<std::string>& args);
int RunOrderLifeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::orderlife
