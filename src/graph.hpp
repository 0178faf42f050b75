#pragma once
// Graph tools for the engine: inverted indexes over id sets, strongly
// connected components, and labels that rule out reachability in constant
// time.
//
// Invariant of every Index: list i is items[starts[i], starts[i+1]), and
// starts has one entry more than there are lists.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct Index {
  std::vector<std::uint32_t> items;
  std::vector<std::size_t> starts{0};
};

inline std::size_t size(const Index& index) { return index.starts.size() - 1; }

inline std::span<const std::uint32_t> at(const Index& index, std::size_t i) {
  return {index.items.data() + index.starts[i], index.starts[i + 1] - index.starts[i]};
}

// For every id below id_count, the sets that hold it, in the given order of
// the sets (by default their own).
Index sets_holding(const IdSetList& sets, std::size_t id_count,
                   std::span<const std::uint32_t> order = {});

// The strongly connected components of a directed graph (node i's edges
// are the list i of `edges`). Numbered sinks first: every edge goes from a
// component to one with the same or a lower number.
struct StrongComponents {
  std::vector<std::uint32_t> of;  // per node
  std::uint32_t count = 0;
};
StrongComponents strongly_connected(const Index& edges);

// What the condensation of a graph says about reachability: u can reach v
// only if they share a component, or u's component has a higher number, a
// smaller depth (longest path from a source) and a larger height (longest
// path to a sink). A filter for searches, never a proof that u reaches v.
struct ReachLabel {
  std::uint32_t component = 0;
  std::uint32_t depth = 0;
  std::uint32_t height = 0;
};

std::vector<ReachLabel> reach_labels(const Index& edges, const StrongComponents& components);

inline bool may_reach(const ReachLabel& u, const ReachLabel& v) {
  return u.component == v.component ||
         (u.component > v.component && u.depth < v.depth && u.height > v.height);
}

// The labels of a set of nodes folded into one, so that one test tells
// whether a node may reach some member of the set (or be reached from some
// member): weaker than testing each member, and as cheap as one test.
struct ReachBounds {
  std::uint32_t min_component = UINT32_MAX, max_component = 0;
  std::uint32_t min_depth = UINT32_MAX, max_depth = 0;
  std::uint32_t min_height = UINT32_MAX, max_height = 0;
  void add(const ReachLabel& label);
  bool empty() const { return min_component == UINT32_MAX; }
};

// u may reach some member of the set.
inline bool may_reach_some(const ReachLabel& u, const ReachBounds& set) {
  return u.component >= set.min_component && u.depth <= set.max_depth && u.height >= set.min_height;
}

// Some member of the set may reach v.
inline bool may_be_reached(const ReachLabel& v, const ReachBounds& set) {
  return v.component <= set.max_component && v.depth >= set.min_depth && v.height <= set.max_height;
}

}  // namespace fdpreserve
