#pragma once
// Names that no dependency holds, left out of the components before the
// engine decides.
//
// Invariant: the projected input decides every dependency as the whole
// input does. A name that no dependency holds is in a closure under F only
// when the closure started from it, and Z starts from a left side and
// grows by what components add, closure(Z ∩ C) ∩ C; so such a name never
// enters Z, and never helps another name in. It only widens the
// components that hold it, and each costs the engine its per-name arrays
// (labels, stamps, index starts: some forty bytes) and two ids per
// component that holds it. Each component keeps its place, so a component
// number means the same before and after; the names kept are numbered
// again densely in their old order, so every sorted set stays sorted.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

// The new id of each name that a dependency holds, kNone for the others.
struct Renaming {
  std::vector<std::uint32_t> new_id;  // empty when every name is held
  std::size_t kept = 0;
  std::size_t kept_occurrences = 0;  // names kept, counted in every component that holds them
};

Renaming rename_held(std::size_t names, const IdSetList& components, const IdSetList& lefts,
                     const IdSetList& rights);

// Whether leaving names out saves memory when the whole components must
// be kept beside the projected ones: the copy costs an id per name kept in
// a component, and every name left out spares its arrays and both places
// of each of its occurrences.
bool projection_pays(const IdSetList& components, const Renaming& renaming);

struct Projection {
  IdSetList components;   // each component without the names no dependency holds
  std::size_t names = 0;  // the names kept; the new ids are below this
};

// The components restricted to the names the renaming keeps, and lefts
// and rights renumbered in place to match. The renaming must keep every
// name that lefts and rights hold, and leave some name out; it is taken,
// so that its four bytes a name are gone before the engine is made.
Projection project(const IdSetList& components, Renaming renaming, IdSetList& lefts, IdSetList& rights);

}  // namespace fdpreserve
