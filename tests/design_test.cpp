// The design units against brute force on small relations: closures by the
// textbook fixpoint, covers equivalent and minimal by the definitions,
// syntheses preserving, lossless and in 3NF, BCNF decompositions lossless
// and in BCNF, all over every subset of each component.

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "design/bcnf.hpp"
#include "design/closure_steps.hpp"
#include "design/cover.hpp"
#include "design/synthesis.hpp"
#include "design.hpp"
#include "join_check.hpp"

namespace fdpreserve {
namespace {

using Mask = std::uint32_t;
// Both sides are bit masks in which bit a stands for attribute id a, so A,B->C is left 0b011 and
// right 0b100. Subset tests become `(p & ~q) == 0`. A mask has 32 bits, so ids must stay below 32.
struct Fd {
  Mask left = 0, right = 0;
};

// Repeated ids fold into one bit, so a test that must notice repeats has to compare sizes as well.
Mask mask_of(std::span<const AttributeId> ids) {
  Mask m = 0;
  for (AttributeId a : ids) m |= Mask{1} << a;
  return m;
}

// The ids come out ascending and without repeats, whatever list the mask was made from.
std::vector<AttributeId> ids_of(Mask m) {
  std::vector<AttributeId> out;
  for (AttributeId a = 0; a < 32; ++a)
    if (m >> a & 1) out.push_back(a);
  return out;
}

// Dependency k keeps index k, which lets the tests look up a step's `dependency` directly in the
// result. `rights` must hold at least as many sets as `lefts`.
std::vector<Fd> fds_of(const IdSetList& lefts, const IdSetList& rights) {
  std::vector<Fd> out;
  for (std::size_t k = 0; k < size(lefts); ++k) out.push_back({mask_of(at(lefts, k)), mask_of(at(rights, k))});
  return out;
}

// Passes over the list repeat until one adds nothing, because a dependency late in the list may
// enable an earlier one: from A with B->C, A->B the first pass adds B, the second C, the third
// ends it. `skip` leaves one dependency out by index, which is how redundancy is tested; the
// default matches no index.
Mask closure(Mask x, const std::vector<Fd>& fds, std::size_t skip = SIZE_MAX) {
  for (bool grew = true; grew;) {
    grew = false;
    // The test that the right side still adds something is what ends the loop: without it a
    // dependency already applied would set `grew` on each pass.
    for (std::size_t k = 0; k < fds.size(); ++k)
      if (k != skip && (fds[k].left & ~x) == 0 && (fds[k].right & ~x) != 0) x |= fds[k].right, grew = true;
  }
  return x;
}

// One direction only: each dependency of g follows from f. Equivalence needs the call both ways
// round, and an empty g is implied by anything.
bool implies(const std::vector<Fd>& f, const std::vector<Fd>& g) {
  for (const Fd& d : g)
    if ((d.right & ~closure(d.left, f)) != 0) return false;
  return true;
}

// Each subset of each component: X -> (X+ ∩ C) - X is the widest
// dependency X gives in C.
std::string normal_form_fault(Mask c, const std::vector<Fd>& fds, bool bcnf) {
  // Names that belong to some key of the component. The set must be complete before the second
  // loop, since the 3NF test excuses a dependency whose gained names are all in it.
  Mask prime = 0;
  // `(x - 1) & c` steps down through the subsets of c: 0b101 gives 101, 100, 001, 000. The exit
  // test stands at the end of the body because the empty set must be examined too, and stepping on
  // from 0 would wrap round to c.
  for (Mask x = c;; x = (x - 1) & c) {
    if ((closure(x, fds) & c) == c) {
      bool minimal = true;
      // Dropping one name at a time is enough to show a key minimal: a smaller set never has a
      // larger closure, so if no single removal leaves a superkey, no larger removal does. `rest &
      // -rest` is the lowest set bit.
      for (Mask rest = x; rest; rest &= rest - 1)
        if ((closure(x & ~(rest & -rest), fds) & c) == c) minimal = false;
      if (minimal) prime |= x;
    }
    if (x == 0) break;
  }
  for (Mask x = c;; x = (x - 1) & c) {
    // A fault needs an x that gives something new in c without giving all of c. With S,C->Z and
    // Z->C in the component S,C,Z, x = Z gives C but not S. That breaks BCNF, but not 3NF, because
    // C is in the key S,C.
    const Mask gives = closure(x, fds) & c & ~x;
    if (gives != 0 && (closure(x, fds) & c) != c && (bcnf || (gives & ~prime) != 0))
      return "component " + std::to_string(c) + " breaks " + (bcnf ? "BCNF" : "3NF") + " by " + std::to_string(x);
    if (x == 0) break;
  }
  return "";
}

// Whether the components preserve each of `asked`, under `fds` (by
// default, `asked` themselves).
bool preserves(const std::vector<Mask>& components, const std::vector<Fd>& asked, const std::vector<Fd>& fds) {
  for (const Fd& d : asked) {
    // z grows from the left side through one component at a time, which avoids computing the
    // dependencies projected on each component. With components A,B and B,C under A->B and B->C,
    // asking for A->C starts at A, gains B in the first component and C in the second.
    Mask z = d.left;
    for (bool grew = true; grew;) {
      grew = false;
      for (Mask c : components) {
        // Only the part of z inside c goes into the closure and only names of c come out, as a
        // component can enforce nothing about names it lacks. Removing z makes a nonzero result
        // mean real growth, so the loop ends.
        const Mask more = closure(z & c, fds) & c & ~z;
        if (more) z |= more, grew = true;
      }
    }
    if ((d.right & ~z) != 0) return false;
  }
  return true;
}

bool preserves(const std::vector<Mask>& components, const std::vector<Fd>& fds) {
  return preserves(components, fds, fds);
}

// Restates the masks as a Schema for the separate join checker. Names are pushed in id order, so
// id 0 is A, id 1 is B, and the id sets need no translation.
bool lossless(const std::vector<Mask>& components, std::size_t names, const IdSetList& lefts,
              const IdSetList& rights) {
  Schema schema;
  for (std::size_t a = 0; a < names; ++a) schema.names.push_back(std::string(1, static_cast<char>('A' + a)));
  for (Mask c : components) append(schema.components, ids_of(c));
  for (std::size_t k = 0; k < size(lefts); ++k) append(schema.dependencies, at(lefts, k), at(rights, k));
  return lossless_by_textbook(schema);
}

std::vector<Mask> masks(const IdSetList& components) {
  std::vector<Mask> out;
  for (std::size_t c = 0; c < size(components); ++c) out.push_back(mask_of(at(components, c)));
  return out;
}

// The two lists run in parallel: set k of `lefts` and set k of `rights` form one dependency over
// ids 0 to names - 1.
struct Random {
  IdSetList lefts, rights;
  std::size_t names = 0;
  // Every name: the relation the dependencies are over.
  std::vector<AttributeId> relation() const {
    std::vector<AttributeId> all;
    for (AttributeId a = 0; a < names; ++a) all.push_back(a);
    return all;
  }
};

// Whether the parts hold every name of the relation between them.
bool covers_every_name(const std::vector<Mask>& parts, std::size_t names) {
  Mask all = 0;
  for (Mask c : parts) all |= c;
  // Equality also refuses a part holding an id outside the relation. `names` must stay below 32
  // for the shift to be defined.
  return all == (Mask{1} << names) - 1;
}

// Draws 2 to 7 names and 0 to 7 dependencies, with at most three names on a left side and one to
// three on a right. Sides may overlap and dependencies may repeat, so trivial and redundant ones
// occur. The callers seed with constants, so a failing round can be replayed; adding or reordering
// a draw changes all later cases.
Random random_fds(std::mt19937& random) {
  Random out;
  out.names = 2 + random() % 6;
  const std::size_t count = random() % 8;
  for (std::size_t k = 0; k < count; ++k) {
    const Mask all = (Mask{1} << out.names) - 1;
    Mask left = static_cast<Mask>(random()) & all;
    while (std::popcount(left) > 3) left &= left - 1;
    // Empty left sides, which make names constant, would be rare by chance, so about one
    // dependency in eight is given one.
    if (random() % 8 == 0) left = 0;
    Mask right = static_cast<Mask>(random()) & all;
    while (std::popcount(right) > 3) right &= right - 1;
    if (right == 0) right = Mask{1} << (random() % out.names);
    append(out.lefts, ids_of(left));
    append(out.rights, ids_of(right));
  }
  return out;
}

TEST(Design, ClosuresAreTheFixpointAndEachStepFires) {
  std::mt19937 random(31);
  for (int round = 0; round < 3000; ++round) {
    const Random r = random_fds(random);
    const std::vector<Fd> fds = fds_of(r.lefts, r.rights);
    const Mask start = static_cast<Mask>(random()) & ((Mask{1} << r.names) - 1);
    const ClosureSteps got = closure_steps(r.lefts, r.rights, r.names, ids_of(start), SIZE_MAX);
    ASSERT_TRUE(got.complete);
    ASSERT_EQ(mask_of(got.closure), closure(start, fds));
    // The mask comparison cannot see an id listed twice; the size comparison can.
    ASSERT_EQ(got.closure.size(), static_cast<std::size_t>(std::popcount(closure(start, fds))));
    // Replays the steps from the start set. Each must have its left side already held and add at
    // least one new name from its own right side, and together they must reach the whole closure,
    // so the list serves as a derivation.
    Mask held = start;
    for (const ClosureStep& step : got.steps) {
      ASSERT_EQ(fds[step.dependency].left & ~held, 0u) << "a step fired before its left side was held";
      const Mask added = mask_of(step.added);
      ASSERT_EQ(added & ~fds[step.dependency].right, 0u);
      ASSERT_EQ(added & held, 0u);
      ASSERT_NE(added, 0u);
      held |= added;
    }
    ASSERT_EQ(held, closure(start, fds));
  }
}

TEST(Design, ClosureCutByItsBudgetSaysSoAndListsOnlyWhatItGave) {
  IdSetList lefts, rights;
  // A chain 0->1, 1->2, up to 9->10, in which each dependency waits for the one before it. The
  // closure of {0} takes ten steps, more than the budget of 7 allows.
  for (AttributeId a = 0; a < 10; ++a) {
    append(lefts, std::vector<AttributeId>{a});
    append(rights, std::vector<AttributeId>{a + 1});
  }
  const ClosureSteps got = closure_steps(lefts, rights, 11, std::vector<AttributeId>{0}, 7);
  EXPECT_FALSE(got.complete);
  // Bit 0 is the start attribute. A cut closure may be short, but it must equal the start plus the
  // names its listed steps added.
  Mask held = 1;
  for (const ClosureStep& step : got.steps) held |= mask_of(step.added);
  EXPECT_EQ(held, mask_of(got.closure));
}

TEST(Design, CoversAreEquivalentAndMinimal) {
  std::mt19937 random(32);
  for (int round = 0; round < 3000; ++round) {
    const Random r = random_fds(random);
    const std::vector<Fd> fds = fds_of(r.lefts, r.rights);
    CoverOptions split;
    // Unmerged, each right side is a single name, so redundancy and extraneous names can be tested
    // per dependency below.
    split.merge = false;
    const MinimalCover cover = minimal_cover(r.lefts, r.rights, r.names, split);
    ASSERT_TRUE(cover.complete);
    const std::vector<Fd> g = fds_of(cover.lefts, cover.rights);
    ASSERT_TRUE(implies(fds, g) && implies(g, fds)) << "round " << round;
    for (std::size_t d = 0; d < g.size(); ++d) {
      ASSERT_EQ(std::popcount(g[d].right), 1);
      ASSERT_EQ(g[d].left & g[d].right, 0u);
      // Without dependency d the others must not reach its right side from its left; if they did,
      // d could be dropped.
      ASSERT_EQ(closure(g[d].left, g, d) & g[d].right, 0u) << "round " << round << ": dependency " << d << " is redundant";
      for (Mask rest = g[d].left; rest; rest &= rest - 1)
        ASSERT_EQ(closure(g[d].left & ~(rest & -rest), g) & g[d].right, 0u)
            << "round " << round << ": an extraneous name in dependency " << d;
    }
    // Each step's closure shows what it says.
    for (const CoverStep& step : cover.steps) {
      const Mask shown = mask_of(step.closure);
      ASSERT_TRUE(shown >> step.right & 1);
      if (step.kind == CoverStep::Kind::extraneous) {
        ASSERT_EQ(shown, closure(mask_of(step.left) & ~(Mask{1} << step.removed), fds));
      }
    }
    // Default options merge dependencies with equal left sides, so no left side may appear twice,
    // while equivalence must still hold.
    const MinimalCover merged = minimal_cover(r.lefts, r.rights, r.names);
    const std::vector<Fd> m = fds_of(merged.lefts, merged.rights);
    ASSERT_TRUE(implies(fds, m) && implies(m, fds));
    for (std::size_t a = 0; a < m.size(); ++a)
      for (std::size_t b = a + 1; b < m.size(); ++b) ASSERT_NE(m[a].left, m[b].left);
  }
}

TEST(Design, CoverCutByItsBudgetIsStillEquivalent) {
  std::mt19937 random(33);
  for (int round = 0; round < 500; ++round) {
    const Random r = random_fds(random);
    CoverOptions tight;
    // Budgets of 1 to 20 may stop the work at different points. Neither completeness nor
    // minimality is asserted, just that stopping early loses and adds no meaning.
    tight.budget = 1 + random() % 20;
    const MinimalCover cover = minimal_cover(r.lefts, r.rights, r.names, tight);
    const std::vector<Fd> fds = fds_of(r.lefts, r.rights), g = fds_of(cover.lefts, cover.rights);
    ASSERT_TRUE(implies(fds, g) && implies(g, fds)) << "round " << round;
  }
}

TEST(Design, SynthesesPreserveJoinLosslesslyAndAreInThirdNormalForm) {
  std::mt19937 random(34);
  for (int round = 0; round < 1500; ++round) {
    const Random r = random_fds(random);
    const std::vector<Fd> fds = fds_of(r.lefts, r.rights);
    const std::vector<AttributeId> relation = r.relation();
    // The synthesis is fed the cover, but its result is judged against the original dependencies,
    // so a cover that changed their meaning would show here as well.
    const MinimalCover cover = minimal_cover(r.lefts, r.rights, r.names);
    const Synthesis s = synthesize_third(cover.lefts, cover.rights, relation, r.names, SIZE_MAX);
    ASSERT_TRUE(s.complete);
    const std::vector<Mask> parts = masks(s.components);
    ASSERT_TRUE(covers_every_name(parts, r.names)) << "round " << round;
    ASSERT_TRUE(preserves(parts, fds)) << "round " << round;
    ASSERT_TRUE(lossless(parts, r.names, r.lefts, r.rights)) << "round " << round;
    for (Mask c : parts) ASSERT_EQ(normal_form_fault(c, fds, false), "") << "round " << round;
    // No component may lie inside another. Equal components fail too, since neither has a name the
    // other lacks.
    for (std::size_t a = 0; a < parts.size(); ++a)
      for (std::size_t b = 0; b < parts.size(); ++b) ASSERT_TRUE(a == b || (parts[a] & ~parts[b]) != 0);
  }
}

TEST(Design, BcnfDecompositionsJoinLosslesslyAndAreInBcnf) {
  std::mt19937 random(35);
  for (int round = 0; round < 1500; ++round) {
    const Random r = random_fds(random);
    const std::vector<Fd> fds = fds_of(r.lefts, r.rights);
    const std::vector<AttributeId> relation = r.relation();
    // Preservation is not asserted for BCNF, because some relations have no BCNF decomposition
    // that preserves their dependencies, S,C->Z with Z->C being the usual example.
    const BcnfDecomposition d = decompose_bcnf(relation, r.names, r.lefts, r.rights, SIZE_MAX);
    ASSERT_TRUE(d.complete);
    const std::vector<Mask> parts = masks(d.components);
    ASSERT_TRUE(covers_every_name(parts, r.names)) << "round " << round;
    ASSERT_TRUE(lossless(parts, r.names, r.lefts, r.rights)) << "round " << round;
    for (Mask c : parts) ASSERT_EQ(normal_form_fault(c, fds, true), "") << "round " << round;
    for (const BcnfSplit& split : d.splits) {
      const Mask x = mask_of(split.left);
      // A split must take everything its left side gives within the component being split, not
      // just the right side of one listed dependency.
      ASSERT_EQ(mask_of(split.right), closure(x, fds) & mask_of(split.component) & ~x);
    }
  }
}

}  // namespace
}  // namespace fdpreserve

