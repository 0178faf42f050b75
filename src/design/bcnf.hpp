#pragma once
// BCNF by decomposition: a component that breaks BCNF, by X -> Y holding in
// it (X no superkey there, Y = the closure of X within it, less X), is
// split into X ∪ Y and the component less Y, until none breaks it; then
// every component that another holds is dropped. Each split is lossless
// (X determines X ∪ Y), so the result is.
//
// Cost: the relation is first split along its dependencies in order (a
// closure each); then the pieces are graded a round at a time (one grader
// a round, on every piece split in the round before), within the graders'
// own budgets; a split makes components smaller, so the rounds are at most
// the relation's names. All of it is paid from one budget of closure work;
// a component left undecided by a grader, or not graded once the budget
// ran out, is kept as it is, and the result says it was cut.

#include <cstddef>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct BcnfSplit {
  std::vector<AttributeId> component;    // what was split
  std::vector<AttributeId> left, right;  // the dependency that breaks BCNF in it
  std::vector<AttributeId> first, second;  // left ∪ right, and the component less right
};

struct BcnfDecomposition {
  IdSetList components;  // each sorted
  std::vector<BcnfSplit> splits;  // in the order made, while the listing allowance holds
  std::size_t unlisted = 0;       // splits made past it
  std::vector<std::vector<AttributeId>> dropped;  // components another holds
  bool complete = true;  // false: some component's BCNF was left undecided, or the budget ran out
};

BcnfDecomposition decompose_bcnf(const std::vector<AttributeId>& relation, std::size_t names, const IdSetList& lefts,
                                 const IdSetList& rights, std::size_t budget);

}  // namespace fdpreserve
