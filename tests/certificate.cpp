#include "certificate.hpp"

#include "closure.hpp"
#include "preservation.hpp"
#include "reader.hpp"
#include "set_ops.hpp"

namespace fdpreserve {
namespace {

AttributeSet as_set(const Names& names) { return AttributeSet(names.begin(), names.end()); }

// Z grown from `start` by the pass-by-pass rule until nothing changes.
AttributeSet grown(const AttributeSetList& components, const AttributeSetList& dependencies, AttributeSet z) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const AttributeSet& c : components) {
      const AttributeSet more = unio(z, inters(lez(dependencies, inters(z, c)), c));
      if (more != z) z = more, changed = true;
    }
  }
  return z;
}

}  // namespace

std::string certificate_fault(std::string_view input, const Explanation& e) {
  const Schema schema = read_schema(input);
  const AttributeSetList components = component_sets(schema), dependencies = dependency_sets(schema);
  if (e.components.size() != components.size()) return "another number of components";
  for (std::size_t c = 0; c < components.size(); ++c)
    if (as_set(e.components[c]) != components[c]) return "component " + std::to_string(c) + " read otherwise";
  if (2 * e.dependencies.size() != dependencies.size()) return "another number of dependencies";
  bool lost_any = false;
  for (std::size_t k = 0; k < e.dependencies.size(); ++k) {
    const DependencyExplanation& d = e.dependencies[k];
    const AttributeSet& x = dependencies[2 * k];
    const AttributeSet& y = dependencies[2 * k + 1];
    if (d.index != k || as_set(d.left) != x || as_set(d.right) != y) return "dependency " + std::to_string(k) + " read otherwise";
    const bool holds = partof(y, grown(components, dependencies, x));
    switch (d.status) {
      case Status::trivial:
        if (!partof(y, x)) return "a trivial dependency whose right side is not in its left";
        break;
      case Status::inside:
        if (d.component >= components.size() || !partof(unio(x, y), components[d.component]))
          return "an inside dependency outside its component";
        break;
      case Status::derived: {
        AttributeSet z = x;
        for (const DerivationStep& step : d.steps) {
          if (step.component >= components.size()) return "a step through no component";
          const AttributeSet& c = components[step.component];
          const AttributeSet allowed = inters(lez(dependencies, inters(z, c)), c);
          if (step.added.empty() || !partof(as_set(step.added), allowed)) return "a step that adds what it may not";
          z = unio(z, as_set(step.added));
        }
        if (!partof(y, z)) return "a derivation that does not reach the right side";
        break;
      }
      case Status::lost: {
        lost_any = true;
        const AttributeSet z = as_set(d.closure);
        if (!partof(x, z)) return "a closure without its left side";
        for (const AttributeSet& c : components)
          if (!partof(inters(lez(dependencies, inters(z, c)), c), z)) return "a closure that a component adds to";
        if (z != grown(components, dependencies, x)) return "a closure other than the growth's";
        AttributeSet missing;
        for (const std::string& name : y)
          if (!z.count(name)) missing.insert(name);
        if (missing.empty() || as_set(d.missing) != missing) return "wrong missing attributes";
        break;
      }
    }
    if ((d.status == Status::lost) == holds) return "dependency " + std::to_string(k) + " has the wrong status";
  }
  if (e.preserved() != !first_unpreserved_by_passes(components, dependencies)) return "the wrong verdict";
  // The repair: at most one component for each lost dependency, and with
  // them every dependency holds.
  std::size_t lost = 0;
  for (const DependencyExplanation& d : e.dependencies) lost += d.status == Status::lost;
  if (e.repair.size() > lost || (lost_any && e.repair.empty())) return "a repair of the wrong size";
  AttributeSetList repaired = components;
  for (const Names& component : e.repair) repaired.push_back(as_set(component));
  if (first_unpreserved_by_passes(repaired, dependencies)) return "a repair that does not repair";
  return {};
}

}  // namespace fdpreserve
