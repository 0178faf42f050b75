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
// nothing after the first closure, however many closures follow.
//
// Cost: a closure reads each inverted-index entry of a name it adds once and
// each right side it fires once: at most the list's name occurrences, and
// usually what it reaches. Nothing is cleared between closures: per-closure
// marks and counts are stamped with the closure's number. Every step is
// charged to the caller's budget; a closure that runs it out stops and says
// so.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
  // Dependency k is lefts[k] -> rights[k]; names are ids below `names`.
  CountedClosure(const IdSetList& lefts, const IdSetList& rights, std::size_t names);

  // Closes `start` (ids below `names`, repeats allowed), charging each step
  // to `budget`. False when the budget ran out first: then reached() is a
  // part of the closure. With `wanted` (sorted, no repeats), it stops as
  // soon as every wanted name is reached: a question of implication costs
  // what it takes to answer it, and reached() is then a part of the
  // closure that holds them all; when some wanted name is not reached,
  // reached() is the whole closure.
  bool close(std::span<const AttributeId> start, std::size_t& budget, std::span<const AttributeId> wanted = {});

  // Whether `a` is in the last closure.
  bool holds(AttributeId a) const { return base_in_[a] || (closure_ != 0 && stamp_[a] == closure_); }
  // The last closure's names, unsorted.
  std::vector<AttributeId> reached() const;

 private:
  void reach(AttributeId a);

  const IdSetList& rights_;
  IdSetList users_;  // by name: the dependencies whose left side holds it
  std::vector<bool> base_in_;
  std::vector<AttributeId> base_;          // the closure of the empty set
  std::vector<std::uint32_t> base_left_;   // by dependency, after it
  std::vector<std::uint32_t> left_;        // by dependency, in this closure
  std::vector<std::uint32_t> left_stamp_;  // which closure left_ counts for
  std::vector<std::uint32_t> stamp_;       // by name: the closure that reached it
  std::vector<std::uint32_t> wanted_;      // by name: the closure that wants it
  std::size_t missing_ = 0;                // wanted names not reached yet
  std::vector<AttributeId> added_, queue_;
  std::uint32_t closure_ = 0;
};

}  // namespace fdpreserve
