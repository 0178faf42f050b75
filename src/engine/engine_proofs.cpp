// What a proving engine keeps, and the proofs it gives. Invariant: each
// entry of a proof adds an attribute that its source may add once what
// the proof added before is in Z (see explain.hpp for the kinds of
// steps); a rule's proof cites only rules kept before it, and a unit's up
// lemmas only the up lemmas of members nearer its root, so citations
// never form a cycle.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "core/varint.hpp"
#include "engine/engine_core.hpp"

namespace fdpreserve::detail {

void Engine::show_entered(UnitId v, bool from_run) {
  if (from_run && proofs_->cited.has(v)) {
    show(Shown::dependency, proofs_->cited_by[v], proofs_->cited_attribute[v]);
    show_root(proofs_->cited_attribute[v]);
    return;
  }
  if (!in_z_.has(v)) {
    show_base(v);
    return;
  }
  const std::uint32_t step = producer_[v];
  if (step == kNone) throw std::logic_error("a unit of Z without a step");
  const std::uint32_t via = proofs_->via[v];
  if ((via & kViaLemma) != 0) {
    show(Shown::rule, via & ~kViaLemma, first_member(v));
    return;
  }
  // The members of the step's units that lie in its component: Z holds
  // them when the component adds what the closure of Z ∩ c gives.
  if (!units_.are_attributes()) {
    bool any = false;
    proofs_->body_units.clear();
    for (const UnitId u : step_body(step))
      if (several(u)) proofs_->body_units.add(u), any = true;
    if (any)
      for (AttributeId a : at(components_, via))
        if (proofs_->body_units.has(unit_of(a)) && !proofs_->shown.has(a)) show_member(a);
  }
  show(Shown::component, via, proofs_->entry[v]);
  show_root(proofs_->entry[v]);
}

void Engine::show_base(UnitId u) {
  if (!in_base_unit(u)) throw std::logic_error("a unit outside Z");
  const AttributeId a = units_.base_member(u);
  show(Shown::component, lookup_.holding(a)[0], a);
  show_root(a);
}

void Engine::start_proof(std::span<const AttributeId> given) {
  if (proofs_->shown.size() == 0) proofs_->shown = Marks(n_);
  proofs_->shown.clear();
  proofs_->shown_list.clear();
  for (AttributeId x : given) proofs_->shown.add(x);
  for (AttributeId x : given) show_root(x);
}

void Engine::shown_into(Proof& proof) const {
  proof.clear();
  // A step is a run of entries from one source: counted first, so that the
  // proof is made at its size.
  const std::vector<Shown>& shown = proofs_->shown_list;
  const auto step_of = [](const Shown& entry) {
    const ProofStep::By by = entry.kind == Shown::component    ? ProofStep::By::component
                             : entry.kind == Shown::dependency ? ProofStep::By::dependency
                                                               : ProofStep::By::lemma;
    return std::pair{by, lemma_id(entry.kind, entry.source)};
  };
  std::size_t steps = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) steps += i == 0 || step_of(shown[i]) != step_of(shown[i - 1]);
  proof.reserve(steps, shown.size());
  for (const Shown& entry : shown) {
    const auto [by, source] = step_of(entry);
    if (!proof.last_is(by, source)) proof.add_step(by, source);
    proof.add_name(entry.added);
  }
}

std::uint32_t Engine::keep_proof(std::span<const UnitId> body, UnitId target, ProofPlace& place) {
  proofs_->shown.clear();
  proofs_->shown_list.clear();
  for (UnitId u : body) proofs_->shown.add(first_member(u));
  const std::size_t from = place.anchor == kNone ? 0 : place.anchor_at;
  for (std::size_t i = place.at; i-- > from;) show_entered(proofs_->walk[i], false);
  if (place.anchor != kNone) show(Shown::rule, place.anchor, first_member(target));
  const auto id = static_cast<std::uint32_t>(proofs_->proof_start.size());
  // Every number in as few bytes as it needs: the target, the body's size
  // and members, the entries' count, and for each entry its source and
  // kind in one number and what it added as the gap from the entry before
  // (a walk adds neighbours). Some four bytes an entry where three words
  // took twelve: over a file of long checks the kept proofs are most of
  // what the engine holds.
  std::vector<std::uint8_t>& pool = proofs_->proof_pool;
  proofs_->proof_start.push_back(pool.size());
  const auto put = [&pool](std::uint64_t value) {
    std::uint8_t bytes[kMostVarintBytes];
    pool.insert(pool.end(), bytes, put_varint(bytes, value));
  };
  put(first_member(target));
  put(body.size());
  for (UnitId u : body) put(first_member(u));
  put(proofs_->shown_list.size());
  static_assert(Shown::down < 8, "a kind takes the three low bits of an entry's first number");
  AttributeId previous = 0;
  for (const Shown& entry : proofs_->shown_list) {
    put(std::uint64_t{entry.source} << 3 | entry.kind);
    put(zigzag(std::int64_t{entry.added} - std::int64_t{previous}));
    previous = entry.added;
  }
  place.anchor = id;
  place.anchor_at = place.at;
  return id;
}

