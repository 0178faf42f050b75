/*
 * Checks union, intersection, subset and printing of attribute sets on small literal sets. A table
 * gives pairs of sets with their expected results, and one loop puts each pair through the three
 * operations. Two further tests print sets into a string stream and so fix the order of names and
 * the output format.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "set_ops.hpp"
#include "support.hpp"

namespace fdpreserve {
namespace {

using testing::set_of;
using testing::show;

// The subset result is for a in b only, since that relation is not symmetric.
struct SetCase {
  AttributeSet a, b;
  AttributeSet union_, intersection;
  bool a_in_b;
};

TEST(SetOps, UnionIntersectionSubset) {
  const SetCase cases[] = {
      {{}, {}, {}, {}, true},
      {{}, set_of({"A"}), set_of({"A"}), {}, true},
      {set_of({"A"}), {}, set_of({"A"}), {}, false},
      {set_of({"A", "B"}), set_of({"C", "D"}), set_of({"A", "B", "C", "D"}), {}, false},
      {set_of({"A", "B"}), set_of({"A", "B"}), set_of({"A", "B"}), set_of({"A", "B"}), true},
      {set_of({"B"}), set_of({"A", "B", "C"}), set_of({"A", "B", "C"}), set_of({"B"}), true},
      {set_of({"A", "AB"}), set_of({"AB", "B"}), set_of({"A", "AB", "B"}), set_of({"AB"}), false},
      // The empty name is a name like any other.
      {set_of({""}), {}, set_of({""}), {}, false},
      {set_of({""}), set_of({"", "A"}), set_of({"", "A"}), set_of({""}), true},
      // Case and surrounding blanks make different names.
      {set_of({"a", " A"}), set_of({"A"}), set_of({"a", " A", "A"}), {}, false},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(show(c.a) + " | " + show(c.b));
    // Copies taken first, to show at the end that no operation changed its arguments.
    const AttributeSet a_before = c.a, b_before = c.b;
    EXPECT_EQ(unio(c.a, c.b), c.union_);
    // Swapped arguments must give the same set.
    EXPECT_EQ(unio(c.b, c.a), c.union_);
    EXPECT_EQ(inters(c.a, c.b), c.intersection);
    EXPECT_EQ(inters(c.b, c.a), c.intersection);
    EXPECT_EQ(partof(c.a, c.b), c.a_in_b);
    EXPECT_TRUE(partof(c.a, c.a));
    EXPECT_TRUE(partof(c.intersection, c.a));
    EXPECT_TRUE(partof(c.a, c.union_));
    EXPECT_EQ(c.a, a_before);
    EXPECT_EQ(c.b, b_before);
  }
}

TEST(SetOps, OrderIsBytewiseUnsignedWithPrefixesFirst) {
  // With signed characters \xff would sort first; it has to come last.
  const AttributeSet set = set_of({"\xff", "B", "AB", "A", "", "a", "\x01"});
  std::ostringstream out;
  print(set, out);
  // The leading comma belongs to the empty name.
  EXPECT_EQ(out.str(), std::string(",\x01,A,AB,B,a,\xff,\n"));
}

TEST(SetOps, PrintWritesEachNameWithAComma) {
  std::ostringstream out;
  print(set_of({"B", "A", "AB"}), out);
  print({}, out);
  // The last line end is all that the empty set prints.
  EXPECT_EQ(out.str(), "A,AB,B,\n\n");
}

}  // namespace
}  // namespace fdpreserve
