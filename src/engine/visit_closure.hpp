#pragma once
// The closure under F that a visit takes: closure(start) ∩ targets, where
// only names that may reach a target are followed (the reachability
// labels), taken up where it stopped when the next visit of the same check
// starts from the same names toward the same bounds (resumed closures), and
// taken from a kept closure of the check's left-side names in the start
// (kept closures).
//
// Invariant: outside a call, every counter holds its dependency's
// left-side names outside the closure of the empty set, except those the
// closure under way has counted: counted_ lists them (kept_undo_ when the
// closure under way was taken from the kept closure, whose own counts,
// kept_counters_, list theirs in kept_touched_). So a closure that is not
// taken up again costs what it counted to undo, never a pass over every
// dependency. A closure taken up again holds every right side it fired,
// and its cursor is where its scan of a name's uses stopped.
//
// The cost: a call reads each use of a name it reaches once and fires each
// dependency once, and only while some target is not reached, so the
// visits of one check that share a start and bounds pay for one closure
// (O(|F|)) between them. A kept closure is made the second time its
// names are met and within the work that closures from those names did
// without it, so making it never costs more than the closures it spares
// already cost.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/graph.hpp"
#include "core/ids.hpp"
#include "engine/units.hpp"
#include "schema.hpp"

namespace fdpreserve::detail {

class VisitClosure {
 public:
  // The dependencies are lefts[k] -> rights[k], `used_by` their index by
  // left-side name; `labels` are read from the first close() on (they may
  // be filled after the object is made). All must outlive it.
  VisitClosure(const IdSetList& lefts, const IdSetList& rights, const Index& used_by, const Units& units,
               const std::vector<ReachLabel>& labels, std::size_t names, bool resume, bool keep)
      : lefts_(lefts), rights_(rights), used_by_(used_by), units_(units), labels_(labels), n_(names),
        resume_(resume), keep_(keep) {}

  // Sizes the arrays, once, before the first close().
  void prepare();

  // A new check: no closure is taken up from an earlier one.
  void forget() { resumable_ = false; }

  // Appends to `found` the targets in closure(start) (the closure of the
  // empty set aside), following only names that may reach `toward`.
  // `start` and `left`, the check's left side, are sorted; `check` numbers
  // the check.
  void close(std::span<const AttributeId> start, std::span<const AttributeId> targets, const ReachBounds& toward,
             std::span<const AttributeId> left, std::uint32_t check, std::vector<AttributeId>& found);

  // Dependencies looked at by the last close().
  std::size_t work() const { return work_; }

 private:
  bool take_kept(std::span<const AttributeId> start, std::span<const AttributeId> left);
  void note_key_work() {
    if (counting_key_ && !on_kept_) key_work_ += work_;
  }
  void reach(AttributeId a) {
    reached_.reach(a);
    pending_.push_back(a);
  }
  // Read in the inner loop, so taken from the units and the dependencies
  // once (prepare): one load each, where going through them took three.
  std::uint32_t initial_missing(std::uint32_t k) const {
    return initial_ == nullptr ? left_starts_[k + 1] - left_starts_[k] : initial_[k];
  }
  bool in_base(AttributeId a) const { return base_ != nullptr && base_[a] != 0; }

  const IdSetList& lefts_;
  const IdSetList& rights_;
  const Index& used_by_;
  const Units& units_;
  const std::vector<ReachLabel>& labels_;
  std::size_t n_;
  bool resume_, keep_;
  const Offset* left_starts_ = nullptr;
  const std::uint32_t* initial_ = nullptr;  // null when the counts are the left sides' sizes
  const std::uint8_t* base_ = nullptr;      // null when the closure of the empty set is empty

  SearchMarks reached_;  // the closure's reached names, and the targets it seeks
  // Per dependency, its left-side names not yet reached (see the top).
  std::vector<std::uint32_t> counters_, counted_;
  std::size_t work_ = 0;
  std::vector<AttributeId> pending_;
  ReachBounds bounds_;
  bool cursor_active_ = false;
  AttributeId cursor_attribute_ = 0;
  std::size_t cursor_next_ = 0;
  bool resumable_ = false;
  std::uint32_t resume_check_ = 0;
  std::vector<AttributeId> resume_start_;
  ReachBounds resume_bounds_;

  // The kept closure (see take_kept).
  std::vector<AttributeId> kept_key_;  // K, whose closure is kept; empty when none is
  std::vector<std::uint32_t> kept_counters_;  // per dependency, its names outside the kept closure
  Marks kept_reached_;
  std::vector<std::uint32_t> kept_touched_;  // the dependencies the kept closure counted
  std::vector<std::uint32_t> kept_undo_;     // what the closure under way counted beyond it
  std::vector<AttributeId> kept_pending_, kept_key_scratch_;
  std::vector<AttributeId> last_key_;  // the last K met, and the work of closures that held it
  std::size_t key_work_ = 0;
  bool counting_key_ = false;
  bool on_kept_ = false;  // the closure under way is taken from the kept closure
};

}  // namespace fdpreserve::detail
