#pragma once
// A minimal cover of a list of dependencies, with the steps that make it:
//   1. right sides split, one name each (names of the left side dropped:
//      A -> A holds of itself);
//   2. extraneous left-side names removed: b in X is extraneous in X -> a
//      when a lies in the closure of X - b under the dependencies (the
//      input's: every step keeps the list equivalent to them, so every
//      closure under the list is one under the input);
//   3. redundant dependencies removed, in order: X -> a is redundant when a
//      lies in the closure of X under the dependencies still kept but it;
//   4. (when asked) dependencies with the same left side merged, in the
//      order their left sides first come.
// Invariant: after every step the list is equivalent to the input's, so a
// cover cut short by its budget is still a cover, only maybe not minimal.
//
// Cost: a closure for each name of each left side and one for each
// dependency, each stopped once the name it asks about is reached, and all
// of them paid from one budget (cover_budget: a multiple of the input's
// name occurrences). A closure shown with a step is taken whole, paid the
// same way, while the listing allowance holds (two names per name
// occurrence, plus 2^16); steps past it are counted, not listed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct CoverStep {
  enum class Kind { extraneous, redundant };
  Kind kind = Kind::extraneous;
  std::vector<AttributeId> left;     // the dependency as it stood: left -> right
  AttributeId right = 0;
  AttributeId removed = 0;           // extraneous: the name taken from the left side
  // extraneous: the closure of left - removed under the input's
  // dependencies; redundant: the closure of left under the others kept.
  // Sorted.
  std::vector<AttributeId> closure;
};

struct MinimalCover {
  IdSetList lefts, rights;  // the cover: one name a right side, or merged
  std::vector<CoverStep> steps;  // listed ones, in the order made
  std::size_t unlisted = 0;      // steps made past the listing allowance
  bool complete = true;  // false: the budget ran out; the cover is equivalent, maybe not minimal
};

struct CoverOptions {
  bool merge = true;       // one dependency for each left side
  std::size_t budget = 0;  // closure steps in all; 0: cover_budget of the input
};

// Steps of closure work a file's cover is allowed: 64 per name occurrence
// of the dependencies, and 2^22 more, so that every textbook exercise and
// every list whose closures are short is covered whole.
std::size_t cover_budget(const IdSetList& lefts, const IdSetList& rights);

MinimalCover minimal_cover(const IdSetList& lefts, const IdSetList& rights, std::size_t names,
                           const CoverOptions& options = {});

}  // namespace fdpreserve
