#include "grade/row_growth.hpp"

#include <algorithm>

#include "core/ids.hpp"

namespace fdpreserve {

namespace {

// A component that holds `left` and `y`, looked for among the components
// of the rarest of those names; kNone when none does, or when the looks
// would spend more than what is left of `work`.
std::uint32_t holding_both(const IdSetList& components, const IdSetList& holding, std::span<const AttributeId> left,
                           AttributeId y, std::size_t& work) {
  AttributeId rarest = y;
  for (AttributeId a : left)
    if (at(holding, a).size() < at(holding, rarest).size()) rarest = a;
  for (std::uint32_t c : at(holding, rarest)) {
    const auto members = at(components, c);
    const std::size_t cost = left.size() + 1;
    if (work < cost) return kNone;
    work -= cost;
    const auto has = [&](AttributeId a) { return std::binary_search(members.begin(), members.end(), a); };
    if (has(y) && std::all_of(left.begin(), left.end(), has)) return c;
  }
  return kNone;
}

}  // namespace

RowGrowth grow_row(const IdSetList& components, const NamesHeld& held, const IdSetList& lefts,
                   const IdSetList& rights, const IdSetList& holding, std::uint32_t row, std::size_t work) {
  RowGrowth out;
  const std::size_t names = held.marked.size();
  std::vector<char> in_z(names, 0);
  std::size_t reached = 0;  // names of the components in Z
  const Index used_by = sets_holding(lefts, names);
  std::vector<std::uint32_t> missing(size(lefts)), due;
  for (std::size_t d = 0; d < size(lefts); ++d) {
    missing[d] = static_cast<std::uint32_t>(at(lefts, d).size());
    if (missing[d] == 0) due.push_back(static_cast<std::uint32_t>(d));
  }
  const auto enter = [&](AttributeId a) {
    in_z[a] = 1;
    if (held.marked[a]) ++reached;
    for (std::uint32_t d : at(used_by, a))
      if (--missing[d] == 0) due.push_back(d);
  };
  for (AttributeId a : at(components, row)) enter(a);
  while (!due.empty() && reached < held.count) {
    const std::uint32_t d = due.back();
    due.pop_back();
    const auto left = at(lefts, d);
    for (AttributeId y : at(rights, d)) {
      if (in_z[y]) continue;
      const std::uint32_t j = holding_both(components, holding, left, y, work);
      if (j == kNone) continue;
      // One step per partner: it gives row r every name of Y that row j
      // holds distinguished.
      if (out.steps.empty() || out.steps.back().dependency != d || out.steps.back().rows[1] != j)
        out.steps.push_back({d, {row, j}});
      enter(y);
    }
  }
  out.whole = reached == held.count;
  if (!out.whole) out.steps.clear();
  return out;
}

}  // namespace fdpreserve
