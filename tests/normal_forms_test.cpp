// Keys and normal forms of components, checked against every subset of each
// component with the textbook closure.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "fdpreserve.hpp"
#include "generate.hpp"
#include "normal_forms.hpp"

namespace fdpreserve {
namespace {

using Ids = std::vector<AttributeId>;

struct Parts {
  IdSetList lefts, rights;
};

Parts parts_of(const Schema& schema) {
  Parts p;
  unpack(schema.dependencies, p.lefts, p.rights);
  return p;
}

std::set<AttributeId> textbook_closure(const Parts& p, std::set<AttributeId> z) {
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t k = 0; k < size(p.lefts); ++k) {
      const auto left = at(p.lefts, k);
      if (!std::all_of(left.begin(), left.end(), [&](AttributeId a) { return z.count(a) != 0; })) continue;
      for (AttributeId b : at(p.rights, k)) grew = z.insert(b).second || grew;
    }
  }
  return z;
}

// What is wrong with the grade of component c, by brute force. A small
// component is graded whole; within a cut budget (`cut`), what the grade
// says must still be right, but it may leave things unknown.
std::string grade_fault(const Schema& schema, const Parts& p, std::size_t c, const ComponentGrade& g,
                        bool cut = false) {
  const auto members = at(schema.components, c);
  const std::size_t m = members.size();
  const auto in = [&](std::size_t mask) {
    std::set<AttributeId> x;
    for (std::size_t i = 0; i < m; ++i)
      if (mask >> i & 1) x.insert(members[i]);
    return x;
  };
  const auto within = [&](const std::set<AttributeId>& z) {
    std::set<AttributeId> r;
    for (AttributeId a : members)
      if (z.count(a)) r.insert(a);
    return r;
  };
  const std::set<AttributeId> all(members.begin(), members.end());
  std::set<Ids> keys;
  bool bcnf = true;
  std::vector<std::pair<std::set<AttributeId>, std::set<AttributeId>>> breaking;  // (X, C(X) \ X), X no superkey
  for (std::size_t mask = 0; mask < (std::size_t{1} << m); ++mask) {
    const std::set<AttributeId> x = in(mask), cx = within(textbook_closure(p, x));
    if (cx == all) {
      bool minimal = true;
      for (std::size_t i = 0; i < m; ++i)
        if ((mask >> i & 1) && within(textbook_closure(p, in(mask & ~(std::size_t{1} << i)))) == all) minimal = false;
      if (minimal) keys.insert(Ids(x.begin(), x.end()));
      continue;
    }
    std::set<AttributeId> extra;
    for (AttributeId a : cx)
      if (!x.count(a)) extra.insert(a);
    if (!extra.empty()) bcnf = false, breaking.emplace_back(x, extra);
  }
  std::set<AttributeId> prime;
  for (const Ids& key : keys) prime.insert(key.begin(), key.end());
  bool third = true;
  for (const auto& [x, extra] : breaking)
    for (AttributeId a : extra)
      if (!prime.count(a)) third = false;
  const auto violation_fault = [&](const std::optional<Violation>& v, bool third_form) -> std::string {
    if (!v) return "no violation given";
    const std::set<AttributeId> x(v->left.begin(), v->left.end());
    const std::set<AttributeId> cx = within(textbook_closure(p, x));
    if (cx == all) return "the violation's left side is a superkey";
    if (v->right.empty()) return "an empty right side";
    for (AttributeId a : v->right) {
      if (!cx.count(a) || x.count(a) || !all.count(a)) return "the violation's right side does not follow";
      if (third_form && prime.count(a)) return "a prime name in a third-normal-form violation";
    }
    return "";
  };
  const std::set<Ids> listed(g.keys.begin(), g.keys.end());
  if (listed.size() != g.keys.size()) return "a key listed twice";
  // Whole, every question is answered; cut, what is answered is right.
  if (cut) {
    if (!std::includes(keys.begin(), keys.end(), listed.begin(), listed.end())) return "a listed key is none";
    if (g.keys_complete && listed != keys) return "keys said complete";
  } else {
    if (!g.keys_complete) return "keys not complete on a small component";
    if (listed != keys) return "other keys";
    if (!g.bcnf.has_value() || !g.third.has_value()) return "a form left undecided on a small component";
  }
  if (g.bcnf.has_value() && g.bcnf != bcnf) return "BCNF wrong";
  if (g.third.has_value() && g.third != third) return "third normal form wrong";
  if (g.bcnf == false) {
    if (const std::string f = violation_fault(g.bcnf_violation, false); !f.empty()) return "BCNF: " + f;
  }
  if (g.third == false) {
    if (const std::string f = violation_fault(g.third_violation, true); !f.empty()) return "3NF: " + f;
  }
  // The given dependencies said to break a form do.
  for (const auto* listed_breaking : {&g.bcnf_violating, &g.third_violating})
    for (std::uint32_t k : *listed_breaking) {
      const bool third_form = listed_breaking == &g.third_violating;
      const auto left = at(p.lefts, k);
      Violation v{Ids(left.begin(), left.end()), {}};
      for (AttributeId a : at(p.rights, k))
        if (!std::binary_search(left.begin(), left.end(), a) && !(third_form && prime.count(a))) v.right.push_back(a);
      if (const std::string f = violation_fault(v, third_form); !f.empty())
        return "dependency " + std::to_string(k) + ": " + f;
    }
  return "";
}