namespace fdpreserve {
namespace {

// No names give an empty string, so a dependency with an empty left side prints as "->B".
std::string joined(const Names& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
  return out;
}

// Order is kept, so comparisons against expected lines check the order of the results as well as
// their content.
std::vector<std::string> lines(const std::vector<NamedDependency>& dependencies) {
  std::vector<std::string> out;
  for (const NamedDependency& d : dependencies) out.push_back(joined(d.left) + "->" + joined(d.right));
  return out;
}

std::vector<std::string> lines(const std::vector<Names>& components) {
  std::vector<std::string> out;
  for (const Names& c : components) out.push_back(joined(c));
  return out;
}

using Lines = std::vector<std::string>;

TEST(Design, TextbookExercises) {
  struct Case {
    const char* name;
    const char* input;
    Lines cover, synthesis, bcnf, bcnf_lost;
  };
  // In the first case B gives D but is no key, so B,D splits off and leaves A,B,C,E; C and D then
  // share no component and C,D->E is lost. In the last, the key A,C lies in neither A,B nor C,D,
  // so it is added as a third component.
  const Case cases[] = {
      {"four dependencies over five names", "A,B,C,D,E\n\nA->B,C\nC,D->E\nB->D\nE->A\n",
       {"A->B,C", "C,D->E", "B->D", "E->A"}, {"A,B,C", "C,D,E", "B,D", "A,E"}, {"B,D", "A,B,C,E"}, {"C,D->E"}},
      {"a redundant dependency and an extraneous name", "A,B,C\n\nA->B,C\nB->C\nA->B\nA,B->C\n",
       {"A->B", "B->C"}, {"A,B", "B,C"}, {"B,C", "A,B"}, {}},
      {"an extraneous name on the left", "A,B,C\n\nA,B->C\nA->B\n", {"A->B,C"}, {"A,B,C"}, {"A,B,C"}, {}},
      {"street, city and zip", "S,C,Z\n\nS,C->Z\nZ->C\n", {"C,S->Z", "Z->C"}, {"C,S,Z"}, {"C,Z", "S,Z"},
       {"C,S->Z"}},
      {"no dependencies: the relation is its own key", "A,B\n\n", {}, {"A,B"}, {"A,B"}, {}},
      {"no component holds a key: one is added", "A,B,C,D\n\nA->B\nC->D\n", {"A->B", "C->D"},
       {"A,B", "C,D", "A,C"}, {"A,B", "C,D", "A,C"}, {}},
  };
  for (const Case& c : cases) {
    const Design d = design(c.input);
    // Expected sides list their names in sorted order, not input order: "S,C->Z" comes back as
    // "C,S->Z".
    EXPECT_EQ(lines(d.cover), c.cover) << c.name;
    EXPECT_EQ(lines(d.synthesis), c.synthesis) << c.name;
    EXPECT_EQ(lines(d.bcnf), c.bcnf) << c.name;
    EXPECT_EQ(lines(d.bcnf_lost), c.bcnf_lost) << c.name;
    EXPECT_EQ(d.cover_equivalent, true) << c.name;
    EXPECT_EQ(d.synthesis_grade.preserves, true) << c.name;
    EXPECT_EQ(d.synthesis_grade.lossless, true) << c.name;
    EXPECT_EQ(d.synthesis_grade.normal_form, true) << c.name;
    EXPECT_EQ(d.bcnf_grade.lossless, true) << c.name;
    EXPECT_EQ(d.bcnf_grade.normal_form, true) << c.name;
  }
}

}  // namespace
}  // namespace fdpreserve

