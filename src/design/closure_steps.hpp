#pragma once
// The closure of a set of names under a list of dependencies, step by step:
// which dependency gave which names, in the order they were given, so
// that a reader can follow it as a textbook does (X+ = X, then X -> Y adds
// ..., until nothing more fires).
//
// Cost: one counted closure from nothing: each left-side occurrence and
// each name a right side gives is paid once from the budget; the steps
// list each name of the closure once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct ClosureStep {
  std::uint32_t dependency = 0;     // lefts[dependency] -> rights[dependency]
  std::vector<AttributeId> added;   // the names of its right side not held before, in its order
};

struct ClosureSteps {
  std::vector<AttributeId> closure;  // the start (each once), then in the order given
  std::vector<ClosureStep> steps;
  bool complete = true;  // false: the budget ran out, and the closure is what was reached
};

ClosureSteps closure_steps(const IdSetList& lefts, const IdSetList& rights, std::size_t names,
                           std::span<const AttributeId> start, std::size_t budget);

}  // namespace fdpreserve
