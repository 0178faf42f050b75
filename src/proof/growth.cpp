#include "proof/growth.hpp"

#include <algorithm>

namespace fdpreserve {

void Growth::grow(std::span<const AttributeId> start, const std::span<const AttributeId>* target,
          const IdSetList& extra) {
  ++z_generation_;
  z_.clear();
  std::vector<std::uint32_t>& work = work_;
  work.clear();
  // Queued components carry this growth's stamp.
  const std::size_t own = size(components_);
  if (queued_.size() < own + size(extra)) queued_.resize(own + size(extra), 0);
  if (goal_.size() < own + size(extra)) goal_.resize(own + size(extra), 0);
  const std::size_t stamp = z_generation_ + 1;
  // A goal (see below) is waiting for Z to gain one of its members, or
  // listed to be tried.
  const std::size_t waiting = 2 * z_generation_, listed = waiting + 1;
  const auto queue = [&](std::uint32_t c) {
    if (queued_[c] != stamp) queued_[c] = stamp, work.push_back(c);
  };
  const auto component = [&](std::size_t c) -> std::span<const AttributeId> {
    if (c < own) return at(components_, c);
    return at(extra, c - own);
  };
  std::vector<std::vector<std::uint32_t>> extra_holding;
  if (size(extra) != 0) {
    extra_holding.resize(n_);
    for (std::size_t e = 0; e < size(extra); ++e)
      for (AttributeId id : at(extra, e)) extra_holding[id].push_back(static_cast<std::uint32_t>(own + e));
  }
  const auto add = [&](AttributeId id) {
    if (in_z_[id] == z_generation_) return;
    in_z_[id] = z_generation_;
    z_.push_back(id);
    for (std::uint32_t c : at(holding_, id)) {
      queue(c);
      if (goal_[c] == waiting) goal_[c] = listed, dirty_goals_.push_back(c);
    }
    if (!extra_holding.empty())
      for (std::uint32_t c : extra_holding[id]) queue(c);
  };
  const auto covered = [&] {
    return target && std::all_of(target->begin(), target->end(), [&](AttributeId y) { return in_z_[y] == z_generation_; });
  };
  for (AttributeId id : start) add(id);
  // What dependencies with empty left sides give reaches every
  // component, whatever Z holds (counted: a file of many such dependencies
  // spends the growths' budget here, and the repair then gives each lost
  // dependency its component, never a wrong one).
  if (!empty_left_.empty()) {
    spent_ += own + size(extra);
    for (std::size_t c = 0; c < own + size(extra); ++c) queue(static_cast<std::uint32_t>(c));
  }
  const auto visit = [&](std::uint32_t c) {
    const auto members = component(c);
    spent_ += members.size();
    std::vector<AttributeId>& from = from_;
    std::vector<AttributeId>& wanted = wanted_;
    from.clear();
    wanted.clear();
    for (AttributeId id : members) (in_z_[id] == z_generation_ ? from : wanted).push_back(id);
    if (wanted.empty() || (from.empty() && empty_left_.empty())) return;
    // Members of a part of the cycles that Z meets here are gained
    // without a closure.
    ++class_generation_;
    for (AttributeId id : from) class_seen_[class_[id]] = class_generation_;
    std::vector<AttributeId>& rest = rest_;
    std::vector<AttributeId>& gained = gained_;
    rest.clear();
    gained.clear();
    for (AttributeId id : wanted) (class_seen_[class_[id]] == class_generation_ ? gained : rest).push_back(id);
    if (!rest.empty()) {
      if (!closure_) closure_.emplace(lefts_, rights_, n_);
      // The closure is paid from what the growths may still spend; one
      // that runs out of it is a part of the closure, and the growth
      // stops short.
      std::size_t budget = budget_ - std::min(budget_, spent_);
      const std::size_t before = budget;
      const bool whole = closure_->close(from, budget, rest);
      spent_ += before - budget;
      if (!whole) spent_ = std::max(spent_, budget_ + 1);
      for (AttributeId id : rest)
        if (closure_->holds(id)) gained.push_back(id);
    }
    for (AttributeId id : gained) add(id);
  };
  // The components that hold a target are the only places where it can
  // enter Z: while they are few and small, each is tried first whenever Z
  // gains one of its members. A goal is tried at most once per member
  // that enters, so the goals cost at most kGoalSize^2 member scans per
  // growth, and a target a step away is found without a walk.
  constexpr std::size_t kGoalSize = 256;
  dirty_goals_.clear();
  if (target && size(extra) == 0) {
    std::size_t total = 0;
    for (AttributeId y : *target)
      for (std::uint32_t c : at(holding_, y)) total += at(components_, c).size();
    if (total <= kGoalSize)
      for (AttributeId y : *target)
        for (std::uint32_t c : at(holding_, y))
          if (goal_[c] != listed) goal_[c] = listed, dirty_goals_.push_back(c);
  }
  while (!covered()) {
    if (spent_ > budget_) {
      exhausted_ = true;
      return;
    }
    if (!dirty_goals_.empty()) {
      const std::uint32_t c = dirty_goals_.back();
      dirty_goals_.pop_back();
      goal_[c] = waiting;  // tried again once Z gains one of its members
      visit(c);
      continue;
    }
    if (work.empty()) break;
    const std::uint32_t c = work.back();
    work.pop_back();
    queued_[c] = 0;
    visit(c);
  }
}

}  // namespace fdpreserve
