// What checks need beyond the units: the reachability labels, the index
// of makers, the visit orders, and the per-check arrays, each sized once
// when the first check needs it (see prepare_checks); and the test of a
// check that ends before any growth (units_cover).

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine_core.hpp"

namespace fdpreserve::detail {

bool Engine::units_cover(std::span<const AttributeId> left, std::span<const AttributeId> right) {
  std::vector<UnitId>& units = unit_scratch_;
  units.clear();
  for (AttributeId a : left) units.push_back(unit_of(a));
  std::sort(units.begin(), units.end());
  return std::all_of(right.begin(), right.end(), [&](AttributeId y) {
    const UnitId u = unit_of(y);
    return in_base_unit(u) || std::binary_search(units.begin(), units.end(), u);
  });
}

void Engine::prepare_checks() {
  if (prepared_) return;
  prepared_ = true;
  // Without labels every attribute may reach every other: all labels
  // equal pass every test.
  if (use_.labels) {
    label_ = reach_labels(DependencyGraph{used_by_, lefts_, rights_, n_}, n_);
  } else {
    label_.assign(n_, ReachLabel{});
  }
  made_by_ = makers_by_left(lefts_, rights_, n_);
  find_sparse_components();
  order_sink_components();
  const std::size_t units = units_.count();
  in_z_ = UnitMarks(units);
  wanted_ = UnitMarks(units);
  producer_.assign(units, 0);  // read only for units of Z, which set it
  learned_.prepare(units);
  seen_size_ = ZeroedArray<std::uint32_t>(size(components_));
  seen_entered_ = ZeroedArray<std::uint32_t>(size(components_));
  if (proofs_) proofs_->prepare(units_, n_);
  closure_.prepare();
}

}  // namespace fdpreserve::detail
