#pragma once
// The engine's own header, shared by its units and by no one else.
//
// The method. For a dependency X -> Y the pass-by-pass test grows
// Z from X: a component C adds closure(Z ∩ C) ∩ C, the closure taken under
// every dependency F, until nothing changes; X -> Y is preserved when Y lies
// in the final Z, written Z*(X). Z* is the closure operator of G, the union
// of F's projections onto the components, so every fact below is a fact
// about G-closures and is exact, never a guess:
//
// 1. Relevance. An attribute that cannot reach Y in F's dependency graph
//    (left-side names -> right-side names) takes no part in deriving Y, in
//    F or in G. Labels of the graph's condensation (component number,
//    depth, height) rule most such attributes out in constant time, so a
//    check never walks away from its target, and a closure taken for a
//    component never walks away from the members it looks for.
// 2. Equivalence. Attributes on a cycle of dependencies with one-name
//    left sides determine each other under F (an "F-class"). Two members of
//    one F-class that share a component determine each other under G, and
//    G-equivalence is transitive: such attributes are merged into one
//    "unit", and Z grows by whole units. A ring or a star collapses to a
//    single unit, decided in constant time per check.
// 3. Early ends. A check stops once Y is covered; a component's closure
//    stops once the members it can still add are reached; a component whose
//    members are all in Z is done for the check. Components are visited
//    lazily from the units that enter Z, so a hub in many components costs
//    only the visits made before the check ends.
// 4. Learned shortcuts. When a check succeeds, its derivation is cut from
//    the target backwards: each cut S (a few units) has target y in Z*(S),
//    and is kept as a rule S -> y that later checks fire like any
//    dependency, when the steps it skips are enough to be worth it. Along a
//    chain that every check walks, the walk is made once. What is kept is
//    budgeted by the size of the input.
// 5. Bounds of a long check. A check that has done a closure's work fires
//    the dependencies that components hold as Z comes to hold their left
//    sides, and skips the closure of a visit whose start lies outside the
//    left side when what it could add lies outside the closure of Z
//    without the left side (see check_bounds.hpp).
//
// The bound. A check visits a component only when the component gained a
// unit since its last visit, so at most s times in all (s = the sum of the
// components' sizes), and each visit costs one closure, at most
// O(|F| + n) (|F| = the total size of the dependencies, n = attributes),
// plus the firing of learned rules, at most their budget, O(|F| + s). A
// check is therefore O(s (|F| + n)) and the m checks O(m s (|F| + n)),
// which never exceeds the pass-by-pass test's bound. The preparation
// (indexes, components of the graphs, units) is linear in the input. On
// the shapes that defeat simpler shortcuts (chains walked by every check,
// hubs, windows over rings, keys whose components are never covered) the
// facts above make each check cost about a constant.
//
// Where each mechanism lives, each behind a switch of EngineMechanisms.
// Objects of their own, each with its invariant at its top, its arrays
// sized by itself, and testable alone through its header:
//   units.hpp          the closure of the empty set, F-classes and units
//                      (units), built once and read-only after
//   visit_closure.hpp  a visit's closure under F, taken up where it
//                      stopped (resumed closures) or from the kept closure
//                      of the left side's names in its start (kept closures)
//   learned_rules.hpp  the rules kept, found, fired and counted (learned
//                      rules), within their budget
//   proof_log.hpp      what a proving engine records, held only when proving
//   check_bounds.hpp   a long check's held rules and outer bound (check
//                      bounds), started once it has done a closure's work
// The check itself, the Engine below, in four files:
//   engine.cpp         a check: Z grown through the components from the
//                      units that enter it, toward its target's goals
//                      (goals; a lost check ends when they are closed),
//                      one left side's checks sharing one growth (shared
//                      runs); the public functions
//   engine_prepare.cpp what checks need beyond the units, made when the
//                      first check needs it: reachability labels (labels),
//                      the makers, the visit orders
//   engine_visit.cpp   a visit: what a component adds, by one-step targets
//                      (one-step targets) or by the visit's closure
//   engine_rules.cpp   derivation steps, and rules cut from them (learned
//                      rules)
//   engine_proofs.cpp  the proofs a proving engine gives
// The state below is the check's: each section says which file writes it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <span>
#include <type_traits>
#include <vector>

