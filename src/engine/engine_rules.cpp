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
  for (std::uint32_t e = first_rule_[u]; e != kNone; e = entries_[e].next) {
    const std::uint32_t word = entries_[e].rule;
    const UnitId target = (word & kDirect) != 0 ? UnitId{word & ~kDirect} : rules_[word].target;
    // A target that cannot lead to Y would only make Z grow aimlessly.
    if (in_z(target) || !relevant(first_member(target))) continue;
    if ((word & kDirect) != 0) {
      enter(target, add_step(std::span<const UnitId>(&u, 1), kRuleStep),
            proofs_ ? kViaLemma | proofs_->entry_proof[e] : kNone, kNone);
      continue;
    }
    Rule& rule = rules_[word];
    if (rule.missing == 0) {
      rule.missing = rule_size(word);
      counting_.push_back(word);
    }
    if (--rule.missing == 0) {
      const UnitId* body = rule_body_.data() + rule.start;
      enter(target, add_step(std::span<const UnitId>(body, rule_size(word)), kRuleStep),
            proofs_ ? kViaLemma | proofs_->rule_proof[word] : kNone, kNone);
    }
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
          middle_kept = remember(last_cut_, y, budget_ / 2, place);
        }
        last_cut_.assign(next.begin(), next.end());
        last_cut_at = proofs_ ? proofs_->walk.size() : 0;
      }
      frontier.swap(next);
    }
    place.at = last_cut_at;
    if (!last_cut_.empty() && !remember(last_cut_, y, budget_, place)) return;
    if (out_of_work) return;
  }
}

bool Engine::remember(std::span<const UnitId> body, UnitId target, std::size_t limit, ProofPlace& place) {
  assert(!body.empty() && !in_base_unit(target));
  const std::size_t cost =
      body.size() == 1 ? sizeof(Entry) : sizeof(Rule) + body.size() * (sizeof(std::uint32_t) + sizeof(Entry));
  if (spent_ + cost > limit || rules_.size() == kDirect) return false;
  // Every unit that enters Z fires the rules it is in: a hub in the
  // bodies of ever more rules would make every check through it longer.
  constexpr std::uint8_t kRulesPerUnit = 32;
  if (std::any_of(body.begin(), body.end(), [&](UnitId u) { return rules_on_[u] == kRulesPerUnit; }))
    return true;
  // A rule learned twice would only be fired twice. Bodies are kept
  // sorted, and the rules of a unit are few (the cap above), so looking
  // through them costs a constant.
  std::vector<UnitId>& sorted = sorted_body_;
  sorted.assign(body.begin(), body.end());
  std::sort(sorted.begin(), sorted.end());
  for (std::uint32_t e = first_rule_[sorted[0]]; e != kNone; e = entries_[e].next) {
    const std::uint32_t r = entries_[e].rule;
    if (sorted.size() == 1) {
      if (r == (kDirect | target.value())) return found_again(place, proofs_ ? proofs_->entry_proof[e] : kNone);
    } else if ((r & kDirect) == 0 && rules_[r].target == target && rule_size(r) == sorted.size() &&
               std::equal(sorted.begin(), sorted.end(), rule_body_.begin() + rules_[r].start)) {
      return found_again(place, proofs_ ? proofs_->rule_proof[r] : kNone);
    }
  }
  const std::uint32_t proof = proofs_ ? keep_proof(sorted, target, place) : kNone;
  if (entries_.empty()) {
    // Room for the whole budget at once: a growing vector would hold its
    // old copy beside the new one, and pages never written cost nothing.
    rules_.reserve(budget_ / (sizeof(Rule) + 2 * (sizeof(std::uint32_t) + sizeof(Entry))));
    rule_body_.reserve(budget_ / (sizeof(std::uint32_t) + sizeof(Entry)));
    entries_.reserve(budget_ / sizeof(Entry));
  }
  for (UnitId u : sorted) ++rules_on_[u];
  spent_ += cost;
  if (sorted.size() == 1) {
    entries_.push_back({kDirect | target.value(), first_rule_[sorted[0]]});
    if (proofs_) proofs_->entry_proof.push_back(proof);
    first_rule_[sorted[0]] = static_cast<std::uint32_t>(entries_.size() - 1);
    return true;
  }
  const auto r = static_cast<std::uint32_t>(rules_.size());
  rules_.push_back({static_cast<std::uint32_t>(rule_body_.size()), target, 0});
  if (proofs_) proofs_->rule_proof.push_back(proof);
  for (UnitId u : sorted) {
    rule_body_.push_back(u);
    entries_.push_back({r, first_rule_[u]});
    if (proofs_) proofs_->entry_proof.push_back(proof);
    first_rule_[u] = static_cast<std::uint32_t>(entries_.size() - 1);
  }
  return true;
}

}  // namespace fdpreserve::detail
