#pragma once
// Derivations for the explanation of a verdict: the steps that take Z from
// a dependency's left side to its right side, each step a component that
// adds what the closure of Z's part in it gives, and the final Z when the
// right side is not reached. Every step can be replayed by anyone with the
// textbook closure; nothing here decides a verdict (the engine does).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "graph.hpp"
#include "schema.hpp"

namespace fdpreserve {

// The growth of Z through the components, with closures under all the
// dependencies, written plainly: it records every step, so that its result
// can be checked step by step.
class Growth {
 public:
  // `holding`: for each attribute, the components that hold it.
  // `classes`: each attribute's part of the cycles of one-name left sides
  // (one_name_classes); a member of a part that Z meets in a component is
  // added without taking a closure.
  Growth(const IdSetList& components, const Index& holding, const IdSetList& lefts, const IdSetList& rights,
         std::size_t attributes, std::vector<std::uint32_t> classes)
      : components_(components), lefts_(lefts), rights_(rights), n_(attributes),
        holding_(holding), reached_(attributes, 0), in_z_(attributes, 0), class_(std::move(classes)),
        class_seen_(attributes, 0) {
    for (std::size_t k = 0; k < size(lefts); ++k)
      if (at(lefts, k).empty()) empty_left_.push_back(static_cast<std::uint32_t>(k));
  }

  // A step of a growth: what it added, and what of Z its closure started
  // from, as ranges of the growth's two pools (one allocation per growth,
  // not two per step).
  struct GrowthStep {
    std::size_t component;
    std::uint32_t added_at, added_size;
    std::uint32_t needs_at, needs_size;
  };

  // Grows Z from `start` through the given components (the file's and any
  // added ones), until `target` is covered or, without a target, to the
  // end. The steps are left in steps(), Z in z().
  void grow(std::span<const AttributeId> start, const std::span<const AttributeId>* target,
            const std::vector<std::vector<AttributeId>>& extra = {});

  // A growth for a derivation needs only steps that are right, not the most
  // a closure could give: closures are first cut short after a little
  // work, and taken in full only if the growth then falls short.
  // The steps kept are left in steps().
  void derive(std::span<const AttributeId> start, std::span<const AttributeId> target);

  const std::vector<AttributeId>& z() const { return z_; }
  const std::vector<GrowthStep>& steps() const { return steps_; }
  const std::vector<std::uint32_t>& classes() const { return class_; }
  std::span<const AttributeId> added(const GrowthStep& step) const {
    return {added_.data() + step.added_at, step.added_size};
  }

 private:
  // Only what the target needs of a successful growth: a step is kept, with
  // the part of what it added that later kept steps or the target need, and
  // what it started from is needed in turn. Each kept step still adds only
  // what the closure of its start gives, and its start is there.
  // Steps are filtered in place, their added ranges shrunk within the pool.
  void keep_needed_by(std::span<const AttributeId> target);

  static std::uint32_t pool_size(const std::vector<AttributeId>& pool) {
    return static_cast<std::uint32_t>(pool.size());
  }

  // The closure of `from` under every dependency, as far as it reaches all
  // of `wanted`.
  void close(const std::vector<AttributeId>& from, const std::vector<AttributeId>& wanted);

  const IdSetList& components_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  std::size_t n_;
  const Index& holding_;
  // For each attribute, the dependencies whose left side holds it, and a
  // counter per dependency: made by the first closure taken, since many
  // explanations take none.
  Index uses_;
  std::vector<std::uint32_t> empty_left_;
  std::vector<std::pair<std::size_t, std::size_t>> counters_;
  std::vector<std::size_t> reached_, in_z_, want_;
  std::size_t generation_ = 0, z_generation_ = 0, want_generation_ = 0;
  std::vector<AttributeId> z_;
  std::vector<std::uint32_t> class_;
  std::vector<std::size_t> class_seen_;
  std::vector<AttributeId> class_member_ = std::vector<AttributeId>(n_);
  std::size_t class_generation_ = 0;
  std::vector<std::size_t> needed_ = std::vector<std::size_t>(n_, 0);
  std::vector<std::size_t> queued_;
  std::size_t work_cap_ = SIZE_MAX;
  bool capped_ = false;
  std::vector<std::uint32_t> work_, dirty_goals_;
  std::vector<std::size_t> goal_;  // per component, its state as a goal of this growth
  std::vector<AttributeId> from_, wanted_, rest_, pending_;
  std::vector<GrowthStep> steps_;
  std::vector<AttributeId> added_, needs_;  // the steps' pools
  std::size_t need_generation_ = 0;
};

// Routes inside the parts of the cycles of one-name left sides: members of
// one part determine each other, so when a component holds a member a that
// Z has and a member b of a's part, one step through it adds b, with no
// closure taken. For a target y, a search from y through its part gives
// every member a shortest route of such steps to y; a dependency X -> y
// with a member of X on a route is then derived by walking it.
//
// The routes toward one target take a step per member of its part, and
// finding them a scan of the components that hold its part: many targets
// in one large part would cost their product. So the routes kept, and the
// searches made, are held to a budget in the size of the input; past it,
// and for targets the routes cannot reach, a growth derives.
//
// When the file has fewer components than the part has members, routes
// are kept between components instead: a tree into a component C tells,
// for every component, how many steps it is from C and the member by
// which a route leaves it. Every target that C holds shares that tree, so
// a part takes at most one search per component, fewer than per target.
// A dependency then starts from the left side's member nearest to one of
// the components that hold its target.
class ClassRoutes {
 public:
  struct Step {
    std::uint32_t component;
    AttributeId added;
  };

