#pragma once
// The dependency-preservation test in its plain form, pass by pass over the
// components.

#include <cstddef>
#include <optional>
#include <string_view>

#include "attribute_set.hpp"
#include "verdict.hpp"  // the verdict line, once read from here

namespace fdpreserve {

// Index (0-based, in input order) of the first dependency that the
// decomposition does not preserve, or nothing when it preserves them all.
// Straightforward and slow: every closure is recomputed from scratch. It is
// the reference the fast engine is checked against.
std::optional<std::size_t> first_unpreserved_by_passes(
    const AttributeSetList& components, const AttributeSetList& dependencies);

// The set that the k-th dependency's left side grows to through the
// components: what its right side must lie in to be preserved.
AttributeSet grown_by_passes(const AttributeSetList& components,
                             const AttributeSetList& dependencies,
                             const AttributeSet& left);

}  // namespace fdpreserve
