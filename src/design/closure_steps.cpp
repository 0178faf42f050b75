#include "design/closure_steps.hpp"

#include "core/counted_closure.hpp"

namespace fdpreserve {

ClosureSteps closure_steps(const IdSetList& lefts, const IdSetList& rights, std::size_t names,
                           std::span<const AttributeId> start, std::size_t budget) {
  ClosureSteps out;
  // From nothing: a dependency with an empty left side is a step to show,
  // not a name that was there before the start.
  CountedClosure closure(lefts, rights, names, CountedClosure::Start::nothing);
  const auto fire = [&](std::uint32_t d) {
    ClosureStep step{d, {}};
    for (AttributeId b : at(rights, d))
      if (!closure.holds(b)) step.added.push_back(b);
    if (!step.added.empty()) out.steps.push_back(std::move(step));
    return true;
  };
  out.complete = closure.close(start, budget, {}, [](AttributeId) { return true; }, [](AttributeId) {}, fire);
  out.closure = closure.reached();
  // A step is listed when its names were given: a closure cut within a
  // right side lists the names given before the cut only.
  if (!out.complete && !out.steps.empty()) {
    std::vector<AttributeId>& last = out.steps.back().added;
    std::erase_if(last, [&](AttributeId b) { return !closure.holds(b); });
    if (last.empty()) out.steps.pop_back();
  }
  return out;
}

}  // namespace fdpreserve