void Engine::prove(std::size_t k, Proof& proof) {
  assert(proofs_ && "only a proving engine keeps what proofs need");
  if (covered_) return prove_covered(k, proof);
  std::vector<Need>& needs = proofs_->needs;
  needs.clear();
  proofs_->needed.clear();
  std::vector<UnitId>& stack = unit_scratch_;
  stack.clear();
  for (AttributeId y : at(rights_, k))
    if (proofs_->needed.insert(unit_of(y))) stack.push_back(unit_of(y));
  while (!stack.empty()) {
    const UnitId u = stack.back();
    stack.pop_back();
    if (proofs_->from_left.has(u)) continue;
    if (proofs_->cited.has(u) || !in_z_.has(u)) {
      needs.push_back({0, u});
      continue;
    }
    const std::uint32_t step = producer_[u];
    if (step == kNone) throw std::logic_error("a unit of Z without a step");
    needs.push_back({step + 1, u});
    for (const UnitId b : step_body(step))
      if (proofs_->needed.insert(b)) stack.push_back(b);
  }
  std::sort(needs.begin(), needs.end(),
            [](const Need& a, const Need& b) { return std::tie(a.order, a.unit) < std::tie(b.order, b.unit); });
  start_proof(at(lefts_, k));
  for (const Need& need : needs) show_entered(need.unit, true);
  release_if_large(needs);
  for (AttributeId y : at(rights_, k))
    if (!proofs_->shown.has(y)) show_member(y);
  shown_into(proof);
  release_if_large(proofs_->shown_list);
  // Later checks from the same left side take these from k.
  for (AttributeId y : at(rights_, k)) {
    const UnitId u = unit_of(y);
    if (!proofs_->from_left.has(u) && proofs_->cited.insert(u)) proofs_->cited_by[u] = static_cast<std::uint32_t>(k), proofs_->cited_attribute[u] = y;
  }
}

void Engine::prove_covered(std::size_t k, Proof& proof) {
  const auto left = at(lefts_, k);
  start_proof(left);
  std::vector<UnitId>& units = unit_scratch_;
  units.clear();
  for (AttributeId x : left) units.push_back(unit_of(x));
  std::sort(units.begin(), units.end());
  for (AttributeId y : at(rights_, k)) {
    if (proofs_->shown.has(y)) continue;
    const UnitId u = unit_of(y);
    if (!std::binary_search(units.begin(), units.end(), u)) show_base(u);
    if (!proofs_->shown.has(y)) show_member(y);
  }
  shown_into(proof);
}

void Engine::complete(std::vector<AttributeId>& z) {
  if (!growing_all_) {
    relevant_ = ReachBounds::everything();
    wanted_.clear();
    wanted_units_.clear();
    goals_.clear();
    goals_listed_ = true;
    missing_ = SIZE_MAX;
    forget_visits();
    frames_.clear();
    // The units in Z have had their rules fired: only their components
    // are visited again.
    for (UnitId u : z_units_)
      if (!in_base_unit(u)) frames_.push_back({member_begin(u), 0});
    grow();
  }
  z.clear();
  for (UnitId u : z_units_)
    for (std::uint32_t p = member_begin(u); p != member_end(u); ++p) z.push_back(member_at(p));
  if (!base_listed_) {
    base_listed_ = true;
    for (std::size_t a = 0; a < n_; ++a)
      if (in_base_unit(unit_of(static_cast<AttributeId>(a)))) base_held_.push_back(static_cast<AttributeId>(a));
  }
  z.insert(z.end(), base_held_.begin(), base_held_.end());
}

