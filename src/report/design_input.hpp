#pragma once
// A design written in the tool's input format, to be fed back: the
// components a line each, an empty line, then the dependencies.

#include <string>
#include <vector>

#include "design.hpp"

namespace fdpreserve::reporting {

std::string as_input(const std::vector<Names>& components, const std::vector<NamedDependency>& dependencies);

}  // namespace fdpreserve::reporting
