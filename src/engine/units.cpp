#include "engine/units.hpp"

#include <algorithm>
#include <numeric>

namespace fdpreserve::detail {

namespace {

struct UnionFind {
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  std::uint32_t find(std::uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void unite(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
  std::vector<std::uint32_t> parent;
};

}  // namespace

Units::Units(const IdSetList& components, ComponentLookup& lookup, std::size_t names, const IdSetList& lefts,
             const IdSetList& rights, const Index& used_by, bool merge)
    : n_(names) {
  find_base(lefts, rights, used_by);
  form_units(components, lookup, lefts, rights, merge);
}

void Units::find_base(const IdSetList& lefts, const IdSetList& rights, const Index& used_by) {
  // Without dependencies of empty left sides the closure is empty, and
  // base_ stays empty.
  bool any_empty = false;
  for (std::size_t k = 0; k < size(lefts) && !any_empty; ++k) any_empty = at(lefts, k).empty();
  if (!any_empty) return;
  base_.assign(n_, 0);
  std::vector<AttributeId> pending;
  std::vector<std::uint32_t> missing(size(lefts));
  for (std::size_t k = 0; k < size(lefts); ++k) {
    missing[k] = static_cast<std::uint32_t>(at(lefts, k).size());
    if (missing[k] == 0)
      for (AttributeId r : at(rights, k))
        if (!base_[r]) base_[r] = 1, pending.push_back(r);
  }
  while (!pending.empty()) {
    const AttributeId a = pending.back();
    pending.pop_back();
    for (std::uint32_t k : at(used_by, a))
      if (--missing[k] == 0)
        for (AttributeId r : at(rights, k))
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

void Units::form_units(const IdSetList& components, ComponentLookup& lookup, const IdSetList& lefts,
                       const IdSetList& rights, bool merge) {
  if (merge && may_have_one_name_cycle(lefts, rights, n_)) class_ = one_name_classes(lefts, rights, n_);
  // Often no two attributes determine each other through one-name
  // dependencies (the classes are numbered densely, so there are n_ of
  // them): every unit is then one attribute, and arrays of classes and
  // units would only repeat the attribute ids.
  std::uint32_t units = 0;
  if (n_ == 0 || class_.empty() || *std::max_element(class_.begin(), class_.end()) + std::size_t{1} == n_) {
    class_ = std::vector<std::uint32_t>();  // its room too: "= {}" would keep it
    are_attributes_ = true;
    units = static_cast<std::uint32_t>(n_);
  } else {
    UnionFind merged(n_);
    std::vector<std::uint32_t> first_in(n_, kNone), stamp(n_, kNone);
    for (std::size_t c = 0; c < size(components); ++c)
      for (AttributeId a : at(components, c)) {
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
  }
  count_ = units;
  // A unit in the closure of the empty set is in Z from the start, when
  // it lies in a component (a unit of several members always does).
  if (base_.empty()) return;
  base_unit_.assign(units, 0);
  if (!are_attributes_) base_member_.assign(units, kNone);
  for (std::size_t a = 0; a < n_; ++a)
    if (in_base(a) && !lookup.holding(static_cast<AttributeId>(a)).empty()) {
      base_unit_[unit_of(static_cast<AttributeId>(a))] = 1;
      if (!are_attributes_) base_member_[unit_of(static_cast<AttributeId>(a))] = static_cast<AttributeId>(a);
    }
}

}  // namespace fdpreserve::detail
