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

// Files of hundreds of attributes and well over 64 components, built from
// the shapes that defeat shortcuts: chains walked by every check (one-name
// and two-name steps), hubs of one or two attributes, rings in overlapping
// windows, components with attributes that nothing determines, keys of up
// to a dozen names, empty left sides, the empty name; with noise, so that
// both verdicts come up.
std::string random_structured_input(std::mt19937& random);

// The growth of the pass-by-pass test, written plainly with its own
// closure on numbered attributes: the same verdict, fast enough for files
// of hundreds of attributes and components.
std::optional<std::size_t> first_unpreserved_by_growth(const AttributeSetList& components,
                                                       const AttributeSetList& dependencies);

// By definition: G is the union over components C of V -> (V+ ∩ C) for every
// subset V of C; a dependency X -> Y is preserved when Y lies in X+ under G.
// Only for components of a few attributes (2^|C| subsets each).
std::optional<std::size_t> first_unpreserved_by_definition(
    const AttributeSetList& components, const AttributeSetList& dependencies);

}  // namespace fdpreserve::testing
