#pragma once
// Checking a file against an assignment (fdpreserve --against REFERENCE):
// the file's components with the reference's dependencies, so that what is
// checked is what was assigned, whatever the file says.

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "attribute_set.hpp"

namespace fdpreserve {

struct Against {
  // The file's component lines, the empty line, then the reference's
  // dependency lines, byte for byte: the input that is checked.
  std::string text;
  // Whether the file's own dependencies are the reference's (the same set
  // of dependencies, whatever their order or repeats).
  bool same_dependencies = false;
};

// The reference's dependencies, read once for all the files checked
// against it.
class Assignment {
 public:
  explicit Assignment(std::string_view reference);
  Against apply(std::string_view file) const;

 private:
  std::string dependency_lines_;
  std::set<std::pair<AttributeSet, AttributeSet>> dependencies_;
};

}  // namespace fdpreserve
