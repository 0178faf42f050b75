#include "explain.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "component_lookup.hpp"
#include "engine.hpp"
#include "graph.hpp"
#include "schema.hpp"

namespace fdpreserve {
namespace {

// ---- reading with positions ------------------------------------------------
//
// The same rules as the reader (reader.cpp), one byte at a time, keeping
// where things are and noticing likely mistakes. The tests hold the two to
// the same result on every input.

struct Reading {
  Interner interner;
  IdSetList components;  // each sorted, each name once
  std::vector<Position> component_at;
  IdSetList lefts, rights;  // dependency k's sides
  std::vector<Position> dependency_at;
  std::vector<Warning> warnings;
};

// Keeps at most this many warnings of one kind, then says how many more.
constexpr std::size_t kWarningsPerKind = 20;

class Warnings {
 public:
  explicit Warnings(std::vector<Warning>& out) : out_(out) {}
  void add(Position at, std::string_view kind, std::string message) {
    std::size_t& count = counts_[std::string(kind)];
    if (++count <= kWarningsPerKind) out_.push_back({at, std::string(kind), std::move(message)});
  }
  void finish() {
    for (const auto& [kind, count] : counts_)
      if (count > kWarningsPerKind)
        out_.push_back({{0, 0}, kind, std::to_string(count - kWarningsPerKind) + " more like these"});
  }

