#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::orderlife {

// `platform-server order advance|cancel|charge|settle ...`: the operator plays the life of an
// order. IsOrderLifeCommand tells whether the words after "order" are for this command rather
// than `order list`: everything else is, so that --help and an unknown word get the usage of the
// whole order group. args are the words after "order". Returns the process exit code.
bool IsOrderLifeCommand(const std::vector<std::string>& args);
int RunOrderLifeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::orderlife