namespace fdpreserve {
namespace {

// Reads just the first character of each name, so it suits only the single capital letters these
// tests generate.
Mask mask_of_names(const Names& names) {
  Mask m = 0;
  for (const std::string& name : names) m |= Mask{1} << (name[0] - 'A');
  return m;
}

TEST(Design, RandomFilesAreGradedRightAndTheirLostDependenciesNamedExactly) {
  std::mt19937 random(36);
  for (int round = 0; round < 400; ++round) {
    const std::size_t names = 2 + random() % 5;
    std::string text;
    for (std::size_t a = 0; a < names; ++a) text += std::string(a ? "," : "") + static_cast<char>('A' + a);
    text += "\n\n";
    std::vector<Fd> fds;
    const Mask all = (Mask{1} << names) - 1;
    for (std::size_t k = random() % 7; k > 0; --k) {
      Mask left = static_cast<Mask>(random()) & all, right = static_cast<Mask>(random()) & all;
      // Empty sides are replaced before the text is written: an empty left becomes A and an empty
      // right the whole relation. The text and `fds` therefore describe the same dependencies.
      if (left == 0) left = 1;
      if (right == 0) right = all;
      const auto side = [](Mask m) {
        std::string out;
        for (AttributeId a : ids_of(m)) out += std::string(out.empty() ? "" : ",") + static_cast<char>('A' + a);
        return out;
      };
      text += side(left) + "->" + side(right) + "\n";
      fds.push_back({left, right});
    }
    const Design d = design(text);
    ASSERT_EQ(d.cover_equivalent, true) << text;
    ASSERT_EQ(d.synthesis_grade.preserves, true) << text;
    ASSERT_EQ(d.synthesis_grade.lossless, true) << text;
    ASSERT_EQ(d.synthesis_grade.normal_form, true) << text;
    ASSERT_EQ(d.bcnf_grade.lossless, true) << text;
    ASSERT_EQ(d.bcnf_grade.normal_form, true) << text;
    std::vector<Mask> bcnf;
    for (const Names& c : d.bcnf) bcnf.push_back(mask_of_names(c));
    std::vector<std::string> lost;
    // The expected losses are found by asking about each cover dependency alone, in cover order,
    // with closures under the file's own dependencies. The comparison after the loop is exact, so
    // an omission, an extra entry or another order fails.
    for (const NamedDependency& dep : d.cover) {
      // Preserved: the right side grows from the left through the
      // components' closures under all the file's dependencies.
      if (!preserves(bcnf, {{mask_of_names(dep.left), mask_of_names(dep.right)}}, fds))
        lost.push_back(joined(dep.left) + "->" + joined(dep.right));
    }
    ASSERT_EQ(lines(d.bcnf_lost), lost) << text;
  }
}

TEST(Design, StudentCoversAreJudgedAgainstTheReference) {
  struct Case {
    const char* name;
    const char* reference;
    const char* file;
    bool equivalent;
    Lines findings;  // kind index name
  };
  // Indexes count the file's dependencies from 0. In "extraneous-left 1 B", A->B already gives B
  // from A, so A,B->C needs only A. In "extraneous-right 0 C", A->B,C can drop C because B->C
  // restores it.
  const Case cases[] = {
      {"a minimal cover", "A,B,C\n\nA->B\nB->C\nA->C\n", "A,B,C\n\nA->B\nB->C\n", true, {}},
      {"a redundant dependency", "A,B,C\n\nA->B\nB->C\n", "A,B,C\n\nA->B\nB->C\nA->C\n", true, {"redundant 2"}},
      {"an extraneous name on the left", "A,B,C\n\nA->B\nA->C\n", "A,B,C\n\nA->B\nA,B->C\n", true,
       {"extraneous-left 1 B"}},
      {"an extraneous name on the right", "A,B,C\n\nA->B\nB->C\n", "A,B,C\n\nA->B,C\nB->C\n", true,
       {"extraneous-right 0 C"}},
      {"not equivalent", "A,B,C\n\nA->B\nB->C\n", "A,B,C\n\nA->B\n", false, {}},
  };
  for (const Case& c : cases) {
    const Assignment reference(c.reference);
    const CoverJudgement j = judge_cover(c.file, reference);
    EXPECT_EQ(j.equivalent(), c.equivalent) << c.name;
    Lines findings;
    for (const CoverJudgement::Finding& f : j.findings) {
      findings.push_back(std::string(kind_name(f.kind)) + " " + std::to_string(f.index) + (f.name.empty() ? "" : " " + f.name));
      // A finding must carry the closure that supports it.
      EXPECT_FALSE(f.closure.empty()) << c.name;
    }
    EXPECT_EQ(findings, c.findings) << c.name;
    // Minimality is judged apart from equivalence: the last case, A->B alone, is minimal though it
    // fails to match the reference.
    EXPECT_EQ(j.minimal(), c.findings.empty()) << c.name;
  }
}

}  // namespace
}  // namespace fdpreserve

