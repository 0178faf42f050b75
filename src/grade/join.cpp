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
// Rows that another row covers are set aside. Row s is covered by row r
// when every cell of s that is distinguished or shared holds r's value in
// its column (s's other cells hold values no other cell has). Mapping s to
// r and every other row to itself maps the tableau into itself without s,
// so the tableau without s is equivalent to it, and so are their chases:
// one has a row distinguished everywhere exactly when the other has. The
// steps taken before s was set aside stay steps of the whole tableau, so a
// lossless answer's steps still replay on it; a lossy answer's tableau
// gives s the row of the row that covers it, which keeps every dependency
// and s's component distinguished. This is what makes a chain cheap: the
// row at its head takes each link's name from the next row and then covers
// it, where without it every row behind the head took every later name.
//
// The order. Dependencies are first looked at sources first in the graph
// of names and dependencies (each cycle's members together), so that along
// a chain the head row grows link by link whatever order the file lists
// the links in; a change requeues, first in, first out.
//
// The cost. A look at X -> Y scans the shared rows of X's column with the
// fewest, |X| cells each, and groups them by sorting; a union splices two
// circular lists, and a class that turns distinguished is walked once
// (each cell turns so at most once); a test of cover walks the covered
// row's cells; at a look's end, the dependencies that use a column it
// changed are queued again, once per column (every part counted). Looks are at most one per dependency and per change to a
// column of its left side, so the chase is polynomial (cells x dependencies
// at worst), but some shapes stay quadratic in cells: a star whose rows
// share a hub and each take every spoke's name. The work is therefore held
// to a budget in the input's size, tested as each pair of rows is made to
// agree (a pair makes at most 2|Y| cells, so no look runs far past it),
// past which the answer is undecided: in time, eight looks at a cell per
// name occurrence of the input plus 2^20, a symbol made counting as eight;
// in memory, half a cell outside its row's component per name occurrence
// plus 2^16. Symbols are made only for cells outside the row's component
// (a column's distinguished value is one symbol for all its components'
// cells, at most one per column); such a cell takes at most 52 bytes: up
// to 16 in the cell table (the old table's room while it grows included),
// six words, and twelve for a step (each step unites two classes, so
// there are fewer steps than symbols; steps are kept only where they may
// be given, see chase() below, so that a chase whose tableau is too large
// to show and which runs to its budget holds 40 bytes a cell at most).
// The chase so holds at most 26 bytes per name occurrence plus 4 MB,
// whatever the file, besides two words a column and five a row. A chain
// costs about 25 (two symbols, one of them a column's value, a look at
// three rows and a test of cover) and one cell per link of four name
// occurrences, so chains of any length are decided, as are textbook
// tableaux (a few hundred cells); a star whose rows each take every
// spoke's name is undecided past a few hundred spokes. Where the tableau
// is too large to show, two tests come before any of this: no component
// holding every name that no dependency gives makes the answer lossy
// (unmade_names.hpp), and one row's growth over the others' components
// may make it lossless (row_growth.hpp); the chase runs only where neither
// decides. Such a star is decided so.

#include "join.hpp"
#include <cstdlib>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/graph.hpp"
#include "core/id_table.hpp"
#include "core/ids.hpp"
#include "grade/row_growth.hpp"
#include "grade/unmade_names.hpp"

namespace fdpreserve {
namespace {

// The cells made, by (row, column), in an IdTable of their symbols: a
// cell's row and column are read back from the arrays the chase keeps
// anyway (row_of_, column_of_), so a cell takes at most 11 bytes of it
// (16 while it doubles). The keys are the program's own row and column
// numbers, not names from the file.
class CellTable {
 public:
  CellTable(const std::vector<std::uint32_t>& row_of, const std::vector<std::uint32_t>& column_of)
      : row_of_(row_of), column_of_(column_of), table_(KeyOf{this}) {}

  static std::uint64_t key(std::uint64_t row, std::uint64_t column) { return (row << 32) | column; }

  std::size_t size() const { return table_.size(); }

  // The symbol of `key`, or kNone.
  std::uint32_t find(std::uint64_t key) const {
    return table_.find(key, [&](std::uint32_t symbol) { return key_of(symbol) == key; });
  }

  // `symbol`'s cell must not be there yet.
  void insert(std::uint32_t symbol) { table_.insert(symbol); }

