#pragma once
// Which components hold an attribute, and whether one component holds a
// whole dependency: the cheap, exact test that settles most dependencies of
// real files before any closure is taken.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <span>
#include <utility>
#include <vector>

#include "core/graph.hpp"
#include "schema.hpp"

namespace fdpreserve {

class ComponentLookup {
 public:
  // `attributes` bounds the ids asked about later; larger ids are in no
  // component (names first seen after the components).
  ComponentLookup(const IdSetList& components, std::size_t attributes);

  // The components that hold an attribute, in input order.
  std::span<const std::uint32_t> holding(AttributeId id) const {
    return id < size(holding_) ? at(holding_, id) : std::span<const std::uint32_t>();
  }

  // The same for every attribute below `attributes`, as one index.
  const Index& holding_index() const { return holding_; }

  // Whether some component holds every attribute of both sides (sorted);
  // false may also mean "not found within the scan budget".
  // `components` are the ones the lookup was made from (they may have
  // moved since). Not const: it may index an attribute that is in many
  // components.
  bool one_holds(const IdSetList& components, std::span<const AttributeId> left,
                 std::span<const AttributeId> right) {
    return one_holding(components, left, right).has_value();
  }

  // The index of a component that holds them, if any. Nothing may also
  // mean that finding one would cost more than the scans left allow (see
  // component_lookup.cpp): callers take it as "not known to be inside".
  std::optional<std::uint32_t> one_holding(const IdSetList& components, std::span<const AttributeId> left,
                                           std::span<const AttributeId> right);

  // Once no more dependencies are tested: what only the tests read goes
  // (the partners indexed, up to a pair per name occurrence of the
  // components), and holding() stays for the stages after them. A later
  // test would index partners again.
  void tests_done();

 private:
  // For an attribute in many components: (another attribute in many
  // components, a component that holds both), sorted, over all its
  // components.
  using Partners = std::vector<std::pair<AttributeId, std::uint32_t>>;
  const Partners* partners_of(const IdSetList& components, AttributeId pivot);

  Index holding_;
  // The pivots met, each with its place in partners_ or kRefused. They are
  // in more than kScan components each, so they are few beside the
  // attributes, and an array per attribute would cost more than them all.
  std::unordered_map<AttributeId, std::uint32_t> partners_index_;
  std::vector<Partners> partners_;
  std::size_t partners_budget_ = 0;  // pairs that may still be indexed
  std::size_t scan_budget_ = 0;      // candidates that long scans may still test
  // With at most 64 components, a word per attribute with a bit per
  // component that holds it: the test is then a few ANDs.
  std::vector<std::uint64_t> masks_;
};

// Whether a component (sorted) holds both sides; `looked` counts the names
// looked up.
bool holds_all(std::span<const AttributeId> component, std::span<const AttributeId> left,
               std::span<const AttributeId> right, std::size_t& looked);

// Y inside X, or X and Y together inside one component: the dependency
// then holds in that component's projection.
bool trivially_preserved(const IdSetList& components, std::span<const AttributeId> left,
                         std::span<const AttributeId> right, ComponentLookup& lookup);

}  // namespace fdpreserve
