#pragma once
// The plain growth of Z through the components: the repair asks it
// whether components added for earlier lost dependencies save a later one.
// Nothing here decides a verdict or proves one (the engine does both).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/counted_closure.hpp"
#include "core/graph.hpp"
#include "schema.hpp"

namespace fdpreserve {

// The growth of Z through the components, with closures under all the
// dependencies, written plainly.
class Growth {
 public:
  // `holding`: for each attribute, the components that hold it.
  // `classes`: each attribute's part of the cycles of one-name left sides
  // (one_name_classes); a member of a part that Z meets in a component is
  // added without taking a closure.
  Growth(const IdSetList& components, const Index& holding, const IdSetList& lefts, const IdSetList& rights,
         std::size_t attributes, std::vector<std::uint32_t> classes)
      : components_(components), lefts_(lefts), rights_(rights), n_(attributes),
        holding_(holding), in_z_(attributes, 0), class_(std::move(classes)),
        class_seen_(attributes, 0) {
    for (std::size_t k = 0; k < size(lefts); ++k)
      if (at(lefts, k).empty()) empty_left_.push_back(static_cast<std::uint32_t>(k));
  }

  // Grows Z from `start` through the given components (the file's and any
  // added ones), until `target` is covered or, without a target, to the
  // end. Z is left in z().
  void grow(std::span<const AttributeId> start, const std::span<const AttributeId>* target,
            const IdSetList& extra = {});

  // Work (members scanned, dependencies counted) that growths may take in
  // all; past it a growth stops short and says so (exhausted), its Z
  // then a part of the closure.
  void set_budget(std::size_t budget) { budget_ = budget; }
  bool exhausted() const { return exhausted_; }

  const std::vector<AttributeId>& z() const { return z_; }
  const std::vector<std::uint32_t>& classes() const { return class_; }

 private:
  const IdSetList& components_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  std::size_t n_;
  const Index& holding_;
  // Closures under every dependency, from the closure of the empty set:
  // made by the first closure taken, since many explanations take none.
  std::optional<CountedClosure> closure_;
  std::vector<std::uint32_t> empty_left_;
  std::vector<std::size_t> in_z_;
  std::size_t z_generation_ = 0;
  std::vector<AttributeId> z_;
  std::vector<std::uint32_t> class_;
  std::vector<std::size_t> class_seen_;
  std::size_t class_generation_ = 0;
  std::vector<std::size_t> queued_;
  std::vector<std::uint32_t> work_, dirty_goals_;
  std::vector<std::size_t> goal_;  // per component, its state as a goal of this growth
  std::vector<AttributeId> from_, wanted_, rest_, gained_;
  std::size_t budget_ = SIZE_MAX, spent_ = 0;
  bool exhausted_ = false;
};

}  // namespace fdpreserve
