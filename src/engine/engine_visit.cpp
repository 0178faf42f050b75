// A visit of a component: what it adds to Z, closure(Z ∩ c) ∩ c, taken
// only toward the members that may lead to the target. Invariant: a
// member enters Z by a visit only when the closure of the visit's start
// (its members in Z) reaches it, or a dependency whose left side the
// start holds gives it (one-step targets), or a member of its F-class is
// in the start. A closure taken up again has the same start and bounds as
// the one it continues, so what it reached is still its closure.
//
// Only a member that some right side holds can be added by a visit (by a
// closure, a one-step target or its F-class, which is a cycle of
// dependencies). A component whose other members only start dependencies
// (keys listed beside what they determine, say) is therefore first asked
// whether it has such a member outside Z: the list of those members is
// kept where it is at most half of the component (of 8 members or more:
// a smaller one is scanned at once), so that a visit costs at most twice
// that list before it knows it has nothing to add, and where it is more,
// the component's own scan costs at most twice the list.
// When such a component has a member to make, its members in Z are found
// from Z itself (a search in the component per name of Z) when Z is small
// beside the component, and its targets are its makeable members: a wide
// component with one makeable member then costs its list and Z's size per
// visit, not its width (checks from each of its M members would cost M^2).
//
// A makeable member that no left side holds (a sink) adds nothing to Z but
// itself, so it is worth making only when the check wants it. The list is
// therefore of the makeable members some left side holds, and the wanted
// sinks are found from the check's wanted names (a search in the component
// each), where that costs less than the component's scan: a hub {h, s1..sM}
// with h -> sk for each spoke, checked by K dependencies that each want a
// few spokes, costs those few per check, not M (K checks would cost K M).
// A growth toward every name (a run of one left side, or the closure a lost
// dependency's certificate lists) makes every sink.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <span>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine_core.hpp"

namespace fdpreserve::detail {

// A component of fewer than this many members keeps no lists: its visit
// scans it in at most kSparseFrom - 1 steps, where the lists would save a
// few of them, and the lists would take 12 bytes and more beside its 4
// bytes a member (a file of one-name components would double its size).
constexpr std::size_t kSparseFrom = 8;

void Engine::find_sparse_components() {
  sparse_components_.clear();
  sparse_makeable_ = {};
  sparse_sinks_ = {};
  if (!use_.sparse_components) return;
  std::vector<AttributeId> makeable, sinks;
  for (std::uint32_t c = 0; c < size(components_); ++c) {
    if (at(components_, c).size() < kSparseFrom) continue;
    makeable.clear();
    sinks.clear();
    for (AttributeId a : at(components_, c))
      if (!at(made_by_, a).empty() && !in_base(a)) (at(used_by_, a).empty() ? sinks : makeable).push_back(a);
    if (2 * makeable.size() > at(components_, c).size()) continue;
    sparse_components_.push_back(c);
    append(sparse_makeable_, makeable);
    append(sparse_sinks_, sinks);
  }
}

// Sink components. A name that no left side holds (a sink) adds nothing to
// any closure but itself, so a component whose members other than `a` are
// all sinks can give a check that reached `a` only sinks: worth a visit
// only when one of them is wanted. Each name's components are therefore
// listed with the others first, and a growth's walk from `a`, once it
// reaches the sink ones, visits only those that hold a wanted name, found
// from the wanted names' own components where they are fewer than the
// rest of the walk (so the walk never costs more than it did). A hub with
// K spokes {s, bk}, bk a sink, is then passed over in each check, where
// each check walked all K. A growth to the whole closure visits them all.
void Engine::order_sink_components() {
  const std::size_t n = n_;
  // Per component, its members that some left side holds: none, one, or
  // two and more (all that the test below tells apart).
  std::vector<std::uint8_t> others(size(components_), 0);
  const auto holds_left = [&](AttributeId b) { return !at(used_by_, b).empty(); };
  for (std::uint32_t c = 0; c < size(components_); ++c)
    for (AttributeId b : at(components_, c))
      if (others[c] < 2 && holds_left(b)) ++others[c];
  sink_count_ = ZeroedArray<std::uint32_t>(use_.sink_components ? n : 0);
  own_order_place_ = ZeroedArray<std::uint32_t>(use_.sink_components ? n : 0);
  own_orders_ = {};
  if (!use_.sink_components) return;
  // Most names have no sink component, or have them after the others
  // already in the lookup's order: they keep a count of zero bytes (which
  // costs no page) and the lookup's list. A name whose sink components
  // come before another gets a list of its own, which holds no more than
  // the lookup's.
  std::vector<std::uint32_t> own;
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<AttributeId>(i);
    const auto holding = lookup_.holding(a);
    const std::uint32_t self = holds_left(a) ? 1 : 0;
    const auto sink = [&](std::uint32_t c) { return others[c] <= self; };
    const auto first_sink = std::find_if(holding.begin(), holding.end(), sink);
    if (first_sink == holding.end()) continue;
    sink_count_[i] = static_cast<std::uint32_t>(std::count_if(first_sink, holding.end(), sink));
    if (std::all_of(first_sink, holding.end(), sink)) continue;
    own.clear();
    std::copy_if(holding.begin(), holding.end(), std::back_inserter(own), [&](std::uint32_t c) { return !sink(c); });
    std::copy_if(first_sink, holding.end(), std::back_inserter(own), sink);
    append(own_orders_, own);
    own_order_place_[i] = static_cast<std::uint32_t>(size(own_orders_));  // its place plus one
  }
}

