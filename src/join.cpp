// The chase, incrementally. Invariant: every cell that has been looked at
// is a symbol in a union-find over cells of its column; the distinguished
// cells of a column are one class from the start; a cell is
// "shared" once its class has another cell or is distinguished, and only
// rows whose cells are shared on all of X can agree on X with another row.
// A dependency is looked at again only when a cell of a column of its left
// side joins a class or becomes shared: otherwise its groups of agreeing
// rows are what they were, and their right sides agree already. So the
// fixpoint is the chase's.
//
// The cost. A look at X -> Y scans the shared rows of X's column with the
// fewest, |X| cells each, and groups them by sorting; a union splices two
// circular lists, and a class that turns distinguished is walked once
// (each cell turns so at most once). Looks are at most one per dependency
// and per change to a column of its left side, so the chase is polynomial
// (cells x dependencies at worst), but a chain can make it quadratic: row 0
// of a chain ends distinguished everywhere, k cells for each of k rows.
// The work is therefore held to a budget in the input's size, past which
// the answer is undecided: two looks at a cell per name occurrence of the
// input (a cell made counts as eight), plus 2^16. A file whose dependencies
// each lie inside a component costs about one cell per dependency; the
// chain takes k^2 / 2 and is undecided past a few hundred links.

#include "join.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "graph.hpp"
#include "ids.hpp"

namespace fdpreserve {
namespace {

class Chase {
 public:
  Chase(const IdSetList& components, std::size_t names, const IdSetList& lefts, const IdSetList& rights,
        const JoinLimits& limits)
      : components_(components), n_(names), k_(size(components)), lefts_(lefts), rights_(rights) {
    budget_ = limits.work != 0 ? limits.work : 2 * name_occurrences(components_, lefts_, rights_) + (std::size_t{1} << 16);
    used_by_ = sets_holding(lefts_, n_);
    shared_ = sets_holding(components_, n_);
    shared_rows_.resize(n_);  // empty vectors: nothing is allocated until a row joins
    std::vector<bool> in_union(n_, false);
    for (AttributeId a : components_.ids) in_union[a] = true;
    union_size_ = static_cast<std::size_t>(std::count(in_union.begin(), in_union.end(), true));
    in_union_ = std::move(in_union);
    distinguished_root_.assign(n_, kNone);
    distinguished_.assign(k_, 0);
    for (std::size_t r = 0; r < k_; ++r) distinguished_[r] = static_cast<std::uint32_t>(at(components_, r).size());
  }

  JoinResult run(std::size_t max_cells) {
    JoinResult result;
    if (k_ == 0) return result;
    for (std::size_t r = 0; r < k_; ++r)
      if (distinguished_[r] == union_size_) return lossless(result, r);
    queued_.assign(size(lefts_), true);
    for (std::size_t d = 0; d < size(lefts_); ++d) queue_.push_back(static_cast<std::uint32_t>(d));
    // First in, first out: along a chain each dependency is then looked at
    // about once, where the last in first would walk back over the chain
    // after every step.
    for (std::size_t head = 0; head < queue_.size(); ++head) {
      const std::uint32_t d = queue_[head];
      queued_[d] = false;
      if (!look(d, result.steps)) {
        result.answer = JoinResult::Answer::undecided;
        result.steps.clear();
        return result;
      }
      if (full_row_ != kNone) return lossless(result, full_row_);
    }
    result.answer = JoinResult::Answer::lossy;
    result.steps.clear();
    result.cells = k_ * n_;
    if (n_ != 0 && k_ <= max_cells / n_) tableau(result.tableau);
    return result;
  }

 private:
  JoinResult& lossless(JoinResult& result, std::size_t row) {
    result.answer = JoinResult::Answer::lossless;
    result.row = row;
    return result;
  }

  bool in_component(std::size_t row, AttributeId a) const {
    const auto c = at(components_, row);
    return std::binary_search(c.begin(), c.end(), a);
  }

  static std::uint64_t key(std::size_t row, AttributeId a) { return (std::uint64_t{row} << 32) | a; }

