#pragma once
// Inputs built to defeat shortcuts: each shape is a family of files that
// grows with one number, `n`, and is meant to be decided by the engine in
// about linear time however large it gets. The worst-case benchmark times
// them at doubling sizes.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fdpreserve::bench {

struct Shape {
  std::string name;
  std::function<std::string(std::size_t n)> text;
};

// Every shape of the worst-case suite, and the plain file they are
// compared with (dependencies that each lie inside one component).
std::vector<Shape> worst_case_shapes();
Shape plain_shape();

// The n for which a shape's file is about `bytes` long (sizes grow
// linearly in n).
std::size_t scale_for(const Shape& shape, std::size_t bytes);

}  // namespace fdpreserve::bench
