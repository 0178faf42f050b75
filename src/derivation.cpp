/*
 * Builds derivations: ordered steps, each adding names to a set Z inside one component. Growth
 * visits components that gained members, adds what the closure of their part of Z yields there,
 * and prunes the steps backwards to those a target needs. ClassRoutes instead follows
 * breadth-first routes between names of one class, searched on first use and kept within budgets.
 * Both mark membership with generation numbers, so raising a counter empties a set without
 * touching its array.
 */
#include "derivation.hpp"

#include <algorithm>

namespace fdpreserve {

// Runs until Z covers the target or no component is left to visit; a null target asks for the full
// growth. Extra components are numbered after the stored ones. The steps refer to ranges of the
// shared pools added_ and needs_, so the next call invalidates them.
void Growth::grow(std::span<const AttributeId> start, const std::span<const AttributeId>* target,
          const std::vector<std::vector<AttributeId>>& extra) {
  std::vector<GrowthStep>& steps = steps_;
  steps.clear();
  added_.clear();
  needs_.clear();
  ++z_generation_;
  z_.clear();
  std::vector<std::uint32_t>& work = work_;
  work.clear();
  // Queued components carry this growth's stamp.
  const std::size_t own = size(components_);
  if (queued_.size() < own + extra.size()) queued_.resize(own + extra.size(), 0);
  if (goal_.size() < own + extra.size()) goal_.resize(own + extra.size(), 0);
  const std::size_t stamp = z_generation_ + 1;
  // A goal (see below) is waiting for Z to gain one of its members, or
  // listed to be tried.
  const std::size_t waiting = 2 * z_generation_, listed = waiting + 1;
  const auto queue = [&](std::uint32_t c) {
    if (queued_[c] != stamp) queued_[c] = stamp, work.push_back(c);
  };
  const auto component = [&](std::size_t c) -> std::span<const AttributeId> {
    if (c < own) return at(components_, c);
    return extra[c - own];
  };
  std::vector<std::vector<std::uint32_t>> extra_holding;
  if (!extra.empty()) {
    extra_holding.resize(n_);
    for (std::size_t e = 0; e < extra.size(); ++e)
      for (AttributeId id : extra[e]) extra_holding[id].push_back(static_cast<std::uint32_t>(own + e));
  }
  const auto add = [&](AttributeId id) {
    if (in_z_[id] == z_generation_) return;
    in_z_[id] = z_generation_;
    z_.push_back(id);
    for (std::uint32_t c : at(holding_, id)) {
      queue(c);
      if (goal_[c] == waiting) goal_[c] = listed, dirty_goals_.push_back(c);
    }
    if (!extra_holding.empty())
      for (std::uint32_t c : extra_holding[id]) queue(c);
  };
  const auto covered = [&] {
    return target && std::all_of(target->begin(), target->end(), [&](AttributeId y) { return in_z_[y] == z_generation_; });
  };
  for (AttributeId id : start) add(id);
  // What dependencies with empty left sides give reaches every
  // component, whatever Z holds.
  if (!empty_left_.empty())
    for (std::size_t c = 0; c < own + extra.size(); ++c) queue(static_cast<std::uint32_t>(c));
  const auto visit = [&](std::uint32_t c) {
    const auto members = component(c);
    std::vector<AttributeId>& from = from_;
    std::vector<AttributeId>& wanted = wanted_;
    from.clear();
    wanted.clear();
    for (AttributeId id : members) (in_z_[id] == z_generation_ ? from : wanted).push_back(id);
    if (wanted.empty() || (from.empty() && empty_left_.empty())) return;
    // Members of a part of the cycles that Z meets here: one step, which
    // needs only those meetings.
    ++class_generation_;
    for (AttributeId id : from) {
      class_seen_[class_[id]] = class_generation_;
      // One member stands for its class: the last one in from is kept, and each name of that class
      // added below needs just that one.
      class_member_[class_[id]] = id;
    }
    const auto open_step = [&] {
      return GrowthStep{c, pool_size(added_), 0, pool_size(needs_), 0};
    };
    GrowthStep by_class = open_step();
    std::vector<AttributeId>& rest = rest_;
    rest.clear();
    for (AttributeId id : wanted) {
      if (class_seen_[class_[id]] != class_generation_) {
        rest.push_back(id);
        continue;
      }
      added_.push_back(id);
      needs_.push_back(class_member_[class_[id]]);
    }
    by_class.added_size = by_class.needs_size = pool_size(added_) - by_class.added_at;
    // Opened only now: both steps draw on the same pools, and this one's ranges must begin where
    // the first one's end.
    GrowthStep by_closure = open_step();
    if (!rest.empty()) {
      close(from, rest);
      for (AttributeId id : rest)
        if (reached_[id] == generation_) added_.push_back(id);
      by_closure.added_size = pool_size(added_) - by_closure.added_at;
      // The closure does not tell which members it used, so the step claims all of from as its
      // needs.
      if (by_closure.added_size != 0) needs_.insert(needs_.end(), from.begin(), from.end());
      by_closure.needs_size = pool_size(needs_) - by_closure.needs_at;
    }
    for (const GrowthStep& step : {by_class, by_closure}) {
      if (step.added_size == 0) continue;
      // The names enter Z only here, after both steps are settled, so neither step has names found
      // in this visit among its needs.
      for (AttributeId id : added(step)) add(id);
      steps.push_back(step);
    }
  };
  // The components that hold a target are the only places where it can
  // enter Z: while they are few and small, each is tried first whenever Z
  // gains one of its members. A goal is tried at most once per member
  // that enters, so the goals cost at most kGoalSize^2 member scans per
  // growth, and a target a step away is found without a walk.
  constexpr std::size_t kGoalSize = 256;
  dirty_goals_.clear();
  if (target && extra.empty()) {
    std::size_t total = 0;
    for (AttributeId y : *target)
      for (std::uint32_t c : at(holding_, y)) total += at(components_, c).size();
    if (total <= kGoalSize)
      for (AttributeId y : *target)
        for (std::uint32_t c : at(holding_, y))
          if (goal_[c] != listed) goal_[c] = listed, dirty_goals_.push_back(c);
  }
  while (!covered()) {
    if (!dirty_goals_.empty()) {
      const std::uint32_t c = dirty_goals_.back();
      dirty_goals_.pop_back();
      // Set before the visit, so that a name the visit itself adds can list this component again.
      goal_[c] = waiting;  // tried again once Z gains one of its members
      visit(c);
      continue;
    }
    if (work.empty()) break;
    const std::uint32_t c = work.back();
    work.pop_back();
    queued_[c] = 0;
    visit(c);
  }
}

// A closure stopped by the cap has still found only true members, so a first growth with short
// closures can succeed cheaply. It is repeated without a cap only when the target was missed and
// some closure was cut short; otherwise a second run would find nothing more.
void Growth::derive(std::span<const AttributeId> start, std::span<const AttributeId> target) {
  constexpr std::size_t kShortClosure = 256;
  work_cap_ = kShortClosure;
  capped_ = false;
  grow(start, &target);
  work_cap_ = SIZE_MAX;
  const bool covered =
      std::all_of(target.begin(), target.end(), [&](AttributeId y) { return in_z_[y] == z_generation_; });
  if (!covered && capped_) grow(start, &target);
  keep_needed_by(target);
}

// Walks the steps backwards, keeping names that the target or a later kept step needs. With steps
// adding {b} from {a}, {c, d} from {b} and {e} from {a}, and the target {c}, the last goes, the
// second shrinks to {c} and marks b, and so the first stays.
void Growth::keep_needed_by(std::span<const AttributeId> target) {
  ++need_generation_;
  for (AttributeId id : target) needed_[id] = need_generation_;
  std::size_t kept = steps_.size();  // kept steps gather at the end, in order
  for (std::size_t i = steps_.size(); i-- > 0;) {
    GrowthStep step = steps_[i];
    std::uint32_t size = 0;
    for (std::uint32_t j = 0; j < step.added_size; ++j) {
      const AttributeId id = added_[step.added_at + j];
      if (needed_[id] == need_generation_) added_[step.added_at + size++] = id;
    }
    if (size == 0) continue;
    step.added_size = size;
    for (std::uint32_t j = 0; j < step.needs_size; ++j) needed_[needs_[step.needs_at + j]] = need_generation_;
    // kept is above i here, so the move lands on this step's own place or on one already read,
    // never on one still to come.
    steps_[--kept] = step;
  }
  steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(kept));
}

