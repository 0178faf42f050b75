#pragma once
// The keys and normal forms of each component, under the dependencies that
// hold in it: the projection of the closure of the dependencies onto the
// component. A set X of the component's names determines there exactly
// closure(X) ∩ component, the closure taken under all the dependencies.
//
// Keys, BCNF and third normal form of a projection are hard in general
// (finding whether a name is in some key is NP-complete, and what holds in
// a component can take exponentially many dependencies to say), so each
// component is graded within budgets of work (see normal_forms.cpp): from
// a cover of what holds in it when one fits, exactly and in time
// polynomial in what it lists; otherwise by searching its subsets.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct NormalFormLimits {
  // Closures per component; past it the answers are what was found.
  std::size_t closures_per_component = std::size_t{1} << 16;
  // Dependencies looked at by all the closures of the file; 0: 16 per name
  // occurrence of the input, plus 2^22.
  std::size_t work = 0;
  // Grade from a cover of what holds in the component when one can be made
  // within its allowance; off, every component is graded by searching its
  // subsets (the way the cover's answers are checked).
  bool projected_cover = true;
  // Components of up to this many names are graded by their subsets even
  // so (2^5 = 32 closures, each cut at the component, where a cover walks
  // every dependency the component's names use).
  std::size_t searched_names = 5;
};

// X -> the right side holds in the component and breaks the normal form:
// X is not a key of it (nor holds one), and (for third normal form) no name
// of the right side is in any key.
struct Violation {
  std::vector<AttributeId> left, right;
};

struct ComponentGrade {
  // Each sorted; by size, then by the members' order. When not every key
  // was found within the budget, those found.
  std::vector<std::vector<AttributeId>> keys;
  bool keys_complete = false;  // every key is listed
  std::optional<bool> bcnf, third;             // nothing: undecided within the budget
  std::optional<Violation> bcnf_violation, third_violation;  // when false: the first found
  // Every given dependency (its index) whose two sides lie in the component
  // and that breaks the form there: its left side is not a superkey, and
  // (for 3NF) a name of its right side outside its left is in no key. The
  // 3NF list is made only when every key is known. `violating_complete`:
  // every such dependency was looked at within the budget (and, for 3NF,
  // every key is known, or the component is in 3NF and the list empty).
  std::vector<std::uint32_t> bcnf_violating, third_violating;
  bool violating_complete = false;
  // What holds in the component, as a minimal cover (left sides reduced, no
  // dependency implied by the others, right sides reduced, merged by left
  // side), when it could be made within the budget and the file's
  // allowance of names listed: then `holding_complete`. Dependency h is
  // at(holding_lefts, h) -> at(holding_rights, h), each sorted ids: packed,
  // since a wide component's cover can hold a dependency per name.
  IdSetList holding_lefts, holding_rights;
  bool holding_complete = false;
  // Of `holding` (indexes), those that break BCNF (the left side is not a
  // superkey) and those that break 3NF (also a name of the right side in no
  // key); exact when `holding_violating_complete` (the cover is given,
  // every one was looked at, and which names are prime is known).
  std::vector<std::uint32_t> holding_bcnf, holding_third;
  bool holding_violating_complete = false;
};

// One grade per component, in input order. Names are ids below `names`;
// dependency k is lefts[k] -> rights[k].
std::vector<ComponentGrade> grade_components(const IdSetList& components, std::size_t names,
                                             const IdSetList& lefts, const IdSetList& rights,
                                             const NormalFormLimits& limits = {});

// The same, each grade given to `take` as it is made (component c, 0-based),
// for files of many components.
void grade_each(const IdSetList& components, std::size_t names, const IdSetList& lefts, const IdSetList& rights,
                const std::function<void(std::size_t, const ComponentGrade&)>& take,
                const NormalFormLimits& limits = {});

}  // namespace fdpreserve
