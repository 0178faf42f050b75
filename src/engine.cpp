#include "engine.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace fdpreserve {
namespace {

// An index from one id range to lists of another: lists[i] is
// items[starts[i], starts[i+1]).
struct Index {
  std::vector<std::uint32_t> items;
  std::vector<std::size_t> starts;
};

std::span<const std::uint32_t> at(const Index& index, std::size_t i) {
  return {index.items.data() + index.starts[i], index.starts[i + 1] - index.starts[i]};
}

// Inverts a list of id sets: for every id, the sets that hold it.
Index sets_holding(const IdSetList& sets, std::size_t id_count) {
  Index index;
  index.starts.assign(id_count + 1, 0);
  for (AttributeId id : sets.ids) ++index.starts[id + 1];
  for (std::size_t i = 0; i < id_count; ++i) index.starts[i + 1] += index.starts[i];
  index.items.resize(sets.ids.size());
  std::vector<std::size_t> fill(index.starts.begin(), index.starts.end() - 1);
  for (std::size_t s = 0; s < size(sets); ++s)
    for (AttributeId id : fdpreserve::at(sets, s))
      index.items[fill[id]++] = static_cast<std::uint32_t>(s);
  return index;
}

bool contains(std::span<const AttributeId> sorted, AttributeId id) {
  return std::binary_search(sorted.begin(), sorted.end(), id);
}

bool includes(std::span<const AttributeId> outer, std::span<const AttributeId> inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

// The cheap cases, decided from the dependency alone: Y inside X, or X and
// Y together inside one component (the dependency then holds in that
// component's projection). Looks at a bounded number of components.
bool trivially_preserved(std::span<const AttributeId> left, std::span<const AttributeId> right,
                         const IdSetList& components, const Index& components_of) {
  if (includes(left, right)) return true;
  constexpr std::size_t kMaxCandidates = 64;
  // The attribute in the fewest components bounds the candidates.
  std::span<const std::uint32_t> candidates;
  bool first = true;
  for (std::span<const AttributeId> side : {left, right}) {
    for (AttributeId id : side) {
      const auto holding = at(components_of, id);
      if (first || holding.size() < candidates.size()) candidates = holding;
      first = false;
    }
  }
  if (candidates.size() > kMaxCandidates) return false;
  for (std::uint32_t c : candidates) {
    const auto component = fdpreserve::at(components, c);
    const auto inside = [&](AttributeId id) { return contains(component, id); };
    if (std::all_of(left.begin(), left.end(), inside) &&
        std::all_of(right.begin(), right.end(), inside))
      return true;
  }
  return false;
}

// The general case: for a dependency X -> Y, grows Z from X through the
// components (Z gains closure(Z ∩ C) ∩ C for a component C) until Y lies in
// Z or nothing more can be gained.
//
// Closures are computed with a counter per dependency (how many names of its
// left side are still missing) and stop as soon as the component at hand is
// covered. A component is visited again only when Z gained one of its
// attributes from elsewhere. Per-dependency and per-closure state is reset
// by bumping an epoch rather than by clearing arrays.
class Engine {
 public:
  Engine(const Schema& schema, Index components_of)
      : components_(schema.components),
        attribute_count_(schema.names.size()),
        components_of_(std::move(components_of)) {
    std::vector<AttributeId> left, right;
    for (DependencyCursor cursor = begin(schema.dependencies); next(cursor, left, right);) {
      append(lefts_, left);
      append(rights_, right);
      if (left.empty()) empty_left_.push_back(static_cast<std::uint32_t>(size(lefts_) - 1));
    }
    // Dependencies with short left sides fire first: they are the likeliest
    // to cover a component early.
    used_by_ = sets_holding(lefts_, attribute_count_);
    for (std::size_t a = 0; a < attribute_count_; ++a) {
      auto first = used_by_.items.begin() + static_cast<std::ptrdiff_t>(used_by_.starts[a]);
      auto last = used_by_.items.begin() + static_cast<std::ptrdiff_t>(used_by_.starts[a + 1]);
      std::stable_sort(first, last, [&](std::uint32_t x, std::uint32_t y) {
        return fdpreserve::at(lefts_, x).size() < fdpreserve::at(lefts_, y).size();
      });
    }
    missing_left_.assign(size(lefts_), 0);
    dependency_epoch_.assign(size(lefts_), 0);
    reached_epoch_.assign(attribute_count_, 0);
    member_epoch_.assign(attribute_count_, 0);
    in_grown_.assign(attribute_count_, 0);
    in_right_.assign(attribute_count_, 0);
    queued_.assign(size(components_), 0);
    base_ = reachable_from_nothing();
  }

  bool preserved(std::size_t k) {
    if (++round_ == 0) restart_rounds();
    const auto left = fdpreserve::at(lefts_, k);
    const auto right = fdpreserve::at(rights_, k);
    for (AttributeId id : right) in_right_[id] = round_;
    missing_ = right.size();
    worklist_.clear();
    for (AttributeId id : left) grow(id, kNoComponent);
    for (AttributeId id : base_) grow(id, kNoComponent);
    while (missing_ > 0 && !worklist_.empty()) {
      const std::uint32_t c = worklist_.back();
      worklist_.pop_back();
      queued_[c] = 0;
      visit(c);
    }
    for (std::uint32_t c : worklist_) queued_[c] = 0;  // left over by an early end
    return missing_ == 0;
  }

 private:
  static constexpr std::uint32_t kNoComponent = UINT32_MAX;

  // Adds an attribute to Z; queues the other components that hold it.
  void grow(AttributeId id, std::uint32_t from) {
    if (in_grown_[id] == round_) return;
    in_grown_[id] = round_;
    if (in_right_[id] == round_) --missing_;
    for (std::uint32_t c : at(components_of_, id)) {
      if (c == from || queued_[c]) continue;
      queued_[c] = 1;
      worklist_.push_back(c);
    }
  }

  void visit(std::uint32_t c) {
    const auto component = fdpreserve::at(components_, c);
    start_closure();
    std::size_t uncovered = 0;
    for (AttributeId id : component) {
      member_epoch_[id] = epoch_;
      if (in_grown_[id] != round_) ++uncovered;
    }
    if (uncovered == 0) return;
    for (AttributeId id : component)
      if (in_grown_[id] == round_) reach(id);
    if (pending_.empty()) return;  // nothing of Z here: only what base_ gave
    close_until(uncovered, c);
    for (AttributeId id : component)
      if (reached_epoch_[id] == epoch_) grow(id, c);
  }

  void start_closure() {
    if (++epoch_ == 0) restart_epochs();
    pending_.clear();
  }

  // The counters wrap only after billions of closures; stamps from before
  // the wrap must not be taken for current ones.
  void restart_epochs() {
    std::fill(dependency_epoch_.begin(), dependency_epoch_.end(), 0);
    std::fill(reached_epoch_.begin(), reached_epoch_.end(), 0);
    std::fill(member_epoch_.begin(), member_epoch_.end(), 0);
    epoch_ = 1;
  }

  void restart_rounds() {
    std::fill(in_grown_.begin(), in_grown_.end(), 0);
    std::fill(in_right_.begin(), in_right_.end(), 0);
    round_ = 1;
  }

  // Marks an attribute as reached in the current closure.
  void reach(AttributeId id) {
    if (reached_epoch_[id] == epoch_) return;
    reached_epoch_[id] = epoch_;
    pending_.push_back(id);
  }

  // Runs the current closure until it holds `uncovered` new members of
  // component c (the members not yet in Z), or ends. With c ==
  // kNoComponent it runs to the end.
  void close_until(std::size_t uncovered, std::uint32_t c) {
    const auto reach_counting = [&](AttributeId id) {
      if (reached_epoch_[id] == epoch_) return;
      reach(id);
      if (c != kNoComponent && member_epoch_[id] == epoch_ && in_grown_[id] != round_)
        --uncovered;
    };
    for (std::uint32_t k : empty_left_)
      for (AttributeId id : fdpreserve::at(rights_, k)) reach_counting(id);
    while (!pending_.empty() && (c == kNoComponent || uncovered > 0)) {
      const AttributeId a = pending_.back();
      pending_.pop_back();
      for (std::uint32_t k : at(used_by_, a)) {
        if (dependency_epoch_[k] != epoch_) {
          dependency_epoch_[k] = epoch_;
          missing_left_[k] = static_cast<std::uint32_t>(fdpreserve::at(lefts_, k).size());
        }
        if (--missing_left_[k] != 0) continue;
        for (AttributeId id : fdpreserve::at(rights_, k)) reach_counting(id);
        if (c != kNoComponent && uncovered == 0) return;
      }
    }
  }

  // What every component gains even from an empty Z: the closure of the
  // empty set (non-empty only with empty left sides), within the components.
  std::vector<AttributeId> reachable_from_nothing() {
    std::vector<AttributeId> base;
    if (empty_left_.empty()) return base;
    start_closure();
    close_until(0, kNoComponent);
    for (AttributeId id = 0; id < attribute_count_; ++id)
      if (reached_epoch_[id] == epoch_ && !at(components_of_, id).empty()) base.push_back(id);
    return base;
  }

  const IdSetList& components_;
  std::size_t attribute_count_;
  Index components_of_;
  IdSetList lefts_, rights_;
  std::vector<std::uint32_t> empty_left_;
  Index used_by_;
  std::vector<AttributeId> base_;

  std::uint32_t epoch_ = 0;  // one per closure
  std::uint32_t round_ = 0;  // one per dependency
  std::vector<std::uint32_t> missing_left_, dependency_epoch_;
  std::vector<std::uint32_t> reached_epoch_, member_epoch_;
  std::vector<std::uint32_t> in_grown_, in_right_;
  std::vector<std::uint8_t> queued_;
  std::vector<std::uint32_t> worklist_;
  std::vector<AttributeId> pending_;
  std::size_t missing_ = 0;
};

}  // namespace

std::optional<std::size_t> first_unpreserved(const Schema& schema) {
  const Index components_of = sets_holding(schema.components, schema.names.size());
  std::vector<std::size_t> hard;
  std::vector<AttributeId> left, right;
  std::size_t k = 0;
  for (DependencyCursor cursor = begin(schema.dependencies); next(cursor, left, right); ++k)
    if (!trivially_preserved(left, right, schema.components, components_of)) hard.push_back(k);
  if (hard.empty()) return std::nullopt;

  Engine engine(schema, std::move(components_of));
  for (std::size_t h : hard)
    if (!engine.preserved(h)) return h;
  return std::nullopt;
}

}  // namespace fdpreserve
