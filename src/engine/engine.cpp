#include "engine/prover.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/graph.hpp"
#include "engine/component_lookup.hpp"
#include "engine/engine_core.hpp"
#include "engine/projection.hpp"

// A check: Z grown from the left side through the components, and the
// public functions that run the checks. Invariant: Z holds only units of
// Z*(X), the growth through the projections; a check ends when the target
// is covered (preserved) or when no component can add to what it looks
// for (not preserved). See engine_core.hpp for the method and its bound.

namespace fdpreserve::detail {

bool Engine::preserved(std::size_t k) {
  const auto left = at(lefts_, k);
  const auto right = at(rights_, k);
  // A proving engine takes every check through the growth, which its
  // proofs are read from.
  if (!proofs_ && trivially_preserved(components_, left, right, lookup_)) return true;
  if (!prepared_ && units_cover(left, right)) {
    covered_ = true;
    return true;
  }
  covered_ = false;
  prepare_checks();
  // Checks of one left side in a row share one growth: from the second
  // on, Z grows toward every attribute, not only toward Y, and each check
  // takes it up where the one before stopped. A left side checked against
  // each attribute of a chain in turn then costs one walk, not one each.
  const bool again = use_.shared_runs &&
                     std::equal(left.begin(), left.end(), previous_left_.begin(), previous_left_.end());
  if (proofs_ && !again) proofs_->cited.clear();
  if (again && growing_all_) {
    wanted_.clear();
    wanted_units_.clear();
  } else {
    begin_check();
    growing_all_ = again;
    // Each unit of X settles once, however many of its members X names:
    // a learned rule counts the units of its body.
    for (AttributeId a : left) {
      const UnitId u = unit_of(a);
      if (in_z(u)) continue;
      in_z_.add(u);
      producer_[u] = kNone;
      settle_.push_back(u);
      z_units_.push_back(u);
      if (proofs_) proofs_->from_left.add(u);
    }
    // Units in fewer components are walked from first (the last settled
    // is walked first): a name of the left side that is in every
    // component, a hub, then has its components visited only if the
    // target is not reached through the others, where it would
    // otherwise cost a visit to every component in every check.
    std::stable_sort(settle_.begin(), settle_.end(), [&](UnitId a, UnitId b) {
      return lookup_.holding(first_member(a)).size() < lookup_.holding(first_member(b)).size();
    });
  }
  previous_left_.assign(left.begin(), left.end());
  for (AttributeId y : right) {
    const UnitId u = unit_of(y);
    if (in_z(u) || !wanted_.insert(u)) continue;
    wanted_units_.push_back(u);
  }
  missing_ = wanted_units_.size();
  if (missing_ == 0) return true;
  relevant_ = {};
  if (growing_all_) {
    relevant_ = ReachBounds::everything();  // every attribute may lead to Y
  } else {
    for (UnitId u : wanted_units_) relevant_.add(label_[first_member(u)]);
  }
  find_goals();
  grow();
  if (missing_ != 0) return false;
  // A run of one left side shares its growth, which the next check of the
  // run takes up: what this one found is there already, and rules cut
  // from it would only fill the budget.
  if (!growing_all_ && use_.learned_rules) learn();
  return true;
}

void Engine::begin_check() {
  in_z_.clear();
  wanted_.clear();
  forget_visits();
  wanted_units_.clear();
  relevant_ = {};
  frames_.clear();
  settle_.clear();
  steps_.clear();
  step_body_.clear();
  // The rules this check began to count start afresh.
  learned_.begin_check();
  if (++check_ == 0) ++check_;
  z_units_.clear();
  if (proofs_) proofs_->from_left.clear();
  closure_.forget();
  bounds_.forget();
  step_mark_ = work_;
  check_from_ = work_;
}

void Engine::enter(UnitId u, std::uint32_t step, std::uint32_t via, AttributeId by) {
  assert(by == kNone || unit_of(by) == u);
  assert(step == kNone || step < steps_.size());
  if (in_z(u)) return;
  in_z_.add(u);
  ++entered_;
  assert(entered_ < UINT32_MAX);  // a visit's stamp, entered_ + 1, fits (see forget_visits)
  producer_[u] = step;
  z_units_.push_back(u);
  if (proofs_) proofs_->entered(u, via, by);
  if (wanted_.has(u)) --missing_;
  settle_.push_back(u);
  if (bounds_.started()) feed_bounds(u);
}

void Engine::feed_bounds(UnitId u) {
  for (std::uint32_t p = member_begin(u); p != member_end(u); ++p) work_ += bounds_.entered(member_at(p));
}

void Engine::start_bounds() {
  bounds_.start(previous_left_);
  for (UnitId u : z_units_) feed_bounds(u);
}

void Engine::fire_held() {
  std::vector<std::uint32_t>& fired = bounds_.fired();
  while (!fired.empty() && missing_ != 0) {
    const std::uint32_t k = fired.back();
    fired.pop_back();
    // Looking for the rules' components may cost what the check has cost
    // otherwise, and a few lookups more (a constant per check).
    constexpr std::size_t kLookupFloor = 64;
    const std::uint32_t c = bounds_.home(k, work_ - check_from_ + kLookupFloor);
    if (c == kNone) continue;
    for (AttributeId t : at(rights_, k))
      if (!in_z(unit_of(t))) enter_made(t, c, k);
  }
}

void Engine::drain() {
  while (missing_ != 0) {
    if (!bounds_.fired().empty()) {
      fire_held();
      continue;
    }
    if (settle_.empty()) return;
    const UnitId u = settle_.back();
    settle_.pop_back();
    fire_rules(u);
    if (relevant(first_member(u))) frames_.push_back({member_begin(u), 0});
  }
}

// The goals (the components that hold a unit of the target) lead a
// check straight to what it looks for, and tell when a lost check can end
// (goals_closed). Listing them costs their holders, and a round of visits
// costs their members, which may be many (a target in a wide component, or
// in many): both are paid from the check's own work. A listing may scan
// kGoalFloor members at once and, past that, as many as the check has done
// work since (doubling each time it gives up), and a round of visits waits
// until the check has done as much work as the goals hold since the round
// before. So the goals cost at most a few times the rest of the check,
// however wide, and a small target's are visited at once.
void Engine::find_goals() {
  constexpr std::size_t kGoalFloor = 64;
  goals_.clear();
  goals_seen_ = UINT32_MAX;
  goals_listed_ = false;
  goals_limit_ = kGoalFloor;
  goals_due_at_ = work_;
}

bool Engine::list_goals(std::size_t limit) {
  goals_.clear();
  goals_size_ = 0;
  std::size_t scanned = 0;
  for (UnitId u : wanted_units_)
    for (std::uint32_t p = member_begin(u); p != member_end(u); ++p)
      for (std::uint32_t c : lookup_.holding(member_at(p))) {
        goals_size_ += at(components_, c).size();
        if (++scanned + goals_size_ > limit) {
          goals_.clear();
          return false;
        }
        goals_.push_back(c);
      }
  return true;
}

bool Engine::goals_due() {
  if (!use_.goals || work_ < goals_due_at_) return false;
  if (!goals_listed_) {
    if (!list_goals(goals_limit_)) {
      // The listing is not counted as work: work_ also tells how long a
      // step took to find, and listing is no part of finding one.
      goals_due_at_ = work_ + goals_limit_;
      goals_limit_ *= 2;
      return false;
    }
    goals_listed_ = true;
    if (goals_.empty()) return false;
  }
  return !goals_.empty() && goals_seen_ != entered_;
}

// Whether the goals can give no more: each holds nothing but units in Z,
// wanted units and units that no right side holds (which enter Z only from
// X), and each was visited at the Z of now. A wanted unit
// enters Z only through a component that holds it, a goal, and what a
// goal adds depends only on its members in Z, which can then change only
// when a wanted unit enters: none ever does, and the check is lost however
// far the rest of Z could still grow. So a lost check whose target's
// components are closed ends at once, where it would otherwise walk all
// that Z reaches (a hub in every component, say). The goals are few and
// small (find_goals), so the test costs no more than their visits.
bool Engine::goals_closed() const {
  for (std::uint32_t c : goals_)
    for (AttributeId a : at(components_, c)) {
      const UnitId u = unit_of(a);
      if (!in_z(u) && !wanted_.has(u) && made_by_something(u)) return false;
    }
  return true;
}

void Engine::grow() {
  drain();
  while (missing_ != 0) {
    if (use_.check_bounds && !bounds_.started() && work_ - check_from_ >= bounds_after_) {
      start_bounds();
      drain();
      continue;
    }
    if (goals_due()) {
      goals_seen_ = entered_;
      for (std::uint32_t c : goals_) {
        visit(c);
        drain();
      }
      goals_due_at_ = work_ + goals_size_;
      if (missing_ != 0 && goals_seen_ == entered_ && goals_closed()) break;
      continue;
    }
    if (frames_.empty()) break;
    Frame& frame = frames_.back();
    const AttributeId a = member_at(frame.member);
    const auto holding = visit_order(a);
    const bool last_member = frame.member + 1 == member_end(unit_of(a));
    // At the sink components of `a` (see engine_visit.cpp): only those
    // that hold a wanted name, unless the growth is to the whole closure
    // or finding them costs more than the walk.
    if (frame.next == useful_count(a, holding.size()) && frame.next < holding.size() &&
        relevant_.max_component != UINT32_MAX && sink_components_wanted(a, holding.size() - frame.next)) {
      frame.next = static_cast<std::uint32_t>(holding.size());
      const std::vector<std::uint32_t> chosen = beside_;
      for (std::uint32_t c : chosen) {
        visit(c);
        drain();
      }
      continue;
    }
    if (frame.next == holding.size()) {
      if (last_member) {
        frames_.pop_back();
      } else {
        ++frame.member;
        frame.next = 0;
      }
      continue;
    }
    const std::uint32_t c = holding[frame.next++];
    // A frame with nothing left goes before the visit, not after what
    // the visit brings: along a chain the stack then stays short.
    if (frame.next == holding.size() && last_member) frames_.pop_back();
    visit(c);
    drain();
  }
}

}  // namespace fdpreserve::detail