TEST(NormalForms, TextbookCases) {
  // Street, City, Zip: {Street, City} and {Street, Zip} are keys; Zip ->
  // City breaks BCNF, not third normal form (City is prime).
  const Schema schema = parse("Street,City,Zip\nZip,City\n\nStreet,City->Zip\nZip->City\n");
  const Parts p = parts_of(schema);
  const auto grades = grade_components(schema.components, schema.names.size(), p.lefts, p.rights);
  ASSERT_EQ(grades.size(), 2u);
  EXPECT_EQ(grades[0].keys.size(), 2u);
  EXPECT_EQ(grades[0].bcnf, false);
  EXPECT_EQ(grades[0].third, true);
  EXPECT_EQ(grades[1].bcnf, true);
  for (std::size_t c = 0; c < grades.size(); ++c) EXPECT_EQ(grade_fault(schema, p, c, grades[c]), "") << c;
  // A transitive dependency inside one component breaks third normal form.
  const Schema chain = parse("A,B,C\n\nA->B\nB->C\n");
  const Parts q = parts_of(chain);
  const auto g = grade_components(chain.components, chain.names.size(), q.lefts, q.rights);
  EXPECT_EQ(g[0].third, false);
  EXPECT_EQ(grade_fault(chain, q, 0, g[0]), "");
}

TEST(NormalForms, AgreeWithEverySubsetOnRandomFiles) {
  std::mt19937 random(131);
  int bcnf = 0, not_bcnf = 0, not_third = 0;
  for (int round = 0; round < 1500; ++round) {
    testing::Shape shape;
    shape.attributes = 2 + round % 7;
    shape.max_components = 1 + round % 4;
    shape.max_dependencies = 1 + round % 8;
    shape.max_side = 1 + round % 3;
    std::string input = testing::random_input(random, shape);
    // Now and then a dependency with an empty left side ('>B'), which
    // every closure starts from.
    if (round % 3 == 0 && input.find("\n\n") != std::string::npos)
      input += (input.back() == '\n' ? ">" : "\n>") + std::string(1, static_cast<char>('A' + round % shape.attributes)) + "\n";
    const Schema schema = parse(input);
    const Parts p = parts_of(schema);
    // From the cover of what holds, and by searching the subsets.
    for (const bool cover : {true, false}) {
      const auto grades = grade_components(schema.components, schema.names.size(), p.lefts, p.rights,
                                           {.projected_cover = cover, .searched_names = 0});
      ASSERT_EQ(grades.size(), size(schema.components));
      for (std::size_t c = 0; c < grades.size(); ++c) {
        ASSERT_EQ(grade_fault(schema, p, c, grades[c]), "") << "component " << c << (cover ? " (cover)" : "")
                                                            << " of\n" << input;
        (grades[c].bcnf == true ? bcnf : not_bcnf) += 1;
        not_third += grades[c].third == false;
      }
    }
  }
  EXPECT_GT(bcnf, 400);
  EXPECT_GT(not_bcnf, 400);
  EXPECT_GT(not_third, 100);
}

