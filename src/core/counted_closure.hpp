#pragma once
// The closure of sets of names under one fixed list of dependencies, by
// counting (each dependency fires once the last name of its left side is
// reached), for many closures in a row.
//
// Invariant: between closures, the base state is the closure of the empty
// set (taken once, when the object is made): base_in_ marks its names, and
// base_left_[d] counts the names of dependency d's left side outside it.
// A closure starts from that state, never from scratch, so a dependency
// with an empty left side (or one the empty set's closure fires) costs
// nothing after the first closure, however many closures follow. Made to
// start from nothing (Start::nothing), the base is empty and every closure
// fires the dependencies with empty left sides itself: for closures whose
// every step is to be seen, or that leave out a dependency the closure of
// the empty set may have fired.
//
// Cost: a closure reads its start and wanted names once, each
// inverted-index entry of a name it adds once and each right side it fires
// once: at most the list's name occurrences, and usually what it reaches.
// Nothing is cleared between closures: per-closure marks and counts are
// stamped with the closure's number. Every step is charged to the caller's
// budget; a closure that runs it out stops and says so.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/graph.hpp"
#include "core/ids.hpp"
#include "schema.hpp"

namespace fdpreserve {

// The closure of the empty set under dependencies lefts[k] -> rights[k]
// (names below `names`; `users`: for each name, the dependencies whose left
// side holds it), by counting: what empty left sides give, and what that
// gives in turn. Closures that start from it never count these again.
struct EmptySetClosure {
  std::vector<bool> in;              // per name: in it
  std::vector<AttributeId> names;    // its names, in the order reached
  std::vector<std::uint32_t> left;   // per dependency: names of its left side outside it
};
EmptySetClosure close_empty_set(const IdSetList& lefts, const IdSetList& rights, const IdSetList& users,
                                std::size_t names);

class CountedClosure {
 public:
  enum class Start { empty_set_closure, nothing };
  // Dependency k is lefts[k] -> rights[k]; names are ids below `names`.
  CountedClosure(const IdSetList& lefts, const IdSetList& rights, std::size_t names,
                 Start from = Start::empty_set_closure);
  // The same on the caller's index of the dependencies by left-side name
  // (sets_holding(lefts, names)), which must outlive the closure.
  CountedClosure(const IdSetList& lefts, const IdSetList& rights, const Index& users, std::size_t names);

  // Closes `start` (ids below `names`, repeats allowed), charging each step
  // to `budget`. False when the budget ran out first: then reached() is a
  // part of the closure. With `wanted` (sorted, no repeats), it stops as
  // soon as every wanted name is reached: a question of implication costs
  // what it takes to answer it, and reached() is then a part of the
  // closure that holds them all; when some wanted name is not reached,
  // reached() is the whole closure.
  bool close(std::span<const AttributeId> start, std::size_t& budget, std::span<const AttributeId> wanted = {}) {
    return close(start, budget, wanted, [](AttributeId) { return true; }, [](AttributeId) {});
  }

  // The same, with the caller's knowledge: `met(a)` is told of each name
  // the closure takes up, and may reach() names it knows to be in the
  // closure already (the members of a cycle of one-name dependencies, say);
  // `follow(a)` says whether a's dependencies can lead anywhere wanted (a
  // name that cannot is not followed: the closure is then whole only
  // toward what is wanted).
  template <class Follow, class Met>
  bool close(std::span<const AttributeId> start, std::size_t& budget, std::span<const AttributeId> wanted,
             Follow&& follow, Met&& met) {
    return close(start, budget, wanted, follow, met, [](std::uint32_t) { return true; });
  }

  // And `fire(d)`, asked when dependency d's left side is held, says
  // whether d gives its right side: a closure under all but some
  // dependencies, or one that records which dependency gave what (the
  // names of d's right side not yet held are what it gives). A dependency
  // the closure of the empty set fired is never asked about: leaving one
  // out needs Start::nothing.
  template <class Follow, class Met, class Fire>
  bool close(std::span<const AttributeId> start, std::size_t& budget, std::span<const AttributeId> wanted,
             Follow&& follow, Met&& met, Fire&& fire);