std::span<const std::uint32_t> Engine::visit_order(AttributeId a) const {
  if (own_order_place_.empty() || own_order_place_[a] == 0) return lookup_.holding(a);
  return at(own_orders_, own_order_place_[a] - 1);
}

std::size_t Engine::useful_count(AttributeId a, std::size_t holding) const {
  return sink_count_.empty() ? holding : holding - sink_count_[a];
}

bool Engine::sink_components_wanted(AttributeId a, std::size_t rest) {
  std::size_t cost = 0;
  beside_.clear();
  for (UnitId u : wanted_units_) {
    if (in_z(u)) continue;
    for (std::uint32_t p = member_begin(u); p != member_end(u); ++p)
      for (std::uint32_t c : lookup_.holding(member_at(p))) {
        if (++cost > rest) {
          work_ += cost;
          return false;
        }
        const auto members = at(components_, c);
        if (std::binary_search(members.begin(), members.end(), a)) beside_.push_back(c);
      }
  }
  work_ += cost;
  return true;
}

std::uint32_t Engine::sparse_place(std::uint32_t c) const {
  const auto it = std::lower_bound(sparse_components_.begin(), sparse_components_.end(), c);
  if (it == sparse_components_.end() || *it != c) return kNone;
  return static_cast<std::uint32_t>(it - sparse_components_.begin());
}

// Whether a sparse component has nothing it could add toward the target:
// Z only grows and the target is fixed for a check, so that stays so.
bool Engine::nothing_to_make(std::uint32_t c, std::uint32_t place) {
  if (place == kNone) return false;
  const auto makeable = at(sparse_makeable_, place);
  work_ += makeable.size() + 1;
  if (std::any_of(makeable.begin(), makeable.end(), [&](AttributeId a) { return !in_z(unit_of(a)) && relevant(a); }))
    return false;
  const auto sinks = at(sparse_sinks_, place);
  if (toward_every_name()) {
    work_ += sinks.size();
    return std::all_of(sinks.begin(), sinks.end(), [&](AttributeId a) { return in_z(unit_of(a)); });
  }
  std::vector<AttributeId>& found = found_;
  found.clear();
  return wanted_sinks_into(c, found, at(components_, c).size()) && found.empty();
}

bool Engine::wanted_sinks_into(std::uint32_t c, std::vector<AttributeId>& out, std::size_t limit) {
  const auto component = at(components_, c);
  const std::size_t search = std::bit_width(component.size());
  // Every wanted unit looked at is paid, those in Z too: a check that
  // wants every name of the file looks past most of them in each visit.
  std::size_t spent = 0;
  for (UnitId u : wanted_units_) {
    if (++spent > limit) {
      work_ += spent;
      return false;
    }
    if (in_z(u)) continue;
    for (std::uint32_t p = member_begin(u); p != member_end(u); ++p) {
      spent += search;
      if (spent > limit) {
        work_ += spent;
        return false;
      }
      const AttributeId a = member_at(p);
      if (at(used_by_, a).empty() && !at(made_by_, a).empty() && !in_base(a) &&
          std::binary_search(component.begin(), component.end(), a))
        out.push_back(a);
    }
  }
  work_ += spent;
  return true;
}

