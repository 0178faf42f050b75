#pragma once
// Graph tools for the engine: inverted indexes over id sets, strongly
// connected components, and labels that rule out reachability in constant
// time.
//
// Invariant of every Index: list i is items[starts[i], starts[i+1]), and
// starts has one entry more than there are lists.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct Index {
  std::vector<std::uint32_t> items;
  std::vector<Offset> starts{0};
};

inline std::size_t size(const Index& index) { return index.starts.size() - 1; }

inline std::span<const std::uint32_t> at(const Index& index, std::size_t i) {
  return {index.items.data() + index.starts[i], index.starts[i + 1] - index.starts[i]};
}

// The items 0, 1, ..., key.size() - 1 grouped by their key (each below
// `groups`): list g holds, in increasing order, the items whose key is g.
Index group_by(std::span<const std::uint32_t> key, std::size_t groups);

// For every id below id_count, the sets that hold it, in the given order of
// the sets (by default their own).
Index sets_holding(const IdSetList& sets, std::size_t id_count,
                   std::span<const std::uint32_t> order = {});

// The strongly connected components of a directed graph on nodes
// [0, graph.nodes()): node v's edges are graph.edge(v, i) for i below
// graph.degree(v), where kNoEdge skips an edge. Numbered sinks first:
// every edge goes from a component to one with the same or a lower number.
// The graph is read through an accessor so that callers need not build it.
inline constexpr std::uint32_t kNoEdge = UINT32_MAX;

struct StrongComponents {
  std::vector<std::uint32_t> of;  // per node
  std::uint32_t count = 0;
};

// Tarjan's algorithm with an explicit stack, so that a chain of a million
// nodes does not exhaust the call stack.
template <class Graph>
StrongComponents strongly_connected(const Graph& graph) {
  const std::size_t n = graph.nodes();
  constexpr std::uint32_t kUnvisited = UINT32_MAX, kDone = UINT32_MAX - 1;
  StrongComponents result;
  // order[v]: v's place in the search, kDone once v has its component.
  // A node's low link is needed only until it gets its component, so the
  // two share one array: the graphs searched here have a node per
  // attribute and per dependency, and a third array would be the largest
  // thing the search holds.
  std::vector<std::uint32_t> order(n, kUnvisited), stack;
  std::vector<std::uint32_t>& low = result.of;
  low.assign(n, 0);
  struct Frame {
    std::uint32_t node;
    std::uint32_t next;  // the next edge to follow
  };
  std::vector<Frame> calls;
  std::uint32_t counter = 0;
  const auto enter = [&](std::uint32_t v) {
    order[v] = low[v] = counter++;
    stack.push_back(v);
    calls.push_back({v, 0});
  };
  for (std::size_t root = 0; root < n; ++root) {
    if (order[root] != kUnvisited) continue;
    enter(static_cast<std::uint32_t>(root));
    while (!calls.empty()) {
      Frame& frame = calls.back();
      const std::uint32_t v = frame.node;
      if (frame.next < graph.degree(v)) {
        const std::uint32_t w = graph.edge(v, frame.next++);
        if (w == kNoEdge) continue;
        if (order[w] == kUnvisited) {
          enter(w);
        } else if (order[w] != kDone) {  // still on the stack
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      calls.pop_back();
      if (low[v] == order[v]) {
        // v roots a component. Its parent's low link is below order[v]
        // already, so it learns nothing from v.
        std::uint32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          order[w] = kDone;
          result.of[w] = result.count;
        } while (w != v);
        ++result.count;
      } else if (!calls.empty()) {
        low[calls.back().node] = std::min(low[calls.back().node], low[v]);
      }
    }
  }
  return result;
}

// A graph stored as an Index: node v's edges are list v.
struct IndexGraph {
  const Index& edges;
  std::size_t nodes() const { return size(edges); }
  std::size_t degree(std::uint32_t v) const { return edges.starts[v + 1] - edges.starts[v]; }
  std::uint32_t edge(std::uint32_t v, std::uint32_t i) const { return edges.items[edges.starts[v] + i]; }
};

// Attributes on a cycle of dependencies with one-name left sides determine
// each other: the strongly connected parts of the graph a -> r, for each
// dependency a -> R with r in R. Returns each attribute's part.
std::vector<std::uint32_t> one_name_classes(const IdSetList& lefts, const IdSetList& rights,
                                            std::size_t attributes);

// What the condensation of a graph says about reachability: u can reach v
// only if they share a component, or u's component has a higher number, a
// smaller depth (longest path from a source) and a larger height (longest
// path to a sink). A filter for searches, never a proof that u reaches v.
struct ReachLabel {
  std::uint32_t component = 0;
  std::uint32_t depth = 0;
  std::uint32_t height = 0;
};

// Labels for the nodes below `wanted` (the others only carry paths).
template <class Graph>
std::vector<ReachLabel> reach_labels(const Graph& graph, const StrongComponents& components,
                                     std::size_t wanted);


// The labels of a set of nodes folded into one, so that one test tells
// whether a node may reach some member of the set (or be reached from some
// member): weaker than testing each member, and as cheap as one test.
struct ReachBounds {
  std::uint32_t min_component = UINT32_MAX, max_component = 0;
  std::uint32_t min_depth = UINT32_MAX, max_depth = 0;
  std::uint32_t min_height = UINT32_MAX, max_height = 0;
  void add(const ReachLabel& label);
  bool empty() const { return min_component == UINT32_MAX; }
  // Bounds that every node passes, both ways.
  static ReachBounds everything() { return {0, UINT32_MAX, 0, UINT32_MAX, 0, UINT32_MAX}; }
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

namespace fdpreserve {

template <class Graph>
std::vector<ReachLabel> reach_labels(const Graph& graph, const StrongComponents& components,
                                     std::size_t wanted) {
  const std::size_t n = graph.nodes();
  // The nodes grouped by component, components in increasing order.
  const Index grouped = group_by(components.of, components.count);
  std::vector<std::uint32_t> depth(components.count, 0), height(components.count, 0);
  const auto each_edge = [&](std::size_t c, auto f) {
    for (const std::uint32_t v : at(grouped, c)) {
      for (std::uint32_t e = 0; e < graph.degree(v); ++e) {
        const std::uint32_t w = graph.edge(v, e);
        if (w != kNoEdge && components.of[w] != c) f(components.of[w]);
      }
    }
  };
  // Every edge between components goes to a lower number: heights are
  // final when taken in increasing order, depths in decreasing order.
  for (std::size_t c = 0; c < components.count; ++c)
    each_edge(c, [&](std::uint32_t d) { height[c] = std::max(height[c], height[d] + 1); });
  for (std::size_t c = components.count; c-- > 0;)
    each_edge(c, [&](std::uint32_t d) { depth[d] = std::max(depth[d], depth[c] + 1); });
  std::vector<ReachLabel> labels(std::min(wanted, n));
  for (std::size_t v = 0; v < labels.size(); ++v) {
    const std::uint32_t c = components.of[v];
    labels[v] = {c, depth[c], height[c]};
  }
  return labels;
}

}  // namespace fdpreserve
