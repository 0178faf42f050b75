// The two sections of an input are told apart by the reader itself, so a
// file is split where the checker would split it: the components end at
// the first empty line among them (or with the file), and the dependencies
// are the rest.

#include "against.hpp"

#include <algorithm>

#include "reader.hpp"

namespace fdpreserve {
namespace {

// Where the empty line that ends the components is, or nothing.
class EmptyLine : public ReadObserver {
 public:
  void name(NamePlace, AttributeId, std::string_view, std::size_t) override {}
  void component_closed() override {}
  void components_ended(std::size_t offset, bool) override {
    if (!found) found = true, at = offset;
  }
  void dependency_begun(std::size_t) override {}
  void dependency_closed() override {}
  void ended(ReadPhase, std::string_view, std::size_t, bool) override {}
  bool found = false;
  std::size_t at = 0;
};

// A file's two sections, and its dependencies as a set of (left side,
// right side) by name, from one reading.
struct Read {
  std::string_view components, dependency_lines;
  std::set<std::pair<AttributeSet, AttributeSet>> dependencies;
};

Read read(std::string_view text) {
  EmptyLine empty;
  Reader reader;
  reader.observer = &empty;
  feed(reader, text);
  const Schema schema = finish(reader);
  Read out;
  out.components = empty.found ? text.substr(0, empty.at) : text;
  if (empty.found) out.dependency_lines = text.substr(std::min(text.size(), empty.at + 1));
  const AttributeSetList sides = dependency_sets(schema);
  for (std::size_t i = 0; i + 1 < sides.size(); i += 2) out.dependencies.emplace(sides[i], sides[i + 1]);
  return out;
}

}  // namespace

Assignment::Assignment(std::string_view reference) {
  Read theirs = read(reference);
  dependency_lines_.assign(theirs.dependency_lines);
  dependencies_ = std::move(theirs.dependencies);
}

Against Assignment::apply(std::string_view file) const {
  const Read mine = read(file);
  Against out;
  out.text.assign(mine.components);
  if (!out.text.empty() && out.text.back() != '\n') out.text += '\n';
  out.text += '\n';
  out.text += dependency_lines_;
  out.same_dependencies = mine.dependencies == dependencies_;
  return out;
}

}  // namespace fdpreserve
