#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "closure.hpp"
#include "core/counted_closure.hpp"
#include "generate.hpp"
#include "format/reader.hpp"
#include "set_ops.hpp"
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

// The counted closure, many closures in a row on one list (its state is
// kept between them), against the textbook closure lez; asked for a right
// side, it reaches all of it exactly when lez does.
TEST(Closure, CountedClosureAgreesWithTheTextbook) {
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    testing::Shape shape;
    shape.attributes = 2 + round % 7;
    shape.max_dependencies = 1 + round % 9;
    shape.max_side = 1 + round % 3;
    const Schema schema = read_schema(testing::random_input(random, shape));
    IdSetList lefts, rights;
    unpack(schema.dependencies, lefts, rights);
    const AttributeSetList list = dependency_sets(schema);
    CountedClosure closure(lefts, rights, schema.names.size());
    const auto named = [&](const std::vector<AttributeId>& ids) {
      AttributeSet out;
      for (AttributeId id : ids) out.emplace(schema.names[id]);
      return out;
    };
    for (int ask = 0; ask < 8; ++ask) {
      std::vector<AttributeId> start, wanted;
      for (AttributeId id = 0; id < schema.names.size(); ++id) {
        if (random() % 3 == 0) start.push_back(id);
        if (random() % 4 == 0) wanted.push_back(id);
      }
      const AttributeSet expected = lez(list, named(start));
      std::size_t budget = 1 << 20;
      ASSERT_TRUE(closure.close(start, budget));
      ASSERT_EQ(named(closure.reached()), expected) << show(named(start));
      ASSERT_TRUE(closure.close(start, budget, wanted));
      const bool all = std::all_of(wanted.begin(), wanted.end(), [&](AttributeId a) { return closure.holds(a); });
      ASSERT_EQ(all, partof(named(wanted), expected));
      if (!all) {
        ASSERT_EQ(named(closure.reached()), expected);
      }
    }
  }
}

}  // namespace
}  // namespace fdpreserve
