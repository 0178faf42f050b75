#pragma once
// The fast preservation engine. It gives the same verdict as the
// pass-by-pass test on every input, but works on dense attribute ids with
// incremental, counter-based closures, so its cost grows with the size of
// the input rather than with its square or cube in typical cases.

#include <cstddef>
#include <optional>

#include "schema.hpp"

namespace fdpreserve {

// Index (0-based, in input order) of the first dependency that the
// decomposition does not preserve, or nothing when it preserves them all.
std::optional<std::size_t> first_unpreserved(const Schema& schema);

}  // namespace fdpreserve
