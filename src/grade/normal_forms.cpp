// Keys and normal forms of each component R.
//
// First, a cover of what holds in R is made (projected_cover: the names
// outside R eliminated). With it everything is exact and polynomial in
// what it lists: every key by Lucchesi and Osborn's enumeration
// (component_keys); BCNF, since R breaks it exactly when some clause's body
// is not a superkey (a set that is no superkey fires only such clauses);
// third normal form, since R breaks it exactly when such a clause has a
// head in no key (a set that is no superkey reaches only the heads of such
// clauses); and a minimal cover of what holds, reduced from the clauses.
// The violation shown is the first clause body, in the order of sets by
// size, that is no superkey: the first set that breaks the form among all
// of R's subsets is such a body.
//
// When the cover does not fit its allowance (a projection can be
// exponential), the subsets are searched instead. Invariant of that search:
// a set X of R's names is looked at only after every smaller one (subsets
// are taken by size), so a superkey met for the first time is a key, and a
// set that holds a key is passed over (still counted against the budget).
// Each closure gives C(X) = closure(X) ∩ R. For each name A of R, the first
// X that is not a superkey and has A in C(X) \ X is kept as A's witness: R
// is in BCNF exactly when no name has one, and in third normal form exactly
// when no name outside every key has one.
//
// The cost. The covers share a budget of their own, in the input's size,
// and each gets an allowance in its component's size, so that covers that
// blow up cost a bounded amount before the search takes over. Everything
// else shares the file's budget of work: every closure under a cover
// counts the cover's size it reads. In the subset search, every closure
// starts from the closure of the empty set, taken once per file, so
// dependencies with an empty left side cost nothing per closure. A closure
// counts the dependencies it meets, stops once all of R is reached, and
// does not go on from a name that cannot lead to a name of R it lacks (the
// reachability labels the checker uses), so a closure costs about the part
// of the dependencies between X and R, plus |R| for the look at R's
// members that one-name makers reach at once (counted). A name on a cycle
// of one-name dependencies brings R's members on that cycle at once. The
// budget is tested at every step of a closure, and a closure it stops
// decides nothing: one closure may walk the whole file, so a test between
// closures would let every component spend that much. The sets are taken
// by size until every set of one size is a superkey: no larger set can be
// a key or give a witness. At most 2^|R| closures per component, and at
// most the component's budget of them; a component of more than 63 names
// is not enumerated (one key is found by shrinking R, and its
// dependencies are tested for a BCNF violation, each dependency passed
// over counted). Once the file's budget is spent, the components left are
// undecided.

#include "normal_forms.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <unordered_set>

#include "core/counted_closure.hpp"
#include "core/graph.hpp"
#include "core/ids.hpp"
#include "grade/component_keys.hpp"
#include "grade/projected_cover.hpp"

namespace fdpreserve {
namespace {

class Grader {
 public:
  Grader(const IdSetList& components, std::size_t names, const IdSetList& lefts, const IdSetList& rights,
         const NormalFormLimits& limits)
      : components_(components),
        lefts_(lefts),
        rights_(rights),
        limits_(limits),
        used_by_(sets_holding(lefts, names)),
        made_by_(makers_by_left(lefts, rights, names)),
        labels_(reach_labels(DependencyGraph{used_by_, lefts, rights, names}, names)),
        class_(one_name_classes(lefts, rights, names)),
        class_owner_(names),
        class_reached_(names),
        position_(names),
        closure_(lefts, rights, used_by_, names) {
    const std::size_t occurrences = name_occurrences(components, lefts, rights);
    budget_ = limits.work != 0 ? limits.work : 16 * occurrences + (std::size_t{1} << 22);
    projection_budget_ = 4 * occurrences + (std::size_t{1} << 20);
    key_budget_ = 8 * occurrences + (std::size_t{1} << 22);
    listing_budget_ = 2 * occurrences + (std::size_t{1} << 16);
    // The closure of the empty set, which the closure took once: every
    // closure starts from it (its names are held, and a dependency counts
    // only the names of its left side outside it), so that dependencies
    // with an empty left side, and those they fire, cost nothing per
    // closure.
    work_ += occurrences;
    if (limits.projected_cover)
      projector_.emplace(ProjectionSource{lefts_, rights_, used_by_, labels_, closure_.base_in(), closure_.base_left()}, names);
  }

