// The engine's closure object on its own, against the textbook closure:
// visits in a row within one check (taken up where the last one stopped)
// and across checks (from a kept closure of the left side's names), with
// each mechanism switched on and off. What a call finds must be exactly
// the targets that the closure of its start holds, whatever came before.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "closure.hpp"
#include "engine/component_lookup.hpp"
#include "engine/units.hpp"
#include "engine/visit_closure.hpp"
#include "generate.hpp"
#include "format/reader.hpp"

namespace fdpreserve::detail {
namespace {

TEST(VisitClosure, FindsWhatTheTextbookClosureHolds) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    testing::Shape shape;
    shape.attributes = 3 + round % 8;
    shape.max_components = 1 + round % 5;
    shape.max_dependencies = 4 + round % 20;
    shape.max_side = 1 + round % 3;
    const std::string input = testing::random_input(random, shape);
    const Schema schema = read_schema(input);
    const std::size_t n = schema.names.size();
    IdSetList lefts, rights;
    unpack(schema.dependencies, lefts, rights);
    const AttributeSetList list = dependency_sets(schema);
    ComponentLookup lookup(schema.components, n);
    const Index used_by = sets_holding(lefts, n);
    const std::vector<ReachLabel> labels = reach_labels(DependencyGraph{used_by, lefts, rights, n}, n);
    const Units units(schema.components, lookup, n, lefts, rights, used_by, true);
    const auto closure_of = [&](const std::vector<AttributeId>& start) {
      AttributeSet names;
      for (AttributeId a : start) names.emplace(schema.names[a]);
      return lez(list, names);
    };
    for (const bool resume : {true, false})
      for (const bool keep : {true, false}) {
        SCOPED_TRACE(input);
        VisitClosure closure(lefts, rights, used_by, units, labels, n, resume, keep);
        closure.prepare();
        std::uint32_t check = 0;
        std::vector<AttributeId> left, start, targets, found;
        ReachBounds toward;
        for (int call = 0; call < 24; ++call) {
          // A new check now and then, from a left side that later starts
          // hold (so that a kept closure is made and taken).
          if (call % 6 == 0) {
            ++check;
            closure.forget();
            left.clear();
            for (AttributeId a = 0; a < n; ++a)
              if (random() % 3 == 0) left.push_back(a);
          }
          // The same start toward more targets, or a new one.
          if (call % 2 == 0) {
            start = left;
            for (AttributeId a = 0; a < n; ++a)
              if (random() % 4 == 0 && !std::binary_search(left.begin(), left.end(), a)) start.push_back(a);
            std::sort(start.begin(), start.end());
          }
          const AttributeSet holds = closure_of(start);
          // Every third call asks again toward the same bounds, for some
          // of the same targets: a closure taken up where it stopped.
          if (call % 3 != 2) {
            targets.clear();
            for (AttributeId a = 0; a < n; ++a)
              if (!units.in_base(a) && !std::binary_search(start.begin(), start.end(), a) && random() % 2 == 0)
                targets.push_back(a);
            toward = ReachBounds{};
            for (AttributeId t : targets) toward.add(labels[t]);
          } else {
            // Names the same bounds take in, not sought before or sought
            // again: the closure must go on past where it stopped.
            targets.clear();
            for (AttributeId a = 0; a < n; ++a) {
              ReachBounds with = toward;
              with.add(labels[a]);
              if (with == toward && !units.in_base(a) &&
                  !std::binary_search(start.begin(), start.end(), a) && random() % 3 != 0)
                targets.push_back(a);
            }
          }
          found.clear();
          closure.close(start, targets, toward, left, check, found);
          std::vector<AttributeId> expected;
          for (AttributeId t : targets)
            if (holds.count(std::string(schema.names[t]))) expected.push_back(t);
          std::sort(found.begin(), found.end());
          EXPECT_EQ(found, expected) << "call " << call << ", resume " << resume << ", keep " << keep;
        }
      }
  }
}

}  // namespace
}  // namespace fdpreserve::detail