namespace fdpreserve {
namespace {

TEST(Design, KeysAreEveryMinimalSuperkey) {
  std::mt19937 random(37);
  for (int round = 0; round < 400; ++round) {
    const std::size_t names = 1 + random() % 6;
    const Mask all = (Mask{1} << names) - 1;
    std::string text;
    for (std::size_t a = 0; a < names; ++a) text += std::string(a ? "," : "") + static_cast<char>('A' + a);
    text += "\n\n";
    std::vector<Fd> fds;
    for (std::size_t k = random() % 6; k > 0; --k) {
      Mask left = static_cast<Mask>(random()) & all, right = static_cast<Mask>(random()) & all;
      if (left == 0) left = 1;
      if (right == 0) right = 1;
      const auto side = [](Mask m) {
        std::string out;
        for (AttributeId a : ids_of(m)) out += std::string(out.empty() ? "" : ",") + static_cast<char>('A' + a);
        return out;
      };
      text += side(left) + "->" + side(right) + "\n";
      fds.push_back({left, right});
    }
    std::vector<Mask> expected;
    // Tries each subset in ascending order, so `expected` is already sorted; the keys returned are
    // sorted before comparing, which leaves their order free but still catches a repeated key.
    for (Mask x = 0; x <= all; ++x) {
      if (closure(x, fds) != all) continue;
      bool minimal = true;
      for (Mask rest = x; rest; rest &= rest - 1)
        if (closure(x & ~(rest & -rest), fds) == all) minimal = false;
      if (minimal) expected.push_back(x);
    }
    const KeyAnswer k = keys_of(text);
    ASSERT_TRUE(k.complete) << text;
    std::vector<Mask> got;
    for (const Names& key : k.keys) got.push_back(mask_of_names(key));
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, expected) << text;
  }
}

TEST(Design, StudentKeysAreJudgedAgainstTheReference) {
  // The keys are A,B, B,C and B,D. B stands on no right side, so each key must hold it, and A, C
  // and D each lead to the other two once B is there.
  const Assignment reference("A,B,C,D\n\nA,B->C\nC->D\nD->A\n");
  struct Case {
    const char* name;
    const char* file;
    Lines verdicts;
    Lines missing;
  };
  const Case cases[] = {
      {"every key", "A,B\nB,C\nB,D\n", {"key", "key", "key"}, {}},
      {"a key missing", "A,B\nB,C\n", {"key", "key"}, {"B,D"}},
      {"a superkey that is no key", "A,B,C\nA,B\nB,C\nB,D\n", {"not-minimal", "key", "key", "key"}, {}},
      {"no superkey", "A\nA,B\nB,C\nB,D\n", {"not-superkey", "key", "key", "key"}, {}},
      {"a name outside the relation", "E\nA,B\nB,C\nB,D\n", {"outside", "key", "key", "key"}, {}},
  };
  for (const Case& c : cases) {
    const KeyJudgement j = judge_keys(c.file, reference);
    Lines verdicts;
    for (const KeyJudgement::Listed& l : j.listed) verdicts.emplace_back(verdict_name(l.verdict));
    EXPECT_EQ(verdicts, c.verdicts) << c.name;
    EXPECT_EQ(lines(j.missing), c.missing) << c.name;
    // The answer is right only when no key is missing and each listed line is a key, so one
    // surplus superkey spoils an otherwise full list.
    EXPECT_EQ(j.right(), c.missing.empty() && std::all_of(c.verdicts.begin(), c.verdicts.end(),
                                                          [](const std::string& v) { return v == "key"; }))
        << c.name;
  }
}

}  // namespace
}  // namespace fdpreserve
