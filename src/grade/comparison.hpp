#pragma once
// A file's own dependencies against a reference's, by meaning: the same
// set, an equivalent one (each implies every dependency of the other), or a
// changed one, with each dependency of either side that the other does not
// imply and the closure that shows it.
//
// Cost: a dependency found verbatim (as a pair of sets) on the other side,
// or trivial, costs no closure; every other one costs one counted closure
// under the other side's dependencies, which stops once its right side is
// reached (a difference's closure runs to the end, and is what the report
// shows). The closures together may look at
// 16 inverted-index entries per name occurrence of both lists, plus 2^22
// (a class of textbook answers never comes near it); past that the rest is
// not compared and the answer says so. The differences listed name at most
// as many names as both lists hold, plus 4096; the rest are counted.

#include <vector>

#include "explain.hpp"
#include "format/positions.hpp"
#include "schema.hpp"

namespace fdpreserve {

struct ComparisonLimits {
  std::size_t work = 0;   // 0: 16 per name occurrence, plus 2^22
  std::size_t names = 0;  // 0: one per name occurrence, plus 4096
};

// Each side: its names, its dependencies, and where each begins.
DependencyComparison compare_dependencies(const Schema& file, const Positions& file_at,
                                          const Schema& reference, const Positions& reference_at,
                                          const ComparisonLimits& limits = {});

}  // namespace fdpreserve
