/*
 * Computes closures of name sets by counting, for each dependency, the left-side names still
 * missing and firing it at zero. The constructor indexes the dependencies by left-side name and
 * works out the closure of the empty set once; close starts every query from that base. Marks
 * equal to closure_ belong to the current query, so the arrays of marks need clearing only when
 * that counter wraps.
 */
#include "counted_closure.hpp"

#include <algorithm>
#include <cassert>
#include <limits>

namespace fdpreserve {

CountedClosure::CountedClosure(const IdSetList& lefts, const IdSetList& rights, std::size_t names)
    : rights_(rights), base_in_(names, false), stamp_(names, 0), wanted_(names, 0) {
  assert(size(lefts) == size(rights));
  const std::size_t count = size(lefts);
  // The inverted index, by counting: one pass to size it, one to fill it.
  std::vector<Offset> degree(names + 1, 0);
  for (AttributeId a : lefts.ids) ++degree[a + 1];
  // With three names and left sides {0, 2} and {2}, degree is 0, 1, 0, 2, the starts become 0, 1,
  // 1, 3 and the ids 0, 0, 1: name 2 is used by dependencies 0 and 1.
  users_.starts.assign(names + 1, 0);
  for (std::size_t a = 0; a < names; ++a) users_.starts[a + 1] = offset_of(users_.starts[a] + degree[a + 1]);
  users_.ids.resize(lefts.ids.size());
  std::vector<Offset> fill(users_.starts.begin(), users_.starts.end() - 1);
  for (std::size_t d = 0; d < count; ++d)
    for (AttributeId a : at(lefts, d)) users_.ids[fill[a]++] = static_cast<AttributeId>(d);
  base_left_.resize(count);
  for (std::size_t d = 0; d < count; ++d) base_left_[d] = static_cast<std::uint32_t>(at(lefts, d).size());
  left_.assign(count, 0);
  left_stamp_.assign(count, 0);
  // The closure of the empty set, once: what empty left sides give, and
  // what that gives in turn.
  for (std::size_t d = 0; d < count; ++d)
    if (base_left_[d] == 0)
      for (AttributeId b : at(rights, d))
        if (!base_in_[b]) base_in_[b] = true, base_.push_back(b), queue_.push_back(b);
  while (!queue_.empty()) {
    const AttributeId a = queue_.back();
    queue_.pop_back();
    for (AttributeId d : at(users_, a))
      if (--base_left_[d] == 0)
        for (AttributeId b : at(rights, d))
          if (!base_in_[b]) base_in_[b] = true, base_.push_back(b), queue_.push_back(b);
  }
}

void CountedClosure::reach(AttributeId a) {
  if (holds(a)) return;
  stamp_[a] = closure_;
  missing_ -= wanted_[a] == closure_;
  added_.push_back(a);
  queue_.push_back(a);
}

// False means the budget ran out and the result may be incomplete. Given wanted names, the walk
// stops once all are reached, so reached() may then return less than the full closure.
bool CountedClosure::close(std::span<const AttributeId> start, std::size_t& budget, std::span<const AttributeId> wanted) {
  if (closure_ == std::numeric_limits<std::uint32_t>::max()) {
    // The stamps wrap: forget every mark once, in 2^32 closures.
    std::fill(stamp_.begin(), stamp_.end(), 0);
    std::fill(wanted_.begin(), wanted_.end(), 0);
    std::fill(left_stamp_.begin(), left_stamp_.end(), 0);
    closure_ = 0;
  }
  ++closure_;
  added_.clear();
  queue_.clear();
  missing_ = 0;
  for (AttributeId a : wanted)
    if (!base_in_[a]) wanted_[a] = closure_, ++missing_;
  const bool asked = !wanted.empty();
  for (AttributeId a : start) reach(a);
  while (!queue_.empty() && !(asked && missing_ == 0)) {
    const AttributeId a = queue_.back();
    queue_.pop_back();
    for (AttributeId d : at(users_, a)) {
      if (budget == 0) return false;
      --budget;
      // The countdown starts from base_left_, not from the full left side: if {a, b} is a left
      // side and a is in the base, reaching b alone fires it.
      if (left_stamp_[d] != closure_) left_stamp_[d] = closure_, left_[d] = base_left_[d];
      if (--left_[d] != 0) continue;
      for (AttributeId b : at(rights_, d)) reach(b);
      budget -= std::min(budget, at(rights_, d).size());
    }
  }
  return true;
}

std::vector<AttributeId> CountedClosure::reached() const {
  std::vector<AttributeId> out(base_);
  out.insert(out.end(), added_.begin(), added_.end());
  return out;
}

}  // namespace fdpreserve