 private:
  std::uint64_t key_of(std::uint32_t symbol) const { return key(row_of_[symbol], column_of_[symbol]); }
  struct KeyOf {
    const CellTable* cells;
    std::uint64_t operator()(std::uint32_t symbol) const { return cells->key_of(symbol); }
  };

  const std::vector<std::uint32_t>& row_of_;
  const std::vector<std::uint32_t>& column_of_;
  IdTable<KeyOf> table_;
};

// Whether one component holds every name of the components (the chase
// then answers at once, with that component's row and no steps).
bool one_holds_all(const IdSetList& components, const NamesHeld& held) {
  for (std::size_t c = 0; c < size(components); ++c)
    if (at(components, c).size() >= held.count) return true;
  return false;
}

class Chase {
 public:
  // Without `record_steps`, the answer comes without its steps (see
  // chase() below).
  Chase(const IdSetList& components, std::size_t names, const IdSetList& lefts, const IdSetList& rights,
        const JoinLimits& limits, const Index* holding, bool record_steps = true)
      : components_(components), n_(names), k_(size(components)), lefts_(lefts), rights_(rights),
        own_shared_(holding != nullptr ? Index{} : sets_holding(components, names)),
        shared_(holding != nullptr ? *holding : own_shared_), set_aside_(limits.set_covered_rows_aside),
        record_steps_(record_steps) {
    const std::size_t occurrences = name_occurrences(components_, lefts_, rights_);
    budget_ = limits.work != 0 ? limits.work : 8 * occurrences + (std::size_t{1} << 20);
    cell_budget_ = limits.work != 0 ? SIZE_MAX : occurrences / 2 + (std::size_t{1} << 16);
    used_by_ = sets_holding(lefts_, n_);
    shared_head_.assign(n_, kNone);
    shared_extra_.assign(n_, 0);
    NamesHeld held = names_held(components_, n_);
    union_size_ = held.count;
    in_union_ = std::move(held.marked);
    column_changed_.assign(n_, false);
    distinguished_root_.assign(n_, kNone);
    distinguished_.assign(k_, 0);
    for (std::size_t r = 0; r < k_; ++r) distinguished_[r] = static_cast<std::uint32_t>(at(components_, r).size());
    first_in_row_.assign(k_, kNone);
    covered_by_.assign(k_, kNone);
    // Symbols (cells outside their components, and a value per column) and
    // steps (one per pair that changed, each uniting two classes) are fewer
    // than the cells' budget plus the columns: their arrays are reserved
    // once, so that they never double (pages are taken as they are
    // written, so a small file pays nothing for it).
    if (cell_budget_ != SIZE_MAX) {
      const std::size_t most = cell_budget_ + n_ + 1;
      for (auto* array : {&link_, &next_, &row_of_, &column_of_, &next_in_row_, &next_shared_}) array->reserve(most);
      if (record_steps_) steps_.reserve(most);
    }
  }

  JoinResult run(std::size_t max_cells) {
    JoinResult result;
    if (k_ == 0) return result;
    for (std::size_t r = 0; r < k_; ++r)
      if (distinguished_[r] == union_size_) return lossless(result, r);
    // A dependency whose left side has a name that one component at most
    // holds finds no two rows that agree on it, and none ever will unless
    // another dependency first makes cells shared: when every dependency is
    // so (dependencies that each lie inside a component), nothing changes,
    // and the tableau is as it starts.
    if (all_idle()) return lossy(result, max_cells);
    queued_.assign(size(lefts_), true);
    first_order();
    // First in, first out: along a chain each dependency is then looked at
    // about once, where the last in first would walk back over the chain
    // after every step.
    for (std::size_t head = 0; head < queue_.size(); ++head) {
      const std::uint32_t d = queue_[head];
      queued_[d] = false;
      if (!look(d)) {
        result.answer = JoinResult::Answer::undecided;
        return result;
      }
      if (full_row_ != kNone) return lossless(result, full_row_);
    }
    return lossy(result, max_cells);
  }

  bool all_idle() const {
    for (std::size_t d = 0; d < size(lefts_); ++d) {
      const auto left = at(lefts_, d);
      if (at(rights_, d).empty()) continue;
      if (std::all_of(left.begin(), left.end(), [&](AttributeId a) { return shared_count(a) >= 2; })) return false;
    }
    return true;
  }

  JoinResult& lossy(JoinResult& result, std::size_t max_cells) {
    result.answer = JoinResult::Answer::lossy;
    result.cells = k_ * n_;
    if (n_ != 0 && k_ <= max_cells / n_) {
      tableau(result.tableau);
      steps(result);
    }
    return result;
  }