#include "core/graph.hpp"
#include "core/ids.hpp"
#include "engine/check_bounds.hpp"
#include "engine/component_lookup.hpp"
#include "engine/learned_rules.hpp"
#include "engine/proof_log.hpp"
#include "engine/prover.hpp"
#include "engine/units.hpp"
#include "engine/visit_closure.hpp"
#include "schema.hpp"

namespace fdpreserve::detail {

// The sets of a list ordered by size, smallest first (a counting sort).
inline std::vector<std::uint32_t> by_size(const IdSetList& sets) {
  std::size_t largest = 0;
  for (std::size_t s = 0; s < size(sets); ++s) largest = std::max(largest, at(sets, s).size());
  std::vector<std::size_t> first(largest + 2, 0);
  for (std::size_t s = 0; s < size(sets); ++s) ++first[at(sets, s).size() + 1];
  for (std::size_t i = 0; i + 1 < first.size(); ++i) first[i + 1] += first[i];
  std::vector<std::uint32_t> order(size(sets));
  for (std::size_t s = 0; s < size(sets); ++s)
    order[first[at(sets, s).size()]++] = static_cast<std::uint32_t>(s);
  return order;
}

class Engine {
 public:
  // Names are ids below `names`; their text is not needed.
  Engine(const IdSetList& components, std::size_t names, ComponentLookup& lookup, IdSetList lefts,
         IdSetList rights, const EngineLimits& limits, bool tracing = false)
      : components_(components),
        lookup_(lookup),
        n_(names),
        lefts_(std::move(lefts)),
        rights_(std::move(rights)),
        used_by_(sets_holding(lefts_, n_, by_size(lefts_))),
        units_(components_, lookup_, n_, lefts_, rights_, used_by_, limits.mechanisms.units),
        closure_(lefts_, rights_, used_by_, units_, label_, n_, limits.mechanisms.resumed_closures,
                 limits.mechanisms.kept_closures),
        bounds_(components_, lookup_, lefts_, rights_, used_by_, units_, n_),
        use_(limits.mechanisms),
        bounds_after_(limits.check_bounds_after != SIZE_MAX ? limits.check_bounds_after : bounds_.worth_after()) {
    if (tracing) proofs_ = std::make_unique<ProofLog>();
    if (units_.has_classes()) class_member_.assign(n_, kNone);
    const std::size_t occurrences = name_occurrences(components_, lefts_, rights_);
    // Learned rules may take as much room as the input takes in the
    // engine: 8 bytes a name occurrence, 4 where it is listed and 4 in the
    // index that inverts the list. A rule of one unit costs 8, so that is
    // room for several rules per attribute along the longest chain, which
    // is what makes a chain that every check walks cost one walk; and
    // rules never more than double what the engine holds for the input.
    learned_ = LearnedRules(std::min(limits.cache_bytes, 8 * occurrences + (std::size_t{1} << 20)));
  }

  bool preserved(std::size_t k);

 private:
  // ---- preparation --------------------------------------------------------

  // Y lies in Z from the start: each unit of Y is a unit of X or in the
  // closure of the empty set. (Z needs no arrays for this test.)
  bool units_cover(std::span<const AttributeId> left, std::span<const AttributeId> right);

  // What checks need beyond the dependencies and the units, made when a
  // check first needs it: files whose checks all end at once (a star's
  // spokes are all one unit) never pay for it. The reachability labels of
  // F's dependency graph (attributes and dependencies are its nodes; a
  // left-side name leads to its dependency, a dependency to its right-side
  // names) come first, so that their search's arrays are gone before the
  // per-check arrays take their room.
  void prepare_checks();

