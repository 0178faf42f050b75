#pragma once
// Graph tools for the engine: inverted indexes over id sets, strongly
// connected components, and labels that rule out reachability in constant
// time.
//
// Every Index is an IdSetList: list i is ids[starts[i], starts[i+1]), and
// starts has one entry more than there are lists.

#include <cstddef>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

// An index is a list of id lists like any other: the ids it lists are
// components, dependencies or attributes, all 32-bit.
using Index = IdSetList;
static_assert(std::is_same_v<AttributeId, std::uint32_t>);

// The items 0, 1, ..., key.size() - 1 grouped by their key (each below
// `groups`): list g holds, in increasing order, the items whose key is g.
Index group_by(std::span<const std::uint32_t> key, std::size_t groups);

// For every id below id_count, the sets that hold it, in the given order of
// the sets (by default their own).
Index sets_holding(const IdSetList& sets, std::size_t id_count,
                   std::span<const std::uint32_t> order = {});

// For every id below id_count, the dependencies whose right side holds it
// (its makers), ordered by the size of their left side and then by its first
// name, so that the makers with one given name as their whole left side
// are found by search (made_from).
Index makers_by_left(const IdSetList& lefts, const IdSetList& rights, std::size_t id_count);

// Within one id's makers from makers_by_left, those whose left side is one
// name, in the order of that name: found once for all the searches below.
std::span<const std::uint32_t> one_name_makers(std::span<const std::uint32_t> makers, const IdSetList& lefts);

// Among one_name_makers, those whose left side is `name` (an empty range
// when none is).
std::span<const std::uint32_t> made_from(std::span<const std::uint32_t> one_name_makers, const IdSetList& lefts,
                                         AttributeId name);

// What one search by made_from costs: the bits of the count searched.
inline std::size_t search_cost(std::span<const std::uint32_t> one_name_makers) {
  return static_cast<std::size_t>(std::bit_width(one_name_makers.size()));
}

// The total size of an input: its name occurrences in components, left
// sides and right sides. Budgets in the input's size are multiples of it.
inline std::size_t name_occurrences(const IdSetList& components, const IdSetList& lefts, const IdSetList& rights) {
  return components.ids.size() + lefts.ids.size() + rights.ids.size();
}

// The names the components hold (the relation a join of them gives back),
// marked by id below id_count, and how many they are.
struct NamesHeld {
  std::vector<bool> marked;
  std::size_t count = 0;
};
NamesHeld names_held(const IdSetList& components, std::size_t id_count);

// The strongly connected components of a directed graph on nodes
// [0, graph.nodes()): node v's edges are graph.edge(v, i) for i below
// graph.degree(v), where kNoEdge skips an edge. Numbered sinks first:
// every edge goes from a component to one with the same or a lower number.
// The graph is read through an accessor so that callers need not build it.
inline constexpr std::uint32_t kNoEdge = UINT32_MAX;

struct StrongComponents {
  std::vector<std::uint32_t> of;        // per node
  std::vector<std::uint32_t> sequence;  // every node, components from the highest number down
  std::vector<std::uint32_t> mark;      // per node, what `finished` left there (below kMarkLimit)
  std::uint32_t count = 0;
};

inline constexpr std::uint32_t kMarkLimit = 1u << 31;

// Tarjan's algorithm with an explicit stack, so that a chain of a million
// nodes does not exhaust the call stack. `finished(members, components)` is
// called as each component is numbered (components.count - 1 then), and
// may set components.mark[v] for its members: every edge that leaves it
// leads to a component numbered before, whose entries in `of` and `mark`
// are final (until the search ends, such a mark reads with kMarkLimit
// added). Graphs of 2^31 nodes or more are refused with
// std::length_error.
template <class Graph, class Finished>
StrongComponents strongly_connected(const Graph& graph, Finished finished) {
  const std::size_t n = graph.nodes();
  if (n >= kMarkLimit) throw std::length_error("a graph of more than 2147483647 nodes");
  constexpr std::uint32_t kUnvisited = UINT32_MAX;
  StrongComponents result;
  // mark[v] is v's place in the search while v is open, and kMarkLimit
  // plus its mark once v has its component. A node's low link is needed
  // only until it gets its component, so the two share `of`. The search's
  // stack and the finished nodes share `sequence`: the stack grows from
  // the front, finished components fill it from the back, and a node is in
  // one or the other. The graphs searched here have a node per attribute
  // and per dependency, and every array of that length counts.
  std::vector<std::uint32_t>& order = result.mark;
  std::vector<std::uint32_t>& low = result.of;
  std::vector<std::uint32_t>& sequence = result.sequence;
  order.assign(n, kUnvisited);
  low.assign(n, 0);
  sequence.resize(n);
  std::size_t top = 0, back = n;
  struct Frame {
    std::uint32_t node;
    std::uint32_t next;  // the next edge to follow
  };
  std::vector<Frame> calls;
  std::uint32_t counter = 0;
  const auto enter = [&](std::uint32_t v) {
    order[v] = low[v] = counter++;
    sequence[top++] = v;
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
        } else if (order[w] < kMarkLimit) {  // still on the stack
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      calls.pop_back();
      if (low[v] == order[v]) {
        // v roots a component: the stack's top down to v. Its parent's low
        // link is below order[v] already, so it learns nothing from v.
        std::size_t start = top;
        while (sequence[start - 1] != v) --start;
        --start;
        const std::size_t members = top - start;
        back -= members;
        // back is at or past start: copied from the end, as memmove does,
        // nothing is overwritten before it is read.
        for (std::size_t i = members; i-- > 0;) {
          const std::uint32_t w = sequence[start + i];
          order[w] = kMarkLimit;
          result.of[w] = result.count;
          sequence[back + i] = w;
        }
        top = start;
        ++result.count;
        finished(std::span<const std::uint32_t>(sequence.data() + back, members), result);
        for (std::size_t i = back; i < back + members; ++i) order[sequence[i]] |= kMarkLimit;
      } else if (!calls.empty()) {
        low[calls.back().node] = std::min(low[calls.back().node], low[v]);
      }
    }
  }
  for (std::uint32_t& m : order) m -= kMarkLimit;
  return result;
}

