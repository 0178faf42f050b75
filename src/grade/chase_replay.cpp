// The chase's steps written out as a textbook does, for a reader to follow
// by hand. The chase itself works on classes of cells and sets rows aside;
// its steps are steps of the whole tableau (see join.cpp), so replaying
// them on the full tableau, one column-wide replacement at a time, gives
// the textbook's tableau after each step. Invariant: before each step, the
// two rows agree on the step's left side (checked; a step that does not
// replay leaves the replay not given, never a wrong one).
//
// Cost: the tableau's cells, plus, per change, a walk down its column.
// Both are held to what a report may show: at most `max_cells` cells, and
// eight walks of that size in all; past either, nothing is given.

#include <algorithm>

#include "join.hpp"

namespace fdpreserve {

ChaseReplay replay_chase(const IdSetList& components, std::size_t names, const IdSetList& lefts,
                         const IdSetList& rights, const JoinResult& join, std::size_t max_cells) {
  ChaseReplay out;
  const std::size_t rows = size(components);
  if (join.answer != JoinResult::Answer::lossless && join.answer != JoinResult::Answer::lossy) return out;
  if (rows == 0 || names == 0 || rows > max_cells / names) return out;
  out.start.assign(rows, {});
  for (std::size_t r = 0; r < rows; ++r) {
    out.start[r].assign(names, static_cast<std::uint32_t>(r + 1));
    for (AttributeId a : at(components, r)) out.start[r][a] = 0;
  }
  // The steps change the tableau after them, a copy of the start.
  std::vector<std::vector<std::uint32_t>>& t = out.end;
  t = out.start;
  std::size_t walks = 0;
  for (const ChaseStep& step : join.steps) {
    const auto& one = t[step.rows[0]];
    const auto& two = t[step.rows[1]];
    const auto left = at(lefts, step.dependency);
    if (!std::all_of(left.begin(), left.end(), [&](AttributeId a) { return one[a] == two[a]; })) return {};
    std::vector<CellChange> changes;
    for (AttributeId b : at(rights, step.dependency)) {
      const std::uint32_t x = one[b], y = two[b];
      if (x == y) continue;
      if ((walks += rows) > 8 * max_cells) return {};
      CellChange change{b, std::max(x, y), std::min(x, y), {}};
      for (std::size_t r = 0; r < rows; ++r)
        if (t[r][b] == change.from) t[r][b] = change.to, change.rows.push_back(r);
      changes.push_back(std::move(change));
    }
    out.changes.push_back(std::move(changes));
  }
  out.given = true;
  return out;
}

}  // namespace fdpreserve
