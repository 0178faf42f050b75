#pragma once
// Checking a file against an assignment (fdpreserve --against REFERENCE):
// the file's components with the reference's dependencies, so that what is
// checked is what was assigned, whatever the file says.

#include <string>
#include <string_view>

namespace fdpreserve {

struct Against {
  // The file's component lines, the empty line, then the reference's
  // dependency lines, byte for byte: the input that is checked.
  std::string text;
  // Whether the file's own dependencies are the reference's (the same set
  // of dependencies, whatever their order or repeats).
  bool same_dependencies = false;
};

Against against(std::string_view file, std::string_view reference);

}  // namespace fdpreserve
