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
    if (name.empty()) {
      if (once(0)) warnings.add(name_at, "empty-name", "an empty name (two separators in a row, or a separator at an end)");
    } else {
      if (name.find('\r') != std::string::npos && once(1))
        warnings.add(name_at, "crlf", "the name " + shown(name) + " holds a carriage return: CR LF line ends?");
      const char first = name.front(), last = name.back();
      if ((first == ' ' || first == '\t' || last == ' ' || last == '\t') && once(2))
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

  struct GrowthStep {
    std::size_t component;
    std::vector<AttributeId> added;
    std::vector<AttributeId> needs;  // what of Z the step's closure started from
  };

  // Grows Z from `start` through the given components (the file's and any
  // added ones), until `target` is covered or, without a target, to the
  // end. Returns the steps; Z is left in z().
  std::vector<GrowthStep> grow(std::span<const AttributeId> start, const std::span<const AttributeId>* target,
                               const std::vector<std::vector<AttributeId>>& extra = {}) {
    std::vector<GrowthStep> steps;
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
      GrowthStep by_class{c, {}, {}}, by_closure{c, {}, {}};
      std::vector<AttributeId>& rest = rest_;
      rest.clear();
      for (AttributeId id : wanted) {
        if (class_seen_[class_[id]] != class_generation_) {
          rest.push_back(id);
          continue;
        }
        by_class.added.push_back(id);
        by_class.needs.push_back(class_member_[class_[id]]);
      }
      if (!rest.empty()) {
        close(from, rest);
        for (AttributeId id : rest)
          if (reached_[id] == generation_) by_closure.added.push_back(id);
        if (!by_closure.added.empty()) by_closure.needs = from;
      }
      for (GrowthStep* step : {&by_class, &by_closure}) {
        if (step->added.empty()) continue;
        for (AttributeId id : step->added) add(id);
        steps.push_back(std::move(*step));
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
    return steps;
  }

  // A growth for a derivation needs only steps that are right, not the most
  // a closure could give: closures are first cut short after this much
  // work, and taken in full only if the growth then falls short.
  std::vector<GrowthStep> derive(std::span<const AttributeId> start, std::span<const AttributeId> target) {
    constexpr std::size_t kShortClosure = 256;
    work_cap_ = kShortClosure;
    capped_ = false;
    std::vector<GrowthStep> steps = grow(start, &target);
    work_cap_ = SIZE_MAX;
    const bool covered =
        std::all_of(target.begin(), target.end(), [&](AttributeId y) { return in_z_[y] == z_generation_; });
    if (!covered && capped_) steps = grow(start, &target);
    return needed_by(std::move(steps), target);
  }

  const std::vector<AttributeId>& z() const { return z_; }

 private:
  // Only what the target needs of a successful growth: a step is kept, with
  // the part of what it added that later kept steps or the target need, and
  // what it started from is needed in turn. Each kept step still adds only
  // what the closure of its start gives, and its start is there.
  std::vector<GrowthStep> needed_by(std::vector<GrowthStep> steps, std::span<const AttributeId> target) {
    ++need_generation_;
    for (AttributeId id : target) needed_[id] = need_generation_;
    std::vector<GrowthStep> kept;
    for (std::size_t i = steps.size(); i-- > 0;) {
      GrowthStep& step = steps[i];
      std::vector<AttributeId> added;
      for (AttributeId id : step.added)
        if (needed_[id] == need_generation_) added.push_back(id);
      if (added.empty()) continue;
      for (AttributeId id : step.needs) needed_[id] = need_generation_;
      step.added = std::move(added);
      kept.push_back(std::move(step));
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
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
  std::size_t need_generation_ = 0;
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
    e.steps.clear();
    e.closure.clear();
    e.missing.clear();
    if (std::includes(left.begin(), left.end(), right.begin(), right.end())) {
      e.status = Status::trivial;
    } else if (const auto c = lookup.one_holding(schema.components, left, right)) {
      e.status = Status::inside;
      e.component = *c;
    } else if (preserved[k]) {
      e.status = Status::derived;
      for (auto& step : growth.derive(left, right)) {
        e.steps.push_back({step.component, {}});
        name_into(e.steps.back().added, step.added);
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
