#include "engine.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "component_lookup.hpp"
#include "graph.hpp"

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

namespace fdpreserve {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// A set of ids emptied in constant time: membership is a stamp equal to the
// current generation. Stamps take two bytes, since the engine keeps several
// of these per attribute; every 65535 clears they are refilled, which adds
// n / 65535 to a clear, far below the O(|F| + n) that a visit may cost.
class Marks {
 public:
  explicit Marks(std::size_t n = 0) : stamps_(n, 0) {}
  void clear() {
    if (++generation_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 1;
    }
  }
  bool has(std::size_t i) const { return stamps_[i] == generation_; }
  std::size_t size() const { return stamps_.size(); }
  void add(std::size_t i) { stamps_[i] = generation_; }
  bool insert(std::size_t i) {
    if (has(i)) return false;
    add(i);
    return true;
  }

 private:
  std::vector<std::uint16_t> stamps_;
  std::uint16_t generation_ = 1;
};

// The sets of a list ordered by size, smallest first (a counting sort).
std::vector<std::uint32_t> by_size(const IdSetList& sets) {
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

// F's dependency graph, read in place: attributes are nodes [0, n) and
// dependencies nodes [n, n + m); a left-side name leads to its dependency,
// a dependency to its right-side names.
struct DependencyGraph {
  const Index& used_by;
  const IdSetList& lefts;
  const IdSetList& rights;
  std::size_t n;

  std::size_t nodes() const { return n + size(lefts); }
  std::size_t degree(std::uint32_t v) const {
    return v < n ? used_by.starts[v + 1] - used_by.starts[v] : rights.starts[v - n + 1] - rights.starts[v - n];
  }
  std::uint32_t edge(std::uint32_t v, std::uint32_t i) const {
    if (v >= n) return rights.ids[rights.starts[v - n] + i];
    return static_cast<std::uint32_t>(n + used_by.items[used_by.starts[v] + i]);
  }
};

struct UnionFind {
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  std::uint32_t find(std::uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void unite(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
  std::vector<std::uint32_t> parent;
};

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
        use_(limits.mechanisms),
        tracing_(tracing) {
    find_base();
    form_units();
    const std::size_t occurrences = lefts_.ids.size() + rights_.ids.size() + components_.ids.size();
    // Learned rules may take about as much as the dependencies themselves:
    // enough for a rule per attribute along the longest chain, which is
    // what makes a chain that every check walks cost one walk.
    budget_ = std::min(limits.cache_bytes, 16 * occurrences + (std::size_t{1} << 20));
  }

  bool preserved(std::size_t k) {
    const auto left = at(lefts_, k);
    const auto right = at(rights_, k);
    // A proving engine takes every check through the growth, which its
    // proofs are read from.
    if (!tracing_ && trivially_preserved(components_, left, right, lookup_)) return true;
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
    if (tracing_ && !again) cited_.clear();
    if (again && growing_all_) {
      wanted_.clear();
      wanted_units_.clear();
    } else {
      begin_check();
      growing_all_ = again;
      // Each unit of X settles once, however many of its members X names:
      // a learned rule counts the units of its body.
      for (AttributeId a : left) {
        const std::uint32_t u = unit_of(a);
        if (in_z(u)) continue;
        in_z_.add(u);
        producer_[u] = kNone;
        settle_.push_back(u);
        if (tracing_) z_units_.push_back(u), from_left_.add(u);
      }
      // Units in fewer components are walked from first (the last settled
      // is walked first): a name of the left side that is in every
      // component, a hub, then has its components visited only if the
      // target is not reached through the others, where it would
      // otherwise cost a visit to every component in every check.
      std::stable_sort(settle_.begin(), settle_.end(), [&](std::uint32_t a, std::uint32_t b) {
        return lookup_.holding(first_member(a)).size() < lookup_.holding(first_member(b)).size();
      });
    }
    previous_left_.assign(left.begin(), left.end());
    for (AttributeId y : right) {
      const std::uint32_t u = unit_of(y);
      if (in_z(u) || !wanted_.insert(u)) continue;
      wanted_units_.push_back(u);
    }
    missing_ = wanted_units_.size();
    if (missing_ == 0) return true;
    relevant_ = {};
    if (growing_all_) {
      relevant_ = ReachBounds::everything();  // every attribute may lead to Y
    } else {
      for (std::uint32_t u : wanted_units_) relevant_.add(label_[first_member(u)]);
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

 private:
  // ---- preparation --------------------------------------------------------

  // The closure of the empty set: what dependencies with empty left sides
  // give. It is in every closure, so closures start from it and counters
  // count only left-side names outside it.
  void find_base() {
    // Without dependencies of empty left sides the closure is empty, and
    // base_ stays empty.
    bool any_empty = false;
    for (std::size_t k = 0; k < size(lefts_) && !any_empty; ++k) any_empty = at(lefts_, k).empty();
    if (!any_empty) return;
    base_.assign(n_, 0);
    std::vector<AttributeId> pending;
    std::vector<std::uint32_t> missing(size(lefts_));
    for (std::size_t k = 0; k < size(lefts_); ++k) {
      missing[k] = static_cast<std::uint32_t>(at(lefts_, k).size());
      if (missing[k] == 0)
        for (AttributeId r : at(rights_, k))
          if (!base_[r]) base_[r] = 1, pending.push_back(r);
    }
    while (!pending.empty()) {
      const AttributeId a = pending.back();
      pending.pop_back();
      for (std::uint32_t k : at(used_by_, a))
        if (--missing[k] == 0)
          for (AttributeId r : at(rights_, k))
            if (!base_[r]) base_[r] = 1, pending.push_back(r);
    }
    // Without such attributes every left-side name counts, and the counts
    // are the left sides' sizes.
    if (std::find(base_.begin(), base_.end(), 1) != base_.end()) {
      initial_missing_ = std::move(missing);
    } else {
      base_ = {};
    }
  }

  std::uint32_t initial_missing(std::uint32_t k) const {
    return initial_missing_.empty() ? lefts_.starts[k + 1] - lefts_.starts[k] : initial_missing_[k];
  }

  // Y lies in Z from the start: each unit of Y is a unit of X or in the
  // closure of the empty set. (Z needs no arrays for this test.)
  bool units_cover(std::span<const AttributeId> left, std::span<const AttributeId> right) {
    std::vector<std::uint32_t>& units = scratch_;
    units.clear();
    for (AttributeId a : left) units.push_back(unit_of(a));
    std::sort(units.begin(), units.end());
    return std::all_of(right.begin(), right.end(), [&](AttributeId y) {
      const std::uint32_t u = unit_of(y);
      return in_base_unit(u) || std::binary_search(units.begin(), units.end(), u);
    });
  }

  // What checks need beyond the dependencies and the units, made when a
  // check first needs it: files whose checks all end at once (a star's
  // spokes are all one unit) never pay for it. The reachability labels of
  // F's dependency graph (attributes and dependencies are its nodes; a
  // left-side name leads to its dependency, a dependency to its right-side
  // names) come first, so that their search's arrays are gone before the
  // per-check arrays take their room.
  void prepare_checks() {
    if (prepared_) return;
    prepared_ = true;
    // Without labels every attribute may reach every other: all labels
    // equal pass every test.
    if (use_.labels) {
      label_ = reach_labels(DependencyGraph{used_by_, lefts_, rights_, n_}, n_);
    } else {
      label_.assign(n_, ReachLabel{});
    }
    made_by_ = sets_holding(rights_, n_);
    const std::size_t units = units_are_attributes_ ? n_ : size(members_);
    in_z_ = Marks(units);
    wanted_ = Marks(units);
    visited_ = Marks(size(components_));
    done_ = Marks(size(components_));
    producer_.assign(units, kNone);
    first_rule_.assign(units, kNone);
    rules_on_.assign(units, 0);
    seen_size_.assign(size(components_), 0);
    seen_entered_.assign(size(components_), 0);
    reached_ = Marks(n_);
    target_ = Marks(n_);
    if (tracing_) {
      via_.assign(units, kNone);
      entry_.assign(units, kNone);
      cited_attribute_.assign(units, kNone);
      shown_ = Marks(n_);
      body_units_ = Marks(units);
      from_left_ = Marks(units);
      cited_ = Marks(units);
      cited_by_.assign(units, kNone);
      needed_ = Marks(units);
      for (std::size_t a = 0; a < n_; ++a)
        if (in_base_unit(unit_of(static_cast<AttributeId>(a)))) base_held_.push_back(static_cast<AttributeId>(a));
    }
    counters_.resize(size(lefts_));
    for (std::size_t k = 0; k < counters_.size(); ++k) counters_[k] = initial_missing(static_cast<std::uint32_t>(k));
  }

  // F-classes: the strongly connected parts of the graph of one-name left
  // sides. Units: F-class members that share a component, merged.
  void form_units() {
    if (use_.units) class_ = one_name_classes(lefts_, rights_, n_);
    // Often no two attributes determine each other through one-name
    // dependencies (the classes are numbered densely, so there are n_ of
    // them): every unit is then one attribute, and arrays of classes and
    // units would only repeat the attribute ids.
    std::uint32_t units = 0;
    if (n_ == 0 || class_.empty() || *std::max_element(class_.begin(), class_.end()) + std::size_t{1} == n_) {
      class_ = {};
      units_are_attributes_ = true;
      units = static_cast<std::uint32_t>(n_);
    } else {
      UnionFind merged(n_);
      std::vector<std::uint32_t> first_in(n_, kNone), stamp(n_, kNone);
      for (std::size_t c = 0; c < size(components_); ++c)
        for (AttributeId a : at(components_, c)) {
          const std::uint32_t f = class_[a];
          if (stamp[f] != c) {
            stamp[f] = static_cast<std::uint32_t>(c);
            first_in[f] = a;
          } else {
            merged.unite(first_in[f], a);
          }
        }
      unit_.assign(n_, kNone);
      for (std::size_t a = 0; a < n_; ++a) {
        const std::uint32_t root = merged.find(static_cast<std::uint32_t>(a));
        if (unit_[root] == kNone) unit_[root] = units++;
        unit_[a] = unit_[root];
      }
      members_ = group_by(unit_, units);
      class_member_.assign(n_, kNone);
    }
    // A unit in the closure of the empty set is in Z from the start, when
    // it lies in a component (a unit of several members always does).
    if (base_.empty()) return;
    base_unit_.assign(units, 0);
    if (tracing_) base_member_.assign(units, kNone);
    for (std::size_t a = 0; a < n_; ++a)
      if (in_base(a) && !lookup_.holding(static_cast<AttributeId>(a)).empty()) {
        base_unit_[unit_of(static_cast<AttributeId>(a))] = 1;
        if (tracing_) base_member_[unit_of(static_cast<AttributeId>(a))] = static_cast<AttributeId>(a);
      }
  }

  // Units and their members. A unit's members are member_at(p) for p in
  // [member_begin(u), member_end(u)).
  std::uint32_t unit_of(AttributeId a) const { return units_are_attributes_ ? a : unit_[a]; }
  std::uint32_t member_begin(std::uint32_t u) const { return units_are_attributes_ ? u : members_.starts[u]; }
  std::uint32_t member_end(std::uint32_t u) const { return units_are_attributes_ ? u + 1 : members_.starts[u + 1]; }
  AttributeId member_at(std::uint32_t p) const { return units_are_attributes_ ? p : members_.items[p]; }
  AttributeId first_member(std::uint32_t u) const { return member_at(member_begin(u)); }

  // ---- one check: growth through the components ---------------------------

  // The closure of the empty set, by attribute and by unit (both arrays
  // are empty when it is).
  bool in_base(AttributeId a) const { return !base_.empty() && base_[a]; }
  bool in_base_unit(std::uint32_t u) const { return !base_unit_.empty() && base_unit_[u]; }

  bool in_z(std::uint32_t u) const { return in_base_unit(u) || in_z_.has(u); }

  bool relevant(AttributeId a) const { return may_reach_some(label_[a], relevant_); }

  void begin_check() {
    in_z_.clear();
    wanted_.clear();
    visited_.clear();
    done_.clear();
    wanted_units_.clear();
    relevant_ = {};
    frames_.clear();
    settle_.clear();
    steps_.clear();
    step_body_.clear();
    // The rules this check began to count start afresh.
    for (std::uint32_t r : counting_) rules_[r].missing = 0;
    counting_.clear();
    if (++check_ == 0) ++check_;
    if (tracing_) from_left_.clear(), z_units_.clear();
    entered_ = 0;
    resumable_ = false;
  }

  // A unit enters Z; `step` is the derivation step that gave it, and `via`
  // the component or the learned rule that added it (kept for proofs).
  // `by` is the member it added (kNone when a rule gave the whole unit).
  void enter(std::uint32_t u, std::uint32_t step, std::uint32_t via, AttributeId by) {
    if (in_z(u)) return;
    in_z_.add(u);
    ++entered_;
    producer_[u] = step;
    if (tracing_) via_[u] = via, entry_[u] = by, z_units_.push_back(u);
    if (wanted_.has(u)) --missing_;
    settle_.push_back(u);
  }

  // Units that entered Z fire the learned rules they complete, and queue
  // their components for visits.
  void drain() {
    while (!settle_.empty() && missing_ != 0) {
      const std::uint32_t u = settle_.back();
      settle_.pop_back();
      fire_rules(u);
      if (relevant(first_member(u))) frames_.push_back({member_begin(u), 0});
    }
  }

  // The components that hold a wanted attribute: the only places where
  // it can enter Z, other than a learned rule. Visited whenever Z has grown,
  // while they are few and small, so that a check whose target sits behind
  // a hub in many components goes to it directly.
  void find_goals() {
    constexpr std::size_t kGoalSize = 64;  // members scanned per goal visit, in all
    goals_.clear();
    goals_seen_ = UINT32_MAX;
    if (!use_.goals) return;
    std::size_t total = 0;
    for (std::uint32_t u : wanted_units_)
      for (std::uint32_t p = member_begin(u); p != member_end(u); ++p)
        for (std::uint32_t c : lookup_.holding(member_at(p))) {
          total += at(components_, c).size();
          if (total > kGoalSize) {
            goals_.clear();
            return;
          }
          goals_.push_back(c);
        }
  }

  void grow() {
    drain();
    while (missing_ != 0) {
      if (!goals_.empty() && goals_seen_ != entered_) {
        goals_seen_ = entered_;
        for (std::uint32_t c : goals_) {
          visit(c);
          drain();
        }
        continue;
      }
      if (frames_.empty()) break;
      Frame& frame = frames_.back();
      const AttributeId a = member_at(frame.member);
      const auto holding = lookup_.holding(a);
      const bool last_member = frame.member + 1 == member_end(unit_of(a));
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

  // Adds what component c can add to Z: closure(Z ∩ c) ∩ c.
  void visit(std::uint32_t c) {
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

  // A target that a dependency gives straight from the start (its left side
  // lies in the start and what every closure holds): such a target needs no
  // closure, so a start shared by many components, a hub, is not closed
  // again for each. The makers looked at are paid for from `allowance`, a
  // name of a left side each: with the allowance in proportion to the
  // component the visit has scanned, the test costs at most a few times
  // the visit, however wide the left sides or many the makers.
  bool made_at_once(AttributeId t, std::uint32_t c, std::size_t& allowance) {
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

  // ---- closures under F --------------------------------------------------

  // The closure of start_ under F, as far as it reaches targets_: fills
  // found_ with the targets reached. Only attributes that may reach a target
  // are followed. When the previous closure of this check began from the
  // same start with the same bounds, it is taken up where it stopped.
  void close(const ReachBounds& toward) {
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

  void reach_attribute(AttributeId a) {
    reached_.add(a);
    pending_.push_back(a);
  }

  static bool same_bounds(const ReachBounds& a, const ReachBounds& b) {
    return a.min_component == b.min_component && a.max_component == b.max_component &&
           a.min_depth == b.min_depth && a.max_depth == b.max_depth &&
           a.min_height == b.min_height && a.max_height == b.max_height;
  }

  // ---- derivation steps and learned rules --------------------------------

  // Records a step of the derivation and returns its number; `work` is
  // what its closure cost, in dependencies looked at. A run of one left
  // side learns nothing, so its steps are not kept (kNone).
  std::uint32_t add_step(std::span<const std::uint32_t> body, std::uint32_t flags = 0, std::size_t work = 0) {
    // (A proving engine keeps them: its proofs are read from them.)
    if (growing_all_ && !tracing_) return kNone;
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

  std::uint32_t add_step(std::initializer_list<std::uint32_t> body) {
    return add_step(std::span<const std::uint32_t>(body.begin(), body.size()));
  }

  // A learned rule S -> t is either kept whole (a Rule, its body in
  // rule_body_, an Entry for each unit of S) or, when S is a single unit,
  // as one Entry that names t: most rules cut from chains are of that kind.
  void fire_rules(std::uint32_t u) {
    for (std::uint32_t e = first_rule_[u]; e != kNone; e = entries_[e].next) {
      const std::uint32_t word = entries_[e].rule;
      const std::uint32_t target = (word & kDirect) != 0 ? word & ~kDirect : rules_[word].target;
      // A target that cannot lead to Y would only make Z grow aimlessly.
      if (in_z(target) || !relevant(first_member(target))) continue;
      if ((word & kDirect) != 0) {
        enter(target, add_step(std::span<const std::uint32_t>(&u, 1), kRuleStep),
              tracing_ ? kViaLemma | entry_proof_[e] : kNone, kNone);
        continue;
      }
      Rule& rule = rules_[word];
      if (rule.missing == 0) {
        rule.missing = rule_size(word);
        counting_.push_back(word);
      }
      if (--rule.missing == 0) {
        const std::uint32_t* body = rule_body_.data() + rule.start;
        enter(target, add_step(std::span<const std::uint32_t>(body, rule_size(word)), kRuleStep),
              tracing_ ? kViaLemma | rule_proof_[word] : kNone, kNone);
      }
    }
  }

  // Where a proof lies in walk_: the walk removed units from the frontier
  // in walk_[0, at), from the target back. `anchor` is the rule kept last
  // for the same target (its cut lies at walk_[anchor_at]), or kNone: a
  // rule's proof then runs only to that cut and cites that rule for the
  // rest, so that the cuts of one walk share it, each unit proved once.
  // An entry of a proof: what added an attribute.
  struct Shown {
    enum Kind : std::uint32_t { component, dependency, rule, up, down };
    Kind kind;
    std::uint32_t source;  // the component, the dependency, the rule's proof, the member or the unit
    AttributeId added;
  };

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
  void learn() {
    std::vector<std::uint32_t> frontier, next;
    constexpr std::size_t kFewSteps = 4;
    std::size_t work = 0;
    const std::size_t allowance = 4 * (step_body_.size() + steps_.size() + wanted_units_.size());
    for (std::uint32_t y : wanted_units_) {
      frontier.assign({y});
      last_cut_.clear();
      walk_.clear();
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
        for (std::uint32_t u : frontier)
          if (producer_[u] != kNone && (latest == kNone || producer_[u] > latest)) latest = producer_[u];
        if (latest == kNone) break;
        const std::uint32_t flags = step_flags(latest);
        next.clear();
        wanted_.clear();
        for (std::uint32_t u : frontier) {
          if (producer_[u] != latest) next.push_back(u), wanted_.add(u);
          else if (tracing_) walk_.push_back(u);
        }
        const std::size_t end = latest + 1 < steps_.size() ? step_start(latest + 1) : step_body_.size();
        work += end - step_start(latest);
        for (std::size_t i = step_start(latest); i < end; ++i) {
          const std::uint32_t u = step_body_[i];
          if (!in_base_unit(u) && wanted_.insert(u)) next.push_back(u);
        }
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
          last_cut_at = walk_.size();
        }
        frontier.swap(next);
      }
      place.at = last_cut_at;
      if (!last_cut_.empty() && !remember(last_cut_, y, budget_, place)) return;
      if (out_of_work) return;
    }
  }

  std::uint32_t rule_size(std::uint32_t r) const {
    const std::size_t end = r + 1 < rules_.size() ? rules_[r + 1].start : rule_body_.size();
    return static_cast<std::uint32_t>(end - rules_[r].start);
  }

  // Keeps the rule body -> target unless that would spend more than
  // `limit` of the budget in all; false when it is not kept for that.
  // A proving engine keeps the rule's proof too (see ProofPlace), and
  // moves the place's anchor to the rule kept or found.
  bool remember(std::span<const std::uint32_t> body, std::uint32_t target, std::size_t limit, ProofPlace& place) {
    const std::size_t cost =
        body.size() == 1 ? sizeof(Entry) : sizeof(Rule) + body.size() * (sizeof(std::uint32_t) + sizeof(Entry));
    if (spent_ + cost > limit || rules_.size() == kDirect) return false;
    // Every unit that enters Z fires the rules it is in: a hub in the
    // bodies of ever more rules would make every check through it longer.
    constexpr std::uint8_t kRulesPerUnit = 32;
    if (std::any_of(body.begin(), body.end(), [&](std::uint32_t u) { return rules_on_[u] == kRulesPerUnit; }))
      return true;
    // A rule learned twice would only be fired twice. Bodies are kept
    // sorted, and the rules of a unit are few (the cap above), so looking
    // through them costs a constant.
    std::vector<std::uint32_t>& sorted = sorted_body_;
    sorted.assign(body.begin(), body.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::uint32_t e = first_rule_[sorted[0]]; e != kNone; e = entries_[e].next) {
      const std::uint32_t r = entries_[e].rule;
      if (sorted.size() == 1) {
        if (r == (kDirect | target)) return found_again(place, tracing_ ? entry_proof_[e] : kNone);
      } else if ((r & kDirect) == 0 && rules_[r].target == target && rule_size(r) == sorted.size() &&
                 std::equal(sorted.begin(), sorted.end(), rule_body_.begin() + rules_[r].start)) {
        return found_again(place, tracing_ ? rule_proof_[r] : kNone);
      }
    }
    const std::uint32_t proof = tracing_ ? keep_proof(sorted, target, place) : kNone;
    if (entries_.empty()) {
      // Room for the whole budget at once: a growing vector would hold its
      // old copy beside the new one, and pages never written cost nothing.
      rules_.reserve(budget_ / (sizeof(Rule) + 2 * (sizeof(std::uint32_t) + sizeof(Entry))));
      rule_body_.reserve(budget_ / (sizeof(std::uint32_t) + sizeof(Entry)));
      entries_.reserve(budget_ / sizeof(Entry));
    }
    for (std::uint32_t u : sorted) ++rules_on_[u];
    spent_ += cost;
    if (sorted.size() == 1) {
      entries_.push_back({kDirect | target, first_rule_[sorted[0]]});
      if (tracing_) entry_proof_.push_back(proof);
      first_rule_[sorted[0]] = static_cast<std::uint32_t>(entries_.size() - 1);
      return true;
    }
    const auto r = static_cast<std::uint32_t>(rules_.size());
    rules_.push_back({static_cast<std::uint32_t>(rule_body_.size()), target, 0});
    if (tracing_) rule_proof_.push_back(proof);
    for (std::uint32_t u : sorted) {
      rule_body_.push_back(u);
      entries_.push_back({r, first_rule_[u]});
      if (tracing_) entry_proof_.push_back(proof);
      first_rule_[u] = static_cast<std::uint32_t>(entries_.size() - 1);
    }
    return true;
  }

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

  bool several(std::uint32_t u) const { return member_end(u) - member_begin(u) > 1; }

  void show(Shown::Kind kind, std::uint32_t source, AttributeId added) {
    if (shown_.insert(added)) shown_list_.push_back({kind, source, added});
  }

  // Member `a` of a unit was shown: its root follows.
  void show_root(AttributeId a) {
    const std::uint32_t u = unit_of(a);
    if (several(u) && a != first_member(u)) show(Shown::up, a, first_member(u));
  }

  // Shows what added unit v, after the units its step started from.
  void show_entered(std::uint32_t v, bool from_run) {
    if (from_run && cited_.has(v)) {
      show(Shown::dependency, cited_by_[v], cited_attribute_[v]);
      show_root(cited_attribute_[v]);
      return;
    }
    if (!in_z_.has(v)) {  // in the closure of the empty set, and in a component
      if (!in_base_unit(v)) throw std::logic_error("a unit outside Z");
      const AttributeId a = units_are_attributes_ ? v : base_member_[v];
      show(Shown::component, lookup_.holding(a)[0], a);
      show_root(a);
      return;
    }
    const std::uint32_t step = producer_[v];
    if (step == kNone) throw std::logic_error("a unit of Z without a step");
    const std::uint32_t via = via_[v];
    if ((via & kViaLemma) != 0) {
      show(Shown::rule, via & ~kViaLemma, first_member(v));
      return;
    }
    // The members of the step's units that lie in its component: Z holds
    // them when the component adds what the closure of Z ∩ c gives.
    if (!units_are_attributes_) {
      const std::size_t end = step + 1 < steps_.size() ? step_start(step + 1) : step_body_.size();
      bool any = false;
      body_units_.clear();
      for (std::size_t i = step_start(step); i < end; ++i)
        if (several(step_body_[i])) body_units_.add(step_body_[i]), any = true;
      if (any)
        for (AttributeId a : at(components_, via))
          if (body_units_.has(unit_of(a)) && !shown_.has(a)) show(Shown::down, unit_of(a), a);
    }
    show(Shown::component, via, entry_[v]);
    show_root(entry_[v]);
  }

  // What shown_list_ holds, as steps: entries of one kind and source in a
  // row make one step.
  // The steps are reused from one proof to the next, with the room of
  // their lists: a proof is written for every dependency.
  void shown_into(std::vector<ProofStep>& proof) const {
    std::size_t used = 0;
    for (const Shown& entry : shown_list_) {
      const ProofStep::By by = entry.kind == Shown::component    ? ProofStep::By::component
                               : entry.kind == Shown::dependency ? ProofStep::By::dependency
                                                                 : ProofStep::By::lemma;
      const std::uint64_t source = lemma_id(entry.kind, entry.source);
      if (used == 0 || proof[used - 1].by != by || proof[used - 1].source != source) {
        if (used == proof.size()) proof.emplace_back();
        ProofStep& step = proof[used++];
        step.by = by;
        step.source = source;
        step.added.clear();
      }
      proof[used - 1].added.push_back(entry.added);
    }
    proof.resize(used);
  }

  // The prover's id of a lemma: a rule's proof, an up lemma (by its
  // member) or a down lemma (by its unit); other sources as they are.
  static std::uint64_t lemma_id(Shown::Kind kind, std::uint32_t source) {
    if (kind == Shown::up) return (std::uint64_t{1} << 32) | source;
    if (kind == Shown::down) return (std::uint64_t{2} << 32) | source;
    return source;
  }

  // Proofs in one pool: the target's root, the body's roots (with their
  // count), and the entries' count and (kind, source, added) for each.
  std::uint32_t keep_proof(std::span<const std::uint32_t> body, std::uint32_t target, ProofPlace& place) {
    shown_.clear();
    shown_list_.clear();
    for (std::uint32_t u : body) shown_.add(first_member(u));
    const std::size_t from = place.anchor == kNone ? 0 : place.anchor_at;
    for (std::size_t i = place.at; i-- > from;) show_entered(walk_[i], false);
    if (place.anchor != kNone) show(Shown::rule, place.anchor, first_member(target));
    const auto id = static_cast<std::uint32_t>(proof_start_.size());
    proof_start_.push_back(proof_pool_.size());
    proof_pool_.push_back(first_member(target));
    proof_pool_.push_back(static_cast<std::uint32_t>(body.size()));
    for (std::uint32_t u : body) proof_pool_.push_back(first_member(u));
    proof_pool_.push_back(static_cast<std::uint32_t>(shown_list_.size()));
    for (const Shown& entry : shown_list_) proof_pool_.insert(proof_pool_.end(), {entry.kind, entry.source, entry.added});
    place.anchor = id;
    place.anchor_at = place.at;
    return id;
  }

 public:
  // The proof of the check just made, which found dependency k preserved:
  // the units its right side needed, back to its left side, each with what
  // added it, in the order they entered. A unit of the right side of an
  // earlier dependency of the same left side is taken from that one.
  void prove(std::size_t k, std::vector<ProofStep>& proof) {
    if (covered_) return prove_covered(k, proof);
    std::vector<Need>& needs = needs_;
    needs.clear();
    needed_.clear();
    std::vector<std::uint32_t>& stack = scratch_;
    stack.clear();
    for (AttributeId y : at(rights_, k))
      if (needed_.insert(unit_of(y))) stack.push_back(unit_of(y));
    while (!stack.empty()) {
      const std::uint32_t u = stack.back();
      stack.pop_back();
      if (from_left_.has(u)) continue;
      if (cited_.has(u) || !in_z_.has(u)) {
        needs.push_back({0, u});
        continue;
      }
      const std::uint32_t step = producer_[u];
      if (step == kNone) throw std::logic_error("a unit of Z without a step");
      needs.push_back({step + 1, u});
      const std::size_t end = step + 1 < steps_.size() ? step_start(step + 1) : step_body_.size();
      for (std::size_t i = step_start(step); i < end; ++i)
        if (needed_.insert(step_body_[i])) stack.push_back(step_body_[i]);
    }
    std::sort(needs.begin(), needs.end(),
              [](const Need& a, const Need& b) { return std::tie(a.order, a.unit) < std::tie(b.order, b.unit); });
    shown_.clear();
    shown_list_.clear();
    for (AttributeId x : at(lefts_, k)) shown_.add(x);
    for (AttributeId x : at(lefts_, k)) show_root(x);
    for (const Need& need : needs) show_entered(need.unit, true);
    for (AttributeId y : at(rights_, k))
      if (!shown_.has(y)) show(Shown::down, unit_of(y), y);
    shown_into(proof);
    // Later checks from the same left side take these from k.
    for (AttributeId y : at(rights_, k)) {
      const std::uint32_t u = unit_of(y);
      if (!from_left_.has(u) && cited_.insert(u)) cited_by_[u] = static_cast<std::uint32_t>(k), cited_attribute_[u] = y;
    }
  }

  // The proof of a check that ended before any growth, its right side
  // covered by the units of its left side and of the closure of the empty
  // set (see units_cover): the member of the left side in each unit gives
  // the root, which gives the member wanted.
  void prove_covered(std::size_t k, std::vector<ProofStep>& proof) {
    if (shown_.size() == 0) shown_ = Marks(n_);
    shown_.clear();
    shown_list_.clear();
    const auto left = at(lefts_, k);
    for (AttributeId x : left) shown_.add(x);
    for (AttributeId x : left) show_root(x);
    std::vector<std::uint32_t>& units = scratch_;
    units.clear();
    for (AttributeId x : left) units.push_back(unit_of(x));
    std::sort(units.begin(), units.end());
    for (AttributeId y : at(rights_, k)) {
      if (shown_.has(y)) continue;
      const std::uint32_t u = unit_of(y);
      if (!std::binary_search(units.begin(), units.end(), u)) {  // in the closure of the empty set, and in a component
        const AttributeId a = units_are_attributes_ ? u : base_member_[u];
        show(Shown::component, lookup_.holding(a)[0], a);
        show_root(a);
      }
      if (!shown_.has(y)) show(Shown::down, u, y);
    }
    shown_into(proof);
  }

  // After a check that failed: Z grown to the whole closure of the left
  // side through the components (the check grew it only toward its
  // target), listed in `z`.
  void complete(std::vector<AttributeId>& z) {
    if (!growing_all_) {
      relevant_ = ReachBounds::everything();
      wanted_.clear();
      wanted_units_.clear();
      goals_.clear();
      missing_ = SIZE_MAX;
      done_.clear();
      visited_.clear();
      frames_.clear();
      // The units in Z have had their rules fired: only their components
      // are visited again.
      for (std::uint32_t u : z_units_)
        if (!in_base_unit(u)) frames_.push_back({member_begin(u), 0});
      grow();
    }
    z.clear();
    for (std::uint32_t u : z_units_)
      for (std::uint32_t p = member_begin(u); p != member_end(u); ++p) z.push_back(member_at(p));
    z.insert(z.end(), base_held_.begin(), base_held_.end());
  }

  const IdSetList& lefts() const { return lefts_; }
  const IdSetList& rights() const { return rights_; }

  // Lemma `id` (see lemma_id): its left side, its right side and its proof.
  void lemma(std::uint64_t id, std::vector<AttributeId>& left, std::vector<AttributeId>& right,
             std::vector<ProofStep>& proof) {
    left.clear();
    right.clear();
    shown_list_.clear();
    if (id >> 32 == 0) {
      const std::uint32_t* p = proof_pool_.data() + proof_start_[id];
      right.push_back(*p++);
      for (std::uint32_t i = *p++; i > 0; --i) left.push_back(*p++);
      for (std::uint32_t i = *p++; i > 0; --i, p += 3)
        shown_list_.push_back({static_cast<Shown::Kind>(p[0]), p[1], p[2]});
    } else if (id >> 32 == 1) {
      // up: member m gives its parent through a component that holds both,
      // and the parent's own up lemma gives the root.
      const auto m = static_cast<AttributeId>(id);
      const std::uint32_t u = unit_of(m);
      unit_tree(u);
      left.push_back(m);
      right.push_back(first_member(u));
      shown_list_.push_back({Shown::component, tree_component_[m], tree_parent_[m]});
      if (tree_parent_[m] != first_member(u)) shown_list_.push_back({Shown::up, tree_parent_[m], first_member(u)});
    } else {
      // down: the root gives every member, a component at a time, in the
      // order a search from the root reached them.
      const auto u = static_cast<std::uint32_t>(id);
      unit_tree(u);
      left.push_back(first_member(u));
      for (std::uint32_t p = member_begin(u); p != member_end(u); ++p) {
        const AttributeId m = tree_order_[p];
        if (m == first_member(u)) continue;
        right.push_back(m);
        shown_list_.push_back({Shown::component, tree_component_[m], m});
      }
    }
    shown_into(proof);
  }

  // The tree by which a unit's members reach one another from its root:
  // for each member other than the root, its parent and a component that
  // holds both (members of one F-class determine each other, so that
  // component adds the member once the parent is in Z), and the members
  // in the order the search reached them (in tree_order_, at the unit's
  // own places). Made once per unit, in the size of the members' lists of
  // components.
  void unit_tree(std::uint32_t u) {
    if (tree_parent_.empty()) {
      tree_searched_ = Marks(size(components_));
      tree_parent_.assign(n_, kNone);
      tree_component_.assign(n_, kNone);
      tree_order_.assign(n_, kNone);
    }
    const AttributeId root = first_member(u);
    if (tree_order_[member_begin(u)] != kNone) return;
    // The unit's members in each of their components, as (component, member).
    std::vector<std::pair<std::uint32_t, AttributeId>> in;
    for (std::uint32_t p = member_begin(u); p != member_end(u); ++p)
      for (std::uint32_t c : lookup_.holding(member_at(p))) in.push_back({c, member_at(p)});
    std::sort(in.begin(), in.end());
    tree_searched_.clear();  // components whose members were taken
    std::uint32_t placed = member_begin(u);
    tree_order_[placed++] = root;
    tree_parent_[root] = root;
    for (std::uint32_t next = member_begin(u); next < placed; ++next) {
      const AttributeId a = tree_order_[next];
      for (const std::uint32_t c : lookup_.holding(a)) {
        if (!tree_searched_.insert(c)) continue;
        auto members = std::equal_range(in.begin(), in.end(), std::pair{c, 0u},
                                        [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto m = members.first; m != members.second; ++m)
          if (tree_parent_[m->second] == kNone) {
            tree_parent_[m->second] = a;
            tree_component_[m->second] = c;
            tree_order_[placed++] = m->second;
          }
      }
    }
    if (placed != member_end(u)) throw std::logic_error("a unit whose members its components do not join");
  }

 private:

  // ---- state ----------------------------------------------------------------

  const IdSetList& components_;
  ComponentLookup& lookup_;
  std::size_t n_;
  IdSetList lefts_, rights_;
  Index used_by_;
  std::vector<std::uint8_t> base_;
  std::vector<std::uint32_t> initial_missing_;  // empty when no left side is empty
  std::vector<ReachLabel> label_;
  std::vector<std::uint32_t> class_, unit_;  // both empty when units_are_attributes_
  Index members_;
  bool units_are_attributes_ = false;
  std::vector<std::uint8_t> base_unit_;
  bool prepared_ = false;
  EngineMechanisms use_;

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
  static constexpr std::uint32_t kLongStep = 1;  // its closure was long
  // A closure is long past this many dependencies looked at.
  static constexpr std::size_t kLongClosure = 32;
  static constexpr std::uint32_t kRuleStep = 2;  // a learned rule gave it
  static constexpr std::size_t kStepStarts = std::size_t{1} << 30;
  std::size_t step_start(std::size_t i) const { return steps_[i] >> 2; }
  std::uint32_t step_flags(std::size_t i) const { return steps_[i] & 3; }
  // wanted_ also marks the units of a cut while learn walks back: the
  // check is over then, and the next one clears it before use.
  Marks in_z_, wanted_, visited_, done_;
  std::vector<std::uint32_t> last_cut_;  // the cut nearest the left side that learn has found so far
  std::vector<std::uint32_t> wanted_units_, settle_, producer_, seen_size_;
  std::vector<std::uint32_t> seen_entered_;
  std::uint32_t entered_ = 0;  // units that entered Z in this check
  std::vector<Frame> frames_;
  std::vector<std::uint32_t> steps_;
  std::vector<std::uint32_t> step_body_, scratch_;
  ReachBounds relevant_;
  std::vector<AttributeId> previous_left_;
  bool growing_all_ = false;  // toward every attribute, for a run of one left side
  std::vector<std::uint32_t> goals_;
  std::uint32_t goals_seen_ = UINT32_MAX;  // entered_ at the last visit of the goals
  std::size_t missing_ = 0;
  std::uint32_t check_ = 0;

  // a visit
  std::vector<AttributeId> start_, targets_, found_;
  Index made_by_;  // per attribute, the dependencies whose right side holds it
  std::uint32_t last_maker_ = kNone;  // the maker made_at_once tested last in this visit
  bool last_maker_holds_ = false;     // whether its left side lies in the start
  std::vector<AttributeId> class_member_;  // per F-class, a member in the start, or kNone

  // the closure
  Marks reached_, target_;
  // Per dependency, its left-side names not yet reached, kept at the
  // initial count outside the closure under way; counted_ lists those it
  // changed.
  std::vector<std::uint32_t> counters_, counted_;
  std::size_t closure_work_ = 0;  // dependencies looked at by the last call
  std::vector<AttributeId> pending_;
  ReachBounds bounds_;
  bool cursor_active_ = false;
  AttributeId cursor_attribute_ = 0;
  std::size_t cursor_next_ = 0;
  bool resumable_ = false;
  std::uint32_t resume_check_ = 0;
  std::vector<AttributeId> resume_start_;
  ReachBounds resume_bounds_;

  // learned rules: for each unit, a linked list of the rules it is in
  struct Rule {
    std::uint32_t start, target;  // the body is rule_body_[start, the next rule's start)
    // In this check, the body's units not yet in Z; 0 before the first
    // enters (and after the rule fired: each unit enters once a check).
    std::uint32_t missing;
  };
  // A rule, or kDirect and the target of a rule whose body is one unit
  // (units are fewer than 2^31: the labels refuse larger graphs).
  static constexpr std::uint32_t kDirect = 1u << 31;
  struct Entry {
    std::uint32_t rule, next;
  };
  std::vector<Rule> rules_;
  std::vector<std::uint32_t> counting_;  // the rules whose count this check has begun
  std::vector<std::uint32_t> rule_body_, first_rule_;
  std::vector<std::uint8_t> rules_on_;  // per unit, the rules it is in (up to a cap)
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> sorted_body_;
  std::size_t budget_ = 0, spent_ = 0;

  // proofs (a proving engine only)
  bool tracing_ = false;
  bool covered_ = false;  // the last check ended before any growth (units_cover)
  // What added a unit: a component, or kViaLemma and a rule's proof.
  static constexpr std::uint32_t kViaLemma = 1u << 31;
  std::vector<std::uint32_t> via_;
  std::vector<std::uint32_t> z_units_;  // the units in Z, the left side's first
  Marks from_left_;                     // the units of the left side
  Marks cited_;                         // units the right side of an earlier check of this left side holds
  std::vector<std::uint32_t> cited_by_;  // and which check's
  Marks needed_;
  std::vector<AttributeId> base_held_;  // the closure of the empty set, where components hold it
  std::vector<std::uint32_t> walk_;     // see ProofPlace
  std::vector<std::uint32_t> entry_proof_, rule_proof_;  // beside entries_ and rules_
  std::vector<std::size_t> proof_start_;
  std::vector<std::uint32_t> proof_pool_;
  // A unit a proof needs.
  struct Need {
    std::uint32_t order;  // the step that gave it, plus one; 0 when taken as given
    std::uint32_t unit;
  };
  std::vector<Need> needs_;
  std::vector<AttributeId> entry_;  // per unit, the member it entered by (kNone: a rule gave it)
  std::vector<AttributeId> cited_attribute_;  // per unit cited, the member the earlier right side holds
  std::vector<AttributeId> base_member_;  // per unit in the closure of the empty set, such a member
  Marks shown_;       // attributes the proof being written has added
  Marks body_units_;  // the units of a step being shown
  std::vector<Shown> shown_list_;
  std::vector<AttributeId> tree_parent_, tree_component_, tree_order_;  // see unit_tree
  Marks tree_searched_;
};

// The largest id in a list of sets, plus one.
std::size_t id_bound(const IdSetList& sets) {
  AttributeId largest = 0;
  for (AttributeId id : sets.ids) largest = std::max(largest, id);
  return sets.ids.empty() ? 0 : largest + std::size_t{1};
}

}  // namespace

// The engine is made when the first dependency needs it: many files are
// explained without one (every dependency inside a component).
struct Prover::State {
  State(const IdSetList& components, std::size_t names, IdSetList lefts, IdSetList rights,
        const EngineLimits& limits)
      : components(components), names(names), lefts(std::move(lefts)), rights(std::move(rights)), limits(limits) {}
  Engine& engine() {
    if (!made) {
      lookup.emplace(components, names);
      made.emplace(components, names, *lookup, std::move(lefts), std::move(rights), limits, /*tracing=*/true);
    }
    return *made;
  }
  const IdSetList& components;
  std::size_t names;
  IdSetList lefts, rights;  // until the engine takes them (their lists keep their place)
  EngineLimits limits;
  std::optional<ComponentLookup> lookup;
  std::optional<Engine> made;
};

Prover::Prover(const IdSetList& components, std::size_t names, IdSetList lefts, IdSetList rights,
               const EngineLimits& limits)
    : state_(std::make_unique<State>(components, names, std::move(lefts), std::move(rights), limits)) {}
Prover::~Prover() = default;

bool Prover::derive(std::size_t k, std::vector<ProofStep>& proof) {
  Engine& engine = state_->engine();
  if (!engine.preserved(k)) return false;
  engine.prove(k, proof);
  return true;
}

void Prover::closure(std::vector<AttributeId>& z) { state_->engine().complete(z); }

const IdSetList& Prover::lefts() const { return state_->made ? state_->made->lefts() : state_->lefts; }
const IdSetList& Prover::rights() const { return state_->made ? state_->made->rights() : state_->rights; }

void Prover::lemma(std::uint64_t id, std::vector<AttributeId>& left, std::vector<AttributeId>& right,
                   std::vector<ProofStep>& proof) {
  state_->engine().lemma(id, left, right, proof);
}

struct Screen::State {
  explicit State(const IdSetList& components) : lookup(components, id_bound(components)) {}
  ComponentLookup lookup;
};

Screen::Screen() = default;
Screen::~Screen() = default;
Screen::Screen(Screen&&) noexcept = default;
Screen& Screen::operator=(Screen&&) noexcept = default;

void Screen::observe(const Schema& schema, std::span<const AttributeId> left,
                     std::span<const AttributeId> right) {
  if (settled_ != schema.dependencies.count - 1) return;  // past the first hard one
  if (!state_) state_ = std::make_unique<State>(schema.components);
  if (trivially_preserved(schema.components, left, right, state_->lookup)) ++settled_;
}

std::size_t Screen::settled() const { return settled_; }

namespace {

// The first dependency from `settled` on that the screen's test cannot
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

std::optional<std::size_t> decide(const Schema& schema, const EngineLimits& limits, std::size_t settled,
                                  ComponentLookup& lookup) {
  const auto first = first_hard(schema, settled, lookup);
  if (!first) return std::nullopt;
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  return decide_from(schema.components, schema.names.size(), std::move(lefts), std::move(rights), *first, limits,
                     lookup);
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
  ComponentLookup lookup(schema.components, schema.names.size());
  Engine engine(schema.components, schema.names.size(), lookup, std::move(lefts), std::move(rights), limits);
  for (std::size_t k = 0; k < preserved.size(); ++k) preserved[k] = engine.preserved(k);
  return preserved;
}

std::optional<std::size_t> first_unpreserved(const Schema& schema, const EngineLimits& limits,
                                             Screen&& screen) {
  if (!screen.state_) return first_unpreserved(schema, limits, screen.settled_);
  return decide(schema, limits, screen.settled_, screen.state_->lookup);
}

std::optional<std::size_t> first_unpreserved(Schema&& schema, const EngineLimits& limits, Screen&& screen) {
  if (!screen.state_) screen.state_ = std::make_unique<Screen::State>(schema.components);
  ComponentLookup& lookup = screen.state_->lookup;
  const auto first = first_hard(schema, screen.settled_, lookup);
  if (!first) return std::nullopt;
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  // The packed copy would only sit beside the unpacked one, and the names'
  // text is not needed to decide.
  schema.dependencies = DependencyLog{};
  const std::size_t names = schema.names.size();
  schema.names = NameTable{};
  return decide_from(schema.components, names, std::move(lefts), std::move(rights), *first, limits, lookup);
}

}  // namespace fdpreserve