  ComponentGrade grade(std::size_t c) {
    ComponentGrade out;
    const auto members = at(components_, c);
    members_.assign(members.begin(), members.end());
    for (std::size_t i = 0; i < members_.size(); ++i) position_.set(members_[i], static_cast<std::uint32_t>(i));
    closures_ = 0;
    component_ = static_cast<std::uint32_t>(c);
    by_class_.clear();
    for (std::uint32_t i = 0; i < members_.size(); ++i) {
      by_class_.emplace_back(class_[members_[i]], i);
      class_owner_.set(class_[members_[i]], static_cast<std::uint32_t>(c));
    }
    std::sort(by_class_.begin(), by_class_.end());
    wanted_.clear();
    for (AttributeId m : members_)
      if (!closure_.in_base(m)) wanted_.push_back(m);
    work_ += members_.size();
    // Every component gets 16 steps per name of its own beyond what the
    // components before it spent (in all, 16 per name occurrence more than
    // the file's budget): a component whose cover is small is graded
    // whatever came before it.
    budget_ = std::max(budget_, work_) + kFloor * (members_.size() + 1);
    if (!from_cover(out)) {
      search_start_ = work_;
      if (members_.size() <= 63) enumerate(out);
      else wide(out);
      search_spent_ += work_ - search_start_;
      search_start_ = work_;
    }
    given_violations(out);
    holding_violations(out);
    for (AttributeId a : members_) position_.set(a, kNone);
    return out;
  }

 private:
  using Mask = std::uint64_t;

  // Whether the subset search may look at another set: within its closures
  // and its work (search_stop).
  bool affordable() const { return closures_ < limits_.closures_per_component && work_ <= search_stop(); }

  // In the last closure: the closure of the empty set's names are in every one.
  bool in(AttributeId a) const { return closure_.holds(a); }

  // The work the subset search may reach, a bound that a closure tests
  // step by step. The search may spend half of the file's budget in all: a
  // file of components whose covers blow up would otherwise leave nothing
  // for the components after them, which a cover grades for a few steps.
  // The component's own floor is its to spend either way.
  std::size_t search_stop() const {
    const std::size_t share = budget_ / 2 - std::min(budget_ / 2, search_spent_);
    return std::min(budget_, search_start_ + std::max(kFloor * (members_.size() + 1), share));
  }

  // closure(start) ∩ R: how many members of R it holds, or kCut when the
  // work passed `stop` first (what it reached is then a part of the
  // closure). One closure may walk every dependency of the file, so the
  // budget is tested at each step, not only between closures: tested
  // between them, a file of many components whose closures each walk the
  // whole file costs their product, whatever the budget says. The closure
  // is the shared counted one, from the closure of the empty set; what
  // this adds to it is what a component's grade knows.
  template <class Start>
  std::size_t close(const Start& start, std::size_t stop) {
    class_reached_.clear();
    from_.clear();
    in_from_.assign(members_.size(), 0);
    const auto take = [&](AttributeId a) {
      from_.push_back(a);
      if (position_[a] != kNone) in_from_[position_[a]] = 1;
    };
    // A name on a cycle of one-name dependencies brings the whole cycle, so
    // R's members on it are reached at once (a ring of such names would
    // otherwise be walked round to the member before the start). Each class
    // is looked up once per closure, among R's members sorted by class.
    const auto cycle_of = [&](AttributeId a, auto&& reach) {
      const std::uint32_t k = class_[a];
      if (class_owner_[k] != component_ || !class_reached_.insert(k)) return;
      const auto first = std::lower_bound(by_class_.begin(), by_class_.end(), std::pair<std::uint32_t, std::uint32_t>{k, 0});
      for (auto it = first; it != by_class_.end() && it->first == k; ++it) work_ += 1, reach(members_[it->second]);
    };
    for (AttributeId a : start) {
      take(a);
      cycle_of(a, take);
    }
    work_ += start.size();
    // A member that a dependency with one name of the start on its left
    // makes is in the closure at once, found among its makers by search: in
    // a grid of components {r, c} with r -> c for every pair, the closure of
    // {r} would otherwise count r's dependencies up to the one it looks for.
    work_ += members_.size();
    for (AttributeId t : wanted_) {
      if (in_from_[position_[t]]) continue;
      const auto one_name = one_name_makers(at(made_by_, t), lefts_);
      if (one_name.empty()) continue;
      for (AttributeId a : start) {
        work_ += 1;
        if (!made_from(one_name, lefts_, a).empty()) {
          take(t);
          cycle_of(t, take);
          break;
        }
      }
    }
    // Only names that may lead to a member not yet held are followed.
    ReachBounds toward;
    for (AttributeId m : wanted_)
      if (!in_from_[position_[m]]) toward.add(labels_[m]);
    std::size_t budget = stop > work_ ? stop - work_ : 0;
    const std::size_t before = budget;
    const bool whole = closure_.close(
        from_, budget, wanted_, [&](AttributeId a) { return may_reach_some(labels_[a], toward); },
        [&](AttributeId a) {
          cycle_of(a, [&](AttributeId m) { closure_.reach(m); });
        });
    work_ += before - budget;
    if (!whole) {
      work_ = std::max(work_, stop + 1);
      return kCut;
    }
    return members_.size() - closure_.missing();
  }