  // Sources first: the strongly connected parts of the graph from each
  // left-side name to its dependency and on to its right-side names, in
  // the order `sequence` lists them (every edge leads to a later part).
  void first_order() {
    const DependencyGraph graph{used_by_, lefts_, rights_, n_};
    const StrongComponents parts = strongly_connected(graph);
    queue_.reserve(size(lefts_));
    for (std::uint32_t v : parts.sequence)
      if (v >= n_) queue_.push_back(static_cast<std::uint32_t>(v - n_));
  }

  // Whether some row came to be covered by another and was set aside.
  bool set_any_aside() const {
    return std::any_of(covered_by_.begin(), covered_by_.end(), [](std::uint32_t r) { return r != kNone; });
  }

 private:
  JoinResult& lossless(JoinResult& result, std::size_t row) {
    result.answer = JoinResult::Answer::lossless;
    result.row = row;
    steps(result);
    return result;
  }

  void steps(JoinResult& result) const {
    result.steps.reserve(steps_.size());
    for (const Step& step : steps_) result.steps.push_back({step.dependency, {step.rows[0], step.rows[1]}});
  }

  bool in_component(std::size_t row, AttributeId a) const {
    const auto c = at(components_, row);
    return std::binary_search(c.begin(), c.end(), a);
  }

  static std::uint64_t key(std::size_t row, AttributeId a) { return CellTable::key(row, a); }

  std::uint32_t new_symbol(std::uint32_t row, AttributeId a, bool distinguished) {
    if (link_.size() >= kSizeMask) throw std::length_error("a chase of more than 2^30 cells");
    const auto symbol = static_cast<std::uint32_t>(link_.size());
    work_ += kCellWork;
    link_.push_back(kRoot | (distinguished ? kMarked : 0) | 1);
    next_.push_back(symbol);
    row_of_.push_back(row);
    column_of_.push_back(a);
    next_in_row_.push_back(kNone);
    next_shared_.push_back(kNone);
    if (row != kNone) {
      next_in_row_.back() = first_in_row_[row];
      first_in_row_[row] = symbol;
    }
    return symbol;
  }

  // The column's distinguished value: every component's cell in the column
  // holds it from the start, so those cells need no symbols of their own
  // (it stands for all of them and belongs to no row).
  std::uint32_t distinguished_value(AttributeId a) {
    if (distinguished_root_[a] == kNone) distinguished_root_[a] = new_symbol(kNone, a, true);
    return distinguished_root_[a];
  }

  // The cell's symbol, made on first sight.
  std::uint32_t cell(std::uint32_t row, AttributeId a) {
    if (in_component(row, a)) return distinguished_value(a);
    if (const std::uint32_t found = cells_.find(key(row, a)); found != kNone) return found;
    const std::uint32_t symbol = new_symbol(row, a, false);
    cells_.insert(symbol);
    return symbol;
  }

  // The cell's symbol if it is shared, else kNone.
  std::uint32_t shared_cell(std::uint32_t row, AttributeId a) {
    if (in_component(row, a)) return distinguished_value(a);
    const std::uint32_t found = cells_.find(key(row, a));
    if (found == kNone) return kNone;
    const std::uint32_t root = find(found);
    return marked(root) || class_size(root) > 1 ? found : kNone;
  }

  // Path halving: each symbol on the way is linked to its grandparent.
  std::uint32_t find(std::uint32_t x) {
    while (!is_root(x)) {
      const std::uint32_t parent = link_[x];
      if (is_root(parent)) return parent;
      x = link_[x] = link_[parent];
    }
    return x;
  }
  bool is_root(std::uint32_t x) const { return (link_[x] & kRoot) != 0; }
  bool marked(std::uint32_t root) const { return (link_[root] & kMarked) != 0; }
  std::uint32_t class_size(std::uint32_t root) const { return link_[root] & kSizeMask; }