// Leaves its result as marks in reached_. It stops once every wanted name is reached or the work
// cap is passed, so a name outside wanted may lack its mark although the closure holds it.
void Growth::close(const std::vector<AttributeId>& from, const std::vector<AttributeId>& wanted) {
  if (size(uses_) != n_) {
    uses_ = sets_holding(lefts_, n_);
    counters_.resize(size(lefts_));
  }
  ++generation_;
  std::size_t left = wanted.size();
  std::vector<AttributeId>& pending = pending_;
  pending.clear();
  ++want_generation_;
  if (want_.size() < n_) want_.assign(n_, 0);
  for (AttributeId id : wanted) want_[id] = want_generation_;
  const auto reach = [&](AttributeId id) {
    if (reached_[id] == generation_) return;
    reached_[id] = generation_;
    pending.push_back(id);
    if (want_[id] == want_generation_) --left;
  };
  for (AttributeId id : from) reach(id);
  for (std::uint32_t k : empty_left_)
    for (AttributeId r : at(rights_, k)) reach(r);
  std::size_t work = 0;
  while (!pending.empty() && left != 0) {
    const AttributeId a = pending.back();
    pending.pop_back();
    if ((work += at(uses_, a).size()) > work_cap_) {
      capped_ = true;  // what was reached so far is in the closure all the same
      return;
    }
    for (std::uint32_t k : at(uses_, a)) {
      // A counter from an older closure is reloaded with the size of the left side on first touch,
      // so starting a closure costs nothing per dependency.
      if (counters_[k].first != generation_) counters_[k] = {generation_, lefts_.starts[k + 1] - lefts_.starts[k]};
      if (--counters_[k].second == 0)
        for (AttributeId r : at(rights_, k)) reach(r);
    }
  }
}

