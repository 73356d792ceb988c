#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace server::lists {

// `platform-server fill orders --mobile M [--count N] [--data DIR]`: gives the company of the user
// with that mobile number a large order history for benchmarks and demonstrations. args are the
// words after "fill". Returns the process exit code.
int RunFillCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace server::lists