  // Joins the classes of two cells of column a; whether they were apart.
  bool unite(std::uint32_t x, std::uint32_t y, AttributeId a) {
    std::uint32_t rx = find(x), ry = find(y);
    if (rx == ry) return false;
    // Cells that become shared join their column's shared rows.
    for (std::uint32_t r : {rx, ry})
      if (class_size(r) == 1 && !marked(r)) become_shared(r, a);
    if (marked(rx) != marked(ry)) {
      const std::uint32_t plain = marked(rx) ? ry : rx;
      std::uint32_t c = plain;
      do {
        work_ += 1;
        if (in_union_[a] && ++distinguished_[row_of_[c]] == union_size_) full_row_ = row_of_[c];
        c = next_[c];
      } while (c != plain);
    }
    if (class_size(rx) < class_size(ry)) std::swap(rx, ry);
    link_[rx] = kRoot | ((link_[rx] | link_[ry]) & kMarked) | (class_size(rx) + class_size(ry));
    link_[ry] = rx;
    std::swap(next_[rx], next_[ry]);  // splices the two circular lists
    if (!column_changed_[a]) column_changed_[a] = true, changed_columns_.push_back(a);
    return true;
  }

  // A symbol turns shared once (its class then has other cells, or is
  // distinguished), so one link a symbol holds every column's list.
  void become_shared(std::uint32_t symbol, AttributeId a) {
    next_shared_[symbol] = shared_head_[a];
    shared_head_[a] = symbol;
    ++shared_extra_[a];
  }

  // The rows shared on column a: its components' rows, then those that
  // came to share a value there.
  std::size_t shared_count(AttributeId a) const { return at(shared_, a).size() + shared_extra_[a]; }

  // Looks at dependency d once; false when the budget is spent.
  bool look(std::uint32_t d) {
    const auto left = at(lefts_, d), right = at(rights_, d);
    if (right.empty()) return true;
    // Rows that may agree with another on the left side: all of them for
    // an empty one, else those shared on its column with the fewest.
    std::vector<std::uint32_t> candidates;
    if (left.empty()) {
      for (std::uint32_t r = 0; r < k_; ++r)
        if (covered_by_[r] == kNone) candidates.push_back(r);
    } else {
      AttributeId pivot = left[0];
      for (AttributeId a : left)
        if (shared_count(a) < shared_count(pivot)) pivot = a;
      // One row agrees with no other: most dependencies of a file whose
      // dependencies lie inside components end here.
      if (shared_count(pivot) < 2) return true;
      const auto base = at(shared_, pivot);
      candidates.assign(base.begin(), base.end());
      // In the order they came to be shared (the list holds the latest
      // first): which rows of a group pair up follows this order.
      for (std::uint32_t s = shared_head_[pivot]; s != kNone; s = next_shared_[s]) candidates.push_back(row_of_[s]);
      std::reverse(candidates.begin() + static_cast<std::ptrdiff_t>(base.size()), candidates.end());
    }
    work_ += candidates.size() * (left.size() + 1);
    if (spent()) return false;
    // (the key of the left side's classes, the row), sorted: equal keys are
    // rows that agree on the left side.
    keys_.clear();
    rows_.clear();
    for (std::uint32_t row : candidates) {
      if (covered_by_[row] != kNone) continue;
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
      std::uint32_t first = rows_[order[i]];
      for (std::size_t g = i + 1; g < j; ++g) {
        const std::uint32_t other = rows_[order[g]];
        const std::uint32_t before_first = distinguished_[first], before_other = distinguished_[other];
        bool changed = false;
        for (AttributeId a : right) changed = unite(cell(first, a), cell(other, a), a) || changed;
        if (changed && record_steps_) steps_.push_back({d, {first, other}});
        if (full_row_ != kNone) return true;
        if (spent()) return false;
        // A row that has just taken distinguished cells may now cover its
        // partner. Each row is set aside once; a failed test costs the
        // partner's cells, and only follows a cell turned distinguished.
        if (distinguished_[first] > before_first && covered_by_[first] == kNone) set_aside_if_covered(other, first);
        if (distinguished_[other] > before_other && covered_by_[other] == kNone) set_aside_if_covered(first, other);
        // The group's rows agree on X with the row that covers `first` too:
        // it takes `first`'s place, which makes no more cells for a row
        // set aside.
        if (covered_by_[first] != kNone) first = other;
      }
      i = j;
    }
    requeue_changed();
    return true;
  }

  // The dependencies whose left side holds a column that changed in this
  // look are looked at again: once per column and look, however many pairs
  // changed it (a look that unites k rows on a column read its users k
  // times), and counted.
  void requeue_changed() {
    for (AttributeId a : changed_columns_) {
      column_changed_[a] = false;
      work_ += at(used_by_, a).size();
      for (std::uint32_t d : at(used_by_, a))
        if (!queued_[d]) queued_[d] = true, queue_.push_back(d);
    }
    changed_columns_.clear();
  }

