#include "engine.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace fdpreserve {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// An index from one id range to lists of another: list i is
// items[starts[i], starts[i+1]).
struct Index {
  std::vector<std::uint32_t> items;
  std::vector<std::size_t> starts;
};

std::span<const std::uint32_t> at(const Index& index, std::size_t i) {
  return {index.items.data() + index.starts[i], index.starts[i + 1] - index.starts[i]};
}

// Inverts a list of id sets: for every id, the sets that hold it, listed in
// the given order of the sets (by default their own).
Index sets_holding(const IdSetList& sets, std::size_t id_count,
                   std::span<const std::uint32_t> order = {}) {
  Index index;
  index.starts.assign(id_count + 1, 0);
  for (AttributeId id : sets.ids) ++index.starts[id + 1];
  for (std::size_t i = 0; i < id_count; ++i) index.starts[i + 1] += index.starts[i];
  index.items.resize(sets.ids.size());
  std::vector<std::size_t> fill(index.starts.begin(), index.starts.end() - 1);
  const auto add = [&](std::uint32_t s) {
    for (AttributeId id : fdpreserve::at(sets, s)) index.items[fill[id]++] = s;
  };
  if (order.empty()) {
    for (std::size_t s = 0; s < size(sets); ++s) add(static_cast<std::uint32_t>(s));
  } else {
    for (std::uint32_t s : order) add(s);
  }
  return index;
}

// The sets of a list ordered by size, smallest first (a counting sort).
std::vector<std::uint32_t> by_size(const IdSetList& sets) {
  std::size_t largest = 0;
  for (std::size_t s = 0; s < size(sets); ++s) largest = std::max(largest, fdpreserve::at(sets, s).size());
  std::vector<std::size_t> first(largest + 2, 0);
  for (std::size_t s = 0; s < size(sets); ++s) ++first[fdpreserve::at(sets, s).size() + 1];
  for (std::size_t i = 0; i + 1 < first.size(); ++i) first[i + 1] += first[i];
  std::vector<std::uint32_t> order(size(sets));
  for (std::size_t s = 0; s < size(sets); ++s)
    order[first[fdpreserve::at(sets, s).size()]++] = static_cast<std::uint32_t>(s);
  return order;
}

// Which attributes each component holds: a bit matrix where it is small,
// a binary search in the component otherwise. With at most 64 components,
// also the other way round: for each attribute, a word with a bit for each
// component that holds it.
class Membership {
 public:
  Membership(const IdSetList& components, std::size_t attributes)
      : attributes_(attributes), words_((attributes + 63) / 64) {
    if (size(components) <= 64) {
      masks_.assign(attributes, 0);
      for (std::size_t c = 0; c < size(components); ++c)
        for (AttributeId id : fdpreserve::at(components, c)) masks_[id] |= std::uint64_t{1} << c;
      return;
    }
    constexpr std::size_t kMaxWords = std::size_t{1} << 16;  // half a megabyte
    if (size(components) * words_ > kMaxWords) return;
    bits_.assign(size(components) * words_, 0);
    for (std::size_t c = 0; c < size(components); ++c)
      for (AttributeId id : fdpreserve::at(components, c))
        bits_[c * words_ + id / 64] |= std::uint64_t{1} << (id % 64);
  }

  bool has(const IdSetList& components, std::uint32_t c, AttributeId id) const {
    if (bits_.empty()) {
      const auto component = fdpreserve::at(components, c);
      return std::binary_search(component.begin(), component.end(), id);
    }
    return id < attributes_ && ((bits_[c * words_ + id / 64] >> (id % 64)) & 1);
  }

  bool has_masks() const { return !masks_.empty() || attributes_ == 0; }

  // The components that hold an attribute, one bit each (with has_masks()).
  std::uint64_t mask(AttributeId id) const { return id < attributes_ ? masks_[id] : 0; }

 private:
  std::size_t attributes_;
  std::size_t words_;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint64_t> masks_;
};

