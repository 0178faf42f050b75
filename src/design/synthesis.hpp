#pragma once
// Third normal form by synthesis, from a minimal cover merged by left side:
// one component X ∪ Y for each X -> Y of the cover; a key of the relation
// added as a component of its own when no component holds one; and every
// component that another holds dropped. The result preserves the cover
// (each dependency lies in its component), joins losslessly (a component
// holds a key), and each component is in 3NF (the cover is minimal).
//
// Cost: whether a component holds a key is a closure each, stopped once it
// holds the relation; a key is found by taking names out of the relation
// one at a time while the rest still determines it (a closure a name);
// containment is tested among the components that share a component's
// rarest name. All of it is paid from one budget; past it, the key is the
// superkey reached so far (the join is still lossless; its component may
// not be in 3NF) and containment is not tested further, and the result
// says it was cut.

#include <cstddef>
#include <optional>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct Synthesis {
  IdSetList components;  // each sorted, in the cover's order, a key last
  // For each component: the cover's dependency it came from, or nothing for
  // the key.
  std::vector<std::optional<std::size_t>> from;
  std::optional<std::vector<AttributeId>> key_added;  // a key of the relation, sorted
  std::vector<std::vector<AttributeId>> dropped;     // components another holds, sorted
  bool complete = true;  // false: the budget ran out (see above)
};

// `relation`: the names of R, each once; the cover's names lie in it.
Synthesis synthesize_third(const IdSetList& cover_lefts, const IdSetList& cover_rights,
                           const std::vector<AttributeId>& relation, std::size_t names, std::size_t budget);

}  // namespace fdpreserve