 private:
  std::vector<Warning>& out_;
  std::map<std::string, std::size_t> counts_;
};

std::string shown(std::string_view name) {
  std::string text = "\"";
  for (const char c : name) {
    if (c == '\n') text += "\\n";
    else if (c == '\r') text += "\\r";
    else if (c == '\t') text += "\\t";
    else text += c;
  }
  return text + "\"";
}

Reading read_with_positions(std::string_view text) {
  enum class Phase { ComponentStart, ComponentName, LeftStart, LeftName, RightStart, RightName };
  Reading r;
  Warnings warnings(r.warnings);
  Phase phase = Phase::ComponentStart;
  Position at, name_at, line_at, dependency_at, last_comma;
  std::string name;
  std::vector<AttributeId> set, left;
  bool dependency_open = false;  // something of the next dependency was read
  bool arrow_in_components = false;
  Position arrow_at;
  std::set<std::pair<int, AttributeId>> noticed;  // (kind, name) already warned about

  enum Where { kComponent, kLeft, kRight };
  const auto take = [&](Where where) {
    const AttributeId id = intern(r.interner, name);
    set.push_back(id);
    const auto once = [&](int kind) { return noticed.insert({kind, id}).second; };
    // Most names hold none of the bytes that the checks below look for:
    // one pass tells, instead of a search for each.
    const bool suspect = std::any_of(name.begin(), name.end(), [](char b) {
      return b == '\r' || b == '\n' || b == '=' || b == '-' || b == '\xe2';
    });
    const bool spaced = !name.empty() && (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t');
    if (name.empty()) {
      if (once(0)) warnings.add(name_at, "empty-name", "an empty name (two separators in a row, or a separator at an end)");
    } else if (suspect || spaced) {
      if (name.find('\r') != std::string::npos && once(1))
        warnings.add(name_at, "crlf", "the name " + shown(name) + " holds a carriage return: CR LF line ends?");
      if (spaced && once(2))
        warnings.add(name_at, "space", "the name " + shown(name) + " begins or ends with a space or tab, which is part of it");
      if ((name.find("=>") != std::string::npos || name.find("\xe2\x86\x92") != std::string::npos) && once(3))
        warnings.add(name_at, "arrow-lookalike", "the name " + shown(name) + " holds \"=>\" or \"\xe2\x86\x92\"; the arrow is \"->\"");
      if (where == kLeft && name.find('\n') != std::string::npos && once(4))
        warnings.add(name_at, "blank-line",
                     "the left-side name " + shown(name) + " runs over a line end: an empty line or a line without \"->\" ran into the next dependency");
      if (where == kComponent && !arrow_in_components && name.find("->") != std::string::npos) {
        arrow_in_components = true;
        arrow_at = name_at;
      }
    }
    name.clear();
  };
  const auto close_component = [&] {
    make_set(set);
    append(r.components, set);
    r.component_at.push_back(line_at);
    set.clear();
  };
  const auto close_dependency = [&] {
    make_set(set);
    append(r.lefts, left);
    append(r.rights, set);
    r.dependency_at.push_back(dependency_at);
    set.clear();
    left.clear();
    dependency_open = false;
  };

  for (const char c : text) {
    switch (phase) {
      case Phase::ComponentStart:
        if (at.column == 1) line_at = at;
        if (c == '\n') {
          if (!set.empty())
            warnings.add(last_comma, "trailing-comma",
                         "a component line that ends in \",\" ended the components and was dropped");
          set.clear();
          phase = Phase::LeftStart;
          break;
        }
        phase = Phase::ComponentName;
        name_at = at;
        [[fallthrough]];
      case Phase::ComponentName:
        if (c == ',') {
          take(kComponent);
          last_comma = at;
          phase = Phase::ComponentStart;
        } else if (c == '\n') {
          take(kComponent);
          close_component();
          phase = Phase::ComponentStart;
        } else {
          name += c;
        }
        break;
      case Phase::LeftStart:
        if (!dependency_open) {
          dependency_open = true;
          dependency_at = at;
        }
        if (c == '>') {
          make_set(set);
          std::swap(left, set);
          set.clear();
          phase = Phase::RightStart;
          break;
        }
        phase = Phase::LeftName;
        name_at = at;
        [[fallthrough]];
      case Phase::LeftName:
        if (c == ',' || c == '-') {
          take(kLeft);
          phase = Phase::LeftStart;
        } else {
          name += c;
        }
        break;
      case Phase::RightStart:
        if (c == '\n') {
          close_dependency();
          phase = Phase::LeftStart;
          break;
        }
        phase = Phase::RightName;
        name_at = at;
        [[fallthrough]];
      case Phase::RightName:
        if (c == ',') {
          take(kRight);
          phase = Phase::RightStart;
        } else if (c == '\n') {
          take(kRight);
          close_dependency();
          phase = Phase::LeftStart;
        } else {
          name += c;
        }
        break;
    }
    if (c == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  switch (phase) {
    case Phase::ComponentName:
      take(kComponent);
      close_component();
      break;
    case Phase::RightName:
      take(kRight);
      close_dependency();
      break;
    case Phase::RightStart:
      close_dependency();
      break;
    case Phase::LeftName:
      take(kLeft);  // not kept, but a mistake in it is worth telling
      [[fallthrough]];
    case Phase::LeftStart:
      if (dependency_open)
        warnings.add(dependency_at, "unfinished", "the input ends inside a left side; that dependency was dropped");
      break;
    case Phase::ComponentStart:
      break;
  }
  const bool no_dependency_section = phase == Phase::ComponentStart || phase == Phase::ComponentName;
  if (no_dependency_section && arrow_in_components)
    warnings.add(arrow_at, "no-dependencies",
                 "there is no empty line, so every line was read as a component, yet this one holds \"->\"");

  // Attributes of dependencies that no component holds.
  // Repeated components: equal neighbours once sorted by content.
  {
    std::vector<std::uint32_t> order(size(r.components));
    for (std::size_t c = 0; c < order.size(); ++c) order[c] = static_cast<std::uint32_t>(c);
    const auto content = [&](std::uint32_t c) { return fdpreserve::at(r.components, c); };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const auto x = content(a), y = content(b);
      const bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
      const bool more = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end());
      return less || (!more && a < b);
    });
    for (std::size_t i = 1, first = 0; i < order.size(); ++i) {
      const auto x = content(order[first]), y = content(order[i]);
      if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) {
        first = i;
        continue;
      }
      warnings.add(r.component_at[order[i]], "duplicate-component",
                   "the same component as line " + std::to_string(r.component_at[order[first]].line));
    }
  }
  std::vector<bool> in_component(r.interner.names.size(), false);
  for (AttributeId id : r.components.ids) in_component[id] = true;
  std::vector<bool> told(r.interner.names.size(), false);
  for (std::size_t k = 0; k < size(r.lefts); ++k)
    for (const auto side : {fdpreserve::at(r.lefts, k), fdpreserve::at(r.rights, k)})
      for (AttributeId id : side)
        if (!in_component[id] && !told[id]) {
          told[id] = true;
          warnings.add(r.dependency_at[k], "outside", "the attribute " + shown(r.interner.names[id]) + " is in no component");
        }
  warnings.finish();
  std::stable_sort(r.warnings.begin(), r.warnings.end(), [](const Warning& a, const Warning& b) {
    return std::pair(a.at.line, a.at.column) < std::pair(b.at.line, b.at.column);
  });
  return r;
}

// ---- certificates ----------------------------------------------------------

// The growth of Z through the components, with closures under all the
// dependencies, written plainly: it records every step, so that its result
// can be checked step by step.
class Growth {
 public:
  // `classes`: each attribute's part of the cycles of one-name left sides
  // (one_name_classes); a member of a part that Z meets in a component is
  // added without taking a closure.
  Growth(const IdSetList& components, const IdSetList& lefts, const IdSetList& rights, std::size_t attributes,
         std::vector<std::uint32_t> classes)
      : components_(components), lefts_(lefts), rights_(rights), n_(attributes),
        holding_(sets_holding(components, attributes)), uses_(sets_holding(lefts, attributes)),
        counters_(size(lefts)), reached_(attributes, 0), in_z_(attributes, 0), class_(std::move(classes)),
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
            const std::vector<std::vector<AttributeId>>& extra = {}) {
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
      GrowthStep by_closure = open_step();
      if (!rest.empty()) {
        close(from, rest);
        for (AttributeId id : rest)
          if (reached_[id] == generation_) added_.push_back(id);
        by_closure.added_size = pool_size(added_) - by_closure.added_at;
        if (by_closure.added_size != 0) needs_.insert(needs_.end(), from.begin(), from.end());
        by_closure.needs_size = pool_size(needs_) - by_closure.needs_at;
      }
      for (const GrowthStep& step : {by_class, by_closure}) {
        if (step.added_size == 0) continue;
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

  // A growth for a derivation needs only steps that are right, not the most
  // a closure could give: closures are first cut short after this much
  // work, and taken in full only if the growth then falls short.
  // The steps kept are left in steps().
  void derive(std::span<const AttributeId> start, std::span<const AttributeId> target) {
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

  const std::vector<AttributeId>& z() const { return z_; }
  const std::vector<GrowthStep>& steps() const { return steps_; }
  const Index& holding() const { return holding_; }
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
  void keep_needed_by(std::span<const AttributeId> target) {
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
      steps_[--kept] = step;
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(kept));
  }

  static std::uint32_t pool_size(const std::vector<AttributeId>& pool) {
    return static_cast<std::uint32_t>(pool.size());
  }

  // The closure of `from` under every dependency, as far as it reaches all
  // of `wanted`.
  void close(const std::vector<AttributeId>& from, const std::vector<AttributeId>& wanted) {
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
        if (counters_[k].first != generation_) counters_[k] = {generation_, lefts_.starts[k + 1] - lefts_.starts[k]};
        if (--counters_[k].second == 0)
          for (AttributeId r : at(rights_, k)) reach(r);
      }
    }
  }

