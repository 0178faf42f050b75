#include "component_lookup.hpp"

#include <algorithm>

namespace fdpreserve {

ComponentLookup::ComponentLookup(const IdSetList& components, std::size_t attributes)
    : components_(&components), holding_(sets_holding(components, attributes)) {
  if (size(components) > 64) return;
  masks_.assign(attributes, 0);
  for (std::size_t c = 0; c < size(components); ++c)
    for (AttributeId id : at(components, c))
      if (id < attributes) masks_[id] |= std::uint64_t{1} << c;
}

// Every component that holds the whole dependency holds its attribute that
// is in the fewest components, so those few are the only candidates; each
// is tested by binary search. The cost is the shortest list times the
// dependency's size times a logarithm, and never more than a scan of the
// components that hold one of its attributes.
bool ComponentLookup::one_holds(std::span<const AttributeId> left,
                                std::span<const AttributeId> right) const {
  if (!masks_.empty()) {
    std::uint64_t common = ~std::uint64_t{0};
    for (AttributeId id : left) common &= id < masks_.size() ? masks_[id] : 0;
    for (AttributeId id : right) common &= id < masks_.size() ? masks_[id] : 0;
    return common != 0 && !(left.empty() && right.empty());
  }
  std::span<const std::uint32_t> candidates;
  bool first = true;
  for (std::span<const AttributeId> side : {left, right})
    for (AttributeId id : side) {
      const auto list = holding(id);
      if (first || list.size() < candidates.size()) candidates = list;
      first = false;
    }
  for (std::uint32_t c : candidates) {
    const auto component = at(*components_, c);
    const auto inside = [&](AttributeId id) {
      return std::binary_search(component.begin(), component.end(), id);
    };
    if (std::all_of(left.begin(), left.end(), inside) && std::all_of(right.begin(), right.end(), inside))
      return true;
  }
  return false;
}

bool trivially_preserved(std::span<const AttributeId> left, std::span<const AttributeId> right,
                         const ComponentLookup& lookup) {
  return std::includes(left.begin(), left.end(), right.begin(), right.end()) ||
         lookup.one_holds(left, right);
}

}  // namespace fdpreserve