  // Within close(), from `met`: a name in the closure.
  void reach(AttributeId a);

  // Wanted names the last closure did not reach.
  std::size_t missing() const { return missing_; }
  // The closure of the empty set: by name, and each dependency's left-side
  // names outside it.
  bool in_base(AttributeId a) const { return base_in_[a]; }
  const std::vector<bool>& base_in() const { return base_in_; }
  const std::vector<std::uint32_t>& base_left() const { return base_left_; }

  // Whether `a` is in the last closure (or, for one that stopped, in what
  // it reached).
  bool holds(AttributeId a) const { return base_in_[a] || (closure_ != 0 && stamp_[a] == closure_); }
  // The last closure's names, unsorted.
  std::vector<AttributeId> reached() const;

 private:
  void take_base(const IdSetList& lefts, const IdSetList& rights, std::size_t names, Start from);
  void begin(std::span<const AttributeId> wanted);
  // Gives d's right side, each name paid; false when the budget ran out.
  bool give(std::uint32_t d, std::size_t& budget) {
    for (AttributeId b : at(rights_, d)) {
      if (budget == 0) return false;
      --budget;
      reach(b);
    }
    return true;
  }

  const IdSetList& rights_;
  IdSetList own_users_;  // the index, when the caller gives none
  const IdSetList& users_;  // by name: the dependencies whose left side holds it
  std::vector<bool> base_in_;
  std::vector<AttributeId> base_;          // the closure of the empty set
  std::vector<std::uint32_t> base_left_;   // by dependency, after it
  std::vector<std::uint32_t> empty_left_;  // starting from nothing: the dependencies with empty left sides
  // Stamped by closure, all zero at first: a page of them costs memory
  // only once a closure reaches a name or dependency on it.
  ZeroedArray<std::uint32_t> left_;        // by dependency, in this closure
  ZeroedArray<std::uint32_t> left_stamp_;  // which closure left_ counts for
  ZeroedArray<std::uint32_t> stamp_;       // by name: the closure that reached it
  ZeroedArray<std::uint32_t> wanted_;      // by name: the closure that wants it
  std::size_t missing_ = 0;                // wanted names not reached yet
  std::vector<AttributeId> added_;  // the names reached, in order: the queue too (first in, first out)
  std::uint32_t closure_ = 0;
};

template <class Follow, class Met, class Fire>
bool CountedClosure::close(std::span<const AttributeId> start, std::size_t& budget,
                           std::span<const AttributeId> wanted, Follow&& follow, Met&& met, Fire&& fire) {
  // The start and the wanted names are paid too: a closure asked about
  // every name of the file costs that much before it fires anything (and
  // one the budget cannot pay for costs nothing: it holds no name).
  if (budget < start.size() + wanted.size()) {
    begin({});
    budget = 0;
    return false;
  }
  begin(wanted);
  budget -= start.size() + wanted.size();
  const bool asked = !wanted.empty();
  for (AttributeId a : start) reach(a);
  for (std::uint32_t d : empty_left_) {
    if (budget == 0) return false;
    --budget;
    if (fire(d) && !give(d, budget)) return false;
  }
  // Breadth first: a wanted name near the start is reached before the
  // closure wanders off, which is what stopping early is for.
  for (std::size_t head = 0; head < added_.size() && !(asked && missing_ == 0); ++head) {
    const AttributeId a = added_[head];
    met(a);
    if (!follow(a)) continue;
    for (AttributeId d : at(users_, a)) {
      if (budget == 0) return false;
      --budget;
      if (left_stamp_[d] != closure_) left_stamp_[d] = closure_, left_[d] = base_left_[d];
      if (--left_[d] != 0 || !fire(d)) continue;
      // Each name a right side gives is paid as it is given: one right side
      // may hold every name of the file.
      if (!give(d, budget)) return false;
    }
  }
  return true;
}

}  // namespace fdpreserve
