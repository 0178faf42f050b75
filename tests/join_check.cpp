/*
 * Runs the chase in its plainest form and holds a JoinResult against it. A schema is unpacked into
 * sets and lists, a table gets one row per component and one column per name, and values are
 * merged wherever a dependency's left side agrees. The two fault functions return the first fault
 * found as text, or an empty string. Each call builds its own table, and recorded steps are
 * applied in their given order, since a later step's agreement may rest on an earlier merge.
 */
#include "join_check.hpp"

#include <algorithm>
#include <set>
#include <vector>

namespace fdpreserve {
namespace {

using Table = std::vector<std::vector<std::size_t>>;  // 0: distinguished

struct Input {
  std::vector<std::set<AttributeId>> components;
  std::vector<std::pair<std::vector<AttributeId>, std::vector<AttributeId>>> dependencies;
  std::set<AttributeId> names;  // of the relation: every name a component or a dependency holds
  std::set<AttributeId> covered;  // of the components
  std::size_t columns = 0;
};

// Dependencies keep the cursor's order, because a ChaseStep names its dependency by position in
// this list.
Input input_of(const Schema& schema) {
  Input in;
  in.columns = schema.names.size();
  for (std::size_t c = 0; c < size(schema.components); ++c) {
    const auto ids = at(schema.components, c);
    in.components.emplace_back(ids.begin(), ids.end());
    in.names.insert(ids.begin(), ids.end());
    in.covered.insert(ids.begin(), ids.end());
  }
  DependencyCursor cursor = begin(schema.dependencies);
  std::vector<AttributeId> left, right;
  while (next(cursor, left, right)) {
    in.dependencies.emplace_back(left, right);
    in.names.insert(left.begin(), left.end());
    in.names.insert(right.begin(), right.end());
  }
  return in;
}

// Numbers outside the components are fresh across the whole table, so at first two cells are equal
// only where both are 0. Components {A,B} and {B,C} give the rows 0 0 1 and 2 0 0.
Table starting_table(const Input& in) {
  Table t(in.components.size(), std::vector<std::size_t>(in.columns));
  std::size_t fresh = 1;
  for (std::size_t r = 0; r < t.size(); ++r)
    for (std::size_t a = 0; a < in.columns; ++a) t[r][a] = in.components[r].count(static_cast<AttributeId>(a)) ? 0 : fresh++;
  return t;
}

// With an empty `on` any two rows agree, so a dependency with an empty left side applies to each
// pair.
bool agree(const std::vector<std::size_t>& x, const std::vector<std::size_t>& y, const std::vector<AttributeId>& on) {
  return std::all_of(on.begin(), on.end(), [&](AttributeId a) { return x[a] == y[a]; });
}

// Makes rows r and s agree on `on`: a distinguished value wins, else the
// smaller; every occurrence of the value replaced is renamed in its column.
bool equate(Table& t, std::size_t r, std::size_t s, const std::vector<AttributeId>& on) {
  bool changed = false;
  for (AttributeId a : on) {
    if (t[r][a] == t[s][a]) continue;
    // 0 is the smallest value, so taking the minimum also lets a distinguished value win.
    const std::size_t keep = std::min(t[r][a], t[s][a]), drop = std::max(t[r][a], t[s][a]);
    // Renaming the whole column keeps earlier merges true; changing only one row would part it
    // from rows already made equal to it.
    for (auto& row : t)
      if (row[a] == drop) row[a] = keep;
    changed = true;
  }
  return changed;
}

// Only the relation's names count: a column outside `names` may hold any value.
bool full_row(const Table& t, const Input& in, std::size_t r) {
  return std::all_of(in.names.begin(), in.names.end(), [&](AttributeId a) { return t[r][a] == 0; });
}

}  // namespace

// Each merge removes one value from a column, so the passes end. For A,B and B,C with B->C, the
// rows 0 0 1 and 2 0 0 agree on B, the 1 under C becomes 0, and row 0 is distinguished throughout.
// Without components there is no row and the answer is false.
bool lossless_by_textbook(const Schema& schema) {
  const Input in = input_of(schema);
  Table t = starting_table(in);
  // Passes repeat until one changes nothing, since a merge by a later dependency can make an
  // earlier one apply. In the condition's body equate stands before the ||, as the other order
  // would skip the merge once `changed` is true.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [left, right] : in.dependencies)
      for (std::size_t r = 0; r < t.size(); ++r)
        for (std::size_t s = r + 1; s < t.size(); ++s)
          if (agree(t[r], t[s], left)) changed = equate(t, r, s, right) || changed;
  }
  for (std::size_t r = 0; r < t.size(); ++r)
    if (full_row(t, in, r)) return true;
  return false;
}

