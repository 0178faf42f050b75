#pragma once
// The fast preservation engine. It gives the same verdict as the
// pass-by-pass test on every input, but works on dense attribute ids with
// counter-based closures that stop as soon as they have what they are for,
// and remembers the closures of single attributes, so that its cost grows
// with the size of the input rather than with its square or cube in
// typical cases.

#include <cstddef>
#include <optional>

#include "schema.hpp"

namespace fdpreserve {

struct EngineLimits {
  // Memory for remembered closures (one bit per attribute each); past it the
  // engine recomputes instead of remembering.
  std::size_t cache_bytes = std::size_t{256} << 20;
};

// Index (0-based, in input order) of the first dependency that the
// decomposition does not preserve, or nothing when it preserves them all.
std::optional<std::size_t> first_unpreserved(const Schema& schema,
                                             const EngineLimits& limits = {});

}  // namespace fdpreserve