  // Units and their members (see Units).
  UnitId unit_of(AttributeId a) const { return units_.unit_of(a); }
  std::uint32_t member_begin(UnitId u) const { return units_.member_begin(u); }
  std::uint32_t member_end(UnitId u) const { return units_.member_end(u); }
  AttributeId member_at(std::uint32_t p) const { return units_.member_at(p); }
  AttributeId first_member(UnitId u) const { return units_.first_member(u); }

  // ---- one check: growth through the components ---------------------------

  // The closure of the empty set, by attribute and by unit (both arrays
  // are empty when it is).
  bool in_base(AttributeId a) const { return units_.in_base(a); }
  bool in_base_unit(UnitId u) const { return units_.in_base_unit(u); }

  bool made_by_something(UnitId u) const {
    for (std::uint32_t p = member_begin(u); p != member_end(u); ++p)
      if (!at(made_by_, member_at(p)).empty()) return true;
    return false;
  }

  bool in_z(UnitId u) const { return in_base_unit(u) || in_z_.has(u); }

  bool relevant(AttributeId a) const { return may_reach_some(label_[a], relevant_); }

  void begin_check();

  // A unit enters Z; `step` is the derivation step that gave it, and `via`
  // the component or the learned rule that added it (kept for proofs).
  // `by` is the member it added (kNone when a rule gave the whole unit).
  void enter(UnitId u, std::uint32_t step, std::uint32_t via, AttributeId by);

  // Units that entered Z fire the learned rules they complete, and queue
  // their components for visits.
  void drain();

  // The components that hold a wanted attribute: the only places where
  // it can enter Z, other than a learned rule. Visited whenever Z has grown,
  // while they are few and small, so that a check whose target sits behind
  // a hub in many components goes to it directly.
  void find_goals();

  void grow();
  // A check that has done a closure's work starts its bounds (see
  // CheckBounds) with what Z holds; the held rules that fire enter their
  // right sides through the component that holds them.
  void start_bounds();
  void feed_bounds(UnitId u);  // u's members entered Z
  void fire_held();
  bool goals_closed() const;
  bool goals_due();
  bool list_goals(std::size_t limit);

  // Adds what component c can add to Z: closure(Z ∩ c) ∩ c.
  void visit(std::uint32_t c);

  // What a component's last visit saw, kept in two numbers per component
  // (they are many: a file of pairs has one per two names). seen_entered_
  // is entered_ + 1 at the visit; entered_ counts over all checks, and each
  // check begins past every earlier stamp (forget_visits), so a stamp above
  // visits_from_ is a visit of this growth. seen_size_ is what Z held of
  // the component then, or kDone once it can add nothing more.
  static constexpr std::uint32_t kDone = UINT32_MAX;
  bool visited(std::uint32_t c) const { return seen_entered_[c] > visits_from_; }
  bool done(std::uint32_t c) const { return visited(c) && seen_size_[c] == kDone; }
  void stamp_visit(std::uint32_t c, std::uint32_t seen) {
    seen_entered_[c] = entered_ + 1;
    seen_size_[c] = seen;
  }
  // Every component unvisited, in constant time: each growth enters each
  // unit at most once, so past a check's start entered_ grows by at most
  // the units; the stamps are cleared only when that could wrap them.
  void forget_visits() {
    if (entered_ >= UINT32_MAX - in_z_.size() - 2) {
      std::fill(seen_entered_.begin(), seen_entered_.end(), 0);
      entered_ = 0;
    }
    visits_from_ = ++entered_;
  }
  void find_sparse_components();
  // Each name's components, those with another member that some left side
  // holds first (visit_order, useful_count); see engine_visit.cpp.
  void order_sink_components();
  std::span<const std::uint32_t> visit_order(AttributeId a) const;
  // How many of the first of a's `holding` components in visit order are
  // not sink ones.
  std::size_t useful_count(AttributeId a, std::size_t holding) const;
  // At a frame's first sink component of `a`: lists in beside_ those of
  // them that hold a wanted name and returns true, or returns false where
  // finding them would cost more than walking the `rest` of them.
  bool sink_components_wanted(AttributeId a, std::size_t rest);
  // The place of component c among the sparse ones, or kNone (also when
  // the sparse components are switched off: none are listed then).
  std::uint32_t sparse_place(std::uint32_t c) const;
  // Z grows toward every name: a run of one left side, or the whole
  // closure that a lost dependency's certificate lists (complete()).
  bool toward_every_name() const { return growing_all_ || missing_ == SIZE_MAX; }
  // For the sparse component c at `place` (nothing for kNone).
  bool nothing_to_make(std::uint32_t c, std::uint32_t place);
  // The wanted names that the sparse component c holds among its makeable
  // sinks and Z does not, appended to `out`; false (and `out` as it may
  // be) where finding them would cost more than `limit`.
  bool wanted_sinks_into(std::uint32_t c, std::vector<AttributeId>& out, std::size_t limit);
  // For the sparse component c at `place`, start_ and targets_ from Z and
  // the makeable members, where that costs less than the component's scan:
  // what it cost, or kNone (nothing done) where it would not.
  std::size_t split_cost(std::uint32_t c, std::uint32_t place);

