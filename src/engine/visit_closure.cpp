#include "engine/visit_closure.hpp"

#include <algorithm>

namespace fdpreserve::detail {

void VisitClosure::prepare() {
  left_starts_ = lefts_.starts.data();
  if (!units_.initial_counts().empty()) initial_ = units_.initial_counts().data();
  if (!units_.base_marks().empty()) base_ = units_.base_marks().data();
  reached_ = SearchMarks(n_);
  counters_.resize(size(lefts_));
  for (std::size_t k = 0; k < counters_.size(); ++k) counters_[k] = initial_missing(static_cast<std::uint32_t>(k));
}

void VisitClosure::close(std::span<const AttributeId> start, std::span<const AttributeId> targets,
                         const ReachBounds& toward, std::span<const AttributeId> left_side, std::uint32_t check,
                         std::vector<AttributeId>& found) {
  const bool same = resume_ && resumable_ && resume_check_ == check &&
                    std::equal(start.begin(), start.end(), resume_start_.begin(), resume_start_.end()) &&
                    resume_bounds_ == toward;
  if (!same) {
    reached_.clear();
    pending_.clear();
    cursor_active_ = false;
    for (std::uint32_t k : counted_) counters_[k] = initial_missing(k);
    counted_.clear();
    // What the last closure taken from the kept closure counted is given
    // back, so that it holds the kept closure alone again.
    for (std::uint32_t k : kept_undo_) ++kept_counters_[k];
    kept_undo_.clear();
    on_kept_ = keep_ && take_kept(start, left_side);
    resume_start_.assign(start.begin(), start.end());
    resume_bounds_ = toward;
    resume_check_ = check;
    resumable_ = true;
    bounds_ = toward;
    for (AttributeId a : start)
      if (may_reach_some(labels_[a], toward) && !in_base(a) && !(on_kept_ && kept_reached_.has(a))) reach(a);
  }
  work_ = 0;
  std::size_t unreached = 0;
  for (AttributeId t : targets) {
    if (reached_.reached(t) || (on_kept_ && kept_reached_.has(t))) {
      found.push_back(t);
    } else {
      reached_.seek(t);
      ++unreached;
    }
  }
  if (unreached == 0) return;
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
      break;
    }
    const auto uses = at(used_by_, a);
    for (std::size_t i = from; i < uses.size(); ++i) {
      const std::uint32_t k = uses[i];
      ++work_;
      if (on_kept_) {
        kept_undo_.push_back(k);
        if (--kept_counters_[k] != 0) continue;
      } else {
        std::uint32_t& missing = counters_[k];
        if (missing == initial_missing(k)) counted_.push_back(k);
        if (--missing != 0) continue;
      }
      for (AttributeId r : at(rights_, k)) {
        if (in_base(r) || reached_.reached(r) || (on_kept_ && kept_reached_.has(r)) ||
            !may_reach_some(labels_[r], bounds_))
          continue;
        const bool sought = reached_.sought(r);
        reach(r);
        if (sought) {
          found.push_back(r);
          --unreached;
        }
      }
      // A closure taken up again must hold every right side it fired.
      if (unreached == 0) {
        if (i + 1 < uses.size()) {
          cursor_active_ = true;
          cursor_attribute_ = a;
          cursor_next_ = i + 1;
        }
        note_key_work();
        return;
      }
    }
  }
  // The targets not reached are sought no more: a closure taken up later
  // seeks its own.
  for (AttributeId t : targets) reached_.unseek(t);
  note_key_work();
}

// The kept closure. Most of a closure's work is often the same from one
// visit to the next: a name of the left side that is in every component
// (a hub) is in every start, and its uses are counted again each time.
// closure(S) = closure(closure(K) ∪ S) for any K ⊆ S, so the closure of K,
// the left side's names that the start holds, can be kept, taken whole
// (under every dependency, not only toward a target, so that any later
// start that holds K may use it, in any check) and taken up from by every
// closure whose start holds K; what such a closure counts beyond it is
// given back before the next one.
//
// What it costs. The kept closure is made the second time its K is met,
// and only within a budget of the work that closures whose start held
// that K have done without it; past the budget it is given up and the
// work goes on counting. So making kept closures never costs more than
// the closures they spare already cost: at most about twice the work
// without them.
bool VisitClosure::take_kept(std::span<const AttributeId> start, std::span<const AttributeId> left) {
  // K: the start's names of the left side.
  // Only a closure whose start holds the last key met counts toward its
  // budget.
  counting_key_ = false;
  std::vector<AttributeId>& key = kept_key_scratch_;
  key.clear();
  // The left side is sorted: a search per name of the start, which the
  // loop scans anyway, spares an array the size of the names.
  for (AttributeId a : start)
    if (!in_base(a) && std::binary_search(left.begin(), left.end(), a)) key.push_back(a);
  if (key.empty()) return false;
  if (!kept_key_.empty() && std::includes(key.begin(), key.end(), kept_key_.begin(), kept_key_.end())) return true;
  if (key != last_key_) {
    last_key_ = key;
    key_work_ = 0;
    counting_key_ = true;
    return false;
  }
  counting_key_ = true;
  if (key_work_ == 0) return false;
  // Made anew: the old kept closure is given up first.
  if (kept_counters_.empty()) {
    kept_counters_.resize(size(lefts_));
    for (std::size_t k = 0; k < kept_counters_.size(); ++k)
      kept_counters_[k] = initial_missing(static_cast<std::uint32_t>(k));
    kept_reached_ = Marks(n_);
  }
  const auto give_up = [&] {
    for (std::uint32_t k : kept_touched_) kept_counters_[k] = initial_missing(k);
    kept_touched_.clear();
    kept_reached_.clear();
    kept_key_.clear();
  };
  give_up();
  std::vector<AttributeId>& pending = kept_pending_;
  pending.clear();
  for (AttributeId a : key)
    if (kept_reached_.insert(a)) pending.push_back(a);
  std::size_t work = 0;
  while (!pending.empty()) {
    const AttributeId a = pending.back();
    pending.pop_back();
    for (std::uint32_t k : at(used_by_, a)) {
      if (++work > key_work_) {
        give_up();
        return false;
      }
      if (kept_counters_[k] == initial_missing(k)) kept_touched_.push_back(k);
      if (--kept_counters_[k] != 0) continue;
      for (AttributeId r : at(rights_, k))
        if (!in_base(r) && kept_reached_.insert(r)) pending.push_back(r);
    }
  }
  kept_key_ = key;
  counting_key_ = false;
  return true;
}

}  // namespace fdpreserve::detail
