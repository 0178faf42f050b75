/*
 * Turns id sets into compressed lists and works out what a graph stored that way says about
 * reachability. strongly_connected numbers the components, and reach_labels must get that result
 * for the same graph, because its two sweeps rely on sinks having the lowest numbers.
 * ReachBounds::add then widens ranges over the labels of single nodes.
 */
#include "graph.hpp"

#include <algorithm>

namespace fdpreserve {

// A counting sort: count per id, sum into starts, then place the sets. Ids at or above id_count
// are dropped in both passes. A non-empty order must name each set once, since the counts come
// from all sets. Sets {0,2} and {2} with id_count 3 give starts 0,1,1,3 and items 0,0,1.
Index sets_holding(const IdSetList& sets, std::size_t id_count, std::span<const std::uint32_t> order) {
  Index index;
  index.starts.assign(id_count + 1, 0);
  for (AttributeId id : sets.ids)
    if (id < id_count) ++index.starts[id + 1];
  for (std::size_t i = 0; i < id_count; ++i) index.starts[i + 1] += index.starts[i];
  index.items.resize(index.starts[id_count]);
  std::vector<std::size_t> fill(index.starts.begin(), index.starts.end() - 1);
  const auto add = [&](std::uint32_t s) {
    for (AttributeId id : at(sets, s))
      if (id < id_count) index.items[fill[id]++] = s;
  };
  if (order.empty()) {
    for (std::size_t s = 0; s < size(sets); ++s) add(static_cast<std::uint32_t>(s));
  } else {
    for (std::uint32_t s : order) add(s);
  }
  return index;
}

// Tarjan's algorithm with an explicit stack, so that a chain of a million
// nodes does not exhaust the call stack.
StrongComponents strongly_connected(const Index& edges) {
  const std::size_t n = size(edges);
  constexpr std::uint32_t kUnvisited = UINT32_MAX;
  StrongComponents result;
  result.of.assign(n, kUnvisited);
  std::vector<std::uint32_t> order(n, kUnvisited), low(n, 0), stack;
  std::vector<bool> on_stack(n, false);
  struct Frame {
    std::uint32_t node;
    std::size_t next;  // the next edge to follow
  };
  std::vector<Frame> calls;
  std::uint32_t counter = 0;
  for (std::size_t root = 0; root < n; ++root) {
    if (order[root] != kUnvisited) continue;
    const auto enter = [&](std::uint32_t v) {
      order[v] = low[v] = counter++;
      stack.push_back(v);
      on_stack[v] = true;
      calls.push_back({v, edges.starts[v]});
    };
    enter(static_cast<std::uint32_t>(root));
    while (!calls.empty()) {
      Frame& frame = calls.back();
      // v is copied, and next advanced, before enter runs: its push_back may reallocate calls and
      // leave frame dangling.
      const std::uint32_t v = frame.node;
      if (frame.next < edges.starts[v + 1]) {
        const std::uint32_t w = edges.items[frame.next++];
        if (order[w] == kUnvisited) {
          enter(w);
        } else if (on_stack[w]) {
          // A visited node off the stack already has its component and must not lower v's link.
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      // No node from v upward on the stack reaches one below v, so they form one component.
      // Components reached from it were numbered earlier: the edge 0 -> 1 gives of = 1,0.
      if (low[v] == order[v]) {
        std::uint32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          result.of[w] = result.count;
        } while (w != v);
        ++result.count;
      }
      calls.pop_back();
      if (!calls.empty()) low[calls.back().node] = std::min(low[calls.back().node], low[v]);
    }
  }
  return result;
}

std::vector<ReachLabel> reach_labels(const Index& edges, const StrongComponents& components) {
  const std::size_t n = size(edges);
  // The nodes grouped by component, components in increasing order.
  std::vector<std::size_t> first(components.count + 1, 0);
  for (std::uint32_t c : components.of) ++first[c + 1];
  for (std::size_t c = 0; c < components.count; ++c) first[c + 1] += first[c];
  std::vector<std::uint32_t> nodes(n);
  {
    std::vector<std::size_t> fill(first.begin(), first.end() - 1);
    for (std::size_t v = 0; v < n; ++v) nodes[fill[components.of[v]]++] = static_cast<std::uint32_t>(v);
  }
  std::vector<std::uint32_t> depth(components.count, 0), height(components.count, 0);
  // Every edge between components goes to a lower number: heights are
  // final when taken in increasing order, depths in decreasing order.
  for (std::size_t c = 0; c < components.count; ++c)
    for (std::size_t i = first[c]; i < first[c + 1]; ++i)
      for (std::uint32_t w : at(edges, nodes[i]))
        if (components.of[w] != c) height[c] = std::max(height[c], height[components.of[w]] + 1);
  // Unsigned c is tested before it is decremented, so the loop ends after component 0. The chain 0
  // -> 1 -> 2 gets components 2,1,0, heights 2,1,0 and depths 0,1,2.
  for (std::size_t c = components.count; c-- > 0;)
    for (std::size_t i = first[c]; i < first[c + 1]; ++i)
      for (std::uint32_t w : at(edges, nodes[i]))
        if (components.of[w] != c) depth[components.of[w]] = std::max(depth[components.of[w]], depth[c] + 1);
  std::vector<ReachLabel> labels(n);
  for (std::size_t v = 0; v < n; ++v) {
    const std::uint32_t c = components.of[v];
    labels[v] = {c, depth[c], height[c]};
  }
  return labels;
}

// The first label sets both ends of each range, since minima start at UINT32_MAX and maxima at 0.
void ReachBounds::add(const ReachLabel& label) {
  min_component = std::min(min_component, label.component);
  max_component = std::max(max_component, label.component);
  min_depth = std::min(min_depth, label.depth);
  max_depth = std::max(max_depth, label.depth);
  min_height = std::min(min_height, label.height);
  max_height = std::max(max_height, label.height);
}

}  // namespace fdpreserve