  // A target that a dependency gives straight from the start (its left side
  // lies in the start and what every closure holds): such a target needs no
  // closure, so a start shared by many components, a hub, is not closed
  // again for each. The makers looked at are paid for from `allowance`, a
  // name of a left side each: with the allowance in proportion to the
  // component the visit has scanned, the test costs at most a few times
  // the visit, however wide the left sides or many the makers.
  bool made_at_once(AttributeId t, std::uint32_t c, std::size_t& allowance);
  bool made_by_one_name(AttributeId t, std::uint32_t c);
  void enter_made(AttributeId t, std::uint32_t c, std::uint32_t k);


  // ---- derivation steps and learned rules --------------------------------

  // Records a step of the derivation and returns its number; `work` is
  // what its closure cost, in dependencies looked at. A run of one left
  // side learns nothing, so its steps are not kept (kNone).
  std::uint32_t add_step(std::span<const UnitId> body, std::uint32_t flags = 0, std::size_t work = 0);

  std::uint32_t add_step(std::initializer_list<UnitId> body) {
    return add_step(std::span<const UnitId>(body.begin(), body.size()));
  }

  // Unit u entered Z: the learned rules (see LearnedRules) whose body it
  // completes give their targets.
  void fire_rules(UnitId u);

  // Where a proof lies in the proof log's walk: the walk removed units from
  // the frontier in walk[0, at), from the target back. `anchor` is the rule
  // kept last for the same target (its cut lies at walk[anchor_at]), or kNone: a
  // rule's proof then runs only to that cut and cites that rule for the
  // rest, so that the cuts of one walk share it, each unit proved once.
  using Shown = ProofLog::Shown;
  using Need = ProofLog::Need;
  static constexpr std::uint32_t kViaLemma = ProofLog::kViaLemma;

  struct ProofPlace {
    std::size_t at = 0;
    std::uint32_t anchor = kNone;
    std::size_t anchor_at = 0;
  };

