// The two sections of an input are told apart by the reader itself, so a
// file is split where the checker would split it: the components end at
// the first empty line among them (or with the file), and the dependencies
// are the rest.

#include "against.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "reader.hpp"
#include "set_ops.hpp"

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

struct Sections {
  std::string_view components, dependencies;
};

Sections sections(std::string_view text) {
  EmptyLine empty;
  Reader reader;
  reader.observer = &empty;
  feed(reader, text);
  finish(reader);
  if (!empty.found) return {text, {}};
  return {text.substr(0, empty.at), text.substr(std::min(text.size(), empty.at + 1))};
}

// A file's dependencies as a set of (left side, right side) by name.
std::set<std::pair<AttributeSet, AttributeSet>> dependencies_of(std::string_view text) {
  const Schema schema = read_schema(text);
  const AttributeSetList sides = dependency_sets(schema);
  std::set<std::pair<AttributeSet, AttributeSet>> out;
  for (std::size_t i = 0; i + 1 < sides.size(); i += 2) out.emplace(sides[i], sides[i + 1]);
  return out;
}

}  // namespace

Against against(std::string_view file, std::string_view reference) {
  const Sections mine = sections(file), theirs = sections(reference);
  Against out;
  out.text.assign(mine.components);
  if (!out.text.empty() && out.text.back() != '\n') out.text += '\n';
  out.text += '\n';
  out.text.append(theirs.dependencies);
  out.same_dependencies = dependencies_of(file) == dependencies_of(reference);
  return out;
}

}  // namespace fdpreserve