namespace fdpreserve {

using detail::Engine;

// The engine is made when the first dependency needs it: many files are
// explained without one (every dependency inside a component).
struct Prover::State {
  State(const IdSetList& components, std::size_t names, IdSetList lefts, IdSetList rights,
        const EngineLimits& limits, ComponentLookup* shared, bool proofs)
      : components(components), names(names), lefts(std::move(lefts)), rights(std::move(rights)), limits(limits),
        shared(shared), proofs(proofs) {}
  Engine& engine() {
    if (!made) {
      if (!shared) lookup.emplace(components, names);
      made.emplace(components, names, shared ? *shared : *lookup, std::move(lefts), std::move(rights), limits,
                   /*tracing=*/proofs);
    }
    return *made;
  }
  const IdSetList& components;
  std::size_t names;
  IdSetList lefts, rights;  // until the engine takes them (their lists keep their place)
  EngineLimits limits;
  ComponentLookup* shared;
  bool proofs;
  std::optional<ComponentLookup> lookup;  // the prover's own, when none is shared
  std::optional<Engine> made;
};

Prover::Prover(const IdSetList& components, std::size_t names, IdSetList lefts, IdSetList rights,
               const EngineLimits& limits, ComponentLookup* lookup, bool proofs)
    : state_(std::make_unique<State>(components, names, std::move(lefts), std::move(rights), limits, lookup,
                                     proofs)) {}
Prover::~Prover() = default;

bool Prover::derive(std::size_t k, Proof& proof) {
  Engine& engine = state_->engine();
  if (!engine.preserved(k)) return false;
  if (state_->proofs) engine.prove(k, proof);
  return true;
}

void Prover::closure(std::vector<AttributeId>& z) { state_->engine().complete(z); }

bool Prover::reached(AttributeId a) const {
  const Engine& engine = *state_->made;  // made by the derive that said no
  return engine.z_holds(a);
}

const IdSetList& Prover::lefts() const { return state_->made ? state_->made->lefts() : state_->lefts; }
const IdSetList& Prover::rights() const { return state_->made ? state_->made->rights() : state_->rights; }

void Prover::finish() {
  if (!state_->made) return;
  state_->lefts = state_->made->take_lefts();
  state_->rights = state_->made->take_rights();
  state_->made.reset();
  state_->lookup.reset();
}

void Prover::lemma(std::uint64_t id, std::vector<AttributeId>& left, std::vector<AttributeId>& right,
                   Proof& proof) {
  state_->engine().lemma(id, left, right, proof);
}

namespace {

// The first dependency from `settled` on that the quick test cannot
// settle, or nothing when it settles them all.
std::optional<std::size_t> first_hard(const Schema& schema, std::size_t settled, ComponentLookup& lookup) {
  const std::size_t count = schema.dependencies.count;
  if (settled >= count) return std::nullopt;
  if (settled > 0) return settled;
  std::vector<AttributeId> left, right;
  DependencyCursor cursor = begin(schema.dependencies);
  std::size_t k = 0;
  while (next(cursor, left, right) && trivially_preserved(schema.components, left, right, lookup)) ++k;
  if (k == count) return std::nullopt;
  return k;
}

// Every dependency takes part in the closures, so all are unpacked: those
// before the first hard one too.
std::optional<std::size_t> decide_from(const IdSetList& components, std::size_t names, IdSetList lefts,
                                       IdSetList rights, std::size_t first, const EngineLimits& limits,
                                       ComponentLookup& lookup) {
  const std::size_t count = size(lefts);
  Engine engine(components, names, lookup, std::move(lefts), std::move(rights), limits);
  for (std::size_t k = first; k < count; ++k)
    if (!engine.preserved(k)) return k;
  return std::nullopt;
}

// The components without the names that no dependency holds, and lefts
// and rights renumbered to match, where leaving those names out saves
// memory beside the whole components, which the caller keeps (see
// projection.hpp); nothing, and lefts and rights untouched, otherwise.
std::optional<Projection> projected_if_it_pays(const IdSetList& components, std::size_t names, IdSetList& lefts,
                                               IdSetList& rights, const EngineLimits& limits) {
  if (!limits.mechanisms.projection) return std::nullopt;
  Renaming renaming = rename_held(names, components, lefts, rights);
  if (!projection_pays(components, renaming)) return std::nullopt;
  return project(components, std::move(renaming), lefts, rights);
}

// The same as decide_from, on the projected input where that pays.
std::optional<std::size_t> decide_projected(const IdSetList& components, std::size_t names, IdSetList lefts,
                                            IdSetList rights, std::size_t first, const EngineLimits& limits,
                                            ComponentLookup& lookup) {
  if (const auto projected = projected_if_it_pays(components, names, lefts, rights, limits)) {
    ComponentLookup projected_lookup(projected->components, projected->names);
    return decide_from(projected->components, projected->names, std::move(lefts), std::move(rights), first, limits,
                       projected_lookup);
  }
  return decide_from(components, names, std::move(lefts), std::move(rights), first, limits, lookup);
}

std::optional<std::size_t> decide(const Schema& schema, const EngineLimits& limits, std::size_t settled,
                                  ComponentLookup& lookup) {
  const auto first = first_hard(schema, settled, lookup);
  if (!first) return std::nullopt;
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  return decide_projected(schema.components, schema.names.size(), std::move(lefts), std::move(rights), *first,
                          limits, lookup);
}

}  // namespace

std::optional<std::size_t> first_unpreserved(const Schema& schema, const EngineLimits& limits,
                                             std::size_t settled) {
  if (settled >= schema.dependencies.count) return std::nullopt;
  ComponentLookup lookup(schema.components, schema.names.size());
  return decide(schema, limits, settled, lookup);
}

std::vector<bool> preserved_each(const Schema& schema, const EngineLimits& limits) {
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  return preserved_each(schema, std::move(lefts), std::move(rights), limits);
}

std::vector<bool> preserved_each(const Schema& schema, IdSetList lefts, IdSetList rights,
                                 const EngineLimits& limits) {
  std::vector<bool> preserved(size(lefts), true);
  if (preserved.empty()) return preserved;
  const auto projected = projected_if_it_pays(schema.components, schema.names.size(), lefts, rights, limits);
  const IdSetList& components = projected ? projected->components : schema.components;
  const std::size_t names = projected ? projected->names : schema.names.size();
  ComponentLookup lookup(components, names);
  Engine engine(components, names, lookup, std::move(lefts), std::move(rights), limits);
  for (std::size_t k = 0; k < preserved.size(); ++k) preserved[k] = engine.preserved(k);
  return preserved;
}

std::optional<std::size_t> first_unpreserved(Schema&& schema, const EngineLimits& limits) {
  if (schema.dependencies.count == 0) return std::nullopt;
  // The names' text is not needed to decide, and goes before the index of
  // the components takes its room; the packed dependencies go once they
  // are unpacked. Exchanged, not assigned: a string assigned an empty one
  // keeps its room.
  const std::size_t names = schema.names.size();
  std::exchange(schema.names, NameTable{});
  std::optional<ComponentLookup> lookup(std::in_place, schema.components, names);
  const auto first = first_hard(schema, 0, *lookup);
  if (!first) return std::nullopt;
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  std::exchange(schema.dependencies, DependencyLog{});
  if (limits.mechanisms.projection) {
    Renaming renaming = rename_held(names, schema.components, lefts, rights);
    if (!renaming.new_id.empty()) {
      // The whole components and their index are not needed past this:
      // they go before the projected ones take their room.
      lookup.reset();
      const Projection projected = project(schema.components, std::move(renaming), lefts, rights);
      schema.components = IdSetList{};
      ComponentLookup projected_lookup(projected.components, projected.names);
      return decide_from(projected.components, projected.names, std::move(lefts), std::move(rights), *first,
                         limits, projected_lookup);
    }
  }
  return decide_from(schema.components, names, std::move(lefts), std::move(rights), *first, limits, *lookup);
}

}  // namespace fdpreserve
