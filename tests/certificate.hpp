#pragma once
// An explanation checked against the definitions alone, with the textbook
// closure and the pass-by-pass algorithm: every step replays, every lost
// dependency's closure is closed and misses its right side, the repair
// repairs, and the verdict is the passes' own. Slow by design: for small
// inputs.

#include <string>
#include <string_view>

#include "explain.hpp"

namespace fdpreserve {

// What is wrong with the explanation of `input`, or empty when nothing is.
std::string certificate_fault(std::string_view input, const Explanation& explanation);

}  // namespace fdpreserve