  ClassRoutes(const IdSetList& components, const Index& holding, const std::vector<std::uint32_t>& classes,
              std::size_t word_budget, std::size_t scan_budget)
      : components_(components), holding_(holding), class_(classes),
        members_(group_by(classes, classes.empty() ? 0 : *std::max_element(classes.begin(), classes.end()) + 1)),
        place_(classes.size()), seen_(size(components), 0), in_z_(classes.size(), 0), left_by_(classes.size(), 0),
        tree_at_(classes.size(), kUnknown), word_budget_(word_budget), scan_budget_(scan_budget) {
    for (std::size_t k = 0; k < size(members_); ++k) {
      const auto part = at(members_, k);
      for (std::size_t i = 0; i < part.size(); ++i) place_[part[i]] = static_cast<std::uint32_t>(i);
    }
  }

  // Steps that take Z from `left` to cover `right`, each adding one member;
  // false when some attribute of the right side has no route from the left.
  bool derive(std::span<const AttributeId> left, std::span<const AttributeId> right, std::vector<Step>& steps);

 private:
  static constexpr std::uint32_t kNoComponent = UINT32_MAX;
  static constexpr AttributeId kNoAttribute = UINT32_MAX;
  // Where a member goes next on its route: through `component`, to `next`.
  struct Hop {
    std::uint32_t component;
    AttributeId next;
  };

  // The routes toward y, by place in y's part: its tree in trees_, or
  // kNoRoutes when there are none or they are over the budget.
  std::uint32_t routes_to(AttributeId y);
  // Where the member at `place` goes next in a tree, for a target of `part`.
  Hop hop(std::uint32_t tree, std::uint32_t part, std::uint32_t place) const;
  // Whether the routes inside a part are kept between components.
  bool by_component(std::uint32_t part) const { return size(components_) < at(members_, part).size(); }
  // The trees into each component that holds y, listed from
  // trees_at_[tree_at_[y]]; false when they are over the budget.
  bool routes_by_component(AttributeId y);
  // Takes `words` of the budget for a search, if the budgets allow one.
  bool afford(std::size_t words);
  // The routes inside `part` into component `into`, as the words of a tree.
  void find_into(std::uint32_t into, std::uint32_t part, std::uint32_t* words);
  // Steps from the member of `left` nearest to a component that holds y;
  // false when none reaches one.
  bool walk_by_component(std::span<const AttributeId> left, AttributeId y, std::vector<Step>& steps);

  const IdSetList& components_;
  const Index& holding_;
  const std::vector<std::uint32_t>& class_;
  Index members_;  // the members of each part
  std::vector<std::uint32_t> place_;  // each attribute's place in its part
  std::vector<std::size_t> seen_;  // per component, the search that scanned it
  std::vector<std::size_t> in_z_;
  std::vector<std::size_t> left_by_;  // per member, the search that went on from it
  std::size_t search_ = 0, z_generation_ = 0;
  // The routes toward each target in an array of their own: found once,
  // never moved. A hop takes four bytes where the component and the next
  // member's place fit in two each (kPacked), else eight: the trees are
  // most of what an explanation holds, and they are read at random.
  struct Tree {
    std::unique_ptr<std::uint32_t[]> words;
    bool packed;
  };
  std::vector<Tree> trees_;
  // The trees into components, three words per component: the distance in
  // steps to the component the tree goes into (kFar: none), the member a
  // route leaves by, and the component it goes on to.
  std::vector<std::unique_ptr<std::uint32_t[]>> trees_into_;
  static constexpr std::uint32_t kFar = UINT32_MAX;
  std::vector<Hop> search_tree_;  // the tree being found
  // A packed hop: the component in the high half (or one of the two marks
  // below), the next member's place in the low half.
  static constexpr std::uint32_t kPacked = 0xFFFD;  // components and places below this pack
  static constexpr std::uint32_t kPackedUnreached = 0xFFFF, kPackedTarget = 0xFFFE;
  std::size_t words_ = 0;  // in all the trees
  static constexpr std::uint32_t kUnknown = UINT32_MAX, kNoRoutes = UINT32_MAX - 1;
  std::vector<std::uint32_t> tree_at_;  // per target, its tree in trees_, or its list in trees_at_
  std::vector<std::uint32_t> trees_at_;  // a list per target: its trees in trees_into_
  std::unordered_map<std::uint64_t, std::uint32_t> tree_into_;  // in trees_into_, by (component, part)
  std::vector<AttributeId> queue_;  // members, or components when by component
  std::size_t word_budget_, scan_budget_, scanned_ = 0;
};

}  // namespace fdpreserve
