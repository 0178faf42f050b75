/*
 * Computes closures by counting down, for each dependency, the left-side names not yet reached.
 * close_empty_set builds the base state, take_base stores it, and each later closure calls begin
 * to open a new stamp number and then reach for each name it takes up. Marks count only when their
 * stamp equals closure_, which is why begin must come first.
 */
#include "core/counted_closure.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include "core/graph.hpp"

namespace fdpreserve {

EmptySetClosure close_empty_set(const IdSetList& lefts, const IdSetList& rights, const IdSetList& users,
                                std::size_t names) {
  const std::size_t count = size(lefts);
  EmptySetClosure base;
  base.in.assign(names, false);
  base.left.resize(count);
  const auto add = [&](AttributeId b) {
    if (!base.in[b]) base.in[b] = true, base.names.push_back(b);
  };
  // For {} -> a and a -> b, this loop queues a; the next one lowers the second count from 1 to 0
  // and queues b.
  for (std::size_t d = 0; d < count; ++d) {
    base.left[d] = static_cast<std::uint32_t>(at(lefts, d).size());
    if (base.left[d] == 0)
      for (AttributeId b : at(rights, d)) add(b);
  }
  // The names list is the queue too: each name is taken once, in order.
  for (std::size_t head = 0; head < base.names.size(); ++head)
    for (AttributeId d : at(users, base.names[head]))
      if (--base.left[d] == 0)
        for (AttributeId b : at(rights, d)) add(b);
  return base;
}

// users_ refers to own_users_, so that member must stay declared before it.
CountedClosure::CountedClosure(const IdSetList& lefts, const IdSetList& rights, std::size_t names, Start from)
    : rights_(rights), own_users_(sets_holding(lefts, names)), users_(own_users_), stamp_(names),
      wanted_(names) {
  assert(size(lefts) == size(rights));
  take_base(lefts, rights, names, from);
}

CountedClosure::CountedClosure(const IdSetList& lefts, const IdSetList& rights, const Index& users,
                               std::size_t names)
    : rights_(rights), users_(users), stamp_(names), wanted_(names) {
  assert(size(lefts) == size(rights));
  take_base(lefts, rights, names, Start::empty_set_closure);
}

void CountedClosure::take_base(const IdSetList& lefts, const IdSetList& rights, std::size_t names, Start from) {
  if (from == Start::nothing) {
    base_in_.assign(names, false);
    base_left_.resize(size(lefts));
    for (std::size_t d = 0; d < size(lefts); ++d) {
      base_left_[d] = static_cast<std::uint32_t>(at(lefts, d).size());
      if (base_left_[d] == 0) empty_left_.push_back(static_cast<std::uint32_t>(d));
    }
    // The zeros are never used as counts: close copies base_left_[d] in when a closure first
    // touches d.
    left_ = ZeroedArray<std::uint32_t>(size(lefts));
    left_stamp_ = ZeroedArray<std::uint32_t>(size(lefts));
    return;
  }
  EmptySetClosure base = close_empty_set(lefts, rights, users_, names);
  base_in_ = std::move(base.in);
  base_ = std::move(base.names);
  base_left_ = std::move(base.left);
  left_ = ZeroedArray<std::uint32_t>(size(lefts));
  left_stamp_ = ZeroedArray<std::uint32_t>(size(lefts));
}

void CountedClosure::reach(AttributeId a) {
  if (holds(a)) return;
  stamp_[a] = closure_;
  // Subtracts 1 only for a name this closure wants; the return above lets a name through once, so
  // missing_ cannot drop below zero.
  missing_ -= wanted_[a] == closure_;
  added_.push_back(a);
}

void CountedClosure::begin(std::span<const AttributeId> wanted) {
  // Stamps are compared for equality, so a reused number would revive old marks. After the reset
  // the next closure is 1, and 0 still matches none.
  if (closure_ == std::numeric_limits<std::uint32_t>::max()) {
    // The stamps wrap: forget every mark once, in 2^32 closures.
    std::fill(stamp_.begin(), stamp_.end(), 0);
    std::fill(wanted_.begin(), wanted_.end(), 0);
    std::fill(left_stamp_.begin(), left_stamp_.end(), 0);
    closure_ = 0;
  }
  ++closure_;
  added_.clear();
  missing_ = 0;
  // Base names are already held and are not counted: with a in the base, wanting a and b leaves
  // missing_ at 1.
  for (AttributeId a : wanted)
    if (!base_in_[a] && wanted_[a] != closure_) wanted_[a] = closure_, ++missing_;
}

std::vector<AttributeId> CountedClosure::reached() const {
  std::vector<AttributeId> out(base_);
  out.insert(out.end(), added_.begin(), added_.end());
  return out;
}

}  // namespace fdpreserve
