#include "core/graph.hpp"

#include <algorithm>

namespace fdpreserve {

// Both indexes below are filled without a second array of positions: the
// counts are summed into each group's end, the items are placed from the
// last back (each group's end moving down to its start, so the items keep
// their order), and the starts then move one place down. A copy of the
// starts as the cursors would cost four more bytes an id at the moment the
// index is made, which for the components' index is the end of reading,
// when memory is fullest.
namespace {

void starts_from_ends(Index& index, std::size_t groups) {
  std::copy(index.starts.begin() + 1, index.starts.end(), index.starts.begin());
  index.starts[groups] = static_cast<Offset>(index.ids.size());
}

}  // namespace

Index group_by(std::span<const std::uint32_t> key, std::size_t groups) {
  Index index;
  index.starts.assign(groups + 1, 0);
  offset_of(key.size());  // the counts below cannot overflow
  for (std::uint32_t g : key) ++index.starts[g + 1];
  for (std::size_t g = 0; g < groups; ++g) index.starts[g + 1] += index.starts[g];
  index.ids.resize(key.size());
  for (std::size_t i = key.size(); i-- > 0;) index.ids[--index.starts[key[i] + 1]] = static_cast<std::uint32_t>(i);
  starts_from_ends(index, groups);
  return index;
}

NamesHeld names_held(const IdSetList& components, std::size_t id_count) {
  NamesHeld out;
  out.marked.assign(id_count, false);
  for (AttributeId a : components.ids)
    if (!out.marked[a]) out.marked[a] = true, ++out.count;
  return out;
}

Index sets_holding(const IdSetList& sets, std::size_t id_count, std::span<const std::uint32_t> order) {
  Index index;
  index.starts.assign(id_count + 1, 0);
  for (AttributeId id : sets.ids)
    if (id < id_count) ++index.starts[id + 1];
  offset_of(sets.ids.size());  // the counts below cannot overflow
  for (std::size_t i = 0; i < id_count; ++i) index.starts[i + 1] += index.starts[i];
  index.ids.resize(index.starts[id_count]);
  const auto add = [&](std::uint32_t s) {
    for (AttributeId id : at(sets, s))
      if (id < id_count) index.ids[--index.starts[id + 1]] = s;
  };
  if (order.empty()) {
    for (std::size_t s = size(sets); s-- > 0;) add(static_cast<std::uint32_t>(s));
  } else {
    for (std::size_t i = order.size(); i-- > 0;) add(order[i]);
  }
  starts_from_ends(index, id_count);
  return index;
}

Index makers_by_left(const IdSetList& lefts, const IdSetList& rights, std::size_t id_count) {
  Index made = sets_holding(rights, id_count);
  const auto key = [&](std::uint32_t k) {
    const auto left = at(lefts, k);
    return std::pair(left.size(), left.empty() ? AttributeId{0} : left[0]);
  };
  for (std::size_t id = 0; id < id_count; ++id)
    std::sort(made.ids.begin() + made.starts[id], made.ids.begin() + made.starts[id + 1],
              [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  return made;
}

// They lie after the empty left sides and before the longer ones.
std::span<const std::uint32_t> one_name_makers(std::span<const std::uint32_t> makers, const IdSetList& lefts) {
  const auto end = std::partition_point(makers.begin(), makers.end(),
                                        [&](std::uint32_t k) { return at(lefts, k).size() <= 1; });
  const auto begin = std::partition_point(makers.begin(), end, [&](std::uint32_t k) { return at(lefts, k).empty(); });
  return {begin, end};
}

std::span<const std::uint32_t> made_from(std::span<const std::uint32_t> one_name_makers, const IdSetList& lefts,
                                         AttributeId name) {
  const auto first = std::partition_point(one_name_makers.begin(), one_name_makers.end(),
                                          [&](std::uint32_t k) { return at(lefts, k)[0] < name; });
  const auto last =
      std::partition_point(first, one_name_makers.end(), [&](std::uint32_t k) { return at(lefts, k)[0] == name; });
  return {first, last};
}

std::vector<std::uint32_t> one_name_classes(const IdSetList& lefts, const IdSetList& rights,
                                            std::size_t attributes) {
  Index edges;
  edges.starts.assign(attributes + 1, 0);
  for (std::size_t k = 0; k < size(lefts); ++k)
    if (at(lefts, k).size() == 1) edges.starts[at(lefts, k)[0] + 1] += static_cast<Offset>(at(rights, k).size());
  for (std::size_t a = 0; a < attributes; ++a) edges.starts[a + 1] += edges.starts[a];
  edges.ids.resize(edges.starts[attributes]);
  for (std::size_t k = size(lefts); k-- > 0;)
    if (at(lefts, k).size() == 1) {
      const auto right = at(rights, k);
      for (std::size_t i = right.size(); i-- > 0;) edges.ids[--edges.starts[at(lefts, k)[0] + 1]] = right[i];
    }
  starts_from_ends(edges, attributes);
  return strongly_connected(IndexGraph{edges}).of;
}

bool may_have_one_name_cycle(const IdSetList& lefts, const IdSetList& rights, std::size_t attributes) {
  // A name on a cycle both starts a one-name dependency and is on the
  // right of one.
  constexpr std::uint8_t kStarts = 1, kMade = 2;
  std::vector<std::uint8_t> role(attributes, 0);
  for (std::size_t k = 0; k < size(lefts); ++k) {
    if (at(lefts, k).size() != 1 || at(rights, k).empty()) continue;
    role[at(lefts, k)[0]] |= kStarts;
    for (AttributeId r : at(rights, k)) role[r] |= kMade;
  }
  return std::find(role.begin(), role.end(), kStarts | kMade) != role.end();
}

void ReachBounds::add(const ReachLabel& label) {
  min_component = std::min(min_component, label.component);
  max_component = std::max(max_component, label.component);
  min_depth = std::min<std::uint32_t>(min_depth, label.depth);
  max_depth = std::max<std::uint32_t>(max_depth, label.depth);
  min_height = std::min<std::uint32_t>(min_height, label.height);
  max_height = std::max<std::uint32_t>(max_height, label.height);
}

}  // namespace fdpreserve
