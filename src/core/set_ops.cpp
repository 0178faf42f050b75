/*
 * Set algebra on ordered name sets: unio and inters merge two sorted ranges in linear time, and
 * partof is built on unio.
 */
#include "set_ops.hpp"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace fdpreserve {

AttributeSet unio(const AttributeSet& a, const AttributeSet& b) {
  AttributeSet result;
  // The merge yields names in ascending order, so the hint at the end makes each insertion
  // constant time on average.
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

bool partof(const AttributeSet& p, const AttributeSet& q) {
  // p lies in q exactly when adding p to q adds no name.
  const std::size_t before = q.size();
  return unio(p, q).size() == before;
}

void print(const AttributeSet& s, std::ostream& out) {
  for (const std::string& name : s) out << name << ',';
  out << '\n' << std::flush;
}

void print(const AttributeSet& s) { print(s, std::cout); }

}  // namespace fdpreserve