  bool distinguished_at(std::uint32_t row, AttributeId a) {
    if (in_component(row, a)) return true;
    const std::uint32_t found = cells_.find(key(row, a));
    return found != kNone && marked(find(found));
  }

  // Sets row s aside when row r covers it (see the top).
  void set_aside_if_covered(std::uint32_t s, std::uint32_t r) {
    if (!set_aside_ || covered_by_[s] != kNone || distinguished_[s] > distinguished_[r]) return;
    work_ += at(components_, s).size();
    for (AttributeId a : at(components_, s))
      if (!distinguished_at(r, a)) return;
    for (std::uint32_t c = first_in_row_[s]; c != kNone; c = next_in_row_[c]) {
      work_ += 1;
      const std::uint32_t root = find(c);
      if (!marked(root) && class_size(root) == 1) continue;  // a value of its own
      const AttributeId a = column_of_[c];
      if (in_component(r, a)) {
        if (!marked(root)) return;
        continue;
      }
      const std::uint32_t theirs = cells_.find(key(r, a));
      if (theirs == kNone || find(theirs) != root) return;
    }
    covered_by_[s] = r;
  }

  // The live row whose values row r takes in a lossy answer's tableau.
  std::uint32_t standing_for(std::uint32_t r) const {
    while (covered_by_[r] != kNone) r = covered_by_[r];
    return r;
  }

  void tableau(std::vector<std::vector<std::uint32_t>>& rows) {
    std::unordered_map<std::uint32_t, std::uint32_t> number;  // a class's value
    std::uint32_t next = 1;
    rows.assign(k_, std::vector<std::uint32_t>(n_, 0));
    for (std::uint32_t r = 0; r < k_; ++r) {
      if (covered_by_[r] != kNone) continue;
      for (AttributeId a = 0; a < n_; ++a) {
        const std::uint32_t found = cells_.find(key(r, a));
        if (found == kNone) {
          rows[r][a] = in_component(r, a) ? 0 : next++;
          continue;
        }
        const std::uint32_t root = find(found);
        if (marked(root)) continue;
        const auto [value, fresh] = number.try_emplace(root, next);
        if (fresh) ++next;
        rows[r][a] = value->second;
      }
    }
    for (std::uint32_t r = 0; r < k_; ++r)
      if (covered_by_[r] != kNone) rows[r] = rows[standing_for(r)];
  }

