#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <utility>

#include "check.hpp"
#include "engine.hpp"
#include "generate.hpp"
#include "preservation.hpp"
#include "format/reader.hpp"

// Where the sanitizers run these, the engine's own preconditions are
// checked as well.
#if defined(FDPRESERVE_SANITIZED) && defined(NDEBUG)
#error "a sanitizer build must keep the asserts"
#endif

namespace fdpreserve {
namespace {

// Counts the verdicts of a random comparison, which means little unless both
// verdicts are well represented.
struct Tally {
  int preserved = 0, not_preserved = 0;
  void add(const std::optional<std::size_t>& verdict) { ++(verdict ? not_preserved : preserved); }
  void expect_each_at_least(int count) const {
    EXPECT_GT(preserved, count);
    EXPECT_GT(not_preserved, count);
  }
};

// The engine as the tool runs it: fed in pieces, settling dependencies as
// they are read; finished keeping what was read, or deciding only (the
// classic run, which lets the packed dependencies go once the engine has
// its own copy).
std::optional<std::size_t> streamed(const std::string& input, bool keep_schema) {
  Checker checker;
  for (std::size_t at = 0; at < input.size(); at += 7) checker.feed(std::string_view(input).substr(at, 7));
  return keep_schema ? checker.finish().verdict.first_unpreserved : checker.decide().first_unpreserved;
}

// The first dependency that the engine, deciding every one, finds lost.
std::optional<std::size_t> first_lost_of_each(const Schema& schema, const EngineLimits& limits = {}) {
  const std::vector<bool> each = preserved_each(schema, limits);
  const auto lost = std::find(each.begin(), each.end(), false);
  if (lost == each.end()) return std::nullopt;
  return static_cast<std::size_t>(lost - each.begin());
}

// Every way of running the engine gives the expected verdict: on the parsed
// file, with nothing learned, with room for only a rule or two, streamed,
// and deciding every dependency.
::testing::AssertionResult engine_agrees(const std::string& input, const Schema& schema,
                                         const std::optional<std::size_t>& expected) {
  const std::pair<const char*, std::optional<std::size_t>> runs[] = {
      {"parsed", first_unpreserved(schema)},
      {"nothing learned", first_unpreserved(schema, EngineLimits{.cache_bytes = 0, .mechanisms = {}, .check_bounds_after = SIZE_MAX})},
      {"a rule or two learned", first_unpreserved(schema, EngineLimits{.cache_bytes = 96, .mechanisms = {}, .check_bounds_after = SIZE_MAX})},
      {"streamed", streamed(input, true)},
      {"streamed, deciding only", streamed(input, false)},
      {"deciding every dependency", first_lost_of_each(schema)},
  };
  for (const auto& [how, verdict] : runs) {
    if (verdict != expected)
      return ::testing::AssertionFailure() << "the engine (" << how << ") disagrees on:\n" << input;
  }
  return ::testing::AssertionSuccess();
}

// The pass algorithm against the definition of dependency preservation, on
// thousands of small random files.
TEST(CrossCheck, PassAlgorithmAgreesWithTheDefinition) {
  std::mt19937 random(20261215);
  Tally tally;
  for (int round = 0; round < 4000; ++round) {
    testing::Shape shape;
    shape.attributes = 3 + round % 4;
    const std::string input = testing::random_input(random, shape);
    const Schema schema = read_schema(input);
    const AttributeSetList components = component_sets(schema);
    const AttributeSetList dependencies = dependency_sets(schema);
    const auto expected = testing::first_unpreserved_by_definition(components, dependencies);
    ASSERT_EQ(first_unpreserved_by_passes(components, dependencies), expected) << input;
    tally.add(expected);
  }
  tally.expect_each_at_least(1000);
}

// The fast engine against the pass algorithm (and, where components are
// small enough, the definition) over shapes that stress its shortcuts:
// empty names and sides, repeated components, attributes in no component,
// long chains that need many rounds.
TEST(CrossCheck, EngineAgreesWithThePassAlgorithm) {
  std::mt19937 random(7);
  Tally tally;
  for (int round = 0; round < 20000; ++round) {
    testing::Shape shape;
    shape.attributes = 2 + round % 8;
    shape.max_components = 1 + round % 7;
    shape.max_dependencies = 1 + round % 9;
    shape.max_side = 1 + round % 4;
    shape.empty_names = round % 3 != 0;
    const std::string input = testing::random_input(random, shape);
    const Schema schema = read_schema(input);
    const AttributeSetList components = component_sets(schema);
    const AttributeSetList dependencies = dependency_sets(schema);
    const auto expected = first_unpreserved_by_passes(components, dependencies);
    ASSERT_TRUE(engine_agrees(input, schema, expected));
    if (round % 5 == 0) {
      ASSERT_EQ(testing::first_unpreserved_by_definition(components, dependencies), expected) << input;
    }
    tally.add(expected);
  }
  tally.expect_each_at_least(4000);
}

// Larger files: more attributes than a component can show by brute force,
// and enough dependencies for closures to chain through many of them.
TEST(CrossCheck, EngineAgreesOnLargerFiles) {
  std::mt19937 random(11);
  Tally tally;
  for (int round = 0; round < 3000; ++round) {
    testing::Shape shape;
    shape.attributes = 8 + round % 10;
    shape.max_components = 2 + round % 9;
    shape.max_dependencies = 5 + round % 30;
    shape.max_side = 1 + round % 3;
    shape.empty_names = round % 4 == 0;
    const std::string input = testing::random_input(random, shape);
    const Schema schema = read_schema(input);
    const auto expected = first_unpreserved_by_passes(component_sets(schema), dependency_sets(schema));
    ASSERT_TRUE(engine_agrees(input, schema, expected));
    tally.add(expected);
  }
  tally.expect_each_at_least(300);
}

// Nested and overlapping closures, where units and learned rules come into
// play.
TEST(CrossCheck, EngineAgreesOnChainsRingsAndTrees) {
  std::mt19937 random(3);
  Tally tally;
  for (int round = 0; round < 3000; ++round) {
    const std::string input = testing::random_chained_input(random, 3 + round % 14);
    const Schema schema = read_schema(input);
    const auto expected = first_unpreserved_by_passes(component_sets(schema), dependency_sets(schema));
    ASSERT_TRUE(engine_agrees(input, schema, expected));
    tally.add(expected);
  }
  tally.expect_each_at_least(300);
}

// The plain growth used below against the pass algorithm itself.
TEST(CrossCheck, PlainGrowthAgreesWithThePassAlgorithm) {
  std::mt19937 random(29);
  Tally tally;
  for (int round = 0; round < 2000; ++round) {
    testing::Shape shape;
    shape.attributes = 4 + round % 10;
    shape.max_components = 1 + round % 8;
    shape.max_dependencies = 3 + round % 20;
    const std::string input = testing::random_input(random, shape);
    const Schema schema = read_schema(input);
    const AttributeSetList components = component_sets(schema), dependencies = dependency_sets(schema);
    const auto expected = first_unpreserved_by_passes(components, dependencies);
    ASSERT_EQ(testing::first_unpreserved_by_growth(components, dependencies), expected) << input;
    tally.add(expected);
  }
  tally.expect_each_at_least(300);
}

// Hundreds of attributes, well over 64 components, keys of up to a dozen
// names, components that no closure covers: the shapes that the engine's
// labels, units and learned rules are for, checked every way it runs.
TEST(CrossCheck, EngineAgreesOnStructuredFilesAtMidScale) {
  std::mt19937 random(41);
  Tally tally;
  for (int round = 0; round < 200; ++round) {
    const std::string input = testing::random_structured_input(random);
    const Schema schema = read_schema(input);
    ASSERT_GT(size(schema.components), 64u);
    const auto expected = testing::first_unpreserved_by_growth(component_sets(schema), dependency_sets(schema));
    ASSERT_TRUE(engine_agrees(input, schema, expected));
    tally.add(expected);
  }
  tally.expect_each_at_least(30);
}

// Each mechanism of the engine turned off in turn: the verdicts must not
// change, so a cross-check that fails with a mechanism on and passes with it
// off points at that mechanism. The files mix the shapes each mechanism is
// for.
TEST(CrossCheck, EngineAgreesWithEachMechanismOff) {
  std::mt19937 random(53);
  std::vector<std::string> inputs;
  for (int round = 0; round < 1500; ++round) {
    testing::Shape shape;
    shape.attributes = 3 + round % 9;
    shape.max_components = 1 + round % 7;
    shape.max_dependencies = 2 + round % 12;
    shape.max_side = 1 + round % 4;
    inputs.push_back(testing::random_input(random, shape));
  }
  for (int round = 0; round < 600; ++round) inputs.push_back(testing::random_chained_input(random, 3 + round % 14));
  for (int round = 0; round < 30; ++round) inputs.push_back(testing::random_structured_input(random));
  for (const std::string& input : inputs) {
    const Schema schema = read_schema(input);
    const auto expected = testing::first_unpreserved_by_growth(component_sets(schema), dependency_sets(schema));
    for (const auto& [name, mechanism] : kEngineMechanismSwitches) {
      EngineLimits limits;
      limits.mechanisms.*mechanism = false;
      ASSERT_EQ(first_unpreserved(schema, limits), expected) << "with " << name << " off, on:\n" << input;
      ASSERT_EQ(first_lost_of_each(schema, limits), expected)
          << "deciding every dependency with " << name << " off, on:\n" << input;
    }
    // The check bounds start only in long checks, which small files rarely
    // have: here every check starts them at once.
    EngineLimits bounded;
    bounded.check_bounds_after = 0;
    ASSERT_EQ(first_unpreserved(schema, bounded), expected) << "with check bounds from the start, on:\n" << input;
    ASSERT_EQ(first_lost_of_each(schema, bounded), expected)
        << "deciding every dependency with check bounds from the start, on:\n" << input;
  }
}

}  // namespace
}  // namespace fdpreserve