// For each right name not yet in Z, follows a route from a left name of the same class. False
// means some name got no route, because none exists or the budget refused the search; steps may
// then hold part of a derivation.
bool ClassRoutes::derive(std::span<const AttributeId> left, std::span<const AttributeId> right, std::vector<Step>& steps) {
  steps.clear();
  ++z_generation_;
  for (AttributeId x : left) in_z_[x] = z_generation_;
  for (AttributeId y : right) {
    if (in_z_[y] == z_generation_) continue;
    const std::uint32_t tree = routes_to(y);
    if (tree == kNoRoutes) return false;
    if (by_component(class_[y])) {
      if (!walk_by_component(left, y, steps)) return false;
      continue;
    }
    const std::uint32_t part = class_[y];
    AttributeId from = kNoAttribute;
    for (AttributeId x : left)
      if (class_[x] == part && hop(tree, part, place_[x]).component != kNoComponent) {
        from = x;
        break;
      }
    if (from == kNoAttribute) return false;
    // With components c0 = {x, m} and c1 = {m, y}, the route from x gives the steps (c0, m) and
    // (c1, y). A name Z already has is passed through without a step.
    for (AttributeId a = from; a != y;) {
      const Hop next = hop(tree, part, place_[a]);
      a = next.next;
      if (in_z_[a] == z_generation_) continue;
      in_z_[a] = z_generation_;
      steps.push_back({next.component, a});
    }
  }
  return true;
}

// Here tree_at_[y] is an offset into trees_at_, where the trees run parallel to the components
// that hold y. The shortest distance over the left names of y's class, their components and those
// trees wins; a tie goes to the first found.
bool ClassRoutes::walk_by_component(std::span<const AttributeId> left, AttributeId y, std::vector<Step>& steps) {
  const auto into = at(holding_, y);
  const std::uint32_t* trees = trees_at_.data() + tree_at_[y];
  std::uint32_t best = kNoComponent, distance = kFar;
  const std::uint32_t* words = nullptr;
  for (std::size_t j = 0; j < into.size(); ++j) {
    const std::uint32_t* tree = trees_into_[trees[j]].get();
    for (AttributeId x : left)
      if (class_[x] == class_[y])
        for (std::uint32_t c : at(holding_, x))
          if (tree[3 * c] < distance) distance = tree[3 * c], best = c, words = tree;
  }
  if (best == kNoComponent) return false;
  // Each component on the way holds the member the route came in by, which
  // Z has, and the one it leaves by; the last holds y.
  const auto add = [&](std::uint32_t c, AttributeId a) {
    if (in_z_[a] == z_generation_) return;
    in_z_[a] = z_generation_;
    steps.push_back({c, a});
  };
  std::uint32_t c = best;
  for (; words[3 * c] != 0; c = words[3 * c + 2]) add(c, words[3 * c + 1]);
  add(c, y);
  return true;
}

// A packed word holds the component in its high half and the next name's place within the class in
// its low half: component 3 and place 5 make 0x00030005. Both forms come out as the same Hop, with
// kNoComponent for no route and kNoComponent - 1 for the target itself.
ClassRoutes::Hop ClassRoutes::hop(std::uint32_t tree, std::uint32_t part, std::uint32_t place) const {
  const Tree& t = trees_[tree];
  if (!t.packed) return {t.words[2 * place], t.words[2 * place + 1]};
  const std::uint32_t word = t.words[place];
  const std::uint32_t component = word >> 16;
  if (component == kPackedUnreached) return {kNoComponent, kNoAttribute};
  if (component == kPackedTarget) return {kNoComponent - 1, at(members_, part)[word & 0xFFFF]};
  return {component, at(members_, part)[word & 0xFFFF]};
}

