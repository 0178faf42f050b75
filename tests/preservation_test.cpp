#include <gtest/gtest.h>

#include <optional>

#include "engine.hpp"
#include "preservation.hpp"
#include "format/reader.hpp"

namespace fdpreserve {
namespace {

struct PreservationCase {
  const char* input;
  std::optional<std::size_t> first_unpreserved;
};

// Shared with the fast engine's tests: both must give the same answers.
const PreservationCase kCases[] = {
    {"A,B\nB,C\n\nA->B\nB->C\n", std::nullopt},
    {"A,B\nA,C\n\nA->B\nB->C\n", 1},
    {"A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nD->A\n", std::nullopt},
    {"A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nD->A\nA->E\n", 4},
    {"A,B\n\n", std::nullopt},
    {"", std::nullopt},
    // No components: a dependency passes only when trivial.
    {"\nA,B->A\n", std::nullopt},
    {"\nA,B->A\nA->B\n", 1},
    // An empty right side always passes.
    {"A\n\nB->\n", std::nullopt},
    // An attribute in no component stays in the grown set and helps.
    {"A,C\n\nA->C\nA,B->B,C\n", std::nullopt},
    {"A,C\n\nA->C\nA,B->B,C\nB->C\n", 2},
    {"A,C\nB,C\n\nA,B->C\n", 0},
    // Derivation through a component needs the whole dependency list.
    {"A,C\nC,D\n\nA->D\nA->B\nB->C\nC->D\n", 1},
    {"A,B\nB,C\nA,C\n\nA->B\nB->C\n", std::nullopt},
    // Only the first failure counts.
    {"A\nB\n\nA->B\nB->A\nA->A\n", 0},
    // Empty left sides and the empty name.
    {"B\n\n>B\n", std::nullopt},
    {"A,B\n\n->B\n", 0},
    {"A,,B\n\n->B\n", std::nullopt},
    // Keys reached over several passes of the components.
    {"D,E\nC,D\nB,C\nA,B\n\nA->B\nB->C\nC->D\nD->E\nE->A\n", std::nullopt},
    {"A,B,C\nC,D\n\nA,B->C\nC->D\nD->A\nD->B\n", std::nullopt},
    {"A,B,C\nC,D\n\nA,B->C\nC->D\nD->A\n", 2},
    {"A,B\nC,D\n\nA->C\nC->B\n", 0},
};

TEST(PassAlgorithm, Table) {
  for (const PreservationCase& c : kCases) {
    SCOPED_TRACE(c.input);
    const Schema schema = read_schema(c.input);
    EXPECT_EQ(first_unpreserved_by_passes(component_sets(schema), dependency_sets(schema)),
              c.first_unpreserved);
  }
}

TEST(Engine, Table) {
  for (const PreservationCase& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(first_unpreserved(read_schema(c.input)), c.first_unpreserved);
  }
}

// A ring a0 -> a1 -> ... -> a(n-1) -> a0 over the components {ai, ai+1}
// is preserved only through all of them; with one link missing, the
// dependency that closes the ring fails. Sizes on both sides of 64
// components, where the engine changes how it looks components up.
TEST(Engine, RingsOfAnySize) {
  for (int n : {3, 10, 64, 66, 200, 3000}) {
    for (const bool broken : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (broken ? " broken" : ""));
      std::string text;
      const auto name = [](int i) { return "a" + std::to_string(i); };
      for (int i = 0; i + 1 < n; ++i) text += name(i) + "," + name(i + 1) + "\n";
      text += "\n";
      for (int i = 0; i < n; ++i)
        if (!(broken && i == n / 2)) text += name(i) + "->" + name((i + 1) % n) + "\n";
      const Schema schema = read_schema(text);
      const std::optional<std::size_t> expected =
          broken ? std::optional<std::size_t>(n - 2) : std::nullopt;
      EXPECT_EQ(first_unpreserved(schema), expected);
      EXPECT_EQ(first_unpreserved(schema, EngineLimits{.cache_bytes = 0, .mechanisms = {}, .check_bounds_after = SIZE_MAX}), expected);
      if (n <= 10) {
        EXPECT_EQ(first_unpreserved_by_passes(component_sets(schema), dependency_sets(schema)),
                  expected);
      }
    }
  }
}

// The engine's per-check sets are emptied by a generation count of two
// bytes, which wraps every 65535 checks: an attribute that entered Z in the
// first check and never again must not be taken as in Z when the count
// comes round. a0 -> a2 puts a2 in Z; thousands of checks along another
// chain follow; then dependencies that lose a2 are checked across the wrap.
TEST(Engine, SetsEmptiedOverAndOverForgetWhatTheyHeld) {
  constexpr int kFillers = 65500, kProbes = 64;
  std::string text = "a0,a1\na1,a2\n";
  for (int i = 0; i < kFillers + 2; ++i) text += "b" + std::to_string(i) + ",b" + std::to_string(i + 1) + "\n";
  for (int j = 0; j < kProbes; ++j) text += "c" + std::to_string(j) + "\n";
  text += "\na0->a1\na1->a2\n";
  for (int i = 0; i < kFillers + 2; ++i) text += "b" + std::to_string(i) + "->b" + std::to_string(i + 1) + "\n";
  text += "a0->a2\n";
  for (int i = 0; i < kFillers; ++i) text += "b" + std::to_string(i) + "->b" + std::to_string(i + 2) + "\n";
  for (int j = 0; j < kProbes; ++j) text += "c" + std::to_string(j) + "->a2\n";
  const Schema schema = read_schema(text);
  const std::vector<bool> preserved = preserved_each(schema);
  const std::size_t probes = preserved.size() - kProbes;
  for (std::size_t k = 0; k < preserved.size(); ++k) ASSERT_EQ(preserved[k], k < probes) << "dependency " << k;
  EXPECT_EQ(first_unpreserved(schema), probes);
}

TEST(PassAlgorithm, VerdictTexts) {
  EXPECT_EQ(verdict_text(true), "fuggosegorzo");
  EXPECT_EQ(verdict_text(false), "nem fuggosegorzo");
}

}  // namespace
}  // namespace fdpreserve
