// The inside-one-component test against a scan of every component, on
// files where it goes through its index of a busy name's partners: a grid
// whose every row and column name is in more components than a test scans
// unaided, and three names shared by all components, each beside a name
// of its own (partners that the index need not keep).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/component_lookup.hpp"
#include "format/reader.hpp"

namespace fdpreserve {
namespace {

bool inside_one_by_scan(const IdSetList& components, std::span<const AttributeId> left,
                        std::span<const AttributeId> right) {
  for (std::size_t c = 0; c < size(components); ++c) {
    const auto component = at(components, c);
    const auto inside = [&](AttributeId id) { return std::binary_search(component.begin(), component.end(), id); };
    if (std::all_of(left.begin(), left.end(), inside) && std::all_of(right.begin(), right.end(), inside)) return true;
  }
  return false;
}

std::string grid(int rows) {
  std::string text;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < rows; ++c) text += "r" + std::to_string(r) + ",c" + std::to_string(c) + "\n";
  text += "\n";
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < rows; c += 7) text += "r" + std::to_string(r) + "->c" + std::to_string(c) + "\n";
  for (int r = 0; r + 1 < rows; r += 5) text += "r" + std::to_string(r) + "->r" + std::to_string(r + 1) + "\n";
  return text;
}

std::string three_shared_names(int each) {
  std::string text;
  for (int i = 0; i < each; ++i)
    text += "A,B,x" + std::to_string(i) + "\nA,C,y" + std::to_string(i) + "\nB,C,z" + std::to_string(i) + "\n";
  text += "\nA->B\nB->C\nC->A\nA,B->C\nA,B->x3\nx3->C\nC,y5->A\n";
  return text;
}

TEST(ComponentLookup, AgreesWithAScanWhereBusyNamesArePaired) {
  for (const std::string& input : {grid(40), three_shared_names(60)}) {
    const Schema schema = read_schema(input);
    ComponentLookup lookup(schema.components, schema.names.size());
    std::vector<AttributeId> left, right;
    // The second time round, after the partners were let go: a test then
    // indexes them again.
    for (int round = 0; round < 2; ++round) {
      std::size_t found = 0;
      for (DependencyCursor cursor = begin(schema.dependencies); next(cursor, left, right);) {
        const bool expected = inside_one_by_scan(schema.components, left, right);
        const auto component = lookup.one_holding(schema.components, left, right);
        // "None found" may also mean "past the budget"; a component found
        // must hold the dependency, and here every held one is found.
        ASSERT_EQ(component.has_value(), expected) << input << " round " << round;
        found += expected;
      }
      EXPECT_GT(found, 0u);
      lookup.tests_done();
    }
  }
}

}  // namespace
}  // namespace fdpreserve
