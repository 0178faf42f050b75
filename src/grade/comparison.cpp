/*
 * Decides whether two lists of dependencies are the same, equivalent or different in meaning, and
 * lists what differs. Both lists are first put into one table of ids, so that sets can be compared
 * by id across the sides. Sorted orders then settle equal lists without any closure; otherwise
 * each side's dependencies are tested against the closure under the other side's, first the
 * file's, then the reference's, on one shared budget.
 */
#include "grade/comparison.hpp"

#include <algorithm>
#include <numeric>

#include "core/counted_closure.hpp"
#include "core/interner.hpp"
#include "core/reintern.hpp"

namespace fdpreserve {
namespace {

// One side's dependencies in the ids both sides share.
struct Side {
  IdSetList lefts, rights;
  std::vector<std::uint32_t> order;  // dependencies sorted by (left, right); repeats kept
};

Side side_of(const Schema& schema, Interner& shared) {
  Side side;
  Reinterned(schema.names, shared).each_dependency(schema.dependencies, [&](const auto& left, const auto& right) {
    append(side.lefts, left);
    append(side.rights, right);
  });
  return side;
}

bool less_span(std::span<const AttributeId> a, std::span<const AttributeId> b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}
bool same_span(std::span<const AttributeId> a, std::span<const AttributeId> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Orders by left side, then right, even across two sides, which works only because their ids come
// from the same Interner.
bool pair_less(const Side& x, std::size_t i, const Side& y, std::size_t j) {
  const auto xl = at(x.lefts, i), yl = at(y.lefts, j);
  if (less_span(xl, yl)) return true;
  if (less_span(yl, xl)) return false;
  return less_span(at(x.rights, i), at(y.rights, j));
}

// Sorts indices and leaves the sets where they are, so that k still matches the positions and the
// index a Difference reports.
void sort_pairs(Side& side) {
  side.order.resize(size(side.lefts));
  std::iota(side.order.begin(), side.order.end(), 0u);
  std::sort(side.order.begin(), side.order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return pair_less(side, a, side, b); });
}

// Whether `other` holds dependency k of `side` as it is.
bool verbatim(const Side& side, std::size_t k, const Side& other) {
  // Finds the first pair not less than k's; it may be a greater one, hence the test for equality
  // after it.
  const auto found = std::lower_bound(other.order.begin(), other.order.end(), k, [&](std::uint32_t o, std::size_t key) {
    return pair_less(other, o, side, key);
  });
  return found != other.order.end() && same_span(at(other.lefts, *found), at(side.lefts, k)) &&
         same_span(at(other.rights, *found), at(side.rights, k));
}

// The distinct pairs of both sides are the same.
bool same_sets(const Side& a, const Side& b) {
  const auto distinct = [](const Side& s) {
    std::vector<std::uint32_t> out;
    // Equal pairs are neighbours in the order, so comparing with the last one kept is enough:
    // A->B, A->B, B->C leaves two.
    for (std::uint32_t k : s.order)
      if (out.empty() || pair_less(s, out.back(), s, k)) out.push_back(k);
    return out;
  };
  const std::vector<std::uint32_t> x = distinct(a), y = distinct(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (pair_less(a, x[i], b, y[i]) || pair_less(b, y[i], a, x[i])) return false;
  return true;
}

}  // namespace

DependencyComparison compare_dependencies(const Schema& file, const Positions& file_at,
                                          const Schema& reference, const Positions& reference_at,
                                          const ComparisonLimits& limits) {
  DependencyComparison out;
  if (file.dependencies.count == 0) {
    out.answer = DependencyComparison::Answer::none;
    return out;
  }
  Interner shared;
  Side theirs = side_of(reference, shared);
  Side mine = side_of(file, shared);
  const std::size_t n = shared.names.size();
  sort_pairs(theirs);
  sort_pairs(mine);
  if (same_sets(mine, theirs)) {
    out.answer = DependencyComparison::Answer::same;
    return out;
  }
  const std::size_t occurrences =
      mine.lefts.ids.size() + mine.rights.ids.size() + theirs.lefts.ids.size() + theirs.rights.ids.size();
  // A limit of 0 asks for the default: 100 occurrences give 1600 + 4194304 entries of work and
  // 4196 names.
  std::size_t work = limits.work ? limits.work : 16 * occurrences + (std::size_t{1} << 22);
  std::size_t names_left = limits.names ? limits.names : occurrences + 4096;

  std::vector<AttributeId> sorted;
  // Ids follow the order of interning, so the names are sorted by their text for the report.
  const auto named = [&](Names& into, std::span<const AttributeId> ids) {
    sorted.assign(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(),
              [&](AttributeId a, AttributeId b) { return shared.names[a] < shared.names[b]; });
    into.clear();
    for (AttributeId a : sorted) into.emplace_back(shared.names[a]);
  };
  // Kept apart from the lists, which can stay empty when a difference is found but there is no
  // room to name it.
  bool changed = false;
  // Each dependency of `side` that `other` does not imply, into `into`.
  const auto differences = [&](const Side& side, const Positions& side_at, const Side& other,
                               std::vector<Difference>& into) {
    CountedClosure closure(other.lefts, other.rights, n);
    std::vector<AttributeId> missing;
    for (std::size_t k = 0; k < size(side.lefts); ++k) {
      const auto left = at(side.lefts, k), right = at(side.rights, k);
      // Both cases hold under the other side without a closure: a right side within its left, or
      // the very same pair.
      if (std::includes(left.begin(), left.end(), right.begin(), right.end()) || verbatim(side, k, other)) continue;
      // The budget ran out here, so this dependency is undecided and the rest of the side is left;
      // differences already listed stay.
      if (!closure.close(left, work, right)) {
        out.complete = false;
        return;
      }
      missing.clear();
      for (AttributeId a : right)
        if (!closure.holds(a)) missing.push_back(a);
      if (missing.empty()) continue;
      changed = true;
      const std::vector<AttributeId> z = closure.reached();
      const std::size_t cost = left.size() + right.size() + z.size() + missing.size();
      if (cost > names_left) {
        ++out.unlisted;
        // Once one difference does not fit, later ones are only counted, even small ones: with 10
        // names left, a cost of 12 also shuts out a following cost of 3. The listed ones are thus
        // an unbroken run from the start.
        names_left = 0;
        continue;
      }
      names_left -= cost;
      Difference d;
      d.index = k;
      d.at = k < side_at.size() ? side_at[k] : Position{};
      named(d.left, left);
      named(d.right, right);
      named(d.closure, z);
      named(d.missing, missing);
      into.push_back(std::move(d));
    }
  };
  differences(mine, file_at, theirs, out.file_only);
  // Skipped when the first direction ran out, since the work left is shared.
  if (out.complete) differences(theirs, reference_at, mine, out.reference_only);
  // One difference proves a change even if the comparison stopped early, while equivalence needs
  // both directions finished.
  if (changed) out.answer = DependencyComparison::Answer::changed;
  else if (!out.complete) out.answer = DependencyComparison::Answer::undecided;
  else out.answer = DependencyComparison::Answer::equivalent;
  return out;
}

}  // namespace fdpreserve
