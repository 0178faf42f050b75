/*
 * Union, intersection, inclusion and printing of attribute sets, built on the standard algorithms
 * for sorted ranges.
 */
#include "set_ops.hpp"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace fdpreserve {

AttributeSet unio(const AttributeSet& a, const AttributeSet& b) {
  AttributeSet result;
  // The names arrive in order, so the end is the right hint for inserting them.
  std::set_union(a.begin(), a.end(), b.begin(), b.end(),
                 std::inserter(result, result.end()));
  return result;
}

AttributeSet inters(const AttributeSet& a, const AttributeSet& b) {
  AttributeSet result;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                        std::inserter(result, result.end()));
  return result;
}

// std::includes takes the larger set first, hence the swap; an empty p is part of any q.
bool partof(const AttributeSet& p, const AttributeSet& q) {
  return std::includes(q.begin(), q.end(), p.begin(), p.end());
}

void print(const AttributeSet& s, std::ostream& out) {
  for (const std::string& name : s) out << name << ',';
  out << '\n' << std::flush;
}

void print(const AttributeSet& s) { print(s, std::cout); }

}  // namespace fdpreserve