// Within any budget, what a grade says is right: a closure that the budget
// stops part way (the budget is tested at each of its steps) decides nothing.
TEST(NormalForms, WithinAnyBudgetWhatIsSaidIsRight) {
  std::mt19937 random(7);
  int cut_short = 0;
  for (int round = 0; round < 600; ++round) {
    testing::Shape shape;
    shape.attributes = 4 + round % 7;
    shape.max_components = 1 + round % 3;
    shape.max_dependencies = 6 + round % 25;
    shape.max_side = 1 + round % 3;
    const std::string input = round % 2 ? testing::random_input(random, shape)
                                        : testing::random_chained_input(random, 4 + round % 7);
    const Schema schema = parse(input);
    const Parts p = parts_of(schema);
    for (const std::size_t work : {1, 20, 60, 150}) {
      for (const bool cover : {true, false}) {
        const auto grades = grade_components(schema.components, schema.names.size(), p.lefts, p.rights,
                                             {.work = work, .projected_cover = cover, .searched_names = 0});
        for (std::size_t c = 0; c < grades.size(); ++c) {
          ASSERT_EQ(grade_fault(schema, p, c, grades[c], true), "")
              << "component " << c << ", work " << work << (cover ? " (cover)" : "") << " of\n" << input;
          cut_short += !grades[c].keys_complete;
        }
      }
    }
  }
  EXPECT_GT(cut_short, 100);
}

// n pairs of names that determine each other: 2^n keys, every name prime,
// so 3NF holds though BCNF does not.
std::string pairs(int n) {
  std::string names, dependencies;
  for (int i = 0; i < n; ++i) {
    const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
    names += (i ? "," : "") + a + "," + b;
    dependencies += a + "->" + b + "\n" + b + "->" + a + "\n";
  }
  return names + "\n\n" + dependencies;
}

TEST(NormalForms, ManyKeysAndEveryNamePrime) {
  struct Case {
    int pairs;
    NormalFormLimits limits;
    std::size_t keys;  // 0: not all found
  };
  const Case cases[] = {
      {6, {}, 64},
      {8, {}, 256},  // every key, though 2^16 subsets are more than the search may close
      {6, {.projected_cover = false}, 64},
      // The sets of up to 6 names are 2,510: past them, the search stops.
      {6, {.closures_per_component = 2600, .projected_cover = false}, 0},
      {24, {}, 0},  // 2^24 keys: some listed, and enough to know every name is prime
  };
  for (const Case& c : cases) {
    const Schema schema = parse(pairs(c.pairs));
    const Parts p = parts_of(schema);
    const auto g = grade_components(schema.components, schema.names.size(), p.lefts, p.rights, c.limits);
    SCOPED_TRACE(std::to_string(c.pairs) + " pairs" + (c.limits.projected_cover ? "" : ", subsets"));
    EXPECT_EQ(g[0].keys_complete, c.keys != 0);
    if (c.keys != 0) {
      EXPECT_EQ(g[0].keys.size(), c.keys);
    }
    EXPECT_GE(g[0].keys.size(), 2u);
    EXPECT_EQ(g[0].bcnf, false);
    EXPECT_EQ(g[0].third, true);
  }
  // A thousand such components of 16 names: each is decided, though the
  // file's budget does not list every key of them all.
  std::string many;
  std::string deps;
  for (int c = 0; c < 1000; ++c) {
    for (int i = 0; i < 8; ++i) {
      const std::string a = "a" + std::to_string(i) + "_" + std::to_string(c), b = "b" + std::to_string(i) + "_" + std::to_string(c);
      many += (i ? "," : "") + a + "," + b;
      deps += a + "->" + b + "\n" + b + "->" + a + "\n";
    }
    many += "\n";
  }
  const Schema schema = parse(many + "\n" + deps);
  const Parts p = parts_of(schema);
  const auto g = grade_components(schema.components, schema.names.size(), p.lefts, p.rights);
  EXPECT_TRUE(std::all_of(g.begin(), g.end(), [](const ComponentGrade& x) { return x.third == true && x.bcnf == false; }));
}

