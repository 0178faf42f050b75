#pragma once
// The pieces every text report of the tool is written with: names as
// people read them, lists of them, and where a line of the input stands.

#include <string>
#include <string_view>

#include "explain.hpp"

namespace fdpreserve::reporting {

// A name as it is when it is plain, quoted with escapes when spaces,
// separators, control bytes or emptiness would hide it.
std::string readable(std::string_view name);
std::string listed(const Names& names);  // "A, B, C"
std::string braced(const Names& names);  // "{A, B, C}"
std::string where(const Position& at);   // "line L, column C"

}  // namespace fdpreserve::reporting
