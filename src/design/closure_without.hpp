#pragma once
// Closures under a list of dependencies with one left out, as the tests of
// a cover ask: is X -> a implied by the others?
//
// Invariant: every closure here is the closure of its start under exactly
// the dependencies `kept` allows, all but `skip`. A counted closure holds
// the closure of the empty set from the start, fired by every dependency;
// a dependency that closure fired cannot be left out of it, so a closure
// that leaves such a one out is taken from nothing instead (made once, the
// first time it is needed). Any other left out is simply not fired.
//
// Cost: what each closure pays from the caller's budget; the closure from
// nothing is made at most once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/counted_closure.hpp"

namespace fdpreserve {

class ClosureWithout {
 public:
  // Leave `none` as skip to leave nothing out.
  static constexpr std::size_t none = SIZE_MAX;

  ClosureWithout(const IdSetList& lefts, const IdSetList& rights, std::size_t names)
      : lefts_(lefts), rights_(rights), names_(names), from_base_(lefts, rights, names) {}
  ClosureWithout(const ClosureWithout&) = delete;  // it points into itself
  ClosureWithout& operator=(const ClosureWithout&) = delete;

  // The closure of `start` under the dependencies `kept(d)` allows, but
  // `skip`; stopped once `wanted` is held, when given. False when the
  // budget ran out first (see CountedClosure::close).
  template <class Kept>
  bool close(std::span<const AttributeId> start, std::size_t& budget, std::span<const AttributeId> wanted,
             std::size_t skip, Kept kept) {
    const bool fired_by_base = skip != none && from_base_.base_left()[skip] == 0;
    if (fired_by_base && !from_nothing_) from_nothing_.emplace(lefts_, rights_, names_, CountedClosure::Start::nothing);
    current_ = fired_by_base ? &*from_nothing_ : &from_base_;
    return current_->close(
        start, budget, wanted, [](AttributeId) { return true; }, [](AttributeId) {},
        [&](std::uint32_t d) { return d != skip && kept(d); });
  }
  bool close(std::span<const AttributeId> start, std::size_t& budget, std::span<const AttributeId> wanted,
             std::size_t skip) {
    return close(start, budget, wanted, skip, [](std::uint32_t) { return true; });
  }

  // Of the last closure taken.
  bool holds(AttributeId a) const { return current_->holds(a); }
  std::vector<AttributeId> reached() const { return current_->reached(); }

 private:
  const IdSetList& lefts_;
  const IdSetList& rights_;
  std::size_t names_;
  CountedClosure from_base_;
  std::optional<CountedClosure> from_nothing_;
  CountedClosure* current_ = &from_base_;
};

}  // namespace fdpreserve