  // Cuts each derivation of a wanted unit from the target backwards: the
  // frontier starts as the step that gave the target; the latest step
  // behind it is replaced by what that step started from. Every frontier
  // S has the target in Z*(S), since each step's result lies in the
  // G-closure of what it started from.
  //
  // What a rule costs and saves. A rule S -> y costs a count per unit of S
  // each time S's units enter Z, and memory in proportion to |S|; it saves
  // the visits it skips, each at least a scan of a component, and a long
  // closure saves more than kLongClosure. It is kept when what it saves is
  // at least kFewSteps and at least |S|: so rules never cost more to fire
  // than the work they spare, and a chain whose links need many names at
  // once learns as a chain of single names does, a rule every few links.
  //
  // A step that a rule gave is cut back like any other: a check that
  // walked far before a rule took it to y learns what spares that walk.
  //
  // Which cuts are sure of room. The cut nearest the left side may use the
  // whole budget: a later check from the same left side meets it at once,
  // and it is the one that spares the whole walk. The others, kept from
  // the target backwards as they are found, may use only half of it, so
  // that a budget spent on long walks still has room for the cuts that
  // spare them. (Without that reserve, a file whose rules outgrow the
  // budget has its last targets reached only by rules near them, and every
  // check toward them walks the rest of the way again.)
  //
  // What cutting costs: each frontier is walked once per step it goes
  // back. That is held to a few times the check's own steps, so learning
  // never costs more than a constant times the check it learns from; past
  // that allowance the cuts found so far are kept and cutting stops.
  void learn();

  // Keeps the rule body -> target unless that would spend more than
  // `limit` of the budget in all; false when it is not kept for that.
  // A proving engine keeps the rule's proof too (see ProofPlace), and
  // moves the place's anchor to the rule kept or found.
  bool remember(std::span<const UnitId> body, UnitId target, std::size_t limit, ProofPlace& place);

  // ---- proofs ---------------------------------------------------------------
  //
  // A proving engine records, for each unit that enters Z, what added it:
  // a component (a visit's closure, a member of an F-class, or a
  // dependency whose left side the visit's start holds) with the member it
  // added, or a learned rule. A step's units lie in the component it
  // visited, so a member added "via" component c lies in
  // closure(Z ∩ c) ∩ c for the Z of its step. A rule's proof is written
  // when the rule is kept, from the same walk that cut it; so proofs cost
  // what learning costs, no more.
  //
  // A unit of several members stands for all of them; a proof names
  // attributes. A unit is taken as reached once its first member, its
  // root, is: the member t it entered by gives the root by the lemma
  // "t -> root" (an up lemma), and the members a later step needs come
  // from the lemma "root -> the other members" (a down lemma). Both are
  // proved by steps through the components that made the unit (see
  // unit_tree), once each, however often they are cited.

  bool found_again(ProofPlace& place, std::uint32_t proof) {
    if (proof != kNone) place.anchor = proof, place.anchor_at = place.at;
    return true;
  }

  bool several(UnitId u) const { return units_.several(u); }

  void show(Shown::Kind kind, std::uint32_t source, AttributeId added) {
    if (proofs_->shown.insert(added)) proofs_->shown_list.push_back({kind, source, added});
  }

  // Member `a` of a unit was shown: its root follows. Where a shares a
  // component with the root, that component gives it in one step, which
  // costs what citing the up lemma would, and spares writing the lemma.
  void show_root(AttributeId a) {
    const UnitId u = unit_of(a);
    if (!several(u) || a == first_member(u)) return;
    unit_tree(u);
    if (proofs_->tree_parent[a] == first_member(u)) show(Shown::component, proofs_->tree_component[a], first_member(u));
    else show(Shown::up, a, first_member(u));
  }

  // Member `a` of a unit whose root was shown: the same, down.
  void show_member(AttributeId a) {
    const UnitId u = unit_of(a);
    unit_tree(u);
    if (proofs_->tree_parent[a] == first_member(u)) show(Shown::component, proofs_->tree_component[a], a);
    else show(Shown::down, u.value(), a);
  }

  // Shows what added unit v, after the units its step started from.
  void show_entered(UnitId v, bool from_run);
  // Shows a unit of the closure of the empty set that a component holds.
  void show_base(UnitId u);
  // Begins a proof from the attributes given, with their units' roots.
  void start_proof(std::span<const AttributeId> given);