bool includes(std::span<const AttributeId> outer, std::span<const AttributeId> inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

// The cheap cases, decided from the dependency alone: Y inside X, or X and
// Y together inside one component (the dependency then holds in that
// component's projection). Looks at a bounded number of components.
bool trivially_preserved(std::span<const AttributeId> left, std::span<const AttributeId> right,
                         const IdSetList& components, const Membership& membership,
                         const Index& components_of) {
  if (includes(left, right)) return true;
  if (membership.has_masks()) {
    std::uint64_t common = ~std::uint64_t{0};
    for (AttributeId id : left) common &= membership.mask(id);
    for (AttributeId id : right) common &= membership.mask(id);
    return common != 0;
  }
  constexpr std::size_t kMaxCandidates = 64;
  // The attribute in the fewest components bounds the candidates.
  std::span<const std::uint32_t> candidates;
  bool first = true;
  for (std::span<const AttributeId> side : {left, right}) {
    for (AttributeId id : side) {
      // Names first seen after the components are in none of them.
      const auto holding = id + 1 < components_of.starts.size()
                               ? at(components_of, id)
                               : std::span<const std::uint32_t>();
      if (first || holding.size() < candidates.size()) candidates = holding;
      first = false;
    }
  }
  if (candidates.size() > kMaxCandidates) return false;
  for (std::uint32_t c : candidates) {
    const auto inside = [&](AttributeId id) { return membership.has(components, c, id); };
    if (std::all_of(left.begin(), left.end(), inside) &&
        std::all_of(right.begin(), right.end(), inside))
      return true;
  }
  return false;
}

// Attribute sets remembered as bitsets; several attributes may share one.
class SetPool {
 public:
  SetPool(std::size_t attributes, std::size_t budget)
      : words_((attributes + 63) / 64), budget_(budget) {}

  bool full() const { return (sets_.size() + 1) * words_ * 8 > budget_; }

  // A new set: the ids, plus the set `with` unless kNone.
  template <class Ids>
  std::uint32_t add(const Ids& ids, std::uint32_t with = kNone) {
    std::vector<std::uint64_t> bits = with == kNone ? std::vector<std::uint64_t>(words_, 0) : sets_[with];
    for (AttributeId id : ids) bits[id / 64] |= std::uint64_t{1} << (id % 64);
    std::size_t count = 0;
    for (std::uint64_t word : bits) count += static_cast<std::size_t>(std::popcount(word));
    sets_.push_back(std::move(bits));
    sizes_.push_back(count);
    return static_cast<std::uint32_t>(sets_.size() - 1);
  }

  std::size_t size(std::uint32_t set) const { return sizes_[set]; }

  bool has(std::uint32_t set, AttributeId id) const {
    return (sets_[set][id / 64] >> (id % 64)) & 1;
  }

  template <class Ids>
  bool holds_all(std::uint32_t set, const Ids& ids) const {
    return std::all_of(ids.begin(), ids.end(), [&](AttributeId id) { return has(set, id); });
  }

  bool subset(std::uint32_t inner, std::uint32_t outer) const {
    const auto& a = sets_[inner];
    const auto& b = sets_[outer];
    for (std::size_t w = 0; w < words_; ++w)
      if (a[w] & ~b[w]) return false;
    return true;
  }

  // Calls f for every attribute of the set.
  template <class F>
  void each(std::uint32_t set, F f) const {
    const std::vector<std::uint64_t>& bits = sets_[set];
    for (std::size_t w = 0; w < bits.size(); ++w)
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
        f(static_cast<AttributeId>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(word))));
  }

 private:
  std::size_t words_;
  std::size_t budget_;
  std::vector<std::vector<std::uint64_t>> sets_;
  std::vector<std::size_t> sizes_;
};

// A set of ids that is emptied in constant time: membership is a stamp equal
// to the current generation. It grows on demand.
class Marks {
 public:
  explicit Marks(std::size_t n = 0) : stamps_(n, 0) {}
  void clear() {
    if (++generation_ == 0) {  // wrapped after billions of clears
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 1;
    }
  }
  bool has(std::size_t i) const { return i < stamps_.size() && stamps_[i] == generation_; }
  void add(std::size_t i) {
    if (i >= stamps_.size()) stamps_.resize(i + 1, 0);
    stamps_[i] = generation_;
  }
  // Adds i; false when it was there already.
  bool insert(std::size_t i) {
    if (has(i)) return false;
    add(i);
    return true;
  }

 private:
  std::vector<std::uint32_t> stamps_;
  std::uint32_t generation_ = 1;
};