  // C(x), or nothing when the search's share ran out within the closure.
  std::optional<Mask> close_mask(Mask x) {
    start_.clear();
    for (Mask rest = x; rest != 0; rest &= rest - 1) start_.push_back(members_[std::countr_zero(rest)]);
    if (close(start_, search_stop()) == kCut) return std::nullopt;
    Mask got = 0;
    for (std::size_t i = 0; i < members_.size(); ++i)
      if (in(members_[i])) got |= Mask{1} << i;
    return got;
  }

  std::vector<AttributeId> names_of(Mask x) const {
    std::vector<AttributeId> out;
    for (Mask rest = x; rest != 0; rest &= rest - 1) out.push_back(members_[std::countr_zero(rest)]);
    return out;
  }

  void enumerate(ComponentGrade& out) {
    const std::size_t m = members_.size();
    const Mask all = m == 64 ? ~Mask{0} : (Mask{1} << m) - 1;
    std::vector<Mask> keys;
    // The superkeys among the sets looked at. Sets come by size, so a set
    // holds a key exactly when it is a key or one of its subsets one name
    // smaller is a superkey: a test of |X| lookups, where testing X
    // against every key found cost the number of keys (a component of 16
    // names with 256 keys spent its budget there).
    std::unordered_set<Mask> superkeys;
    // Each set's closure in R that adds to it, in the order of the sets,
    // for the cover of what holds in R (components of up to kCovered names).
    std::vector<std::pair<Mask, Mask>> closed;
    const bool cover_wanted = m <= kCovered;
    std::vector<Mask> witness(m, 0), witness_closure(m, 0);
    std::vector<bool> has_witness(m, false);
    std::vector<std::size_t> found_at(m, 0);  // the closure that found the witness, for the first
    std::size_t found = 0;
    bool complete = true;
    bool every_superkey = false;  // every set of the last size was a superkey
    for (std::size_t k = 0; k <= m && complete && !every_superkey; ++k) {
      // Once every set of a size is a superkey, every larger set holds a
      // key: no key, witness or closure is left to find (a ring whose
      // every name is a key is done with its singletons).
      every_superkey = true;
      // The subsets of size k, in increasing order (Gosper's hack).
      for (Mask x = k == 0 ? 0 : (Mask{1} << k) - 1; x <= all;) {
        // Every set looked at counts against the budget, a closure or not:
        // when every name is a key, all sets but the empty one hold a key,
        // and 2^|R| of them cost no closure.
        if (!affordable()) {
          complete = false;
          break;
        }
        ++closures_;
        work_ += k + 1;
        bool holds_key = false;
        for (Mask rest = x; rest != 0 && !holds_key; rest &= rest - 1)
          holds_key = superkeys.count(x & ~(rest & -rest)) != 0;
        if (holds_key) {
          superkeys.insert(x);
        } else {
          const std::optional<Mask> closed_x = close_mask(x);
          if (!closed_x) {
            complete = false;
            break;
          }
          const Mask c = *closed_x;
          ++found;
          if (cover_wanted && c != x) closed.emplace_back(x, c);
          if (c == all) {
            keys.push_back(x);
            superkeys.insert(x);
          } else {
            every_superkey = false;
            for (Mask extra = c & ~x; extra != 0; extra &= extra - 1) {
              const int a = std::countr_zero(extra);
              if (!has_witness[a]) has_witness[a] = true, witness[a] = x, witness_closure[a] = c, found_at[a] = found;
            }
          }
        }
        if (x == 0) break;
        const Mask low = x & -x, ripple = x + low;
        if (ripple == 0 || ripple > all) break;
        x = ripple | (((x ^ ripple) >> 2) / low);
        if (x > all) break;
      }
    }
    for (Mask key : keys) out.keys.push_back(names_of(key));
    out.keys_complete = complete;
    if (complete && cover_wanted) cover(closed, out);
    if (keys.empty()) shrink_members_to_key(out);
    // BCNF: a witness for any name; the first, by the order of the sets.
    int first = -1;
    for (std::size_t a = 0; a < m; ++a)
      if (has_witness[a] && (first < 0 || found_at[a] < found_at[static_cast<std::size_t>(first)])) first = static_cast<int>(a);
    if (first >= 0) {
      const auto a = static_cast<std::size_t>(first);
      out.bcnf = false;
      out.bcnf_violation = Violation{names_of(witness[a]), names_of(witness_closure[a] & ~witness[a])};
    } else if (complete) {
      out.bcnf = true;
    }
    Mask prime = 0;
    for (Mask key : keys) prime |= key;
    // Some keys may be missing, and with them prime names; but when the
    // keys found make every name prime, no dependency breaks 3NF.
    if (!complete) {
      if (prime == all) out.third = true;
      return;
    }
    int third = -1;
    for (std::size_t a = 0; a < m; ++a)
      if (has_witness[a] && !(prime >> a & 1) && (third < 0 || found_at[a] < found_at[static_cast<std::size_t>(third)]))
        third = static_cast<int>(a);
    out.third = third < 0;
    if (third >= 0) {
      const auto a = static_cast<std::size_t>(third);
      out.third_violation = Violation{names_of(witness[a]), names_of(witness_closure[a] & ~witness[a] & ~prime)};
    }
  }

