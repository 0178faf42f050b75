#pragma once
// The dependency-preservation test in its plain form, pass by pass over the
// components, and the verdict line it leads to.

#include <cstddef>
#include <optional>
#include <string_view>

#include "attribute_set.hpp"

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

inline constexpr std::string_view kPreserved = "fuggosegorzo";
inline constexpr std::string_view kNotPreserved = "nem fuggosegorzo";

// What the verdict's words say, for readers who do not read Hungarian.
inline std::string_view verdict_meaning(bool preserved) {
  return preserved ? "the decomposition preserves the dependencies"
                   : "the decomposition does not preserve the dependencies";
}

inline std::string_view verdict_text(bool preserved) {
  return preserved ? kPreserved : kNotPreserved;
}

}  // namespace fdpreserve
