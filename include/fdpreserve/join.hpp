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
  // Steps are kept only where they may be given: a chase whose tableau is
  // too large to show keeps none until it is known to be lossless, then
  // chases again with them (see join.cpp). Off, every chase keeps them.
  bool steps_when_needed = true;
  // Where no component holds every name that no dependency gives, the
  // answer is lossy, and a tableau too large to show needs no chase (see
  // unmade_names.hpp). Off, the chase alone decides.
  bool lossy_by_unmade_names = true;
  // Where the tableau is too large to show, one row's growth over the
  // other rows' components is tried before the chase (see row_growth.hpp):
  // where it makes the row whole, the answer is lossless with its steps.
  // Off, the chase alone decides.
  bool lossless_by_row_growth = true;
};

// The chase as a student replays it by hand, on the tableau it starts from:
// row i holds 0 (distinguished) on component i's names and i + 1 (its own
// value) on every other, one value per column (every name, in id order).
// A step that makes two rows agree on a name where they differ replaces
// one value by the other everywhere in that column: the distinguished value
// wins, else the smaller number.
struct CellChange {
  std::size_t column;
  std::uint32_t from, to;
  std::vector<std::size_t> rows;  // the rows whose cell changed, 0-based
};
struct ChaseReplay {
  bool given = false;  // false: the tableau is larger than a report shows
  std::vector<std::vector<std::uint32_t>> start;
  // Each step's changes, and the tableau after the last step (for a lossy
  // join, explain() moves it into JoinResult::tableau and leaves this
  // empty).
  std::vector<std::vector<CellChange>> changes;
  std::vector<std::vector<std::uint32_t>> end;
};

struct JoinResult {
  enum class Answer { lossless, lossy, undecided, no_components };
  Answer answer = Answer::no_components;
  // Lossless: these steps, replayed in order on the starting tableau, leave
  // `row` distinguished on every name of the components. Lossy, with the
  // tableau given: the steps that chase the starting tableau to it.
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
  // Filled by replay_chase (the chase itself leaves it empty).
  ChaseReplay replay;
};

// The relation is every name that a component or a dependency holds; a
// name that no component holds makes the join lossy (`uncovered`).
JoinResult chase(const Schema& schema, const JoinLimits& limits = {});

// The starting tableau of `join` and its steps replayed on it, when the tableau has at most `max_cells` cells and the
// replay stays within eight times that many cell visits.
ChaseReplay replay_chase(const IdSetList& components, std::size_t names, const IdSetList& lefts,
                         const IdSetList& rights, const JoinResult& join, std::size_t max_cells);

// The chase on the parts of a schema, over the names of the components:
// names are ids below `names`, and dependency k is lefts[k] -> rights[k].
// `holding`, when given, lists each name's components in order (as the
// component lookup holds them), and spares the chase a copy of its own.
JoinResult chase(const IdSetList& components, std::size_t names, const IdSetList& lefts, const IdSetList& rights,
                 const JoinLimits& limits = {}, const IdSetList* holding = nullptr);

}  // namespace fdpreserve