  // What the proof log's shown_list holds, as steps: entries of one kind and source in a
  // row make one step.
  // The steps are reused from one proof to the next, with the room of
  // their lists: a proof is written for every dependency.
  void shown_into(Proof& proof) const;

  // The prover's id of a lemma: a rule's proof, an up lemma (by its
  // member) or a down lemma (by its unit); other sources as they are.
  static std::uint64_t lemma_id(Shown::Kind kind, std::uint32_t source) {
    if (kind == Shown::up) return (std::uint64_t{1} << 32) | source;
    if (kind == Shown::down) return (std::uint64_t{2} << 32) | source;
    return source;
  }

  // Proofs in one pool: the target's root, the body's roots (with their
  // count), and the entries' count and (kind, source, added) for each.
  std::uint32_t keep_proof(std::span<const UnitId> body, UnitId target, ProofPlace& place);

 public:
  // The proof of the check just made, which found dependency k preserved:
  // the units its right side needed, back to its left side, each with what
  // added it, in the order they entered. A unit of the right side of an
  // earlier dependency of the same left side is taken from that one.
  void prove(std::size_t k, Proof& proof);

  // The proof of a check that ended before any growth, its right side
  // covered by the units of its left side and of the closure of the empty
  // set (see units_cover): the member of the left side in each unit gives
  // the root, which gives the member wanted.
  void prove_covered(std::size_t k, Proof& proof);

  // After a check that failed: Z grown to the whole closure of the left
  // side through the components (the check grew it only toward its
  // target), listed in `z`.
  void complete(std::vector<AttributeId>& z);

  // After a check that failed, before complete(): whether its Z holds `a`.
  bool z_holds(AttributeId a) const { return in_z(unit_of(a)); }

  const IdSetList& lefts() const { return lefts_; }
  const IdSetList& rights() const { return rights_; }
  // The dependencies, moved out when the engine is done (it is then
  // destroyed, not asked again).
  IdSetList take_lefts() { return std::move(lefts_); }
  IdSetList take_rights() { return std::move(rights_); }

  // Lemma `id` (see lemma_id): its left side, its right side and its proof.
  void lemma(std::uint64_t id, std::vector<AttributeId>& left, std::vector<AttributeId>& right,
             Proof& proof);

  // The tree by which a unit's members reach one another from its root:
  // for each member other than the root, its parent and a component that
  // holds both (members of one F-class determine each other, so that
  // component adds the member once the parent is in Z), and the members
  // in the order the search reached them (in the proof log's tree_order, at the unit's
  // own places). Made once per unit, in the size of the members' lists of
  // components.
  void unit_tree(UnitId u);

 private:

  // ---- state ----------------------------------------------------------------

  const IdSetList& components_;
  ComponentLookup& lookup_;
  std::size_t n_;
  IdSetList lefts_, rights_;
  Index used_by_;
  const Units units_;
  std::vector<ReachLabel> label_;
  VisitClosure closure_;  // reads label_, filled by prepare_checks
  CheckBounds bounds_;
  bool prepared_ = false;
  // The names in the closure of the empty set that components hold, which
  // every closure complete() lists has: listed at its first call, once.
  std::vector<AttributeId> base_held_;
  bool base_listed_ = false;
  EngineMechanisms use_;
  std::size_t bounds_after_;  // the work after which a check starts its bounds