TEST(NormalForms, PastTheBudgetTheAnswersAreWhatWasFound) {
  // 20 names, no dependency among them but one: one key, all but n1. The
  // cover decides it at once; the subset search needs 2^20 closures to
  // know BCNF holds, and stops.
  std::string input;
  for (int i = 0; i < 20; ++i) input += (i ? "," : "") + std::string("n") + std::to_string(i);
  input += "\n\nn0->n1\n";
  const Schema schema = parse(input);
  const Parts p = parts_of(schema);
  const auto covered = grade_components(schema.components, schema.names.size(), p.lefts, p.rights);
  EXPECT_TRUE(covered[0].keys_complete);
  EXPECT_EQ(covered[0].keys.size(), 1u);
  EXPECT_EQ(covered[0].third, false);
  const auto g = grade_components(schema.components, schema.names.size(), p.lefts, p.rights, {.projected_cover = false});
  EXPECT_FALSE(g[0].keys_complete);
  EXPECT_EQ(g[0].keys.size(), 1u);  // found by shrinking
  EXPECT_EQ(g[0].bcnf, false);      // n0 -> n1, met among the first sets
  EXPECT_FALSE(g[0].third.has_value());
  const auto few = grade_components(schema.components, schema.names.size(), p.lefts, p.rights,
                                    {.closures_per_component = 1, .projected_cover = false});
  EXPECT_FALSE(few[0].bcnf.has_value());
  // A ring of 40 names in one component: every name is a key. The subset
  // search finds them as the singletons it looks at first; then every set
  // holds a key, and the search is done (it once closed all 2^40 sets).
  std::string ring;
  for (int i = 0; i < 40; ++i) ring += (i ? "," : "") + std::string("r") + std::to_string(i);
  ring += "\n\n";
  for (int i = 0; i < 40; ++i) ring += "r" + std::to_string(i) + "->r" + std::to_string((i + 1) % 40) + "\n";
  const Schema ring_schema = parse(ring);
  const Parts q = parts_of(ring_schema);
  for (const bool cover : {true, false}) {
    const auto r = grade_components(ring_schema.components, ring_schema.names.size(), q.lefts, q.rights,
                                    {.projected_cover = cover});
    EXPECT_TRUE(r[0].keys_complete);
    EXPECT_EQ(r[0].keys.size(), 40u);
    EXPECT_EQ(r[0].bcnf, true);
  }
}

// What holds in a component through names outside it: the cover eliminates
// them. Where it blows up (a_i -> o_i, b_i -> o_i, o_1..o_n -> c: 2^n
// ways to get c), the subset search takes over within its own budget.
TEST(NormalForms, ThroughNamesOutsideTheComponent) {
  const auto grade = [](const Schema& schema, NormalFormLimits limits = {}) {
    const Parts p = parts_of(schema);
    return grade_components(schema.components, schema.names.size(), p.lefts, p.rights, limits);
  };
  // A chain through names no component holds: A determines D.
  const Schema chain_schema = parse("A,D\nB,C\n\nA->B\nB->C\nC->D\n");
  const auto chain = grade(chain_schema, {.searched_names = 0});
  EXPECT_EQ(chain[0].keys.size(), 1u);
  EXPECT_TRUE(chain[0].holding_complete);
  ASSERT_EQ(size(chain[0].holding_lefts), 1u);
  EXPECT_EQ(chain_schema.names[at(chain[0].holding_lefts, 0)[0]], "A");
  for (int n : {4, 14}) {
    std::string component = "c", dependencies, outside;
    for (int i = 0; i < n; ++i) {
      const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i), o = "o" + std::to_string(i);
      component += "," + a + "," + b;
      dependencies += a + "->" + o + "\n" + b + "->" + o + "\n";
      outside += (i ? "," : "") + o;
    }
    const std::string input = component + "\n" + outside + "\n\n" + dependencies + outside + "->c\n";
    const Schema schema = parse(input);
    const auto g = grade(schema);
    const auto searched = grade(schema, {.projected_cover = false});
    SCOPED_TRACE(n);
    // One key, every a_i and b_i; half of them give c, so neither form holds.
    if (n == 4) {
      EXPECT_TRUE(g[0].keys_complete);
      EXPECT_EQ(g[0].keys.size(), 1u);
      EXPECT_EQ(g[0].third, false);
      EXPECT_EQ(grade_fault(schema, parts_of(schema), 0, g[0]), "");
    } else {
      // The cover gave up: the answers are the search's.
      EXPECT_EQ(g[0].keys, searched[0].keys);
      EXPECT_EQ(g[0].bcnf, searched[0].bcnf);
    }
    if (n != 14) continue;
    // Many such components, then one whose cover is small: it is graded
    // whatever the ones before it spent.
    std::string many_components, many_dependencies;
    for (int c = 0; c < 400; ++c) {
      std::string renamed = input;
      for (const char* prefix : {"a", "b", "o", "c"})
        for (std::size_t at = 0; (at = renamed.find(prefix, at)) != std::string::npos; at += 2)
          renamed.insert(at + 1, "_" + std::to_string(c) + "_");
      const std::size_t split = renamed.find("\n\n");
      many_components += renamed.substr(0, split + 1);
      many_dependencies += renamed.substr(split + 2);
    }
    const Schema many = parse(many_components + "x,y\n\n" + many_dependencies + "x->y\n");
    const auto last = grade(many).back();
    EXPECT_EQ(last.keys.size(), 1u);
    EXPECT_EQ(last.bcnf, true);
    EXPECT_EQ(last.third, true);
  }
}

}  // namespace
}  // namespace fdpreserve