// The general case. For a dependency X -> Y, Z grows from X through the
// components: a component C adds closure(Z ∩ C) ∩ C, the closure taken
// under every dependency, until Y lies in Z or nothing more can be gained.
// The result of that growth, Z*(X), is a closure operator like the
// attribute closure itself: it grows with its argument, and applied twice
// gives the same set.
//
// Both levels save work the same ways:
// - they stop early: a closure for component C stops once all of C is
//   reached; the growth for X -> Y stops once Y is covered. A component is
//   visited again only when Z gained one of its attributes elsewhere.
// - they remember single attributes: the closure of {a} and the growth of
//   {a} are kept as bitsets where that is cheap enough (see closure() and
//   preserved()). When a computation reaches an attribute b whose
//   remembered set S holds everything reached so far, the result is S
//   itself (S holds it all and is closed). Otherwise S is taken in whole,
//   since all of it is reachable too.
class Engine {
 public:
  Engine(const Schema& schema, Index components_of, const Membership& membership,
         IdSetList lefts, IdSetList rights, const EngineLimits& limits)
      : components_(schema.components),
        membership_(membership),
        attribute_count_(schema.names.size()),
        components_of_(std::move(components_of)),
        lefts_(std::move(lefts)),
        rights_(std::move(rights)),
        pool_(attribute_count_, limits.cache_bytes),
        reached_(attribute_count_),
        members_(attribute_count_),
        in_z_(attribute_count_),
        in_y_(attribute_count_),
        closure_of_(attribute_count_, kNone),
        growth_of_(attribute_count_, kNone) {
    for (std::size_t k = 0; k < size(lefts_); ++k)
      if (fdpreserve::at(lefts_, k).empty()) empty_left_.push_back(static_cast<std::uint32_t>(k));
    // Dependencies with short left sides fire first: they are the likeliest
    // to cover a component early.
    used_by_ = sets_holding(lefts_, attribute_count_, by_size(lefts_));
    counters_.resize(size(lefts_));
    for (std::size_t k = 0; k < size(lefts_); ++k)
      counters_[k].size = static_cast<std::uint32_t>(fdpreserve::at(lefts_, k).size());
    queued_.assign(size(components_), 0);
    base_ = reachable_from_nothing();
  }

  bool preserved(std::size_t k) {
    const auto left = fdpreserve::at(lefts_, k);
    const auto right = fdpreserve::at(rights_, k);
    const auto known_covers = [&] {
      return std::all_of(right.begin(), right.end(), [&](AttributeId y) {
        return std::any_of(left.begin(), left.end(), [&](AttributeId x) {
          return growth_of_[x] != kNone && pool_.has(growth_of_[x], y);
        });
      });
    };
    if (!left.empty() && known_covers()) return true;
    if (trivially_preserved(left, right, components_, membership_, components_of_)) return true;
    // Growths of single attributes are worth computing in full for short
    // left sides: dependencies over the same attributes then cost a lookup.
    // What is spent on them stays within a few times the size of the input
    // and the dependencies decided so far, so that attributes whose growths
    // are long and never shared (along a chain) cannot make the work
    // quadratic.
    constexpr std::size_t kShortLeft = 8;
    constexpr std::size_t kInvestment = 4;
    ++decided_;
    const std::size_t allowance =
        kInvestment * (decided_ + size(components_) + used_by_.items.size());
    if (left.size() <= kShortLeft) {
      for (AttributeId a : left)
        if (growth_of_[a] == kNone && !pool_.full() && invested_ <= allowance) remember_growth(a);
      if (known_covers()) return true;
      if (left.size() == 1 && growth_of_[left[0]] != kNone) return false;
    }
    return grow(left, right);
  }

 private:
  // ---- growth through the components ----------------------------------

  // Grows Z from `start` until `target` is covered or nothing more can be
  // gained. Returns whether the target was covered.
  bool grow(std::span<const AttributeId> start, std::span<const AttributeId> target) {
    begin_growth();
    for (AttributeId id : target)
      if (in_y_.insert(id)) ++missing_;
    stop_when_covered_ = true;
    const std::uint32_t closed = run_growth(start);
    if (closed != kNone) return pool_.holds_all(closed, target);
    return missing_ == 0;
  }

  // Computes and remembers the growth of {a}.
  void remember_growth(AttributeId a) {
    const std::size_t before = steps_;
    begin_growth();
    stop_when_covered_ = false;
    const AttributeId start[] = {a};
    std::uint32_t closed = run_growth(start);
    if (closed == kNone) closed = pool_.add(z_);
    growth_of_[a] = closed;
    invested_ += steps_ - before;
  }

