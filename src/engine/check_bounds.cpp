/*
 * Each name that enters Z is counted down against the dependencies that use it, once for the held
 * rules and once for the outer bound. The arrays are sized in start(), so it must run before
 * entered() or home(). Marks and counts expire when the epoch moves on, while the homes found stay
 * for later checks.
 */
#include "engine/check_bounds.hpp"

#include <algorithm>

namespace fdpreserve::detail {

void CheckBounds::start(std::span<const AttributeId> left) {
  if (home_.empty()) {
    // Made at the first long check only: most files never have one.
    home_.assign(size(lefts_), kUnknown);
    counts_.assign(size(lefts_), Counts{});
    mark_epoch_.assign(n_, 0);
    marks_.assign(n_, 0);
  }
  if (++epoch_ == 0) {
    // Every mark and count is from an earlier epoch once they are all 0.
    std::fill(mark_epoch_.begin(), mark_epoch_.end(), 0);
    std::fill(counts_.begin(), counts_.end(), Counts{});
    epoch_ = 1;
  }
  for (AttributeId a : left)
    if (a < n_) mark(a, kLeft);
  fired_.clear();
  pending_.clear();
  started_ = true;
}

std::uint32_t CheckBounds::home(std::uint32_t k, std::size_t allowance) {
  if (home_[k] != kUnknown) return home_[k];
  const auto left = at(lefts_, k), right = at(rights_, k);
  // Every component that holds the dependency holds its rarest name.
  AttributeId rarest = kNone;
  std::size_t fewest = SIZE_MAX;
  for (std::span<const AttributeId> side : {left, right})
    for (AttributeId a : side)
      if (lookup_.holding(a).size() < fewest) rarest = a, fewest = lookup_.holding(a).size();
  if (rarest == kNone) return home_[k] = kNone;
  const std::size_t most = fewest * (left.size() + right.size());
  // The worst case is weighed before any scan: 3 candidates and 4 names make 12 lookups, so with
  // 90 spent of 100 this gives up and leaves the entry kUnknown.
  if (looked_ + most > allowance) return kNone;
  home_[k] = kNone;
  for (std::uint32_t c : lookup_.holding(rarest))
    if (holds_all(at(components_, c), left, right, looked_)) {
      home_[k] = c;
      break;
    }
  return home_[k];
}

CheckBounds::Counts& CheckBounds::counts(std::uint32_t k) {
  Counts& c = counts_[k];
  if (c.epoch != epoch_) {
    const auto initial = units_.initial_counts();
    c.epoch = epoch_;
    // Counts are set on first touch in an epoch, so a new check need not reset every dependency.
    c.held = c.outer = initial.empty() ? static_cast<std::uint32_t>(at(lefts_, k).size()) : initial[k];
  }
  return c;
}

std::size_t CheckBounds::entered(AttributeId a) {
  // Names of the closure of the empty set are counted out from the start.
  if (a >= n_ || units_.in_base(a) || marked(a, kHeld)) return 0;
  mark(a, kHeld);
  const auto uses = at(used_by_, a);
  // A dependency known to have no home is skipped, since firing it could add nothing; kUnknown
  // still counts.
  for (std::uint32_t k : uses)
    if (home_[k] != kNone && --counts(k).held == 0) fired_.push_back(k);
  return uses.size() + (in_left(a) ? 0 : reach(a));
}

std::size_t CheckBounds::reach(AttributeId a) {
  if (marked(a, kOuter)) return 0;
  mark(a, kOuter);
  std::size_t work = 0;
  pending_.push_back(a);
  while (!pending_.empty()) {
    const AttributeId b = pending_.back();
    pending_.pop_back();
    const auto uses = at(used_by_, b);
    work += uses.size();
    for (std::uint32_t k : uses) {
      // With two names to count, the first reached leaves 1 and the second 0, and only then does
      // the right side enter.
      if (--counts(k).outer != 0) continue;
      const auto right = at(rights_, k);
      work += right.size();
      for (AttributeId r : right)
        if (!in_outer(r)) {
          // Marked before it is queued, so no name is counted down twice.
          mark(r, kOuter);
          pending_.push_back(r);
        }
    }
  }
  return work;
}

}  // namespace fdpreserve::detail
