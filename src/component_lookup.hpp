#pragma once
// Which components hold an attribute, and whether one component holds a
// whole dependency: the cheap, exact test that settles most dependencies of
// real files before any closure is taken.

#include <cstdint>
#include <span>
#include <vector>

#include "graph.hpp"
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

  // Whether some component holds every attribute of both sides (sorted).
  bool one_holds(std::span<const AttributeId> left, std::span<const AttributeId> right) const;

 private:
  const IdSetList* components_;
  Index holding_;
  // With at most 64 components, a word per attribute with a bit per
  // component that holds it: the test is then a few ANDs.
  std::vector<std::uint64_t> masks_;
};

// Y inside X, or X and Y together inside one component: the dependency
// then holds in that component's projection.
bool trivially_preserved(std::span<const AttributeId> left, std::span<const AttributeId> right,
                         const ComponentLookup& lookup);

}  // namespace fdpreserve
