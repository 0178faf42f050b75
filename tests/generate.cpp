#include "generate.hpp"

#include <vector>

#include "closure.hpp"
#include "set_ops.hpp"

namespace fdpreserve::testing {
namespace {

std::string pick_name(std::mt19937& random, const Shape& shape) {
  std::uniform_int_distribution<int> which(0, shape.attributes - (shape.empty_names ? 0 : 1));
  const int n = which(random);
  if (n == shape.attributes) return "";
  return std::string(1, static_cast<char>('A' + n));
}

std::string names_line(std::mt19937& random, const Shape& shape, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += pick_name(random, shape);
  }
  return text;
}

}  // namespace

std::string random_input(std::mt19937& random, const Shape& shape) {
  std::uniform_int_distribution<int> components(0, shape.max_components);
  std::uniform_int_distribution<int> dependencies(0, shape.max_dependencies);
  std::uniform_int_distribution<int> side(0, shape.max_side);
  std::uniform_int_distribution<int> line(1, shape.attributes);
  std::string text;
  for (int c = components(random); c > 0; --c) {
    std::string names = names_line(random, shape, line(random));
    if (names.empty()) names = "A";  // an empty line would end the components
    text += names;
    text += '\n';
  }
  text += '\n';
  for (int d = dependencies(random); d > 0; --d) {
    const int left = side(random);
    if (left == 0) {
      text += '>';
    } else {
      text += names_line(random, shape, left);
      text += "->";
    }
    text += names_line(random, shape, side(random));
    text += '\n';
  }
  return text;
}

std::string random_chained_input(std::mt19937& random, int attributes) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<int> any(0, attributes - 1);
  const auto name = [](int i) { return "a" + std::to_string(i); };
  std::string text;
  for (int i = 0; i < attributes; ++i) {
    if (chance(random) < 0.4) continue;
    const int width = 2 + (chance(random) < 0.3);
    std::string line = name(i);
    for (int j = 1; j < width; ++j) line += "," + name((i + j) % attributes);
    text += line + "\n";
  }
  if (chance(random) < 0.2) text += name(any(random)) + "," + name(any(random)) + "," + name(any(random)) + "\n";
  text += "\n";
  for (int i = 0; i < attributes; ++i) {
    if (chance(random) < 0.75) text += name(i) + "->" + name((i + 1) % attributes) + "\n";
    if (chance(random) < 0.15) text += name(i) + "->" + name(any(random)) + "\n";
    if (chance(random) < 0.15) text += name(i) + "," + name(any(random)) + "->" + name(any(random)) + "\n";
    if (chance(random) < 0.1) text += name(any(random)) + "->" + name(i) + "," + name(any(random)) + "\n";
  }
  if (chance(random) < 0.1) text += ">" + name(any(random)) + "\n";
  return text;
}

std::optional<std::size_t> first_unpreserved_by_definition(
    const AttributeSetList& components, const AttributeSetList& dependencies) {
  AttributeSetList projected;
  for (const AttributeSet& component : components) {
    const std::vector<std::string> names(component.begin(), component.end());
    for (std::size_t mask = 0; mask < (std::size_t{1} << names.size()); ++mask) {
      AttributeSet subset;
      for (std::size_t i = 0; i < names.size(); ++i)
        if (mask & (std::size_t{1} << i)) subset.insert(names[i]);
      projected.push_back(subset);
      projected.push_back(inters(lez(dependencies, subset), component));
    }
  }
  for (std::size_t k = 0; 2 * k + 1 < dependencies.size(); ++k) {
    if (!partof(dependencies[2 * k + 1], lez(projected, dependencies[2 * k]))) return k;
  }
  return std::nullopt;
}

}  // namespace fdpreserve::testing