  // The cell's symbol, made on first sight.
  std::uint32_t cell(std::size_t row, AttributeId a) {
    const auto [it, fresh] = cells_.try_emplace(key(row, a), static_cast<std::uint32_t>(parent_.size()));
    if (fresh) {
      work_ += kCellWork;
      parent_.push_back(it->second);
      next_.push_back(it->second);
      size_.push_back(1);
      row_of_.push_back(static_cast<std::uint32_t>(row));
      const bool distinguished = in_component(row, a);
      marked_.push_back(distinguished ? 1 : 0);
      // A column's distinguished cells are one value from the start.
      if (distinguished) {
        if (distinguished_root_[a] == kNone) {
          distinguished_root_[a] = it->second;
        } else {
          const std::uint32_t root = find(distinguished_root_[a]);
          parent_[it->second] = root;
          size_[root] += 1;
          std::swap(next_[root], next_[it->second]);
        }
      }
    }
    return it->second;
  }

  // The cell's symbol if it is shared, else kNone.
  std::uint32_t shared_cell(std::size_t row, AttributeId a) {
    const auto it = cells_.find(key(row, a));
    if (it == cells_.end()) return in_component(row, a) ? cell(row, a) : kNone;
    const std::uint32_t root = find(it->second);
    return marked_[root] || size_[root] > 1 ? it->second : kNone;
  }

  std::uint32_t find(std::uint32_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }

  // Joins the classes of two cells of column a; whether they were apart.
  bool unite(std::uint32_t x, std::uint32_t y, AttributeId a) {
    std::uint32_t rx = find(x), ry = find(y);
    if (rx == ry) return false;
    // Cells that become shared join their column's shared rows.
    for (std::uint32_t r : {rx, ry})
      if (size_[r] == 1 && !marked_[r]) become_shared(r, a);
    if (marked_[rx] != marked_[ry]) {
      const std::uint32_t plain = marked_[rx] ? ry : rx;
      std::uint32_t c = plain;
      do {
        work_ += 1;
        if (in_union_[a] && ++distinguished_[row_of_[c]] == union_size_) full_row_ = row_of_[c];
        c = next_[c];
      } while (c != plain);
    }
    if (size_[rx] < size_[ry]) std::swap(rx, ry);
    parent_[ry] = rx;
    size_[rx] += size_[ry];
    marked_[rx] = marked_[rx] | marked_[ry];
    std::swap(next_[rx], next_[ry]);  // splices the two circular lists
    for (std::uint32_t d : at(used_by_, a))
      if (!queued_[d]) queued_[d] = true, queue_.push_back(d);
    return true;
  }

  void become_shared(std::uint32_t symbol, AttributeId a) { shared_rows_[a].push_back(row_of_[symbol]); }

  // The rows shared on column a: its components' rows, then those that
  // came to share a value there.
  std::size_t shared_count(AttributeId a) const { return at(shared_, a).size() + shared_rows_[a].size(); }

  // Looks at dependency d once; false when the budget is spent.
  bool look(std::uint32_t d, std::vector<ChaseStep>& steps) {
    const auto left = at(lefts_, d), right = at(rights_, d);
    if (right.empty()) return true;
    // Rows that may agree with another on the left side: all of them for
    // an empty one, else those shared on its column with the fewest.
    std::vector<std::uint32_t> candidates;
    if (left.empty()) {
      candidates.resize(k_);
      std::iota(candidates.begin(), candidates.end(), 0u);
    } else {
      AttributeId pivot = left[0];
      for (AttributeId a : left)
        if (shared_count(a) < shared_count(pivot)) pivot = a;
      // One row agrees with no other: most dependencies of a file whose
      // dependencies lie inside components end here.
      if (shared_count(pivot) < 2) return true;
      const auto base = at(shared_, pivot);
      candidates.assign(base.begin(), base.end());
      candidates.insert(candidates.end(), shared_rows_[pivot].begin(), shared_rows_[pivot].end());
    }
    work_ += candidates.size() * (left.size() + 1);
    if (work_ > budget_) return false;
    // (the key of the left side's classes, the row), sorted: equal keys are
    // rows that agree on the left side.
    keys_.clear();
    rows_.clear();
    for (std::uint32_t row : candidates) {
      const std::size_t start = keys_.size();
      bool agrees = true;
      for (AttributeId a : left) {
        const std::uint32_t s = shared_cell(row, a);
        if (s == kNone) {
          agrees = false;
          break;
        }
        keys_.push_back(find(s));
      }
      if (!agrees) {
        keys_.resize(start);
        continue;
      }
      rows_.push_back(row);
    }
    const std::size_t width = left.size();
    std::vector<std::uint32_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto key_of = [&](std::uint32_t i) { return keys_.begin() + static_cast<std::ptrdiff_t>(i * width); };
    std::sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) {
      return std::lexicographical_compare(key_of(i), key_of(i) + static_cast<std::ptrdiff_t>(width), key_of(j),
                                          key_of(j) + static_cast<std::ptrdiff_t>(width));
    });
    for (std::size_t i = 0; i < order.size();) {
      std::size_t j = i + 1;
      while (j < order.size() && std::equal(key_of(order[i]), key_of(order[i]) + static_cast<std::ptrdiff_t>(width),
                                            key_of(order[j])))
        ++j;
      const std::uint32_t first = rows_[order[i]];
      for (std::size_t g = i + 1; g < j; ++g) {
        const std::uint32_t other = rows_[order[g]];
        bool changed = false;
        for (AttributeId a : right) changed = unite(cell(first, a), cell(other, a), a) || changed;
        if (changed) steps.push_back({d, {first, other}});
        if (full_row_ != kNone) return true;
      }
      i = j;
    }
    return true;
  }