void Engine::lemma(std::uint64_t id, std::vector<AttributeId>& left, std::vector<AttributeId>& right,
    Proof& proof) {
  left.clear();
  right.clear();
  proofs_->shown_list.clear();
  if (id >> 32 == 0) {
    const std::uint8_t* p = proofs_->proof_pool.data() + proofs_->proof_start[id];
    right.push_back(static_cast<AttributeId>(get_varint(p)));
    for (std::uint64_t i = get_varint(p); i > 0; --i) left.push_back(static_cast<AttributeId>(get_varint(p)));
    AttributeId previous = 0;
    for (std::uint64_t i = get_varint(p); i > 0; --i) {
      const std::uint64_t source_and_kind = get_varint(p);
      previous = static_cast<AttributeId>(std::int64_t{previous} + unzigzag(get_varint(p)));
      proofs_->shown_list.push_back(
          {static_cast<Shown::Kind>(source_and_kind & 7), static_cast<std::uint32_t>(source_and_kind >> 3), previous});
    }
  } else if (id >> 32 == 1) {
    // up: member m gives its parent through a component that holds both,
    // and the parent's own up lemma gives the root.
    const auto m = static_cast<AttributeId>(id);
    const UnitId u = unit_of(m);
    unit_tree(u);
    left.push_back(m);
    right.push_back(first_member(u));
    proofs_->shown_list.push_back({Shown::component, proofs_->tree_component[m], proofs_->tree_parent[m]});
    if (proofs_->tree_parent[m] != first_member(u)) proofs_->shown_list.push_back({Shown::up, proofs_->tree_parent[m], first_member(u)});
  } else {
    // down: the root gives every member, a component at a time, in the
    // order a search from the root reached them.
    const UnitId u{static_cast<std::uint32_t>(id)};
    unit_tree(u);
    left.push_back(first_member(u));
    for (std::uint32_t p = member_begin(u); p != member_end(u); ++p) {
      const AttributeId m = proofs_->tree_order[p];
      if (m == first_member(u)) continue;
      right.push_back(m);
      proofs_->shown_list.push_back({Shown::component, proofs_->tree_component[m], m});
    }
  }
  shown_into(proof);
}

void Engine::unit_tree(UnitId u) {
  if (proofs_->tree_parent.empty()) {
    proofs_->tree_searched = Marks(size(components_));
    proofs_->tree_parent.assign(n_, kNone);
    proofs_->tree_component.assign(n_, kNone);
    proofs_->tree_order.assign(n_, kNone);
  }
  const AttributeId root = first_member(u);
  if (proofs_->tree_order[member_begin(u)] != kNone) return;
  // The unit's members in each of their components, as (component, member).
  std::vector<std::pair<std::uint32_t, AttributeId>> in;
  for (std::uint32_t p = member_begin(u); p != member_end(u); ++p)
    for (std::uint32_t c : lookup_.holding(member_at(p))) in.push_back({c, member_at(p)});
  std::sort(in.begin(), in.end());
  proofs_->tree_searched.clear();  // components whose members were taken
  std::uint32_t placed = member_begin(u);
  proofs_->tree_order[placed++] = root;
  proofs_->tree_parent[root] = root;
  for (std::uint32_t next = member_begin(u); next < placed; ++next) {
    const AttributeId a = proofs_->tree_order[next];
    for (const std::uint32_t c : lookup_.holding(a)) {
      if (!proofs_->tree_searched.insert(c)) continue;
      auto members = std::equal_range(in.begin(), in.end(), std::pair{c, 0u},
                                      [](const auto& x, const auto& y) { return x.first < y.first; });
      for (auto m = members.first; m != members.second; ++m)
        if (proofs_->tree_parent[m->second] == kNone) {
          proofs_->tree_parent[m->second] = a;
          proofs_->tree_component[m->second] = c;
          proofs_->tree_order[placed++] = m->second;
        }
    }
  }
  if (placed != member_end(u)) throw std::logic_error("a unit whose members its components do not join");
}

}  // namespace fdpreserve::detail