  const IdSetList& components_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  std::size_t n_;
  Index holding_, uses_;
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
  std::vector<std::size_t> queued_, left_size_;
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
class ClassRoutes {
 public:
  struct Step {
    std::uint32_t component;
    AttributeId added;
  };

  ClassRoutes(const IdSetList& components, const Index& holding, const std::vector<std::uint32_t>& classes,
              std::size_t hop_budget, std::size_t scan_budget)
      : components_(components), holding_(holding), class_(classes),
        members_(group_by(classes, classes.empty() ? 0 : *std::max_element(classes.begin(), classes.end()) + 1)),
        place_(classes.size()), seen_(size(components), 0), in_z_(classes.size(), 0),
        tree_at_(classes.size(), kUnknown), hop_budget_(hop_budget), scan_budget_(scan_budget) {
    // All the room the budget allows, at once: pages never written cost
    // nothing, and a growing vector would copy every route found so far.
    hops_.reserve(hop_budget);
    for (std::size_t k = 0; k < size(members_); ++k) {
      const auto part = at(members_, k);
      for (std::size_t i = 0; i < part.size(); ++i) place_[part[i]] = static_cast<std::uint32_t>(i);
    }
  }

  // Steps that take Z from `left` to cover `right`, each adding one member;
  // false when some attribute of the right side has no route from the left.
  bool derive(std::span<const AttributeId> left, std::span<const AttributeId> right, std::vector<Step>& steps) {
    steps.clear();
    ++z_generation_;
    for (AttributeId x : left) in_z_[x] = z_generation_;
    for (AttributeId y : right) {
      if (in_z_[y] == z_generation_) continue;
      const Hop* tree = routes_to(y);
      if (tree == nullptr) return false;
      AttributeId from = kNoAttribute;
      for (AttributeId x : left)
        if (class_[x] == class_[y] && tree[place_[x]].component != kNoComponent) {
          from = x;
          break;
        }
      if (from == kNoAttribute) return false;
      for (AttributeId a = from; a != y;) {
        const Hop hop = tree[place_[a]];
        a = hop.next;
        if (in_z_[a] == z_generation_) continue;
        in_z_[a] = z_generation_;
        steps.push_back({hop.component, a});
      }
    }
    return true;
  }