  void tableau(std::vector<std::vector<std::uint32_t>>& rows) {
    std::unordered_map<std::uint32_t, std::uint32_t> number;  // a class's value
    std::uint32_t next = 1;
    rows.assign(k_, std::vector<std::uint32_t>(n_, 0));
    for (std::size_t r = 0; r < k_; ++r)
      for (AttributeId a = 0; a < n_; ++a) {
        const auto it = cells_.find(key(r, a));
        if (it == cells_.end()) {
          rows[r][a] = in_component(r, a) ? 0 : next++;
          continue;
        }
        const std::uint32_t root = find(it->second);
        if (marked_[root]) continue;
        const auto [value, fresh] = number.try_emplace(root, next);
        if (fresh) ++next;
        rows[r][a] = value->second;
      }
  }

  const IdSetList& components_;
  std::size_t n_, k_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  Index used_by_, shared_;
  std::vector<std::vector<std::uint32_t>> shared_rows_;  // per column, the rows that came to be shared there
  std::vector<bool> in_union_;
  std::size_t union_size_ = 0;
  std::vector<std::uint32_t> distinguished_;  // per row, its distinguished cells among the components' names
  std::uint32_t full_row_ = kNone;
  std::vector<std::uint32_t> distinguished_root_;  // per column, a distinguished cell, once one is seen
  std::unordered_map<std::uint64_t, std::uint32_t> cells_;
  std::vector<std::uint32_t> parent_, next_, size_, row_of_;
  std::vector<std::uint8_t> marked_;  // per root: distinguished
  std::vector<bool> queued_;
  std::vector<std::uint32_t> queue_, keys_, rows_;
  // A cell costs a hash entry and five words, about eight looks at one.
  static constexpr std::size_t kCellWork = 8;
  std::size_t work_ = 0, budget_ = 0;
};

}  // namespace

JoinResult chase(const Schema& schema, const JoinLimits& limits) {
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  // The relation is every name that a component or a dependency holds: a
  // name of a dependency that no component holds is never given back by a
  // join of the components.
  if (size(schema.components) > 0) {
    std::vector<bool> covered(schema.names.size(), false), named(schema.names.size(), false);
    for (AttributeId id : schema.components.ids) covered[id] = true;
    for (const IdSetList* side : {&lefts, &rights})
      for (AttributeId id : side->ids) named[id] = true;
    JoinResult lossy;
    for (std::size_t id = 0; id < named.size(); ++id)
      if (named[id] && !covered[id]) lossy.uncovered.push_back(static_cast<AttributeId>(id));
    if (!lossy.uncovered.empty()) {
      lossy.answer = JoinResult::Answer::lossy;
      return lossy;
    }
  }
  return chase(schema.components, schema.names.size(), lefts, rights, limits);
}

JoinResult chase(const IdSetList& components, std::size_t names, const IdSetList& lefts, const IdSetList& rights,
                 const JoinLimits& limits) {
  return Chase(components, names, lefts, rights, limits).run(limits.max_cells);
}

}  // namespace fdpreserve
