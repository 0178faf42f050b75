#include "design/synthesis.hpp"

#include <algorithm>

#include "core/counted_closure.hpp"
#include "design/contained.hpp"

namespace fdpreserve {

namespace {

// Whether a set of names determines every name of the relation: its
// closure, paid from the budget, counted within the relation.
class Determines {
 public:
  Determines(CountedClosure& closure, const std::vector<AttributeId>& relation, std::size_t names)
      : closure_(closure), in_relation_(names, false), size_(relation.size()) {
    for (AttributeId a : relation) in_relation_[a] = true;
  }
  // Nothing when the budget ran out first.
  std::optional<bool> operator()(std::span<const AttributeId> start, std::size_t& budget) {
    if (!closure_.close(start, budget)) return std::nullopt;
    // The closure's names are read once, paid too: they include the
    // closure of the empty set, which the closure itself got for free.
    const std::vector<AttributeId> reached = closure_.reached();
    if (budget < reached.size()) return std::nullopt;
    budget -= reached.size();
    std::size_t held = 0;
    for (AttributeId a : reached) held += in_relation_[a];
    return held == size_;
  }

 private:
  CountedClosure& closure_;
  std::vector<bool> in_relation_;
  std::size_t size_;
};

}  // namespace

namespace {

// A key of the relation. The names no right side holds are in every key;
// names are added to them in the relation's order while the closure misses
// some (a closure each time one is added), and each added name is then
// taken out again when the rest still determines the relation (a closure
// each). Cut by the budget, it is the relation itself, or the superkey
// reached, and `complete` is cleared.
std::vector<AttributeId> key_of(CountedClosure& closure, Determines& determines_all, const IdSetList& cover_rights,
                                const std::vector<AttributeId>& relation, std::size_t names, std::size_t& budget,
                                bool& complete) {
  std::vector<bool> given(names, false);
  for (AttributeId a : cover_rights.ids) given[a] = true;
  std::vector<AttributeId> key, added;
  for (AttributeId a : relation)
    if (!given[a]) key.push_back(a);
  if (!closure.close(key, budget)) {
    complete = false;
    return relation;
  }
  for (AttributeId a : relation) {
    if (!given[a] || closure.holds(a)) continue;
    key.push_back(a);
    added.push_back(a);
    if (!closure.close(key, budget)) {
      complete = false;
      return relation;
    }
  }
  std::vector<AttributeId> without;
  for (AttributeId a : added) {
    without.clear();
    for (AttributeId b : key)
      if (b != a) without.push_back(b);
    const std::optional<bool> still = determines_all(without, budget);
    if (!still) {
      complete = false;
      break;
    }
    if (*still) key.swap(without);
  }
  make_set(key);
  return key;
}

}  // namespace

Synthesis synthesize_third(const IdSetList& cover_lefts, const IdSetList& cover_rights,
                           const std::vector<AttributeId>& relation, std::size_t names, std::size_t budget) {
  Synthesis out;
  std::vector<std::vector<AttributeId>> made;
  for (std::size_t d = 0; d < size(cover_lefts); ++d) {
    std::vector<AttributeId> both(at(cover_lefts, d).begin(), at(cover_lefts, d).end());
    both.insert(both.end(), at(cover_rights, d).begin(), at(cover_rights, d).end());
    make_set(both);
    made.push_back(std::move(both));
    out.from.emplace_back(d);
  }
  std::vector<AttributeId> sorted_relation(relation);
  make_set(sorted_relation);
  CountedClosure closure(cover_lefts, cover_rights, names);
  Determines determines_all(closure, sorted_relation, names);

  bool holds_key = false;
  for (const std::vector<AttributeId>& component : made) {
    const std::optional<bool> superkey = determines_all(component, budget);
    if (!superkey) {
      out.complete = false;
      break;
    }
    if (*superkey) {
      holds_key = true;
      break;
    }
  }
  if (!holds_key && !sorted_relation.empty()) {
    made.push_back(key_of(closure, determines_all, cover_rights, sorted_relation, names, budget, out.complete));
    out.from.emplace_back();
    out.key_added = made.back();
  }

  const std::vector<bool> gone = out.complete ? held_by_another(made, names, budget, out.complete)
                                              : std::vector<bool>(made.size(), false);
  std::vector<std::optional<std::size_t>> from;
  for (std::size_t c = 0; c < made.size(); ++c) {
    if (gone[c]) {
      out.dropped.push_back(made[c]);
      continue;
    }
    append(out.components, made[c]);
    from.push_back(out.from[c]);
  }
  out.from = std::move(from);
  return out;
}

}  // namespace fdpreserve
