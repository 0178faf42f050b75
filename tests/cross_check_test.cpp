#include <gtest/gtest.h>

#include <random>

#include "generate.hpp"
#include "preservation.hpp"
#include "reader.hpp"

namespace fdpreserve {
namespace {

// The pass algorithm against the definition of dependency preservation, on
// thousands of small random files.
TEST(CrossCheck, PassAlgorithmAgreesWithTheDefinition) {
  std::mt19937 random(20261215);
  int preserved = 0, not_preserved = 0;
  for (int round = 0; round < 4000; ++round) {
    testing::Shape shape;
    shape.attributes = 3 + round % 4;
    const std::string input = testing::random_input(random, shape);
    const Schema schema = read_schema(input);
    const AttributeSetList components = component_sets(schema);
    const AttributeSetList dependencies = dependency_sets(schema);
    const auto expected = testing::first_unpreserved_by_definition(components, dependencies);
    ASSERT_EQ(first_unpreserved_by_passes(components, dependencies), expected) << input;
    ++(expected ? not_preserved : preserved);
  }
  // Both verdicts must be well represented for the comparison to mean much.
  EXPECT_GT(preserved, 1000);
  EXPECT_GT(not_preserved, 1000);
}

}  // namespace
}  // namespace fdpreserve