  // Sets in the order of the subset search: by size, then as the numbers
  // whose bits they are (the last position where they differ decides).
  static bool set_before(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
  }

  std::vector<AttributeId> ids_of(std::span<const std::uint32_t> positions) const {
    std::vector<AttributeId> out;
    out.reserve(positions.size());
    for (std::uint32_t p : positions) out.push_back(members_[p]);
    return out;
  }

  // The names of the last closure outside `x` (and, with `prime`, outside
  // every key found).
  std::vector<AttributeId> gained(const ClauseClosure& closure, std::span<const std::uint32_t> x,
                                  const std::vector<bool>* prime) const {
    std::vector<AttributeId> out;
    for (std::uint32_t p = 0; p < members_.size(); ++p)
      if (closure.held(p) && !std::binary_search(x.begin(), x.end(), p) && !(prime && (*prime)[p]))
        out.push_back(members_[p]);
    return out;
  }

  // Grades R from a cover of what holds in it; false when the cover did not
  // fit its allowance (nothing is graded then).
  bool from_cover(ComponentGrade& out) {
    const std::size_t m = members_.size();
    // A component of a few names is searched instead: its 2^|R| closures
    // are each cut at the component and pruned by the labels, where making
    // its cover walks every dependency its names use (a hub's, for each
    // component the hub is in).
    if (!projector_ || m <= limits_.searched_names) return false;
    // A textbook component's cover takes a few hundred steps. 2^16 and 64
    // per name let through every cover within a constant of its
    // component's size and of the dependencies around it, and stop one
    // that blows up at no more than a subset search would spend on it.
    // A cover made is paid from the file's budget like the grading it
    // serves; the covers given up on, from a budget of their own. Either
    // way an attempt gets what is left of both, and at least kFloor steps
    // per name (so in all at most the budgets plus kFloor per name
    // occurrence): a file of covers that blow up does not keep the small
    // ones after them from being made.
    const std::size_t remaining = std::min(projection_budget_ - std::min(projection_budget_, projection_work_),
                                           budget_ - std::min(budget_, work_));
    const std::size_t allowance =
        std::max(std::min(remaining, (std::size_t{1} << 16) + 64 * m), kFloor * (m + 1));
    std::size_t spent = 0;
    std::optional<ComponentClauses> clauses = projector_->project(members_, allowance, spent);
    if (!clauses) {
      projection_work_ += spent;
      return false;
    }
    work_ += spent;
    if (work_ > budget_) return true;
    // Held in optionals so that the minimal cover can let them go once it
    // has what it needs of them: the cover, its closures and the key search
    // are each about the component's size, and a wide component's would
    // otherwise all be held together at the grade's peak.
    std::optional<ClauseClosure> held_closure(std::in_place, *clauses);
    ClauseClosure& closure = *held_closure;
    // The clauses whose body is no superkey: R is in BCNF exactly when
    // there is none, and in third normal form when each one's head is prime.
    std::vector<std::uint32_t> loose;
    bool every_clause = true;
    for (std::uint32_t c = 0; c < clauses->size(); ++c) {
      if (work_ > budget_) {
        every_clause = false;
        break;
      }
      if (closure.close(clauses->body(c), work_) != m) loose.push_back(c);
    }
    const auto first_of = [&](auto&& wanted) {
      std::optional<std::uint32_t> first;
      for (std::uint32_t c : loose)
        if (wanted(c) && (!first || set_before(clauses->body(c), clauses->body(*first)))) first = c;
      return first;
    };
    if (const auto c = first_of([](std::uint32_t) { return true; })) {
      const auto body = clauses->body(*c);
      closure.close(body, work_);
      out.bcnf = false;
      out.bcnf_violation = Violation{ids_of(body), gained(closure, body, nullptr)};
    } else if (every_clause) {
      out.bcnf = true;
    }
    // Keys: first as many as make every loose clause's head prime, if they
    // can, within the file's budget (that decides third normal form); then
    // the rest, for the listing, within a budget of their own: the
    // closures the subset search would have had, the listings' allowance
    // of names, and the file's budget for keys.
    std::optional<KeySearch> searched(std::in_place, *clauses, closure, work_, budget_);
    KeySearch& keys = *searched;
    std::vector<bool> prime(m, false), wanted(m, false);
    std::size_t unsettled = 0;
    for (std::uint32_t c : loose)
      if (!wanted[clauses->heads[c]]) wanted[clauses->heads[c]] = true, ++unsettled;
    std::size_t names_listed = 0;
    const auto settle = [&](const std::vector<std::uint32_t>& key) {
      names_listed += key.size();
      for (std::uint32_t p : key)
        if (!prime[p]) prime[p] = true, unsettled -= wanted[p];
      return unsettled == 0;
    };
    if (!keys.keys().empty()) settle(keys.keys().front());
    if (unsettled > 0) keys.run(work_, budget_, settle);
    const std::size_t per_closure = clauses->bodies.ids.size() + clauses->size() + m + 1;
    if (key_work_ <= key_budget_) {
      const std::size_t limit = key_work_ + std::min(key_budget_ - key_work_, limits_.closures_per_component * per_closure);
      keys.run(key_work_, limit, [&](const std::vector<std::uint32_t>& key) {
        settle(key);
        return names_listed > listing_budget_;
      });
    }
    listing_budget_ -= std::min(listing_budget_, names_listed);
    std::vector<std::vector<std::uint32_t>> found = keys.keys();
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return set_before(a, b); });
    for (const auto& key : found) out.keys.push_back(ids_of(key));
    out.keys_complete = keys.complete();
    // A head outside the keys found is in no key only when every key is
    // known; with no such head, the keys found already settle it.
    const auto third_first = first_of([&](std::uint32_t c) { return !prime[clauses->heads[c]]; });
    if (third_first && keys.complete()) {
      const auto body = clauses->body(*third_first);
      closure.close(body, work_);
      out.third = false;
      out.third_violation = Violation{ids_of(body), gained(closure, body, &prime)};
    } else if (!third_first && every_clause) {
      out.third = true;
    }
    searched.reset();
    if (work_ <= budget_) hold_from(*clauses, held_closure, out);
    return true;
  }

