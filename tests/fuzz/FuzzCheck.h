// What a fuzz target does when an input breaks one of its invariants: say which and abort, which
// both the fuzzing engine and the replay test report as a failure with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Require(bool holds, const char* invariant) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
  }
}

}  // namespace fuzz