 private:
  static constexpr std::uint32_t kNoComponent = UINT32_MAX;
  static constexpr AttributeId kNoAttribute = UINT32_MAX;
  // Where a member goes next on its route: through `component`, to `next`.
  struct Hop {
    std::uint32_t component;
    AttributeId next;
  };

  // The routes toward y, by place in y's part; nothing when there are none
  // or they are over the budget.
  const Hop* routes_to(AttributeId y) {
    if (tree_at_[y] != kUnknown) return tree_at_[y] == kNoRoutes ? nullptr : hops_.data() + tree_at_[y];
    const auto part = at(members_, class_[y]);
    // A search scans at most the components' total size: it is started
    // only while the scans so far leave that much of their budget.
    if (part.size() < 2 || hops_.size() + part.size() > hop_budget_ ||
        scanned_ + components_.ids.size() > scan_budget_) {
      tree_at_[y] = kNoRoutes;
      return nullptr;
    }
    const auto start = static_cast<std::uint32_t>(hops_.size());
    hops_.resize(hops_.size() + part.size(), Hop{kNoComponent, kNoAttribute});
    Hop* tree = hops_.data() + start;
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
            tree[place_[b]] = {c, a};
            queue_.push_back(b);
          }
      }
    }
    tree_at_[y] = start;
    return tree;
  }

  const IdSetList& components_;
  const Index& holding_;
  const std::vector<std::uint32_t>& class_;
  Index members_;  // the members of each part
  std::vector<std::uint32_t> place_;  // each attribute's place in its part
  std::vector<std::size_t> seen_;  // per component, the search that scanned it
  std::vector<std::size_t> in_z_;
  std::size_t search_ = 0, z_generation_ = 0;
  std::vector<Hop> hops_;
  static constexpr std::uint32_t kUnknown = UINT32_MAX, kNoRoutes = UINT32_MAX - 1;
  std::vector<std::uint32_t> tree_at_;  // per target, where its routes start in hops_
  std::vector<AttributeId> queue_;
  std::size_t hop_budget_, scan_budget_, scanned_ = 0;
};

}  // namespace

std::string_view status_name(Status status) {
  switch (status) {
    case Status::trivial: return "trivial";
    case Status::inside: return "inside";
    case Status::derived: return "derived";
    case Status::lost: return "lost";
  }
  return "";
}

bool Explanation::preserved() const {
  return std::none_of(dependencies.begin(), dependencies.end(),
                      [](const DependencyExplanation& d) { return d.status == Status::lost; });
}

