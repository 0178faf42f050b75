#pragma once
// The units a check grows Z by, and the closure of the empty set.
//
// Invariant: built once per file and read-only after. A unit is a set of
// attributes of one F-class (a cycle of one-name dependencies: they
// determine each other under F) joined through shared components, so its
// members determine each other under G and Z holds whole units. The
// closure of the empty set, under F, is what every closure holds; a unit
// is in it for G when a component holds one of its members. With units
// switched off, every attribute is its own unit.
//
// The cost: the F-classes are one pass of strongly connected parts over
// the dependencies, the units one union-find pass over the components'
// names, the closure of the empty set one counted closure. Where no two
// attributes merge (most files), no array of units is kept: a unit is then
// the attribute's own number.

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/graph.hpp"
#include "core/ids.hpp"
#include "engine/component_lookup.hpp"
#include "schema.hpp"

namespace fdpreserve::detail {

// A unit: attributes merged because they determine each other. Most are a
// single attribute and carry its number, so the two are kept apart by type.
using UnitId = Id<struct UnitKind>;
using UnitMarks = BasicMarks<UnitId>;
static_assert(!std::is_convertible_v<AttributeId, UnitId> && !std::is_convertible_v<UnitId, AttributeId>,
              "a unit and an attribute are never taken for each other");

class Units {
 public:
  // `merge` off keeps every attribute its own unit.
  Units(const IdSetList& components, ComponentLookup& lookup, std::size_t names, const IdSetList& lefts,
        const IdSetList& rights, const Index& used_by, bool merge);

  std::size_t count() const { return count_; }
  bool are_attributes() const { return are_attributes_; }

  // A unit's members are member_at(p) for p in [member_begin(u), member_end(u)).
  UnitId unit_of(AttributeId a) const { return UnitId{are_attributes_ ? a : unit_[a]}; }
  std::uint32_t member_begin(UnitId u) const { return are_attributes_ ? u.value() : members_.starts[u.value()]; }
  std::uint32_t member_end(UnitId u) const {
    return are_attributes_ ? u.value() + 1 : members_.starts[u.value() + 1];
  }
  AttributeId member_at(std::uint32_t p) const { return are_attributes_ ? p : members_.ids[p]; }
  AttributeId first_member(UnitId u) const { return member_at(member_begin(u)); }
  bool several(UnitId u) const { return member_end(u) - member_begin(u) > 1; }

  // The F-class of a, where units merge (has_classes()).
  bool has_classes() const { return !class_.empty(); }
  std::uint32_t class_of(AttributeId a) const { return class_[a]; }

  // The closure of the empty set, by attribute and by unit.
  bool in_base(AttributeId a) const { return !base_.empty() && base_[a]; }
  bool in_base_unit(UnitId u) const { return !base_unit_.empty() && base_unit_[u]; }
  // A member of a unit of the closure of the empty set that a component
  // holds.
  AttributeId base_member(UnitId u) const { return are_attributes_ ? u.value() : base_member_[u]; }

  // The closure of the empty set as arrays, for a closure's inner loop to
  // read without going through the units (they never change once built):
  // by name, and each dependency's left-side names outside it,
  // what a counted closure starts each counter at (both empty when it is
  // empty; the counts are then the left sides' sizes).
  std::span<const std::uint8_t> base_marks() const { return base_; }
  std::span<const std::uint32_t> initial_counts() const { return initial_missing_; }

 private:
  void find_base(const IdSetList& lefts, const IdSetList& rights, const Index& used_by);
  void form_units(const IdSetList& components, ComponentLookup& lookup, const IdSetList& lefts,
                  const IdSetList& rights, bool merge);

  std::size_t n_;
  std::vector<std::uint8_t> base_;
  std::vector<std::uint32_t> initial_missing_;  // empty when no left side is empty
  // Both empty when are_attributes_; unit_of reads unit_.
  std::vector<std::uint32_t> class_, unit_;
  Index members_;
  bool are_attributes_ = false;
  std::size_t count_ = 0;
  IdArray<UnitId, std::uint8_t> base_unit_;
  IdArray<UnitId, AttributeId> base_member_;
};

}  // namespace fdpreserve::detail
