// The chase, checked by the textbook chase on a whole tableau: its answer,
// the replay of a lossless answer's steps, and a lossy answer's tableau.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fdpreserve.hpp"
#include "generate.hpp"
#include "grade/unmade_names.hpp"
#include "join_check.hpp"

namespace fdpreserve {
namespace {

TEST(Join, TextbookCases) {
  struct Case {
    const char* name;
    const char* input;
    JoinResult::Answer answer;
  };
  const Case cases[] = {
      // Lossless and not preserving: Zip -> City puts Zip's component first.
      {"street, city, zip", "Street,Zip\nCity,Zip\n\nStreet,City->Zip\nZip->City\n", JoinResult::Answer::lossless},
      // Preserving and lossy: nothing ties the two components.
      {"preserving and lossy", "A,B\nC,D\n\nA->B\nC->D\n", JoinResult::Answer::lossy},
      // The shared name determines one side.
      {"binary, lossless", "A,B\nB,C\n\nB->C\n", JoinResult::Answer::lossless},
      {"binary, lossy", "A,B\nB,C\n\nA->B\n", JoinResult::Answer::lossy},
      // Three components, lossless only through a value two rows come to
      // share that no row holds distinguished at first.
      {"three, through a shared value", "A,B\nA,C\nB,C,D\n\nA->B\nA->C\nB,C->D\n", JoinResult::Answer::lossless},
      {"one component holds everything", "A,B,C\nA\n\n", JoinResult::Answer::lossless},
      {"an empty left side", "A\nB\n\n>B\n", JoinResult::Answer::lossless},
      {"no components", "", JoinResult::Answer::no_components},
  };
  for (const Case& c : cases) {
    const Schema schema = parse(c.input);
    const JoinResult result = chase(schema);
    EXPECT_EQ(result.answer, c.answer) << c.name;
    EXPECT_EQ(join_fault(schema, result), "") << c.name;
  }
}

TEST(Join, AgreesWithTheTextbookChaseOnRandomFiles) {
  std::mt19937 random(97);
  int lossless = 0, lossy = 0;
  for (int round = 0; round < 3000; ++round) {
    testing::Shape shape;
    shape.attributes = 2 + round % 7;
    shape.max_components = 1 + round % 5;
    shape.max_dependencies = 1 + round % 8;
    shape.max_side = 1 + round % 3;
    const std::string input = testing::random_input(random, shape);
    const Schema schema = parse(input);
    const JoinResult result = chase(schema);
    ASSERT_NE(result.answer, JoinResult::Answer::undecided) << input;
    ASSERT_EQ(join_fault(schema, result), "") << input;
    (result.answer == JoinResult::Answer::lossless ? lossless : lossy) += 1;
  }
  EXPECT_GT(lossless, 300);
  EXPECT_GT(lossy, 300);
}

// A file for round `round` of the tests on larger tableaux: a chain, or
// random components and dependencies, each larger as the round goes on.
std::string larger_tableau(std::mt19937& random, int round, bool chained) {
  if (chained) return testing::random_chained_input(random, 3 + round % 12);
  testing::Shape shape;
  shape.attributes = 4 + round % 9;
  shape.max_components = 4 + round % 9;
  shape.max_dependencies = 2 + round % 12;
  shape.max_side = 1 + round % 3;
  return testing::random_input(random, shape);
}

// Larger tableaux, where rows come to cover others and are set aside: the
// answer, the replay and a lossy tableau (covered rows take their
// coverer's values) are checked as above.
TEST(Join, RowsSetAsideKeepTheTextbookAnswer) {
  std::mt19937 random(131);
  for (int round = 0; round < 2000; ++round) {
    const std::string input = larger_tableau(random, round, round % 3 == 0);
    const Schema schema = parse(input);
    const JoinResult result = chase(schema);
    ASSERT_NE(result.answer, JoinResult::Answer::undecided) << input;
    ASSERT_EQ(join_fault(schema, result), "") << input;
    ASSERT_EQ(chase(schema, {.set_covered_rows_aside = false}).answer, result.answer) << input;
  }
}

// Where no tableau can be shown, a chase keeps no steps until it knows the
// answer is lossless, then chases again with them: the same answer, row
// and steps as a chase that keeps them throughout.
TEST(Join, StepsKeptOnlyWhenNeededAreTheSameSteps) {
  std::mt19937 random(517);
  int lossless = 0;
  for (int round = 0; round < 1200; ++round) {
    const std::string input = larger_tableau(random, round, round % 2 == 0);
    const Schema schema = parse(input);
    const JoinLimits chase_alone{.max_cells = 0, .lossy_by_unmade_names = false, .lossless_by_row_growth = false};
    JoinLimits keeping_steps = chase_alone;
    keeping_steps.steps_when_needed = false;
    const JoinResult when_needed = chase(schema, chase_alone);
    const JoinResult always = chase(schema, keeping_steps);
    ASSERT_EQ(when_needed.answer, always.answer) << input;
    ASSERT_EQ(when_needed.row, always.row) << input;
    ASSERT_EQ(when_needed.steps.size(), always.steps.size()) << input;
    for (std::size_t s = 0; s < always.steps.size(); ++s) {
      ASSERT_EQ(when_needed.steps[s].dependency, always.steps[s].dependency) << input;
      ASSERT_EQ(when_needed.steps[s].rows[0], always.steps[s].rows[0]) << input;
      ASSERT_EQ(when_needed.steps[s].rows[1], always.steps[s].rows[1]) << input;
    }
    if (always.answer == JoinResult::Answer::lossless) {
      ++lossless;
      ASSERT_EQ(join_fault(schema, when_needed), "") << input;
    }
  }
  EXPECT_GT(lossless, 100);
}

// A chain is decided whatever order it is written in: the head row takes
// each link's name and sets the row behind it aside.
TEST(Join, ALongChainIsDecidedInEitherOrder) {
  for (const bool reversed : {false, true}) {
    const int links = 20000;
    std::string components, dependencies;
    for (int i = 0; i < links; ++i) {
      const std::string a = "c" + std::to_string(i), b = "c" + std::to_string(i + 1);
      components += a + "," + b + "\n";
      const std::string line = a + "->" + b + "\n";
      dependencies = reversed ? line + dependencies : dependencies + line;
    }
    const Schema schema = parse(components + "\n" + dependencies);
    // The chase itself, and the head row's growth that spares it.
    EXPECT_EQ(chase(schema, {.lossless_by_row_growth = false}).answer, JoinResult::Answer::lossless)
        << (reversed ? "reversed" : "in order");
    EXPECT_EQ(chase(schema).answer, JoinResult::Answer::lossless) << (reversed ? "reversed" : "in order");
    EXPECT_EQ(chase(schema, {.set_covered_rows_aside = false, .lossless_by_row_growth = false}).answer,
              JoinResult::Answer::undecided);
  }
}

TEST(Join, PastItsBudgetTheAnswerIsUndecided) {
  std::string input;
  for (int i = 0; i < 50; ++i) input += "a" + std::to_string(i) + ",a" + std::to_string(i + 1) + "\n";
  input += "\n";
  for (int i = 0; i < 50; ++i) input += "a" + std::to_string(i) + "->a" + std::to_string(i + 1) + "\n";
  const Schema schema = parse(input);
  EXPECT_EQ(chase(schema).answer, JoinResult::Answer::lossless);
  EXPECT_EQ(chase(schema, {.work = 50}).answer, JoinResult::Answer::undecided);
}

// Names that no dependency gives keep their columns; where no component
// holds them all, no row can become distinguished everywhere: lossy
// without a chase, even past a budget the chase itself runs over, and the
// chase still runs where its tableau is shown.
TEST(Join, NamesNoDependencyGivesApartMakeItLossy) {
  // A chain with two heads, p and q, that nothing gives; and a grid of
  // components {ri, cj} with ri -> cj, where nothing gives any r.
  std::string chain = "p,g0\nq,g0\n", chain_dependencies;
  for (int i = 0; i < 40; ++i) {
    const std::string a = "g" + std::to_string(i), b = "g" + std::to_string(i + 1);
    chain += a + "," + b + "\n";
    chain_dependencies += a + "->" + b + "\np->" + b + "\n";
  }
  std::string grid, grid_dependencies;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      grid += "r" + std::to_string(i) + ",c" + std::to_string(j) + "\n";
      grid_dependencies += "r" + std::to_string(i) + "->c" + std::to_string(j) + "\n";
    }
  for (const std::string& input : {chain + "\n" + chain_dependencies, grid + "\n" + grid_dependencies}) {
    const Schema schema = parse(input);
    const JoinResult unchased = chase(schema, {.work = 50, .max_cells = 0});
    EXPECT_EQ(unchased.answer, JoinResult::Answer::lossy) << input;
    EXPECT_TRUE(unchased.tableau.empty());
    EXPECT_EQ(unchased.cells, size(schema.components) * schema.names.size());
    EXPECT_EQ(chase(schema, {.work = 50, .max_cells = 0, .lossy_by_unmade_names = false}).answer,
              JoinResult::Answer::undecided);
    // Shown, the tableau is the chase's own.
    const JoinResult shown = chase(schema);
    EXPECT_EQ(shown.answer, JoinResult::Answer::lossy);
    EXPECT_FALSE(shown.tableau.empty());
    EXPECT_EQ(join_fault(schema, shown), "") << input;
  }
  // One component holds both names nothing gives: the chase decides.
  const Schema held = parse("p,q,a\na,b\n\na->b\n");
  EXPECT_EQ(chase(held, {.max_cells = 0}).answer, JoinResult::Answer::lossless);
}

// A star whose hub gives every spoke takes the chase a cell per row and
// spoke; one row's growth takes each spoke from its own component, with
// steps that replay on the starting tableau.
TEST(Join, OneRowsGrowthDecidesAStarTheChaseCannot) {
  std::string components, dependencies;
  for (int i = 0; i < 60; ++i) {
    const std::string x = "x" + std::to_string(i);
    components += "h," + x + "\n";
    dependencies += "h->" + x + "\n" + x + "->h\n";
  }
  const Schema schema = parse(components + "\n" + dependencies);
  const JoinResult grown = chase(schema, {.work = 50, .max_cells = 0});
  ASSERT_EQ(grown.answer, JoinResult::Answer::lossless);
  EXPECT_EQ(grown.steps.size(), 59u);
  EXPECT_EQ(join_fault(schema, grown, 0), "");
  EXPECT_EQ(chase(schema, {.work = 50, .max_cells = 0, .lossless_by_row_growth = false}).answer,
            JoinResult::Answer::undecided);
}

// On random files, the answers the shortcuts give are the chase's, and a
// lossless one's steps replay on the textbook tableau.
TEST(Join, ShortcutsAgreeWithTheChase) {
  std::mt19937 random(613);
  int apart = 0, grown = 0;
  const JoinLimits chase_alone{.max_cells = 0, .lossy_by_unmade_names = false, .lossless_by_row_growth = false};
  for (int round = 0; round < 2000; ++round) {
    const std::string input = larger_tableau(random, round, round % 4 == 0);
    const Schema schema = parse(input);
    const JoinResult quick = chase(schema, {.max_cells = 0});
    ASSERT_EQ(quick.answer, chase(schema, chase_alone).answer) << input;
    ASSERT_EQ(join_fault(schema, quick, 0), "") << input;
    IdSetList lefts, rights;
    unpack(schema.dependencies, lefts, rights);
    if (unmade_names_apart(schema.components, schema.names.size(), lefts, rights)) ++apart;
    // A chase held to one look cannot have made those steps.
    if (quick.answer == JoinResult::Answer::lossless && !quick.steps.empty() &&
        chase(schema, {.work = 1, .max_cells = 0}).answer == JoinResult::Answer::lossless)
      ++grown;
  }
  EXPECT_GT(apart, 200);
  EXPECT_GT(grown, 50);
}

TEST(Join, ALargeCounterexampleIsCountedNotGiven) {
  const Schema schema = parse("A,B\nC,D\n\nA->B\n");
  const JoinResult result = chase(schema, {.max_cells = 4});
  ASSERT_EQ(result.answer, JoinResult::Answer::lossy);
  EXPECT_EQ(result.cells, 8u);
  EXPECT_TRUE(result.tableau.empty());
}

}  // namespace
}  // namespace fdpreserve