  const IdSetList& components_;
  std::size_t n_, k_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  Index used_by_;
  // Per column, the rows whose component holds it: the caller's index, or
  // the chase's own.
  Index own_shared_;
  const Index& shared_;
  // Per column, the rows that came to be shared there: a list through
  // their cells' symbols (next_shared_), latest first, and its length.
  // Two words a column and one a symbol, where a vector a column took
  // three words and an allocation for each column that had one.
  std::vector<std::uint32_t> shared_head_, shared_extra_;
  std::vector<bool> in_union_;
  std::size_t union_size_ = 0;
  std::vector<std::uint32_t> distinguished_;  // per row, its distinguished cells among the components' names
  std::uint32_t full_row_ = kNone;
  std::vector<std::uint32_t> distinguished_root_;  // per column, a distinguished cell, once one is seen
  // Per symbol, its class: a symbol that is no root holds its parent; a
  // root holds kRoot, kMarked when its class is distinguished, and its
  // class's size (one word where a parent, a size and a mark took nine
  // bytes: the chase's memory is mostly words per cell).
  static constexpr std::uint32_t kRoot = 1u << 31, kMarked = 1u << 30, kSizeMask = kMarked - 1;
  std::vector<std::uint32_t> link_;
  std::vector<std::uint32_t> next_, row_of_, next_shared_;
  struct Step {
    std::uint32_t dependency, rows[2];
  };
  std::vector<Step> steps_;  // as ChaseStep, in twelve bytes
  // Per symbol, its column and the next symbol made in its row; per row,
  // the last symbol made there (kNone: none).
  std::vector<std::uint32_t> column_of_, next_in_row_, first_in_row_;
  CellTable cells_{row_of_, column_of_};  // reads the cells' rows and columns from them
  std::vector<std::uint32_t> covered_by_;  // per row, the row that covers it, or kNone while it is live
  std::vector<bool> queued_;
  std::vector<bool> column_changed_;  // per column: changed in this look, and listed in changed_columns_
  std::vector<AttributeId> changed_columns_;
  std::vector<std::uint32_t> queue_, keys_, rows_;
  // A cell costs a hash entry and five words, about eight looks at one.
  static constexpr std::size_t kCellWork = 8;
  bool spent() const { return work_ > budget_ || cells_.size() > cell_budget_; }
  std::size_t work_ = 0, budget_ = 0;
  std::size_t cell_budget_ = SIZE_MAX;  // cells outside their row's component (a hash entry each)
  bool set_aside_ = true;
  bool record_steps_ = true;
};

}  // namespace

JoinResult chase(const Schema& schema, const JoinLimits& limits) {
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  // The relation is every name that a component or a dependency holds: a
  // name of a dependency that no component holds is never given back by a
  // join of the components.
  if (size(schema.components) > 0) {
    const std::vector<bool> covered = names_held(schema.components, schema.names.size()).marked;
    std::vector<bool> named(schema.names.size(), false);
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
                 const JoinLimits& limits, const IdSetList* holding) {
  JoinResult result;
  bool set_aside = false;
  // Steps are given with a lossless answer, and with a lossy one whose
  // tableau is shown; a chase that runs to its budget, or whose tableau is
  // too large to show, gives none. Where no tableau can be shown, the
  // steps (twelve bytes a pair of rows made to agree, about a quarter of
  // a chase's memory at its budget) are kept only once the answer is known
  // to be lossless, by chasing again: the same chase, so the same answer,
  // at most twice the work.
  const std::size_t rows = size(components);
  const bool tableau_shown = names != 0 && rows <= limits.max_cells / names;
  const bool steps_first = tableau_shown || !limits.steps_when_needed;
  // Where the tableau is not to be shown, two shortcuts may spare the
  // chase. (Where it is, the chase runs for it, within a tableau's cells.)
  // Only a component that holds every name no dependency gives may become
  // whole: where none does, the join is lossy (see unmade_names.hpp).
  // Where one does, its row's growth over the other rows' components may
  // make it whole, with steps of the chase (see row_growth.hpp), unless a
  // component holds every name already, which the chase sees at once.
  if (!tableau_shown && rows != 0 && (limits.lossy_by_unmade_names || limits.lossless_by_row_growth)) {
    const std::uint32_t candidate = row_that_may_be_whole(components, names, lefts, rights);
    if (candidate == kNone && limits.lossy_by_unmade_names) {
      result.answer = JoinResult::Answer::lossy;
      result.cells = rows * names;
      return result;
    }
    if (candidate != kNone && limits.lossless_by_row_growth) {
      const NamesHeld held = names_held(components, names);
      if (!one_holds_all(components, held)) {
        const Index own = holding != nullptr ? Index{} : sets_holding(components, names);
        // Its looks are held to what reading the input costs a few times over.
        const std::size_t work = 4 * name_occurrences(components, lefts, rights) + (std::size_t{1} << 16);
        RowGrowth growth =
            grow_row(components, held, lefts, rights, holding != nullptr ? *holding : own, candidate, work);
        if (growth.whole) {
          result.answer = JoinResult::Answer::lossless;
          result.row = candidate;
          result.steps = std::move(growth.steps);
          return result;
        }
      }
    }
  }
  {
    // Gone before a second chase makes its own arrays.
    Chase first(components, names, lefts, rights, limits, holding, steps_first);
    result = first.run(limits.max_cells);
    set_aside = first.set_any_aside();
  }
  if (!steps_first && result.answer == JoinResult::Answer::lossless)
    result = Chase(components, names, lefts, rights, limits, holding).run(limits.max_cells);
  // A lossy answer's tableau with rows set aside gives them their coverers'
  // values: a counterexample, but not the tableau a reader chases by hand.
  // When one is to be shown, the chase of every row gives it, within the
  // same budget (so at most twice the work); past that budget the copy
  // stands.
  if (result.answer == JoinResult::Answer::lossy && !result.tableau.empty() && set_aside) {
    JoinLimits every_row = limits;
    every_row.set_covered_rows_aside = false;
    JoinResult textbook = Chase(components, names, lefts, rights, every_row, holding).run(limits.max_cells);
    if (textbook.answer == JoinResult::Answer::lossy) {
      result.tableau = std::move(textbook.tableau);
      result.steps = std::move(textbook.steps);
    }
  }
  return result;
}

}  // namespace fdpreserve
