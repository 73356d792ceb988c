#pragma once

#include <cstddef>

namespace server::http {

// Raises the process's soft limit on open descriptors to its hard limit (the service unit sets
// that) and returns the soft limit then in force.
std::size_t RaiseDescriptorLimit();

// The connections a server may hold open with `descriptors` in all: each may also hold a file
// it sends, and the store, the logs and the listening socket keep a few of their own.
std::size_t ConnectionCapFor(std::size_t descriptors);

}  // namespace server::http