void Engine::visit(std::uint32_t c) {
  assert(c < size(components_));
  if (done(c)) return;
  // Nothing entered Z since the last visit (a stamp of this growth, since
  // entered_ + 1 is above visits_from_): Z ∩ c is the same. This spares a
  // scan of a wide component for each of its members that Z holds.
  if (seen_entered_[c] == entered_ + 1) return;
  // (kNone where the component is not sparse, or the switch is off.)
  const std::uint32_t place = sparse_place(c);
  if (nothing_to_make(c, place)) {
    stamp_visit(c, kDone);
    return;
  }
  const auto component = at(components_, c);
  // What the visit has cost so far: its scan, or the split from Z.
  std::size_t scanned = split_cost(c, place);
  if (scanned == kNone) {
    scanned = component.size();
    work_ += component.size();
    start_.clear();
    targets_.clear();
    for (AttributeId a : component) {
      const UnitId u = unit_of(a);
      if (in_z(u)) {
        if (!in_base_unit(u)) start_.push_back(a);
      } else if (relevant(a)) {
        targets_.push_back(a);
      }
    }
  }
  if (targets_.empty()) {
    stamp_visit(c, kDone);
    return;
  }
  // The searches below need the start in order, as the component is.
  assert(std::is_sorted(start_.begin(), start_.end()));
  // Z ∩ c only grows: the same size means nothing new since the last visit.
  const bool unchanged = visited(c) && seen_size_[c] == start_.size();
  stamp_visit(c, static_cast<std::uint32_t>(start_.size()));
  if (start_.empty() || unchanged) return;
  // A start outside the left side reaches only the outer bound, which
  // grows with Z: the visit is stamped with its start, not done.
  if (bounds_.started() &&
      std::none_of(start_.begin(), start_.end(), [&](AttributeId a) { return bounds_.in_left(a); })) {
    work_ += start_.size() + targets_.size();
    std::erase_if(targets_, [&](AttributeId t) { return !bounds_.in_outer(t); });
    if (targets_.empty()) return;
  }

  // A member of an F-class that the start meets is in its closure.
  ReachBounds from;
  for (AttributeId a : start_) {
    from.add(label_[a]);
    if (units_.has_classes() && class_member_[units_.class_of(a)] == kNone) class_member_[units_.class_of(a)] = a;
  }
  std::size_t kept = 0;
  // Looking for one-step targets may cost a few times what the visit has
  // cost so far.
  std::size_t allowance = 4 * scanned;
  searches_left_ = 4 * scanned;
  last_maker_ = kNone;
  for (AttributeId t : targets_) {
    if (units_.has_classes() && class_member_[units_.class_of(t)] != kNone) {
      enter(unit_of(t), add_step({unit_of(class_member_[units_.class_of(t)])}), c, t);
    } else if (may_be_reached(label_[t], from) && !made_at_once(t, c, allowance)) {
      targets_[kept++] = t;
    }
  }
  if (units_.has_classes())
    for (AttributeId a : start_) class_member_[units_.class_of(a)] = kNone;
  targets_.resize(kept);
  if (targets_.empty()) return;

  ReachBounds toward;
  for (AttributeId t : targets_) toward.add(label_[t]);
  found_.clear();
  closure_.close(start_, targets_, toward, previous_left_, check_, found_);
  work_ += closure_.work();
  if (found_.empty()) return;
  std::vector<UnitId>& body = unit_scratch_;
  body.clear();
  for (AttributeId a : start_)
    if (may_reach_some(label_[a], toward)) body.push_back(unit_of(a));
  const std::uint32_t step = add_step(body, 0, closure_.work());
  for (AttributeId t : found_) enter(unit_of(t), step, c, t);
}

