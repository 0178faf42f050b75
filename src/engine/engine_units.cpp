// Preparation: the closure of the empty set, F-classes and the units they
// merge into, and the reachability labels. Invariant: a unit is a set of
// attributes of one F-class joined through shared components, so its
// members determine each other under G; Z holds whole units. With units
// off, every attribute is its own unit and F-classes are not used.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine_core.hpp"

namespace fdpreserve::detail {

void Engine::find_base() {
  // Without dependencies of empty left sides the closure is empty, and
  // base_ stays empty.
  bool any_empty = false;
  for (std::size_t k = 0; k < size(lefts_) && !any_empty; ++k) any_empty = at(lefts_, k).empty();
  if (!any_empty) return;
  base_.assign(n_, 0);
  std::vector<AttributeId> pending;
  std::vector<std::uint32_t> missing(size(lefts_));
  for (std::size_t k = 0; k < size(lefts_); ++k) {
    missing[k] = static_cast<std::uint32_t>(at(lefts_, k).size());
    if (missing[k] == 0)
      for (AttributeId r : at(rights_, k))
        if (!base_[r]) base_[r] = 1, pending.push_back(r);
  }
  while (!pending.empty()) {
    const AttributeId a = pending.back();
    pending.pop_back();
    for (std::uint32_t k : at(used_by_, a))
      if (--missing[k] == 0)
        for (AttributeId r : at(rights_, k))
          if (!base_[r]) base_[r] = 1, pending.push_back(r);
  }
  // Without such attributes every left-side name counts, and the counts
  // are the left sides' sizes.
  if (std::find(base_.begin(), base_.end(), 1) != base_.end()) {
    initial_missing_ = std::move(missing);
  } else {
    base_ = std::vector<std::uint8_t>();  // its room too: "= {}" would keep it
  }
}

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
  const std::size_t units = units_are_attributes_ ? n_ : size(members_);
  in_z_ = UnitMarks(units);
  wanted_ = UnitMarks(units);
  producer_.assign(units, kNone);
  first_rule_.assign(units, kNone);
  rules_on_.assign(units, 0);
  seen_size_.assign(size(components_), 0);
  seen_entered_.assign(size(components_), 0);
  reached_ = SearchMarks(n_);
  if (tracing_) {
    via_.assign(units, kNone);
    entry_.assign(units, kNone);
    cited_attribute_.assign(units, kNone);
    shown_ = Marks(n_);
    body_units_ = UnitMarks(units);
    from_left_ = UnitMarks(units);
    cited_ = UnitMarks(units);
    cited_by_.assign(units, kNone);
    needed_ = UnitMarks(units);
    for (std::size_t a = 0; a < n_; ++a)
      if (in_base_unit(unit_of(static_cast<AttributeId>(a)))) base_held_.push_back(static_cast<AttributeId>(a));
  }
  counters_.resize(size(lefts_));
  for (std::size_t k = 0; k < counters_.size(); ++k) counters_[k] = initial_missing(static_cast<std::uint32_t>(k));
}

void Engine::form_units() {
  if (use_.units) class_ = one_name_classes(lefts_, rights_, n_);
  // Often no two attributes determine each other through one-name
  // dependencies (the classes are numbered densely, so there are n_ of
  // them): every unit is then one attribute, and arrays of classes and
  // units would only repeat the attribute ids.
  std::uint32_t units = 0;
  if (n_ == 0 || class_.empty() || *std::max_element(class_.begin(), class_.end()) + std::size_t{1} == n_) {
    class_ = std::vector<std::uint32_t>();  // its room too: "= {}" would keep it
    units_are_attributes_ = true;
    units = static_cast<std::uint32_t>(n_);
  } else {
    UnionFind merged(n_);
    std::vector<std::uint32_t> first_in(n_, kNone), stamp(n_, kNone);
    for (std::size_t c = 0; c < size(components_); ++c)
      for (AttributeId a : at(components_, c)) {
        const std::uint32_t f = class_[a];
        if (stamp[f] != c) {
          stamp[f] = static_cast<std::uint32_t>(c);
          first_in[f] = a;
        } else {
          merged.unite(first_in[f], a);
        }
      }
    unit_.assign(n_, kNone);
    for (std::size_t a = 0; a < n_; ++a) {
      const std::uint32_t root = merged.find(static_cast<std::uint32_t>(a));
      if (unit_[root] == kNone) unit_[root] = units++;
      unit_[a] = unit_[root];
    }
    members_ = group_by(unit_, units);
    class_member_.assign(n_, kNone);
  }
  // A unit in the closure of the empty set is in Z from the start, when
  // it lies in a component (a unit of several members always does).
  if (base_.empty()) return;
  base_unit_.assign(units, 0);
  if (tracing_) base_member_.assign(units, kNone);
  for (std::size_t a = 0; a < n_; ++a)
    if (in_base(a) && !lookup_.holding(static_cast<AttributeId>(a)).empty()) {
      base_unit_[unit_of(static_cast<AttributeId>(a))] = 1;
      if (tracing_) base_member_[unit_of(static_cast<AttributeId>(a))] = static_cast<AttributeId>(a);
    }
}

}  // namespace fdpreserve::detail
