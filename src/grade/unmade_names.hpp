#pragma once
// A lossy join found without a chase. Invariant: the chase changes a
// column only where a dependency gives its name, that is, holds it on its
// right side and not on its left (rows that agree on a left side agree on
// its names already). A name that no dependency gives keeps its column as
// the tableau starts it: a row is distinguished there exactly when its
// component holds the name. So a row distinguished on every name of the
// components is a component that holds every name no dependency gives, and
// where no component holds them all the join is lossy, whatever the chase
// would do: two such names that no one component holds together are
// enough, a name in one component only and another in another.
//
// What it saves: on a file where that is so, the chase need not run unless
// its tableau is to be shown (within a report's cells), however many cells
// it would make: a grid of components, a star, a chain with two heads, all
// of which ran past the chase's budget or near it.
//
// The cost: one pass over the dependencies' right sides and one over the
// components, a byte a name.

#include <cstddef>
#include <cstdint>

#include "schema.hpp"

namespace fdpreserve {

// Whether no component holds every name of the components that no
// dependency gives (false when every such name is given, or there is none).
// Dependency k is lefts[k] -> rights[k], each side a sorted set of ids
// below `names`.
bool unmade_names_apart(const IdSetList& components, std::size_t names, const IdSetList& lefts,
                        const IdSetList& rights);

// The first component that holds every name of the components that no
// dependency gives (the first component, when every name is given): the
// row that may become whole. kNone when none may, and the join is lossy.
std::uint32_t row_that_may_be_whole(const IdSetList& components, std::size_t names, const IdSetList& lefts,
                                    const IdSetList& rights);

}  // namespace fdpreserve
