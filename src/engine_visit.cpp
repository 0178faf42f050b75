// A visit of a component: what it adds to Z, closure(Z ∩ c) ∩ c, taken
// only toward the members that may lead to the target. Invariant: a
// member enters Z by a visit only when the closure of the visit's start
// (its members in Z) reaches it, or a dependency whose left side the
// start holds gives it (one-step targets), or a member of its F-class is
// in the start. A closure taken up again has the same start and bounds as
// the one it continues, so what it reached is still its closure.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "engine_core.hpp"

namespace fdpreserve::detail {

void Engine::visit(std::uint32_t c) {
  if (done_.has(c)) return;
  // Nothing entered Z since the last visit: Z ∩ c is the same. This spares
  // a scan of a wide component for each of its members that Z holds.
  if (visited_.has(c) && seen_entered_[c] == entered_) return;
  const auto component = at(components_, c);
  start_.clear();
  targets_.clear();
  for (AttributeId a : component) {
    const std::uint32_t u = unit_of(a);
    if (in_z(u)) {
      if (!in_base_unit(u)) start_.push_back(a);
    } else if (relevant(a)) {
      targets_.push_back(a);
    }
  }
  if (targets_.empty()) {
    done_.add(c);
    return;
  }
  // Z ∩ c only grows: the same size means nothing new since the last visit.
  const bool unchanged = visited_.has(c) && seen_size_[c] == start_.size();
  visited_.add(c);
  seen_size_[c] = static_cast<std::uint32_t>(start_.size());
  seen_entered_[c] = entered_;
  if (start_.empty() || unchanged) return;

  // A member of an F-class that the start meets is in its closure.
  ReachBounds from;
  for (AttributeId a : start_) {
    from.add(label_[a]);
    if (!class_.empty() && class_member_[class_[a]] == kNone) class_member_[class_[a]] = a;
  }
  std::size_t kept = 0;
  // The visit has scanned the component; looking for one-step targets
  // may cost a few times as much again.
  std::size_t allowance = 4 * component.size();
  last_maker_ = kNone;
  for (AttributeId t : targets_) {
    if (!class_.empty() && class_member_[class_[t]] != kNone) {
      enter(unit_of(t), add_step({unit_of(class_member_[class_[t]])}), c, t);
    } else if (may_be_reached(label_[t], from) && !made_at_once(t, c, allowance)) {
      targets_[kept++] = t;
    }
  }
  if (!class_.empty())
    for (AttributeId a : start_) class_member_[class_[a]] = kNone;
  targets_.resize(kept);
  if (targets_.empty()) return;

  ReachBounds toward;
  for (AttributeId t : targets_) toward.add(label_[t]);
  found_.clear();
  close(toward);
  if (found_.empty()) return;
  std::vector<std::uint32_t>& body = scratch_;
  body.clear();
  for (AttributeId a : start_)
    if (may_reach_some(label_[a], toward)) body.push_back(unit_of(a));
  const std::uint32_t step = add_step(body, 0, closure_work_);
  for (AttributeId t : found_) enter(unit_of(t), step, c, t);
}

bool Engine::made_at_once(AttributeId t, std::uint32_t c, std::size_t& allowance) {
  if (!use_.one_step) return false;
  for (std::uint32_t k : at(made_by_, t)) {
    const auto left = at(lefts_, k);
    // Targets of one visit often share their maker (X -> Y with Y wide):
    // the last one tested is not paid for again.
    if (k != last_maker_) {
      if (left.size() + 1 > allowance) return false;
      allowance -= left.size() + 1;
      last_maker_ = k;
      last_maker_holds_ = !left.empty() && std::all_of(left.begin(), left.end(), [&](AttributeId l) {
        // start_ is sorted: it is taken from a component in order.
        return in_base(l) || std::binary_search(start_.begin(), start_.end(), l);
      });
    }
    if (!last_maker_holds_) continue;
    std::vector<std::uint32_t>& body = scratch_;
    body.clear();
    for (AttributeId l : left)
      if (!in_base_unit(unit_of(l))) body.push_back(unit_of(l));
    std::sort(body.begin(), body.end());
    body.erase(std::unique(body.begin(), body.end()), body.end());
    enter(unit_of(t), add_step(body), c, t);
    return true;
  }
  return false;
}

void Engine::close(const ReachBounds& toward) {
  const bool same = use_.resumed_closures && resumable_ && resume_check_ == check_ && resume_start_ == start_ &&
                    same_bounds(resume_bounds_, toward);
  if (!same) {
    reached_.clear();
    pending_.clear();
    cursor_active_ = false;
    for (std::uint32_t k : counted_) counters_[k] = initial_missing(k);
    counted_.clear();
    resume_start_ = start_;
    resume_bounds_ = toward;
    resume_check_ = check_;
    resumable_ = true;
    bounds_ = toward;
    for (AttributeId a : start_)
      if (may_reach_some(label_[a], toward) && !in_base(a)) reach_attribute(a);
  }
  closure_work_ = 0;
  target_.clear();
  std::size_t left = 0;
  for (AttributeId t : targets_) {
    if (reached_.has(t)) {
      found_.push_back(t);
    } else {
      target_.add(t);
      ++left;
    }
  }
  if (left == 0) return;
  for (;;) {
    AttributeId a;
    std::size_t from;
    if (cursor_active_) {
      a = cursor_attribute_;
      from = cursor_next_;
      cursor_active_ = false;
    } else if (!pending_.empty()) {
      a = pending_.back();
      pending_.pop_back();
      from = 0;
    } else {
      return;
    }
    const auto uses = at(used_by_, a);
    for (std::size_t i = from; i < uses.size(); ++i) {
      const std::uint32_t k = uses[i];
      ++closure_work_;
      std::uint32_t& missing = counters_[k];
      if (missing == initial_missing(k)) counted_.push_back(k);
      if (--missing != 0) continue;
      for (AttributeId r : at(rights_, k)) {
        if (in_base(r) || reached_.has(r) || !may_reach_some(label_[r], bounds_)) continue;
        reach_attribute(r);
        if (target_.has(r)) {
          found_.push_back(r);
          --left;
        }
      }
      // A closure taken up again must hold every right side it fired.
      if (left == 0) {
        if (i + 1 < uses.size()) {
          cursor_active_ = true;
          cursor_attribute_ = a;
          cursor_next_ = i + 1;
        }
        return;
      }
    }
  }
}

}  // namespace fdpreserve::detail