std::size_t Engine::split_cost(std::uint32_t c, std::uint32_t place) {
  if (place == kNone) return kNone;
  const auto component = at(components_, c);
  const std::size_t search = std::bit_width(component.size());
  // Z's members each cost a search; past the component's size, its scan
  // is cheaper, and what was spent is at most that much again.
  std::size_t spent = 0;
  start_.clear();
  for (UnitId u : z_units_) {
    if (in_base_unit(u)) continue;
    for (std::uint32_t p = member_begin(u); p != member_end(u); ++p) {
      spent += search;
      if (spent > component.size()) {
        work_ += spent;
        return kNone;
      }
      const AttributeId a = member_at(p);
      if (std::binary_search(component.begin(), component.end(), a)) start_.push_back(a);
    }
  }
  std::sort(start_.begin(), start_.end());
  // Only a member that a right side holds can be added: the rest are not
  // targets; and a sink only when it is wanted (or every name is).
  targets_.clear();
  const auto makeable = at(sparse_makeable_, place);
  for (AttributeId a : makeable)
    if (!in_z(unit_of(a)) && relevant(a)) targets_.push_back(a);
  work_ += spent + makeable.size();
  std::size_t sinks_cost = 0;
  if (toward_every_name()) {
    const auto sinks = at(sparse_sinks_, place);
    for (AttributeId a : sinks)
      if (!in_z(unit_of(a))) targets_.push_back(a);
    sinks_cost = sinks.size();
    work_ += sinks_cost;
  } else {
    const std::size_t before = work_;
    if (!wanted_sinks_into(c, targets_, component.size())) return kNone;
    sinks_cost = work_ - before;
  }
  // In the component's order, as a scan gives them.
  std::sort(targets_.begin(), targets_.end());
  return spent + makeable.size() + sinks_cost + 1;
}

bool Engine::made_at_once(AttributeId t, std::uint32_t c, std::size_t& allowance) {
  if (!use_.one_step) return false;
  for (std::uint32_t k : at(made_by_, t)) {
    const auto left = at(lefts_, k);
    // Targets of one visit often share their maker (X -> Y with Y wide):
    // the last one tested is not paid for again.
    if (k != last_maker_) {
      if (left.size() + 1 > allowance) return made_by_one_name(t, c);
      allowance -= left.size() + 1;
      last_maker_ = k;
      last_maker_holds_ = !left.empty() && std::all_of(left.begin(), left.end(), [&](AttributeId l) {
        // start_ is sorted: it is taken from a component in order.
        return in_base(l) || std::binary_search(start_.begin(), start_.end(), l);
      });
    }
    if (!last_maker_holds_) continue;
    enter_made(t, c, k);
    return true;
  }
  return false;
}

// Past the allowance, a target with many makers (a spoke of a hub, named
// by many dependencies) is still looked up among the makers of one name,
// which are sorted by that name: a search per name of the start, which is
// small where this matters; a search costs about the log of the makers,
// and a visit's searches are held to four times its scan again. A hub's
// start would otherwise take a closure that counts every dependency of the
// hub, for each spoke it visits.
bool Engine::made_by_one_name(AttributeId t, std::uint32_t c) {
  const auto one_name = one_name_makers(at(made_by_, t), lefts_);
  if (one_name.empty()) return false;
  const std::size_t cost = search_cost(one_name);
  for (AttributeId a : start_) {
    if (searches_left_ < cost) return false;
    searches_left_ -= cost;
    if (const auto found = made_from(one_name, lefts_, a); !found.empty()) {
      enter_made(t, c, found.front());
      return true;
    }
  }
  return false;
}

void Engine::enter_made(AttributeId t, std::uint32_t c, std::uint32_t k) {
  std::vector<UnitId>& body = unit_scratch_;
  body.clear();
  // The left side lies in the start or in the closure of the empty set;
  // only the start's names are what the step started from (a name of that
  // closure that no component holds never enters Z).
  for (AttributeId l : at(lefts_, k))
    if (!in_base(l)) body.push_back(unit_of(l));
  std::sort(body.begin(), body.end());
  body.erase(std::unique(body.begin(), body.end()), body.end());
  enter(unit_of(t), add_step(body), c, t);
}

}  // namespace fdpreserve::detail