  void begin_growth() {
    in_z_.clear();
    in_y_.clear();
    growth_checked_.clear();
    missing_ = 0;
    z_.clear();
    worklist_.clear();
    merges_.clear();
  }

  // Returns the id of a remembered set when Z turned out to equal it.
  std::uint32_t run_growth(std::span<const AttributeId> start) {
    std::uint32_t closed = kNone;
    const auto finished = [&] {
      return closed != kNone || (stop_when_covered_ && missing_ == 0) ||
             z_.size() == attribute_count_;  // nothing left to gain
    };
    // Remembered sets are compared with Z only once all of the start is in.
    growth_checks_ = false;
    for (AttributeId id : start) add_to_z(id, kNone, closed);
    for (AttributeId id : base_) add_to_z(id, kNone, closed);
    growth_checks_ = true;
    for (std::size_t i = 0; i < z_.size() && closed == kNone; ++i) check_growth(z_[i], closed);
    while (!finished()) {
      if (!merges_.empty()) {
        const std::uint32_t set = merges_.back();
        merges_.pop_back();
        pool_.each(set, [&](AttributeId id) { add_to_z(id, kNone, closed); });
        continue;
      }
      if (worklist_.empty()) break;
      const std::uint32_t c = worklist_.back();
      worklist_.pop_back();
      queued_[c] = 0;
      visit(c, closed);
    }
    for (std::uint32_t c : worklist_) queued_[c] = 0;  // left over by an early end
    return closed;
  }

  // Adds an attribute to Z and queues the other components that hold it.
  void add_to_z(AttributeId id, std::uint32_t from, std::uint32_t& closed) {
    if (!in_z_.insert(id)) return;
    z_.push_back(id);
    if (in_y_.has(id)) --missing_;
    for (std::uint32_t c : at(components_of_, id)) {
      if (c == from || queued_[c]) continue;
      queued_[c] = 1;
      worklist_.push_back(c);
    }
    if (growth_checks_) check_growth(id, closed);
  }

  void check_growth(AttributeId id, std::uint32_t& closed) {
    const std::uint32_t known = growth_of_[id];
    if (closed != kNone || known == kNone || !growth_checked_.insert(known)) return;
    if (pool_.holds_all(known, z_)) {
      closed = known;
    } else {
      merges_.push_back(known);
    }
  }

  void visit(std::uint32_t c, std::uint32_t& closed) {
    ++steps_;
    const auto component = fdpreserve::at(components_, c);
    visit_start_.clear();
    for (AttributeId id : component)
      if (in_z_.has(id)) visit_start_.push_back(id);
    if (visit_start_.empty() || visit_start_.size() == component.size()) return;
    const std::uint32_t known = closure(visit_start_, component);
    for (AttributeId id : component) {
      if (in_z_.has(id)) continue;
      if (known != kNone ? pool_.has(known, id) : in_closure(id)) add_to_z(id, c, closed);
      if (closed != kNone) return;
    }
  }

  // ---- attribute closure -------------------------------------------------

  // The closure of `start` (a non-empty part of `component`), at least as
  // far as the component goes. Returns the id of a remembered set equal to
  // the whole closure, or kNone with the closure readable by in_closure().
  std::uint32_t closure(std::span<const AttributeId> start, std::span<const AttributeId> component) {
    begin_closure();
    if (start.size() == 1 && closure_of_[start[0]] != kNone) return closure_of_[start[0]];
    for (AttributeId id : start)
      if (closure_of_[id] != kNone && pool_.holds_all(closure_of_[id], start)) return closure_of_[id];
    component_ = component;
    for (AttributeId id : component_) members_.add(id);
    uncovered_ = component_.size() - start.size();
    // The start was compared with remembered sets above, as a whole.
    closure_checks_ = false;
    for (AttributeId id : start) reach(id);
    closure_checks_ = true;
    start_counting();
    run_closure(false);
    if (start.size() != 1 || pool_.full()) return closed_;
    // The closure of one attribute is kept when it is complete, or can be
    // completed for at most a few times the work done so far: that bounds
    // what is spent on closures nobody asks for again (the nested ones of
    // a chain), while the expensive ones (around a ring) are computed once.
    if (closed_ == kNone && !complete()) {
      constexpr std::size_t kShare = 8;
      if (work_ * kShare < used_by_.items.size()) return closed_;
      run_closure(true);
    }
    if (closed_ == kNone) closed_ = pool_.add(reached_list_, base_set_);
    closure_of_[start[0]] = closed_;
    return closed_;
  }