  // A minimal cover of what holds in R, from a cover of it: each body
  // reduced (a name goes when the rest still give the head), then each
  // clause the others imply goes, latest first, and what is left is merged
  // by body. Every closure is counted; the names listed come out of the
  // file's allowance for listings, so that reports stay within a multiple
  // of the input.
  // The cover `g` and its closure are spent once the bodies are reduced,
  // and go then: the merging makes a closure of its own.
  void hold_from(ComponentClauses& g, std::optional<ClauseClosure>& given_closure, ComponentGrade& out) {
    ClauseClosure& closure = *given_closure;
    ComponentClauses reduced;
    reduced.names = g.names;
    // Reducing only drops names from bodies.
    reduced.heads.reserve(g.size());
    reduced.bodies.starts.reserve(g.size() + 1);
    reduced.bodies.ids.reserve(g.bodies.ids.size());
    std::vector<std::uint32_t> body;
    for (std::size_t c = 0; c < g.size(); ++c) {
      const auto given = g.body(c);
      body.assign(given.begin(), given.end());
      const bool reduced_whole = drop_spare(
          body, [](std::uint32_t) { return true; }, [&] { return work_ <= budget_; },
          [&](const std::vector<std::uint32_t>& less) {
            closure.close(less, work_);
            return closure.held(g.heads[c]);
          });
      if (!reduced_whole) return;
      reduced.heads.push_back(g.heads[c]);
      append(reduced.bodies, body);
    }
    given_closure.reset();
    reduced.always = std::move(g.always);
    g = {};
    ClauseClosure without(reduced);
    std::vector<bool> kept(reduced.size(), true);
    for (std::size_t c = reduced.size(); c-- > 0;) {
      if (reduced.body(c).empty()) continue;  // the only way to its head
      if (work_ > budget_) return;
      without.close(reduced.body(c), work_, c);
      if (without.held(reduced.heads[c])) without.turn_off(c), kept[c] = false;
    }
    std::vector<std::uint32_t> order;
    std::size_t listed = 0;
    for (std::uint32_t c = 0; c < reduced.size(); ++c)
      if (kept[c]) order.push_back(c), listed += reduced.body(c).size() + 1;
    if (listed > listing_budget_) return;
    listing_budget_ -= listed;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const auto x = reduced.body(a), y = reduced.body(b);
      if (set_before(x, y) != set_before(y, x)) return set_before(x, y);
      return reduced.heads[a] < reduced.heads[b];
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto left = reduced.body(order[i]);
      const auto before = i == 0 ? std::span<const AttributeId>{} : reduced.body(order[i - 1]);
      if (i == 0 || !std::equal(left.begin(), left.end(), before.begin(), before.end())) {
        append(out.holding_lefts, ids_of(left));
        out.holding_rights.starts.push_back(out.holding_rights.starts.back());
      }
      out.holding_rights.ids.push_back(members_[reduced.heads[order[i]]]);
      ++out.holding_rights.starts.back();
    }
    out.holding_complete = true;
  }

  // One key, found by dropping each name that the rest determine: |R|
  // closures beyond the component's budget, so that a component always
  // lists a key unless the file's work is spent.
  void shrink_members_to_key(ComponentGrade& out) {
    std::vector<AttributeId> key = members_;
    bool cut = false;
    if (drop_spare(
            key, [](AttributeId) { return true; }, [&] { return work_ <= budget_ && !cut; },
            [&](const std::vector<AttributeId>& rest) {
              const std::size_t held = close(rest, budget_);
              cut = held == kCut;
              return held == members_.size();
            }) &&
        !cut)
      out.keys.push_back(std::move(key));
  }

  // A minimal cover of what holds in R, from every set's closure there,
  // in the order of the sets (by size): a set whose closure the cover so
  // far does not give adds what is missing, so no left side holds a
  // smaller one that would do; then each dependency that the others imply
  // goes, and each name of a right side that the rest give. The sets are
  // at most 2^kCovered, and each costs a closure under the cover (its
  // size, a pass per name added): counted.
  void cover(const std::vector<std::pair<Mask, Mask>>& closed, ComponentGrade& out) {
    std::vector<std::pair<Mask, Mask>> g;
    const auto close_under = [&](Mask x, std::size_t skip) {
      for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < g.size(); ++i) {
          ++work_;
          if (i != skip && (g[i].first & ~x) == 0 && (g[i].second & ~x) != 0) x |= g[i].second, grew = true;
        }
      }
      return x;
    };
    for (const auto& [x, c] : closed) {
      if (work_ > budget_) return;
      const Mask z = close_under(x, SIZE_MAX);
      if ((c & ~z) != 0) g.emplace_back(x, c & ~z);
    }
    for (std::size_t i = g.size(); i-- > 0;)
      if ((g[i].second & ~close_under(g[i].first, i)) == 0) g.erase(g.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t i = 0; i < g.size(); ++i)
      for (Mask rest = g[i].second; rest != 0; rest &= rest - 1) {
        const Mask b = rest & -rest;
        g[i].second &= ~b;
        if (!(close_under(g[i].first, SIZE_MAX) & b)) g[i].second |= b;
      }
    if (work_ > budget_) return;
    for (const auto& [left, right] : g) {
      append(out.holding_lefts, names_of(left));
      append(out.holding_rights, names_of(right));
    }
    out.holding_complete = true;
  }

  // Every given dependency that lies in R and breaks BCNF or 3NF there.
  // Each is met once, from the first name of its left side; every one
  // passed over and every closure is counted against the file's budget.
  void given_violations(ComponentGrade& out) {
    const std::vector<std::uint8_t> prime = prime_positions(out);
    bool cut = false;
    const bool whole = each_left_inside([&](std::uint32_t k, std::span<const AttributeId> left) {
      const auto right = at(rights_, k);
      if (!inside(right) || std::includes(left.begin(), left.end(), right.begin(), right.end())) return true;
      const Breaks breaks = breaks_forms(left, right, out, prime);
      cut = !breaks.known;
      if (cut) return false;
      if (breaks.bcnf) out.bcnf_violating.push_back(k);
      if (breaks.third) out.third_violating.push_back(k);
      return true;
    });
    std::sort(out.bcnf_violating.begin(), out.bcnf_violating.end());
    std::sort(out.third_violating.begin(), out.third_violating.end());
    // In third normal form, no dependency breaks it, whatever keys are
    // still unknown.
    out.violating_complete = whole && !cut && (out.keys_complete || out.third == true);
  }

  // Per position of R: in some key found.
  std::vector<std::uint8_t> prime_positions(const ComponentGrade& out) const {
    std::vector<std::uint8_t> prime(members_.size(), 0);
    for (const auto& key : out.keys)
      for (AttributeId a : key) prime[position_[a]] = 1;
    return prime;
  }

  // Whether left -> right (both within R, right not within left) breaks
  // BCNF: left is no superkey (a closure, counted); and 3NF too: a name of
  // right outside left is in no key, which is known only when every key is.
  struct Breaks {
    bool known = true;  // false: the budget ran out within the closure
    bool bcnf = false, third = false;
  };
  Breaks breaks_forms(std::span<const AttributeId> left, std::span<const AttributeId> right, const ComponentGrade& out,
                      const std::vector<std::uint8_t>& prime) {
    Breaks breaks;
    const std::size_t held = close(left, budget_);
    breaks.known = held != kCut;
    if (!breaks.known || held == members_.size()) return breaks;
    breaks.bcnf = true;
    breaks.third = out.keys_complete && std::any_of(right.begin(), right.end(), [&](AttributeId b) {
                     return !prime[position_[b]] && !std::binary_search(left.begin(), left.end(), b);
                   });
    return breaks;
  }

  // Which dependencies of the cover of what holds break each form: a
  // closure each, counted.
  void holding_violations(ComponentGrade& out) {
    if (!out.holding_complete) return;
    const std::vector<std::uint8_t> prime = prime_positions(out);
    for (std::uint32_t h = 0; h < size(out.holding_lefts); ++h) {
      if (work_ > budget_) return;
      const Breaks breaks = breaks_forms(at(out.holding_lefts, h), at(out.holding_rights, h), out, prime);
      if (!breaks.known) return;
      if (breaks.bcnf) out.holding_bcnf.push_back(h);
      if (breaks.third) out.holding_third.push_back(h);
    }
    // In third normal form, none breaks it, whatever keys are unknown.
    out.holding_violating_complete = out.keys_complete || out.third == true;
  }

  bool inside(std::span<const AttributeId> names) const {
    return std::all_of(names.begin(), names.end(), [&](AttributeId l) { return position_[l] != kNone; });
  }

  // Each dependency whose left side lies in R, met once (from its left
  // side's first name), every one passed over counted against the budget:
  // take(k, left) says whether to go on. False when the budget ran out.
  template <class Take>
  bool each_left_inside(Take take) {
    for (AttributeId a : members_)
      for (std::uint32_t k : at(used_by_, a)) {
        if (++work_ > budget_) return false;
        const auto left = at(lefts_, k);
        if (left.front() != a || !inside(left)) continue;
        if (!take(k, left)) return true;
      }
    return true;
  }

  // More names than a mask holds: one key, and the dependencies whose left
  // side lies in R tested for a BCNF violation.
  // Every dependency passed over counts, so a file of many wide components
  // spends its budget here too.
  void wide(ComponentGrade& out) {
    shrink_members_to_key(out);
    each_left_inside([&](std::uint32_t, std::span<const AttributeId> left) {
      if (!affordable()) return false;
      const std::size_t held = close(left, search_stop());
      if (held == kCut) return false;
      if (held == members_.size()) return true;
      std::vector<AttributeId> right;
      for (AttributeId m : members_)
        if (in(m) && !std::binary_search(left.begin(), left.end(), m)) right.push_back(m);
      if (right.empty()) return true;
      out.bcnf = false;
      out.bcnf_violation = Violation{std::vector<AttributeId>(left.begin(), left.end()), right};
      return false;
    });
  }

  const IdSetList& components_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  NormalFormLimits limits_;
  Index used_by_, made_by_;
  std::vector<ReachLabel> labels_;
  std::vector<std::uint32_t> class_;        // per name, its one-name class
  NumberOrNone class_owner_;  // per class, the last component with a member in it
  Marks class_reached_;                     // the classes a closure has met
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_class_;  // R's (class, position), sorted
  std::uint32_t component_ = kNone;
  NumberOrNone position_;  // per name, its place in the component being graded, or kNone
  std::vector<AttributeId> members_, start_;
  std::vector<AttributeId> wanted_;  // R's members outside the closure of the empty set
  std::vector<AttributeId> from_;    // a closure's start, and what it takes in at once
  std::vector<std::uint8_t> in_from_;      // by position in R: in from_
  // Components of up to this many names get a cover of what holds in them:
  // their 2^12 sets are within the closures' budget of any component.
  static constexpr std::size_t kCovered = 12;
  // Steps per name that each component may spend whatever the components
  // before it spent: a cover of a component whose dependencies lie within
  // it takes a few per name.
  static constexpr std::size_t kFloor = 16;
  static constexpr std::size_t kCut = SIZE_MAX;  // a closure stopped by the budget
  CountedClosure closure_;                  // under every dependency, from the closure of the empty set
  std::size_t closures_ = 0, work_ = 0, budget_ = 0;
  std::optional<Projector> projector_;
  std::size_t projection_work_ = 0, projection_budget_ = 0;
  std::size_t key_work_ = 0, key_budget_ = 0;  // keys listed past what the grade needs
  std::size_t listing_budget_ = 0;  // names the holding covers may still list
  std::size_t search_spent_ = 0, search_start_ = 0;  // the subset search's share of work_
};

}  // namespace

void grade_each(const IdSetList& components, std::size_t names, const IdSetList& lefts, const IdSetList& rights,
                const std::function<void(std::size_t, const ComponentGrade&)>& take, const NormalFormLimits& limits) {
  Grader grader(components, names, lefts, rights, limits);
  for (std::size_t c = 0; c < size(components); ++c) take(c, grader.grade(c));
}

std::vector<ComponentGrade> grade_components(const IdSetList& components, std::size_t names,
                                             const IdSetList& lefts, const IdSetList& rights,
                                             const NormalFormLimits& limits) {
  std::vector<ComponentGrade> grades;
  grades.reserve(size(components));
  grade_each(components, names, lefts, rights, [&](std::size_t, const ComponentGrade& g) { grades.push_back(g); },
             limits);
  return grades;
}

}  // namespace fdpreserve
