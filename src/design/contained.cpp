/*
 * Decides containment by counting: an index from names to the components that hold them gives the
 * candidates, and a candidate with as many stamped names as the component has holds it. Components
 * are taken in input order, and flags already set spare later comparisons.
 */
#include "design/contained.hpp"

#include "core/graph.hpp"

namespace fdpreserve {

std::vector<bool> held_by_another(const std::vector<std::vector<AttributeId>>& components, std::size_t names,
                                  std::size_t& budget, bool& complete) {
  const std::size_t count = components.size();
  std::vector<bool> gone(count, false);
  IdSetList listed;
  for (const std::vector<AttributeId>& component : components) append(listed, component);
  const Index holding = sets_holding(listed, names);
  std::vector<std::uint32_t> mark(names, 0);
  std::uint32_t stamp = 0;
  for (std::size_t c = 0; c < count; ++c) {
    const std::vector<AttributeId>& component = components[c];
    if (component.empty()) {
      gone[c] = count > 1;  // every other component holds it
      continue;
    }
    ++stamp;
    for (AttributeId a : component) mark[a] = stamp;
    AttributeId rarest = component[0];
    for (AttributeId a : component)
      if (at(holding, a).size() < at(holding, rarest).size()) rarest = a;
    for (std::uint32_t other : at(holding, rarest)) {
      const std::vector<AttributeId>& larger = components[other];
      // One already gone can be passed over: whatever holds it holds this one too and is a
      // candidate itself. With {A,B}, {A}, {A,B,C}, the first goes by the third, and {A} then
      // skips the first and goes by the third.
      if (other == c || gone[other] || larger.size() < component.size()) continue;
      if (larger.size() == component.size() && other > c) continue;  // of two equal ones the later goes
      if (budget < larger.size()) {
        complete = false;
        return gone;
      }
      budget -= larger.size();
      std::size_t shared = 0;
      for (AttributeId a : larger) shared += mark[a] == stamp;
      if (shared == component.size()) {
        gone[c] = true;
        break;
      }
    }
  }
  return gone;
}

}  // namespace fdpreserve