template <class Graph>
StrongComponents strongly_connected(const Graph& graph) {
  return strongly_connected(graph, [](std::span<const std::uint32_t>, StrongComponents&) {});
}

// A graph stored as an Index: node v's edges are list v.
// F's dependency graph, read in place: attributes are nodes [0, n) and
// dependencies nodes [n, n + m); a left-side name leads to its dependency,
// a dependency to its right-side names.
struct DependencyGraph {
  const Index& used_by;
  const IdSetList& lefts;
  const IdSetList& rights;
  std::size_t n;

  std::size_t nodes() const { return n + size(lefts); }
  std::size_t degree(std::uint32_t v) const {
    return v < n ? used_by.starts[v + 1] - used_by.starts[v] : rights.starts[v - n + 1] - rights.starts[v - n];
  }
  std::uint32_t edge(std::uint32_t v, std::uint32_t i) const {
    if (v >= n) return rights.ids[rights.starts[v - n] + i];
    return static_cast<std::uint32_t>(n + used_by.ids[used_by.starts[v] + i]);
  }
};

struct IndexGraph {
  const Index& edges;
  std::size_t nodes() const { return size(edges); }
  std::size_t degree(std::uint32_t v) const { return edges.starts[v + 1] - edges.starts[v]; }
  std::uint32_t edge(std::uint32_t v, std::uint32_t i) const { return edges.ids[edges.starts[v] + i]; }
};

// Attributes on a cycle of dependencies with one-name left sides determine
// each other: the strongly connected parts of the graph a -> r, for each
// dependency a -> R with r in R. Returns each attribute's part.
std::vector<std::uint32_t> one_name_classes(const IdSetList& lefts, const IdSetList& rights,
                                            std::size_t attributes);

// False when no attribute both starts a dependency of a one-name left side
// and is on the right of one: then no such cycle exists, and every class
// is one attribute. A pass over the dependencies and a byte an attribute,
// where the classes take an index of the edges and a search.
bool may_have_one_name_cycle(const IdSetList& lefts, const IdSetList& rights, std::size_t attributes);

// What the condensation of a graph says about reachability: u can reach v
// only if they share a component, or u's component has a higher number, a
// smaller depth (longest path from a source) and a larger height (longest
// path to a sink). A filter for searches, never a proof that u reaches v.
// Twelve bytes a label, one per attribute. Depth and height are whole
// words: a cap would keep every test sound but blind the filter past it,
// and a spine deeper than the cap would make every check below it walk
// branches that cannot lead to its target.
struct ReachLabel {
  std::uint32_t component = 0;
  std::uint32_t depth = 0;
  std::uint32_t height = 0;
};

// Labels for the nodes below `wanted` (the others only carry paths).
template <class Graph>
std::vector<ReachLabel> reach_labels(const Graph& graph, std::size_t wanted);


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
  bool operator==(const ReachBounds&) const = default;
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
std::vector<ReachLabel> reach_labels(const Graph& graph, std::size_t wanted) {
  const std::size_t n = graph.nodes();
  // The labels outlive what the search holds, so they are allocated first:
  // what is freed later then lies at the heap's end and is handed back.
  std::vector<ReachLabel> labels(std::min(wanted, n));
  // A component's height is final when it is numbered: every edge that
  // leaves it leads to one numbered before. It is kept as its members'
  // mark. (A height is below the number of nodes, so below kMarkLimit.)
  StrongComponents components =
      strongly_connected(graph, [&](std::span<const std::uint32_t> members, StrongComponents& found) {
        const std::uint32_t c = found.count - 1;
        std::uint32_t h = 0;
        for (const std::uint32_t v : members)
          for (std::uint32_t e = 0; e < graph.degree(v); ++e) {
            const std::uint32_t w = graph.edge(v, e);
            if (w != kNoEdge && found.of[w] != c) h = std::max(h, (found.mark[w] & (kMarkLimit - 1)) + 1);
          }
        for (const std::uint32_t v : members) found.mark[v] = h;
      });
  const std::vector<std::uint32_t>& of = components.of;
  for (std::size_t v = 0; v < labels.size(); ++v) labels[v] = {of[v], 0, components.mark[v]};
  // Depths, per component, in decreasing order of components, which
  // `sequence` lists; the marks are done with and hold them.
  std::vector<std::uint32_t>& depth = components.mark;
  std::fill(depth.begin(), depth.begin() + components.count, 0);
  for (const std::uint32_t v : components.sequence) {
    const std::uint32_t c = of[v];
    for (std::uint32_t e = 0; e < graph.degree(v); ++e) {
      const std::uint32_t w = graph.edge(v, e);
      if (w != kNoEdge && of[w] != c) depth[of[w]] = std::max(depth[of[w]], depth[c] + 1);
    }
  }
  for (std::size_t v = 0; v < labels.size(); ++v) labels[v].depth = depth[of[v]];
  return labels;
}

}  // namespace fdpreserve