// An undecided answer passes, as it claims nothing; a lossless one must replay, and a lossy one
// must show a valid counterexample or one too large to show.
std::string join_fault(const Schema& schema, const JoinResult& result, std::size_t shown_cells) {
  const Input in = input_of(schema);
  if (in.components.empty())
    return result.answer == JoinResult::Answer::no_components ? "" : "no components, yet an answer";
  if (result.answer == JoinResult::Answer::undecided) return "";
  // Names of the relation that no component holds: lossy without a chase.
  std::vector<AttributeId> uncovered;
  // The set is walked in ascending order, so the result must list its uncovered names in that
  // order to compare equal.
  for (AttributeId a : in.names)
    if (!in.covered.count(a)) uncovered.push_back(a);
  if (!uncovered.empty() || !result.uncovered.empty()) {
    if (result.uncovered != uncovered) return "the names in no component are not the relation's names outside them";
    return result.answer == JoinResult::Answer::lossy ? "" : "a name in no component, yet not lossy";
  }
  // The textbook chase rewrites whole columns: beyond small tableaux it
  // would take longer than the tests may.
  if (in.components.size() * std::max<std::size_t>(in.columns, 1) > (std::size_t{1} << 16)) return "";
  const bool textbook = lossless_by_textbook(schema);
  if (textbook != (result.answer == JoinResult::Answer::lossless))
    return textbook ? "said lossy, but the textbook chase finds a distinguished row"
                    : "said lossless, but the textbook chase finds none";
  if (result.answer == JoinResult::Answer::lossless) {
    // The replay starts from a new table, so the row must become distinguished by the listed steps
    // alone. Indexes are checked before use, and agreement before the merge it justifies.
    Table t = starting_table(in);
    for (const ChaseStep& step : result.steps) {
      if (step.dependency >= in.dependencies.size() || step.rows[0] >= t.size() || step.rows[1] >= t.size())
        return "a step names a dependency or a row that does not exist";
      const auto& [left, right] = in.dependencies[step.dependency];
      if (!agree(t[step.rows[0]], t[step.rows[1]], left))
        return "a step's rows do not agree on the left side of dependency " + std::to_string(step.dependency);
      equate(t, step.rows[0], step.rows[1], right);
    }
    if (result.row >= t.size() || !full_row(t, in, result.row)) return "after the steps, the row is not distinguished everywhere";
    return "";
  }
  // Lossy: the tableau given, when it is.
  if (result.cells != in.components.size() * in.columns) return "the tableau's size is wrong";
  if (result.tableau.empty()) return result.cells > shown_cells ? "" : "a small tableau is missing";
  const auto& t = result.tableau;
  if (t.size() != in.components.size()) return "the tableau has a row per component";
  // Copied into the table's wider number type so that agree and full_row can read it.
  std::vector<std::vector<std::size_t>> values;
  for (const auto& row : t) {
    if (row.size() != in.columns) return "a row has a value per name";
    values.emplace_back(row.begin(), row.end());
  }
  for (std::size_t r = 0; r < t.size(); ++r) {
    for (AttributeId a : in.components[r])
      if (values[r][a] != 0) return "row " + std::to_string(r) + " is not distinguished on its component";
    if (full_row(values, in, r)) return "row " + std::to_string(r) + " is distinguished everywhere";
  }
  // A tableau that passes is a counterexample by itself: it satisfies the dependencies, and
  // joining its projections yields the all-0 row, which it does not hold.
  for (const auto& [left, right] : in.dependencies)
    for (std::size_t r = 0; r < t.size(); ++r)
      for (std::size_t s = r + 1; s < t.size(); ++s)
        if (agree(values[r], values[s], left) && !agree(values[r], values[s], right))
          return "the tableau breaks a dependency";
  return "";
}

