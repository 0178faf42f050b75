#pragma once
// The keys and normal forms of each component, under the dependencies that
// hold in it: the projection of the closure of the dependencies onto the
// component. A set X of the component's names determines there exactly
// closure(X) ∩ component, the closure taken under all the dependencies.
//
// Keys, BCNF and third normal form of a projection are hard in general
// (finding whether a name is in some key is NP-complete), so each
// component is decided within a budget of closures; a component of up to 16
// names needs at most 2^16 and is always decided unless the file's budget
// of work runs out first (see normal_forms.cpp).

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
};

// X -> the right side holds in the component and breaks the normal form:
// X is not a key of it (nor holds one), and (for third normal form) no name
// of the right side is in any key.
struct Violation {
  std::vector<AttributeId> left, right;
};

// A dependency that holds in a component: its sides, sorted ids.
struct HeldDependency {
  std::vector<AttributeId> left, right;
};

struct ComponentGrade {
  std::vector<std::vector<AttributeId>> keys;  // each sorted, in the order found (smallest first)
  bool keys_complete = false;                  // every key is listed
  std::optional<bool> bcnf, third;             // nothing: undecided within the budget
  std::optional<Violation> bcnf_violation, third_violation;  // when false: the first found
  // Every given dependency (its index) whose two sides lie in the component
  // and that breaks the form there: its left side is not a superkey, and
  // (for 3NF) a name of its right side outside its left is in no key. The
  // 3NF list is made only when every key is known. `violating_complete`:
  // every such dependency was looked at within the budget (and, for 3NF,
  // every key is known).
  std::vector<std::uint32_t> bcnf_violating, third_violating;
  bool violating_complete = false;
  // What holds in the component, as a minimal cover (left sides reduced, no
  // dependency implied by the others, right sides reduced, merged by left
  // side), when the component is small enough to take it (up to 12 names)
  // and its keys were all found: then `holding_complete`.
  std::vector<HeldDependency> holding;
  bool holding_complete = false;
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
