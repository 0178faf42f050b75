#include <gtest/gtest.h>

#include "closure.hpp"
#include "reader.hpp"
#include "support.hpp"

namespace fdpreserve {
namespace {

using testing::set_of;
using testing::show;

struct ClosureCase {
  const char* dependencies;  // dependency section of an input file
  AttributeSet start;
  AttributeSet expected;
};

TEST(Closure, Table) {
  const ClosureCase cases[] = {
      {"A->B\nB->C\n", set_of({"A"}), set_of({"A", "B", "C"})},
      {"B->C\nA->B\n", set_of({"A"}), set_of({"A", "B", "C"})},
      {"A->B\nB->C\n", set_of({"B"}), set_of({"B", "C"})},
      {"A->B\nB->C\n", {}, {}},
      // An empty left side applies to every start set.
      {">B\nB->C\n", {}, set_of({"B", "C"})},
      // A left side holding the empty name needs the empty name.
      {"->B\n", {}, {}},
      {"->B\n", set_of({""}), set_of({"", "B"})},
      // A composite left side needs all its names.
      {"A,B->C\n", set_of({"A"}), set_of({"A"})},
      {"A,B->C\nA->B\n", set_of({"A"}), set_of({"A", "B", "C"})},
      {"A->B,C\n", set_of({"A", "B", "C"}), set_of({"A", "B", "C"})},
      {"", set_of({"X"}), set_of({"X"})},
      // A cycle ends.
      {"A->B\nB->A\n", set_of({"A"}), set_of({"A", "B"})},
  };
  for (const ClosureCase& c : cases) {
    SCOPED_TRACE(std::string(c.dependencies) + " from " + show(c.start));
    const AttributeSetList list = dependency_sets(read_schema(std::string("\n") + c.dependencies));
    const AttributeSetList list_before = list;
    EXPECT_EQ(lez(list, c.start), c.expected);
    EXPECT_EQ(list, list_before);
  }
}

TEST(Closure, IgnoresAnUnpairedTrailingEntry) {
  EXPECT_EQ(lez({set_of({"A"}), set_of({"B"}), set_of({})}, set_of({"A"})), set_of({"A", "B"}));
}

}  // namespace
}  // namespace fdpreserve