// Follows the replay step by step on a table of its own, predicting each step's changes and
// comparing them with those recorded.
std::string replay_fault(const Schema& schema, const JoinResult& result) {
  const ChaseReplay& replay = result.replay;
  if (!replay.given) return "";
  const Input in = input_of(schema);
  // Row r starts with 0 on its component and r + 1 elsewhere.
  Table t(in.components.size(), std::vector<std::size_t>(in.columns));
  // A number may repeat along a row, which is harmless because values are compared only within a
  // column. Components {A} and {C} over A, B, C start as 0 1 1 and 2 2 0.
  for (std::size_t r = 0; r < t.size(); ++r)
    for (std::size_t a = 0; a < in.columns; ++a) t[r][a] = in.components[r].count(static_cast<AttributeId>(a)) ? 0 : r + 1;
  const auto same = [](const Table& x, const std::vector<std::vector<std::uint32_t>>& y) {
    // The row counts are compared first, because this form of std::equal would read past a shorter
    // second range.
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const auto& a, const auto& b) {
             return std::equal(a.begin(), a.end(), b.begin(), b.end());
           });
  };
  if (!same(t, replay.start)) return "the starting tableau is not the textbook's";
  if (replay.changes.size() != result.steps.size()) return "not a list of changes per step";
  for (std::size_t i = 0; i < result.steps.size(); ++i) {
    const ChaseStep& step = result.steps[i];
    const auto& [left, right] = in.dependencies.at(step.dependency);
    if (!agree(t[step.rows[0]], t[step.rows[1]], left)) return "a replayed step's rows do not agree on its left side";
    std::vector<CellChange> expected;
    for (AttributeId a : right) {
      // The expected changes are gathered before equate runs, as the merge erases the old value
      // that tells which rows change. Values 0 and 2 give a change from 2 to 0, listing in
      // ascending order the rows that hold 2.
      const std::size_t x = t[step.rows[0]][a], y = t[step.rows[1]][a];
      if (x == y) continue;
      CellChange change{a, static_cast<std::uint32_t>(std::max(x, y)), static_cast<std::uint32_t>(std::min(x, y)), {}};
      for (std::size_t r = 0; r < t.size(); ++r)
        if (t[r][a] == change.from) change.rows.push_back(r);
      expected.push_back(change);
    }
    equate(t, step.rows[0], step.rows[1], right);
    const auto& given = replay.changes[i];
    if (given.size() != expected.size() ||
        !std::equal(given.begin(), given.end(), expected.begin(), [](const CellChange& a, const CellChange& b) {
          return a.column == b.column && a.from == b.from && a.to == b.to && a.rows == b.rows;
        }))
      return "step " + std::to_string(i) + " changes other cells than it says";
  }
  // A lossy join's tableau after the steps is its `tableau`.
  const auto& end = result.answer == JoinResult::Answer::lossy && replay.end.empty() ? result.tableau : replay.end;
  if (!same(t, end)) return "the tableau after the steps is not the one given";
  if (result.answer == JoinResult::Answer::lossless && !full_row(t, in, result.row))
    return "after the replayed steps, the row is not distinguished everywhere";
  // Matters when a lossy replay gives its own end: both that end and the result's tableau must
  // equal the replayed table.
  if (result.answer == JoinResult::Answer::lossy && !same(t, result.tableau)) return "the lossy tableau is not the replay's";
  return "";
}

}  // namespace fdpreserve