  bool complete() const {
    return (pending_.empty() && !partial_.active) || closure_size_ == attribute_count_;
  }

  void begin_closure() {
    reached_.clear();
    members_.clear();
    closure_checked_.clear();
    reached_list_.clear();
    pending_.clear();
    base_set_ = kNone;
    closed_ = kNone;
    restart_ = false;
    closure_size_ = 0;
    partial_.active = false;
    work_ = 0;
  }

  bool in_closure(AttributeId id) const {
    return reached_.has(id) || (base_set_ != kNone && pool_.has(base_set_, id));
  }

  void reach(AttributeId id) {
    if (in_closure(id)) return;
    reached_.add(id);
    reached_list_.push_back(id);
    pending_.push_back(id);
    ++closure_size_;
    if (members_.has(id) && !in_z_.has(id)) --uncovered_;
    const std::uint32_t known = closure_of_[id];
    if (!closure_checks_ || closed_ != kNone || known == kNone || !closure_checked_.insert(known))
      return;
    if ((base_set_ == kNone || pool_.subset(base_set_, known)) &&
        pool_.holds_all(known, reached_list_)) {
      closed_ = known;
    } else if (base_set_ == kNone) {
      take_as_base(known);
    }
  }

  // Takes a remembered closed set in whole. Its attributes need no
  // processing: every dependency whose left side lies in it has its right
  // side there too. The counters start again, counting only left-side
  // names outside the set, and what was reached outside it is processed
  // again.
  void take_as_base(std::uint32_t set) {
    base_set_ = set;
    restart_ = true;
    new_count();
    pending_.clear();
    for (AttributeId id : reached_list_)
      if (!pool_.has(set, id)) pending_.push_back(id);
    closure_size_ = pool_.size(set) + pending_.size();
    uncovered_ = 0;
    for (AttributeId id : component_)
      if (!in_z_.has(id) && !in_closure(id)) ++uncovered_;
  }

  std::uint32_t missing_names(std::uint32_t k) const {
    if (base_set_ == kNone) return counters_[k].size;
    const auto left = fdpreserve::at(lefts_, k);
    return static_cast<std::uint32_t>(
        std::count_if(left.begin(), left.end(), [&](AttributeId id) { return !pool_.has(base_set_, id); }));
  }

  void start_counting() {
    new_count();
    for (std::uint32_t k : empty_left_)
      for (AttributeId id : fdpreserve::at(rights_, k)) reach(id);
  }

  // Runs the counter-based closure to its end, or (unless `full`) until the
  // component's uncovered members are reached, or until it meets a
  // remembered set equal to the closure. It can be run again with `full`
  // to go on from where it stopped, even in the middle of an attribute's
  // list of dependencies.
  void run_closure(bool full) {
    const auto done = [&] {
      return closed_ != kNone || (!full && uncovered_ == 0) ||
             closure_size_ == attribute_count_;  // nothing left to reach
    };
    while (!done()) {
      AttributeId a;
      std::size_t from = 0;
      if (partial_.active) {
        a = partial_.attribute;
        from = partial_.next;
        partial_.active = false;
      } else if (!pending_.empty()) {
        a = pending_.back();
        pending_.pop_back();
      } else {
        return;
      }
      restart_ = false;
      const auto uses = at(used_by_, a);
      for (std::size_t i = from; i < uses.size(); ++i) {
        ++work_;
        ++steps_;
        const std::uint32_t k = uses[i];
        Counter& counter = counters_[k];
        if (counter.generation != generation_) {
          counter.generation = generation_;
          counter.missing = missing_names(k);
        }
        if (--counter.missing != 0) continue;
        for (AttributeId id : fdpreserve::at(rights_, k)) reach(id);
        if (restart_) break;  // every counter starts again
        if (done()) {
          if (i + 1 < uses.size()) partial_ = {a, i + 1, true};
          return;
        }
      }
    }
  }

  // Starts the counters afresh: a counter whose generation is old is unset.
  void new_count() {
    if (++generation_ == 0) {
      for (Counter& counter : counters_) counter.generation = 0;
      generation_ = 1;
    }
  }

