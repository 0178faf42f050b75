// Derivation steps and learned rules. Invariant: every step's units lie in
// the G-closure of the units it started from (its body), so every cut of a
// successful check's derivation, walked back from the target, has the
// target in its G-closure: a rule body -> target is exact wherever it
// fires. What rules take is held to a budget in the size of the input, and
// what cutting takes to a few times the check's own steps.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine_core.hpp"

namespace fdpreserve::detail {

std::uint32_t Engine::add_step(std::span<const UnitId> body, std::uint32_t flags, std::size_t work) {
  // A step starts from units of Z: what it gives lies in their closure.
  assert(std::all_of(body.begin(), body.end(), [&](UnitId u) { return in_z(u); }));
  // (A proving engine keeps them: its proofs are read from them.)
  if (growing_all_ && !proofs_) return kNone;
  // The visits since the step before found nothing: a step that took them
  // to find is as long as a long closure, and a rule that skips it saves
  // them all (a key among many components that share its names, say).
  work = std::max(work, work_ - step_mark_);
  step_mark_ = work_;
  // A visit that makes several targets at once from one left side gives
  // them one step: a cut then never holds some of them without the others.
  if (flags == 0 && work <= kLongClosure && !steps_.empty() && step_flags(steps_.size() - 1) == 0 &&
      std::equal(body.begin(), body.end(), step_body_.begin() + step_start(steps_.size() - 1), step_body_.end()))
    return static_cast<std::uint32_t>(steps_.size() - 1);
  // Past 2^30 units of bodies in one check (gigabytes), steps are no
  // longer kept: what the check learns is cut short there, no more.
  if (step_body_.size() + body.size() >= kStepStarts) return kNone;
  steps_.push_back(static_cast<std::uint32_t>(step_body_.size() << 2) | flags | (work > kLongClosure ? kLongStep : 0));
  step_body_.insert(step_body_.end(), body.begin(), body.end());
  return static_cast<std::uint32_t>(steps_.size() - 1);
}

void Engine::fire_rules(UnitId u) {
  assert(in_z(u));
  for (std::uint32_t e = learned_.first(u); e != kNone; e = learned_.next(e)) {
    const UnitId target = learned_.target(e);
    // A target that cannot lead to Y would only make Z grow aimlessly.
    if (in_z(target) || !relevant(first_member(target))) continue;
    if (learned_.direct(e)) {
      enter(target, add_step(std::span<const UnitId>(&u, 1), kRuleStep),
            proofs_ ? kViaLemma | proofs_->entry_proof[e] : kNone, kNone);
      continue;
    }
    const std::uint32_t r = learned_.rule(e);
    if (learned_.count_down(r))
      enter(target, add_step(learned_.body(r), kRuleStep), proofs_ ? kViaLemma | proofs_->rule_proof[r] : kNone,
            kNone);
  }
}

void Engine::learn() {
  std::vector<UnitId> frontier, next;
  constexpr std::size_t kFewSteps = 4;
  std::size_t work = 0;
  const std::size_t allowance = 4 * (step_body_.size() + steps_.size() + wanted_units_.size());
  for (UnitId y : wanted_units_) {
    assert(in_z(y));
    frontier.assign({y});
    last_cut_.clear();
    if (proofs_) proofs_->walk.clear();
    ProofPlace place;
    std::size_t last_cut_at = 0;
    bool long_closure = false, out_of_work = false, middle_kept = true;
    for (std::size_t skipped = 1;; ++skipped) {
      work += frontier.size();
      if (work > allowance) {
        out_of_work = true;
        break;
      }
      std::uint32_t latest = kNone;
      for (UnitId u : frontier)
        if (producer_[u] != kNone && (latest == kNone || producer_[u] > latest)) latest = producer_[u];
      if (latest == kNone) break;
      const std::uint32_t flags = step_flags(latest);
      next.clear();
      wanted_.clear();
      for (UnitId u : frontier) {
        if (producer_[u] != latest) next.push_back(u), wanted_.add(u);
        else if (proofs_) proofs_->walk.push_back(u);
      }
      const auto body = step_body(latest);
      work += body.size();
      for (const UnitId u : body)
        if (!in_base_unit(u) && wanted_.insert(u)) next.push_back(u);
      if (next.empty()) break;
      long_closure = long_closure || (flags & kLongStep) != 0;
      const std::size_t saved = skipped + (long_closure ? kLongClosure : 0);
      if (saved >= kFewSteps && saved >= next.size()) {
        // The cut kept aside so far is not the nearest the left side.
        if (!last_cut_.empty() && middle_kept) {
          place.at = last_cut_at;
          middle_kept = remember(last_cut_, y, learned_.budget() / 2, place);
        }
        last_cut_.assign(next.begin(), next.end());
        last_cut_at = proofs_ ? proofs_->walk.size() : 0;
      }
      frontier.swap(next);
    }
    place.at = last_cut_at;
    if (!last_cut_.empty() && !remember(last_cut_, y, learned_.budget(), place)) return;
    if (out_of_work) return;
  }
}

bool Engine::remember(std::span<const UnitId> body, UnitId target, std::size_t limit, ProofPlace& place) {
  assert(!body.empty() && !in_base_unit(target));
  if (!learned_.fits(body.size(), limit)) return false;
  // A unit in as many rules as it may be takes no more (its rules fire
  // whenever it enters Z); the walk goes on as if this one were kept.
  if (learned_.capped(body)) return true;
  // A rule learned twice would only be fired twice.
  std::vector<UnitId>& sorted = sorted_body_;
  sorted.assign(body.begin(), body.end());
  std::sort(sorted.begin(), sorted.end());
  if (const std::uint32_t e = learned_.find(sorted, target); e != kNone) {
    if (!proofs_) return true;
    return found_again(place, learned_.direct(e) ? proofs_->entry_proof[e] : proofs_->rule_proof[learned_.rule(e)]);
  }
  const std::uint32_t proof = proofs_ ? keep_proof(sorted, target, place) : kNone;
  const std::uint32_t first_entry = learned_.keep(sorted, target);
  if (proofs_) {
    // Beside the rule and each of its entries (numbered from first_entry).
    if (sorted.size() > 1) proofs_->rule_proof.push_back(proof);
    proofs_->entry_proof.resize(first_entry + sorted.size(), proof);
  }
  return true;
}

}  // namespace fdpreserve::detail
