#pragma once
// Which components another holds: the later of two equal ones, and any
// that a larger one holds. A design drops them: they add nothing to the
// join, and whatever they preserve the larger one preserves.
//
// Cost: a component is compared only with those that hold its rarest name,
// each comparison paid by the other's size from the budget; past it the
// rest are kept (harmless: a component held by another is still a
// component of a lossless, preserving design).

#include <cstddef>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

// Each sorted, names below `names`. False for each when nothing is held.
// `complete` is cleared when the budget ran out.
std::vector<bool> held_by_another(const std::vector<std::vector<AttributeId>>& components, std::size_t names,
                                  std::size_t& budget, bool& complete);

}  // namespace fdpreserve
