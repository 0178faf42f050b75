/*
 * Tests by repeated passes over name sets whether the components preserve each dependency: its
 * left side is grown component by component, and its right side must lie in the result.
 */
#include "preservation.hpp"

#include "closure.hpp"
#include "set_ops.hpp"

namespace fdpreserve {

AttributeSet grown_by_passes(const AttributeSetList& components,
                             const AttributeSetList& dependencies,
                             const AttributeSet& left) {
  AttributeSet grown = left;
  for (;;) {
    const AttributeSet before = grown;
    for (const AttributeSet& component : components) {
      const AttributeSet reachable =
          lez(dependencies, inters(grown, component));
      grown = unio(grown, inters(reachable, component));
    }
    // A component late in the list can add names that an earlier one needed, so only a whole pass
    // without gain ends the growth.
    if (grown == before) return grown;
  }
}

std::optional<std::size_t> first_unpreserved_by_passes(
    const AttributeSetList& components, const AttributeSetList& dependencies) {
  const std::size_t count = dependencies.size() / 2;
  for (std::size_t k = 0; k < count; ++k) {
    const AttributeSet grown =
        grown_by_passes(components, dependencies, dependencies[2 * k]);
    if (!partof(dependencies[2 * k + 1], grown)) return k;
  }
  return std::nullopt;
}

}  // namespace fdpreserve
