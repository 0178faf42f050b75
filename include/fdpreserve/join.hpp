#pragma once
// Whether the components join back to the relation over their union
// without spurious rows, under the dependencies: the chase, with what
// proves the answer either way.
//
// The tableau has a row per component and a column per name of the input;
// row i starts distinguished (value 0) exactly on component i, and with a
// value of its own in every other column. A step takes a dependency X -> Y
// and two rows that agree on X and makes them agree on Y (a distinguished
// value wins). The decomposition is lossless exactly when the chase makes
// some row distinguished on every name of the components.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct ChaseStep {
  std::size_t dependency;  // 0-based, in input order
  std::size_t rows[2];     // 0-based: the components' rows
};

struct JoinLimits {
  // Cells the chase may look at, in all; past it the answer is undecided.
  // 0: eight per name occurrence of the input, plus 2^20 (see join.cpp).
  std::size_t work = 0;
  // The largest counterexample given whole, in cells.
  std::size_t max_cells = std::size_t{1} << 20;
  // Rows that another row covers are set aside (see join.cpp); off, the
  // chase keeps every row, as the textbook does, and long chains run past
  // the budget.
  bool set_covered_rows_aside = true;
};

struct JoinResult {
  enum class Answer { lossless, lossy, undecided, no_components };
  Answer answer = Answer::no_components;
  // Lossless: these steps, replayed in order on the starting tableau, leave
  // `row` distinguished on every name of the components.
  std::vector<ChaseStep> steps;
  std::size_t row = 0;
  // Lossy: the chased tableau, a relation that satisfies every dependency,
  // is distinguished on component i in row i, and has no row distinguished
  // on every name of the components; one value per column (every name, in
  // id order) per row, 0 distinguished, equal numbers equal values. Empty
  // when it would hold more than max_cells cells, which `cells` gives.
  std::vector<std::vector<std::uint32_t>> tableau;
  std::size_t cells = 0;
  // Lossy without a chase: attributes of the relation that no component
  // holds (sorted ids), so that no join of the components gives it back.
  // No tableau is given then.
  std::vector<AttributeId> uncovered;
};

// The relation is every name that a component or a dependency holds; a
// name that no component holds makes the join lossy (`uncovered`).
JoinResult chase(const Schema& schema, const JoinLimits& limits = {});

// The chase on the parts of a schema, over the names of the components:
// names are ids below `names`, and dependency k is lefts[k] -> rights[k].
JoinResult chase(const IdSetList& components, std::size_t names, const IdSetList& lefts, const IdSetList& rights,
                 const JoinLimits& limits = {});

}  // namespace fdpreserve
