#pragma once
// Random small input files for differential tests, and the textbook
// definition of dependency preservation to judge them by.

#include <cstddef>
#include <optional>
#include <random>
#include <string>

#include "attribute_set.hpp"

namespace fdpreserve::testing {

struct Shape {
  int attributes = 5;       // names drawn from A, B, C, ...
  int max_components = 4;
  int max_dependencies = 5;
  int max_side = 3;
  bool empty_names = true;  // the empty name joins the pool now and then
};

// An input file in the tool's format, built from random components and
// dependencies of the given shape.
std::string random_input(std::mt19937& random, const Shape& shape);

// Chains, rings and trees of dependencies over a0, a1, ... with components
// that are windows of neighbouring attributes: closures that nest and
// overlap, the shapes where remembered closures are reused.
std::string random_chained_input(std::mt19937& random, int attributes);

// By definition: G is the union over components C of V -> (V+ ∩ C) for every
// subset V of C; a dependency X -> Y is preserved when Y lies in X+ under G.
// Only for components of a few attributes (2^|C| subsets each).
std::optional<std::size_t> first_unpreserved_by_definition(
    const AttributeSetList& components, const AttributeSetList& dependencies);

}  // namespace fdpreserve::testing
