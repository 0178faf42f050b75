#include "engine/component_lookup.hpp"

#include <algorithm>
#include <bit>

namespace fdpreserve {

ComponentLookup::ComponentLookup(const IdSetList& components, std::size_t attributes)
    : holding_(sets_holding(components, attributes)),
      // The pairs indexed stay within the size of the components.
      partners_budget_(components.ids.size() + (std::size_t{1} << 16)),
      scan_budget_(components.ids.size() + (std::size_t{1} << 16)) {
  if (size(components) > 64) return;
  masks_.assign(attributes, 0);
  for (std::size_t c = 0; c < size(components); ++c)
    for (AttributeId id : at(components, c))
      if (id < attributes) masks_[id] |= std::uint64_t{1} << c;
}

// Every component that holds the whole dependency holds its attribute that
// is in the fewest components (the pivot), so those are the only
// candidates, each tested by binary search. A pivot in many components
// would make every test a long scan (an R x R grid of pairs makes each of
// R^2 tests scan R components), so such a pivot gets its partners indexed
// once, at the cost of the sizes of its components, within a budget of the
// components' total size; the candidates are then the components that hold
// both the pivot and the dependency's next rarest attribute. That one is
// looked up only when the pivot is in more than kScan components, and it
// is in at least as many, so partners in kScan components or fewer are
// never asked about and are not kept, nor is the pivot beside itself:
// three names shared by every component, each beside a name of its own,
// keep the pairs of two shared names only.
//
// Even so, the candidates can be many and all fail: with A, B and C each in
// two thirds of the components, every two of them together in a third and
// all three in none, a test of AB -> C scans a third of the components, and
// a file that repeats it is quadratic. Whether some set of a family holds
// a given set is the subset query problem, for which no structure of
// near-linear size answers in less than a scan (it encodes Orthogonal
// Vectors), so the test is a shortcut with a budget: kScan candidates per
// test, the cost of reading the dependency several times over, and past
// that a budget shared by all tests of the size of the components, paid in
// the names each candidate's test looks up (a candidate costs up to the
// dependency's length, so a budget of candidates would let long
// dependencies cost the components' size times their length). A test that
// would overrun it answers that it found none, and the check goes to the
// engine, whose answer is exact and which learns what it walked.
namespace {

// Candidates a test may scan before it is paid from the shared budget.
constexpr std::size_t kScan = 32;

}  // namespace

bool holds_all(std::span<const AttributeId> component, std::span<const AttributeId> left,
               std::span<const AttributeId> right, std::size_t& looked) {
  const auto inside = [&](AttributeId id) {
    ++looked;
    return std::binary_search(component.begin(), component.end(), id);
  };
  return std::all_of(left.begin(), left.end(), inside) && std::all_of(right.begin(), right.end(), inside);
}

std::optional<std::uint32_t> ComponentLookup::one_holding(const IdSetList& components,
                                                         std::span<const AttributeId> left,
                                                         std::span<const AttributeId> right) {
  if (!masks_.empty()) {
    std::uint64_t common = ~std::uint64_t{0};
    for (AttributeId id : left) common &= id < masks_.size() ? masks_[id] : 0;
    for (AttributeId id : right) common &= id < masks_.size() ? masks_[id] : 0;
    if (common == 0) return std::nullopt;
    return static_cast<std::uint32_t>(std::countr_zero(common));
  }
  // The pivot, and the next rarest attribute (second) if any.
  AttributeId pivot = 0, second = 0;
  std::size_t fewest = 0, next_fewest = 0;
  bool has_pivot = false, has_second = false;
  for (std::span<const AttributeId> side : {left, right})
    for (AttributeId id : side) {
      if ((has_pivot && id == pivot) || (has_second && id == second)) continue;
      const std::size_t count = holding(id).size();
      if (!has_pivot || count < fewest) {
        second = pivot, next_fewest = fewest, has_second = has_pivot;
        pivot = id, fewest = count, has_pivot = true;
      } else if (!has_second || count < next_fewest) {
        second = id, next_fewest = count, has_second = true;
      }
    }
  if (!has_pivot) return std::nullopt;
  // Each candidate past the first kScan pays the names its test looked up
  // from the scan budget; once it is spent the answer is "none found", and
  // the engine decides.
  std::size_t scanned = 0;
  bool spent = false;
  const auto holds = [&](std::uint32_t c) {
    const bool paid = ++scanned > kScan;
    if (paid && scan_budget_ == 0) {
      spent = true;
      return false;
    }
    std::size_t looked = 0;
    const bool all = holds_all(at(components, c), left, right, looked);
    if (paid) scan_budget_ -= std::min(scan_budget_, looked);
    return all;
  };
  if (fewest > kScan && has_second) {
    if (const Partners* partners = partners_of(components, pivot)) {
      auto it = std::lower_bound(partners->begin(), partners->end(), std::pair{second, std::uint32_t{0}});
      for (; it != partners->end() && it->first == second && !spent; ++it)
        if (holds(it->second)) return it->second;
      return std::nullopt;
    }
  }
  for (std::uint32_t c : holding(pivot)) {
    if (holds(c)) return c;
    if (spent) break;
  }
  return std::nullopt;
}

void ComponentLookup::tests_done() {
  // Exchanged, not cleared: a cleared vector and map keep their room.
  std::unordered_map<AttributeId, std::uint32_t>().swap(partners_index_);
  std::vector<Partners>().swap(partners_);
}

const ComponentLookup::Partners* ComponentLookup::partners_of(const IdSetList& components,
                                                              AttributeId pivot) {
  constexpr std::uint32_t kRefused = UINT32_MAX;  // over the budget once, so always
  if (const auto it = partners_index_.find(pivot); it != partners_index_.end())
    return it->second == kRefused ? nullptr : &partners_[it->second];
  // Refusing costs the pivot's list of components, no more; an indexed
  // pivot's components are scanned twice, paid from the budget, which
  // bounds what is kept too.
  std::size_t pairs = 0;
  for (std::uint32_t c : holding(pivot)) pairs += at(components, c).size();
  if (pairs > partners_budget_) {
    partners_index_.emplace(pivot, kRefused);
    return nullptr;
  }
  partners_budget_ -= pairs;
  // The pivot itself is never the name asked about.
  const auto asked_about = [&](AttributeId id) { return id != pivot && holding(id).size() > kScan; };
  std::size_t kept = 0;
  for (std::uint32_t c : holding(pivot))
    for (AttributeId id : at(components, c)) kept += asked_about(id);
  Partners partners;
  partners.reserve(kept);
  for (std::uint32_t c : holding(pivot))
    for (AttributeId id : at(components, c))
      if (asked_about(id)) partners.emplace_back(id, c);
  std::sort(partners.begin(), partners.end());
  partners_index_.emplace(pivot, static_cast<std::uint32_t>(partners_.size()));
  partners_.push_back(std::move(partners));
  return &partners_.back();
}

bool trivially_preserved(const IdSetList& components, std::span<const AttributeId> left,
                         std::span<const AttributeId> right, ComponentLookup& lookup) {
  return std::includes(left.begin(), left.end(), right.begin(), right.end()) ||
         lookup.one_holds(components, left, right);
}

}  // namespace fdpreserve