// Answers from tree_at_ after the first call, failures included, so a name refused for budget is
// not tried again. The value is an index into trees_ or, for a class routed by component, an
// offset into trees_at_; by_component tells which.
std::uint32_t ClassRoutes::routes_to(AttributeId y) {
  if (tree_at_[y] != kUnknown) return tree_at_[y];
  const auto part = at(members_, class_[y]);
  if (part.size() < 2) return tree_at_[y] = kNoRoutes;
  if (by_component(class_[y])) return routes_by_component(y) ? tree_at_[y] : (tree_at_[y] = kNoRoutes);
  const bool packed = size(components_) < kPacked && part.size() < kPacked;
  const std::size_t words = packed ? part.size() : 2 * part.size();
  if (!afford(words)) return tree_at_[y] = kNoRoutes;
  std::vector<Hop>& tree = search_tree_;
  tree.assign(part.size(), Hop{kNoComponent, kNoAttribute});
  tree[place_[y]] = {kNoComponent - 1, y};  // y's own route is empty: marked reached
  ++search_;
  queue_.assign(1, y);
  for (std::size_t head = 0; head < queue_.size(); ++head) {
    const AttributeId a = queue_[head];
    for (std::uint32_t c : at(holding_, a)) {
      if (seen_[c] == search_) continue;
      seen_[c] = search_;
      const auto members = at(components_, c);
      scanned_ += members.size();
      for (AttributeId b : members)
        if (class_[b] == class_[y] && tree[place_[b]].component == kNoComponent) {
          // The search runs outward from y, so b stores the way back: through c to a, one hop
          // nearer to y.
          tree[place_[b]] = {c, a};
          queue_.push_back(b);
        }
    }
  }
  Tree kept{std::unique_ptr<std::uint32_t[]>(new std::uint32_t[words]), packed};
  for (std::size_t i = 0; i < part.size(); ++i) {
    const Hop h = tree[i];
    if (!packed) {
      kept.words[2 * i] = h.component;
      kept.words[2 * i + 1] = h.next;
    } else if (h.component == kNoComponent) {
      kept.words[i] = kPackedUnreached << 16;
    } else {
      const std::uint32_t component = h.component == kNoComponent - 1 ? kPackedTarget : h.component;
      kept.words[i] = component << 16 | place_[h.next];
    }
  }
  trees_.push_back(std::move(kept));
  tree_at_[y] = static_cast<std::uint32_t>(trees_.size() - 1);
  return tree_at_[y];
}

bool ClassRoutes::afford(std::size_t words) {
  // A search scans at most the components' total size: it is started
  // only while the scans so far leave that much of their budget.
  if (words_ + words > word_budget_ || scanned_ + components_.ids.size() > scan_budget_) return false;
  words_ += words;
  return true;
}

bool ClassRoutes::routes_by_component(AttributeId y) {
  const std::uint32_t part = class_[y];
  const std::size_t list = trees_at_.size();
  for (std::uint32_t into : at(holding_, y)) {
    // The key joins component and class, so names of one class in one component share a tree.
    const auto [found, made] = tree_into_.try_emplace(std::uint64_t{into} << 32 | part, 0);
    if (made) {
      const std::size_t words = 3 * size(components_);
      if (!afford(words)) {
        tree_into_.erase(found);
        // Undoes this name's partial list, as the erase did the entry without a tree; trees
        // finished earlier stay for other names to use.
        trees_at_.resize(list);
        return false;
      }
      trees_into_.emplace_back(new std::uint32_t[words]);
      find_into(into, part, trees_into_.back().get());
      found->second = static_cast<std::uint32_t>(trees_into_.size() - 1);
    }
    trees_at_.push_back(found->second);
  }
  tree_at_[y] = static_cast<std::uint32_t>(list);
  return true;
}

// Fills three words per component: its distance, the member the route leaves by, and the next
// component. The last two stay unwritten for into itself and for components left at kFar, so the
// distance must be read first.
void ClassRoutes::find_into(std::uint32_t into, std::uint32_t part, std::uint32_t* words) {
  // Breadth first from `into`: a component first reached from a member of
  // one at distance d is at distance d + 1, and its route leaves by that
  // member to that component.
  const std::size_t count = size(components_);
  for (std::size_t c = 0; c < count; ++c) words[3 * c] = kFar;
  ++search_;
  words[3 * into] = 0;
  queue_.assign(1, into);
  for (std::size_t head = 0; head < queue_.size(); ++head) {
    const std::uint32_t c = queue_[head];
    const auto members = at(components_, c);
    scanned_ += members.size();
    for (AttributeId m : members) {
      if (class_[m] != part || left_by_[m] == search_) continue;
      left_by_[m] = search_;
      for (std::uint32_t next : at(holding_, m))
        if (words[3 * next] == kFar) {
          words[3 * next] = words[3 * c] + 1, words[3 * next + 1] = m, words[3 * next + 2] = c;
          queue_.push_back(next);
        }
    }
  }
}

}  // namespace fdpreserve