void explain(std::string_view input, ExplanationSink& sink) {
  Reading read = read_with_positions(input);
  const std::size_t n = read.interner.names.size();
  // The engine decides from a Schema: the names and components move into
  // it; the dependencies are packed there too, and stay unpacked here for
  // the certificates.
  Schema schema;
  schema.names = std::move(read.interner.names);
  schema.components = std::move(read.components);
  for (std::size_t k = 0; k < size(read.lefts); ++k) append(schema.dependencies, at(read.lefts, k), at(read.rights, k));
  const std::vector<bool> preserved = preserved_each(schema);
  ComponentLookup lookup(schema.components, n);
  Growth growth(schema.components, read.lefts, read.rights, n, one_name_classes(read.lefts, read.rights, n));
  // Routes keep a hop (8 bytes) for up to four per name of the input, and
  // their searches scan up to sixteen components' members per name.
  const std::size_t names = read.lefts.ids.size() + read.rights.ids.size() + schema.components.ids.size();
  ClassRoutes routes(schema.components, growth.holding(), growth.classes(), 4 * names + 4096, 16 * names + 4096);
  std::vector<ClassRoutes::Step> route;

  // Names are listed in byte order: each id's rank in that order, once.
  std::vector<AttributeId> order(n);
  for (std::size_t id = 0; id < n; ++id) order[id] = static_cast<AttributeId>(id);
  std::sort(order.begin(), order.end(),
            [&](AttributeId a, AttributeId b) { return schema.names[a] < schema.names[b]; });
  std::vector<AttributeId> rank(n);
  for (std::size_t r = 0; r < n; ++r) rank[order[r]] = static_cast<AttributeId>(r);
  std::vector<AttributeId> sorted;
  const auto name_into = [&](Names& out, std::span<const AttributeId> ids) {
    sorted.assign(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(), [&](AttributeId a, AttributeId b) { return rank[a] < rank[b]; });
    out.resize(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) out[i].assign(schema.names[sorted[i]]);
  };

  std::vector<Names> components(size(schema.components));
  for (std::size_t c = 0; c < components.size(); ++c) name_into(components[c], at(schema.components, c));
  sink.begin(components, std::find(preserved.begin(), preserved.end(), false) == preserved.end());
  components = {};

  std::vector<std::size_t> lost;
  DependencyExplanation e;
  std::vector<AttributeId> z, missing;
  for (std::size_t k = 0; k < size(read.lefts); ++k) {
    const auto left = at(read.lefts, k), right = at(read.rights, k);
    e.index = k;
    e.at = read.dependency_at[k];
    name_into(e.left, left);
    name_into(e.right, right);
    e.closure.clear();
    e.missing.clear();
    if (std::includes(left.begin(), left.end(), right.begin(), right.end())) {
      e.status = Status::trivial;
    } else if (const auto c = lookup.one_holding(schema.components, left, right)) {
      e.status = Status::inside;
      e.component = *c;
    } else if (preserved[k]) {
      e.status = Status::derived;
      // Resized, not cleared: the names' strings keep their room from one
      // dependency to the next.
      if (routes.derive(left, right, route)) {
        e.steps.resize(route.size());
        for (std::size_t i = 0; i < e.steps.size(); ++i) {
          e.steps[i].component = route[i].component;
          name_into(e.steps[i].added, std::span<const AttributeId>(&route[i].added, 1));
        }
      } else {
        growth.derive(left, right);
        e.steps.resize(growth.steps().size());
        for (std::size_t i = 0; i < e.steps.size(); ++i) {
          e.steps[i].component = growth.steps()[i].component;
          name_into(e.steps[i].added, growth.added(growth.steps()[i]));
        }
      }
    } else {
      e.status = Status::lost;
      growth.grow(left, nullptr);
      z = growth.z();
      std::sort(z.begin(), z.end());
      missing.clear();
      std::set_difference(right.begin(), right.end(), z.begin(), z.end(), std::back_inserter(missing));
      name_into(e.closure, z);
      name_into(e.missing, missing);
      lost.push_back(k);
    }
    if (e.status != Status::derived) e.steps.clear();
    sink.dependency(e);
  }

  // The repair: X ∪ Y for each lost X -> Y, unless a component added for an
  // earlier one saves it already. Testing that costs a growth each, so past
  // a few hundred lost dependencies every one gets its component.
  constexpr std::size_t kTested = 256;
  std::vector<std::vector<AttributeId>> added;
  std::vector<char> in(n, 0);
  for (std::size_t k : lost) {
    const auto left = at(read.lefts, k), right = at(read.rights, k);
    if (lost.size() <= kTested && !added.empty()) {
      growth.grow(left, &right, added);
      for (AttributeId id : growth.z()) in[id] = 1;
      const bool saved = std::all_of(right.begin(), right.end(), [&](AttributeId y) { return in[y] != 0; });
      for (AttributeId id : growth.z()) in[id] = 0;
      if (saved) continue;
    }
    std::vector<AttributeId> both(left.begin(), left.end());
    both.insert(both.end(), right.begin(), right.end());
    make_set(both);
    if (std::find(added.begin(), added.end(), both) == added.end()) added.push_back(both);
  }
  std::vector<Names> repair(added.size());
  for (std::size_t r = 0; r < added.size(); ++r) name_into(repair[r], added[r]);
  sink.end(repair, read.warnings);
}

Explanation explain(std::string_view input) {
  struct Collect : ExplanationSink {
    Explanation out;
    void begin(const std::vector<Names>& components, bool) override { out.components = components; }
    void dependency(const DependencyExplanation& d) override { out.dependencies.push_back(d); }
    void end(const std::vector<Names>& repair, const std::vector<Warning>& warnings) override {
      out.repair = repair;
      out.warnings = warnings;
    }
  } collect;
  explain(input, collect);
  return std::move(collect.out);
}

}  // namespace fdpreserve