  // the check
  // A unit that entered Z and whose components are being visited: the
  // member (its place among the unit's members, see member_at) and that
  // member's next component.
  struct Frame {
    std::uint32_t member;
    std::uint32_t next;
  };
  // A derivation step, in four bytes, since a check along a long chain
  // takes a step per link: where the units it started from begin in
  // step_body_ (they end where the next step's begin), and two flags.
  static constexpr std::uint32_t kLongStep = 1;  // its closure, or the search for it, was long
  // A closure is long past this many dependencies looked at.
  static constexpr std::size_t kLongClosure = 32;
  static constexpr std::uint32_t kRuleStep = 2;  // a learned rule gave it
  static constexpr std::size_t kStepStarts = std::size_t{1} << 30;
  std::size_t step_start(std::size_t i) const { return steps_[i] >> 2; }
  // The units step i started from.
  std::span<const UnitId> step_body(std::size_t i) const {
    const std::size_t end = i + 1 < steps_.size() ? step_start(i + 1) : step_body_.size();
    return {step_body_.data() + step_start(i), end - step_start(i)};
  }
  std::uint32_t step_flags(std::size_t i) const { return steps_[i] & 3; }
  // wanted_ also marks the units of a cut while learn walks back: the
  // check is over then, and the next one clears it before use.
  UnitMarks in_z_, wanted_;
  std::vector<UnitId> last_cut_;  // the cut nearest the left side that learn has found so far
  std::vector<UnitId> wanted_units_, settle_;
  IdArray<UnitId, std::uint32_t> producer_;  // the step that gave a unit of Z, or kNone
  ZeroedArray<std::uint32_t> seen_size_;
  ZeroedArray<std::uint32_t> seen_entered_;
  std::uint32_t entered_ = 0;      // units that entered Z, over all checks (see forget_visits)
  std::uint32_t visits_from_ = 0;  // entered_ when the visits of this growth began
  std::vector<Frame> frames_;
  std::vector<std::uint32_t> steps_;
  std::vector<UnitId> step_body_, unit_scratch_;
  ReachBounds relevant_;
  std::vector<AttributeId> previous_left_;
  bool growing_all_ = false;  // toward every attribute, for a run of one left side
  std::vector<std::uint32_t> goals_;
  std::uint32_t goals_seen_ = UINT32_MAX;  // entered_ at the last visit of the goals
  bool goals_listed_ = false;
  std::size_t goals_size_ = 0;     // the goals' members, in all
  std::size_t goals_limit_ = 0;    // the members the next listing may scan
  std::size_t goals_due_at_ = 0;   // work_ at which the goals are next listed or visited
  std::size_t work_ = 0;           // members scanned and dependencies counted by visits, ever
  std::size_t step_mark_ = 0;      // work_ when the last step was added
  std::size_t check_from_ = 0;     // work_ when the check began
  // Components whose makeable members that some left side holds are at
  // most half of them, with those members and the makeable sinks
  // (engine_visit.cpp).
  std::vector<std::uint32_t> sparse_components_;
  // Per name, its sink components (none for most), and, where the
  // lookup's list has sink components before others, the place plus one
  // of its own list in own_orders_ (0: the lookup's list is in order).
  ZeroedArray<std::uint32_t> sink_count_, own_order_place_;
  Index own_orders_;
  std::vector<std::uint32_t> beside_;        // scratch: sink components that hold a wanted name
  IdSetList sparse_makeable_;  // a sparse component's makeable members that some left side holds
  IdSetList sparse_sinks_;     // and those that none holds
  std::size_t missing_ = 0;
  std::uint32_t check_ = 0;

  // a visit
  std::vector<AttributeId> start_, targets_, found_;
  Index made_by_;  // per attribute, the dependencies whose right side holds it
  std::uint32_t last_maker_ = kNone;  // the maker made_at_once tested last in this visit
  std::size_t searches_left_ = 0;     // what made_by_one_name may still spend in this visit
  bool last_maker_holds_ = false;     // whether its left side lies in the start
  std::vector<AttributeId> class_member_;  // per F-class, a member in the start, or kNone

  LearnedRules learned_;
  std::vector<UnitId> sorted_body_;  // scratch: a body being kept

  std::vector<UnitId> z_units_;  // the units in Z, the left side's first (the closure of the empty set's aside)
  bool covered_ = false;  // the last check ended before any growth (units_cover)
  // What proofs are written from, recorded as checks are made: a proving
  // engine's only (see ProofLog).
  std::unique_ptr<ProofLog> proofs_;
};

}  // namespace fdpreserve::detail
