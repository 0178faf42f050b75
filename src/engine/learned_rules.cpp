#include "engine/learned_rules.hpp"

#include <algorithm>

namespace fdpreserve::detail {

bool LearnedRules::capped(std::span<const UnitId> body) const {
  return std::any_of(body.begin(), body.end(), [&](UnitId u) { return on_[u] == kPerUnit; });
}

std::uint32_t LearnedRules::find(std::span<const UnitId> sorted, UnitId target) const {
  // Bodies are kept sorted, and the rules of a unit are few (kPerUnit),
  // so looking through them costs a constant.
  for (std::uint32_t e = first(sorted[0]); e != kNone; e = entries_[e].next) {
    const std::uint32_t r = entries_[e].rule;
    if (sorted.size() == 1) {
      if (r == (kDirect | target.value())) return e;
    } else if ((r & kDirect) == 0 && rules_[r].target == target && size_of(r) == sorted.size() &&
               std::equal(sorted.begin(), sorted.end(), body_.begin() + rules_[r].start)) {
      return e;
    }
  }
  return kNone;
}

std::uint32_t LearnedRules::keep(std::span<const UnitId> sorted, UnitId target) {
  if (entries_.empty()) {
    // Room for the whole budget at once: a growing vector would hold its
    // old copy beside the new one, and pages never written cost nothing.
    rules_.reserve(budget_ / (sizeof(Rule) + 2 * (sizeof(std::uint32_t) + sizeof(Entry))));
    body_.reserve(budget_ / (sizeof(std::uint32_t) + sizeof(Entry)));
    entries_.reserve(budget_ / sizeof(Entry));
  }
  for (UnitId u : sorted) ++on_[u];
  spent_ += cost(sorted.size());
  const auto first_entry = static_cast<std::uint32_t>(entries_.size());
  if (sorted.size() == 1) {
    entries_.push_back({kDirect | target.value(), first(sorted[0])});
    first_[sorted[0]] = ~first_entry;
    return first_entry;
  }
  const auto r = static_cast<std::uint32_t>(rules_.size());
  rules_.push_back({static_cast<std::uint32_t>(body_.size()), target, 0});
  for (UnitId u : sorted) {
    body_.push_back(u);
    entries_.push_back({r, first(u)});
    first_[u] = ~static_cast<std::uint32_t>(entries_.size() - 1);
  }
  return first_entry;
}

}  // namespace fdpreserve::detail