  // What every component gains even from an empty Z: the closure of the
  // empty set (non-empty only with empty left sides), within the components.
  std::vector<AttributeId> reachable_from_nothing() {
    std::vector<AttributeId> base;
    if (empty_left_.empty()) return base;
    begin_closure();
    component_ = {};
    uncovered_ = 0;
    start_counting();
    run_closure(true);
    for (AttributeId id : reached_list_)
      if (!at(components_of_, id).empty()) base.push_back(id);
    return base;
  }

  const IdSetList& components_;
  const Membership& membership_;
  std::size_t attribute_count_;
  Index components_of_;
  IdSetList lefts_, rights_;
  std::vector<std::uint32_t> empty_left_;
  Index used_by_;
  std::vector<AttributeId> base_;
  SetPool pool_;

  // closure state: per dependency, how many names of its left side are
  // still missing; kept together since they are read together.
  struct Counter {
    std::uint32_t generation = 0;
    std::uint32_t missing = 0;
    std::uint32_t size = 0;
  };
  std::vector<Counter> counters_;
  std::uint32_t generation_ = 0;
  Marks reached_, members_, closure_checked_;
  std::vector<AttributeId> reached_list_, pending_;
  std::span<const AttributeId> component_;
  std::size_t uncovered_ = 0;
  std::size_t closure_size_ = 0;  // attributes reached, the base set included
  std::size_t work_ = 0;          // dependencies looked at by this closure
  struct {
    AttributeId attribute = 0;
    std::size_t next = 0;
    bool active = false;
  } partial_;  // where an early stop left an attribute's list
  std::uint32_t base_set_ = kNone, closed_ = kNone;
  bool restart_ = false;
  bool closure_checks_ = true;

  // growth state
  Marks in_z_, in_y_, growth_checked_;
  std::vector<AttributeId> z_, visit_start_;
  std::vector<std::uint8_t> queued_;
  std::vector<std::uint32_t> worklist_, merges_;
  std::size_t missing_ = 0;
  bool stop_when_covered_ = true;
  bool growth_checks_ = true;

  std::vector<std::uint32_t> closure_of_, growth_of_;  // remembered sets, or kNone
  std::size_t steps_ = 0;     // component visits and dependencies looked at, in all
  std::size_t invested_ = 0;  // steps spent on remembered growths
  std::size_t decided_ = 0;   // dependencies that needed the engine
};

// The largest id in a list of sets, plus one.
std::size_t id_bound(const IdSetList& sets) {
  AttributeId largest = 0;
  for (AttributeId id : sets.ids) largest = std::max(largest, id);
  return sets.ids.empty() ? 0 : largest + std::size_t{1};
}

}  // namespace

struct Screen::State {
  State(const IdSetList& components)
      : components_of(sets_holding(components, id_bound(components))),
        membership(components, id_bound(components)) {}
  Index components_of;
  Membership membership;
};

Screen::Screen() = default;
Screen::~Screen() = default;
Screen::Screen(Screen&&) noexcept = default;
Screen& Screen::operator=(Screen&&) noexcept = default;

void Screen::observe(const Schema& schema, std::span<const AttributeId> left,
                     std::span<const AttributeId> right) {
  if (settled_ != schema.dependencies.count - 1) return;  // past the first hard one
  if (!state_) state_ = std::make_unique<State>(schema.components);
  if (trivially_preserved(left, right, schema.components, state_->membership, state_->components_of))
    ++settled_;
}

std::size_t Screen::settled() const { return settled_; }

std::optional<std::size_t> first_unpreserved(const Schema& schema, const EngineLimits& limits,
                                             std::size_t settled) {
  const std::size_t count = schema.dependencies.count;
  if (settled >= count) return std::nullopt;
  Index components_of = sets_holding(schema.components, schema.names.size());
  const Membership membership(schema.components, schema.names.size());
  std::vector<AttributeId> left, right;
  DependencyCursor cursor = begin(schema.dependencies);
  std::size_t first_hard = 0;
  if (settled == 0) {
    while (next(cursor, left, right) &&
           trivially_preserved(left, right, schema.components, membership, components_of))
      ++first_hard;
    if (first_hard == count) return std::nullopt;
  } else {
    first_hard = settled;
  }

  // Every dependency takes part in the closures, so all are unpacked now:
  // those before the first hard one a second time.
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  Engine engine(schema, std::move(components_of), membership, std::move(lefts), std::move(rights),
                limits);
  for (std::size_t k = first_hard; k < count; ++k)
    if (!engine.preserved(k)) return k;
  return std::nullopt;
}

}  // namespace fdpreserve
