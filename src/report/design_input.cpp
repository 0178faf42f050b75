/*
 * Joins names with bare commas, without quotes or escapes, and writes the separating empty line
 * even when there are no components, so the dependencies still come after it.
 */
#include "report/design_input.hpp"

namespace fdpreserve {

namespace reporting {

std::string as_input(const std::vector<Names>& components, const std::vector<NamedDependency>& dependencies) {
  const auto line = [](const Names& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
    return out;
  };
  std::string out;
  for (const Names& component : components) out += line(component) + "\n";
  out += "\n";
  for (const NamedDependency& d : dependencies) out += line(d.left) + "->" + line(d.right) + "\n";
  return out;
}

}  // namespace reporting

}  // namespace fdpreserve
