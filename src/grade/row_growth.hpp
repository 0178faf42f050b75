#pragma once
// A lossless join found by one row's growth, before any chase. Invariant:
// Z is a set of names on which row r of the tableau is distinguished after
// the steps recorded so far, and each step is a step of the chase:
// dependency X -> Y with row r and a row j whose component holds X and a
// name y of Y, where X lies in Z. The two rows agree on X (both are
// distinguished there), so the step makes them agree on Y, and row r
// distinguished on y as row j is. When Z holds every name of the
// components, the join is lossless, and the steps replayed in order on the
// starting tableau make row r whole.
//
// It never says lossy: it takes the other rows as their components start
// them, not what they gain or the values they come to share, so where it
// falls short the chase decides. What it decides at once are the shapes
// that take the chase the most cells, where every row takes every name
// (a star whose hub gives each spoke, names shared by every component),
// and chains, whose head row grows link by link.
//
// The cost: a dependency fires once, when Z comes to hold its left side (a
// count per dependency); for each name of its right side outside Z, the
// components of the rarest name of X and y are looked at, each by a
// search per name. That is held to `work` looks at a name, past which
// nothing is found.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/graph.hpp"
#include "join.hpp"
#include "schema.hpp"

namespace fdpreserve {

struct RowGrowth {
  bool whole = false;              // row r came to be distinguished on every name of the components
  std::vector<ChaseStep> steps;    // given when whole: rows[0] is r
};

// Row `row`'s growth toward the names the components hold (`held`);
// `holding` lists each name's components in order. Dependency k is
// lefts[k] -> rights[k].
RowGrowth grow_row(const IdSetList& components, const NamesHeld& held, const IdSetList& lefts,
                   const IdSetList& rights, const IdSetList& holding, std::uint32_t row, std::size_t work);

}  // namespace fdpreserve
