/*
 * Finds the names that some left or right side holds and rebuilds the input over those alone.
 * rename_held makes the Renaming that the other two read: projection_pays weighs the copy with it,
 * and project applies it to components and sides alike. An empty new_id means nothing to drop, so
 * projection_pays declines it and project must not get it.
 */
#include "engine/projection.hpp"

#include <cassert>

#include "core/ids.hpp"

namespace fdpreserve {

Renaming rename_held(std::size_t names, const IdSetList& components, const IdSetList& lefts,
                     const IdSetList& rights) {
  Renaming renaming;
  renaming.new_id.assign(names, kNone);
  for (const IdSetList* sides : {&lefts, &rights})
    for (AttributeId a : sides->ids) renaming.new_id[a] = 0;
  // The 0 was only a mark: with names 1 and 3 of five held, they become 0 and 1, and kept ends at
  // 2.
  for (std::uint32_t& id : renaming.new_id)
    if (id != kNone) id = static_cast<std::uint32_t>(renaming.kept++);
  if (renaming.kept == names) {
    renaming.new_id = std::vector<std::uint32_t>();
    return renaming;
  }
  for (AttributeId a : components.ids) renaming.kept_occurrences += renaming.new_id[a] != kNone;
  return renaming;
}

bool projection_pays(const IdSetList& components, const Renaming& renaming) {
  if (renaming.new_id.empty()) return false;
  constexpr std::size_t kPerName = 40;       // what the engine keeps for a name, at least
  constexpr std::size_t kPerOccurrence = 8;  // a name in a component, and in the index that inverts it
  const std::size_t kept = renaming.kept_occurrences;
  // Two of ten names dropped, with 17 of 20 occurrences kept: 2 * 40 + 3 * 8 = 104 against 17 * 4
  // = 68, so it pays.
  return (renaming.new_id.size() - renaming.kept) * kPerName + (components.ids.size() - kept) * kPerOccurrence >
         kept * sizeof(AttributeId);
}

Projection project(const IdSetList& components, Renaming renaming, IdSetList& lefts, IdSetList& rights) {
  assert(!renaming.new_id.empty());
  Projection projection;
  projection.names = renaming.kept;
  projection.components.ids.reserve(renaming.kept_occurrences);
  projection.components.starts.reserve(components.starts.size());
  for (std::size_t c = 0; c < size(components); ++c) {
    for (AttributeId a : at(components, c))
      if (renaming.new_id[a] != kNone) projection.components.ids.push_back(renaming.new_id[a]);
    // Pushed even when the component lost every name, or later components would shift number.
    projection.components.starts.push_back(offset_of(projection.components.ids.size()));
  }
  for (IdSetList* sides : {&lefts, &rights})
    for (AttributeId& a : sides->ids) {
      assert(renaming.new_id[a] != kNone);
      a = renaming.new_id[a];
    }
  return projection;
}

}  // namespace fdpreserve
