#include "design/synthesis.hpp"

#include <algorithm>

#include "core/counted_closure.hpp"
#include "design/contained.hpp"

namespace fdpreserve {

namespace {

// Whether `start` determines every name of `relation`; nothing when the
// budget ran out first.
std::optional<bool> determines_all(CountedClosure& closure, std::span<const AttributeId> start,
                                   const std::vector<AttributeId>& sorted_relation, std::size_t& budget) {
  if (!closure.close(start, budget, sorted_relation)) return std::nullopt;
  return closure.missing() == 0;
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

  bool holds_key = false;
  for (const std::vector<AttributeId>& component : made) {
    const std::optional<bool> superkey = determines_all(closure, component, sorted_relation, budget);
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
    // Names that no right side holds are in every key: they are kept
    // without a closure each.
    std::vector<bool> given(names, false);
    for (AttributeId a : cover_rights.ids) given[a] = true;
    std::vector<AttributeId> key = sorted_relation;
    for (AttributeId a : sorted_relation) {
      if (!out.complete || !given[a]) continue;
      std::vector<AttributeId> without;
      without.reserve(key.size());
      for (AttributeId b : key)
        if (b != a) without.push_back(b);
      const std::optional<bool> still = determines_all(closure, without, sorted_relation, budget);
      if (!still) out.complete = false;
      else if (*still) key = std::move(without);
    }
    made.push_back(key);
    out.from.emplace_back();
    out.key_added = std::move(key);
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
