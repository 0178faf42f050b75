// The engine's graph tools against reachability computed the plain way:
// strongly connected components are exactly the sets of mutually reachable
// nodes, numbered sinks first, and the reachability labels never rule out
// a pair that is connected.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/graph.hpp"

namespace fdpreserve {
namespace {

struct ListGraph {
  std::vector<std::vector<std::uint32_t>> edges;
  std::size_t nodes() const { return edges.size(); }
  std::size_t degree(std::uint32_t v) const { return edges[v].size(); }
  std::uint32_t edge(std::uint32_t v, std::uint32_t i) const { return edges[v][i]; }
};

// reaches[u][v]: a path of zero or more edges leads from u to v.
std::vector<std::vector<bool>> reachability(const ListGraph& graph) {
  const std::size_t n = graph.nodes();
  std::vector<std::vector<bool>> reaches(n, std::vector<bool>(n, false));
  for (std::size_t u = 0; u < n; ++u) {
    std::vector<std::uint32_t> pending{static_cast<std::uint32_t>(u)};
    reaches[u][u] = true;
    while (!pending.empty()) {
      const std::uint32_t v = pending.back();
      pending.pop_back();
      for (std::uint32_t w : graph.edges[v])
        if (w != kNoEdge && !reaches[u][w]) reaches[u][w] = true, pending.push_back(w);
    }
  }
  return reaches;
}

// Sparse and dense graphs, long paths among them (the search is
// iterative, and the stack and the finished nodes share one array), and
// skipped edges.
ListGraph random_graph(std::mt19937& random) {
  ListGraph graph;
  const std::size_t n = 1 + random() % 40;
  graph.edges.resize(n);
  if (random() % 4 == 0)
    for (std::uint32_t v = 0; v + 1 < n; ++v) graph.edges[v].push_back(v + 1);
  const std::size_t extra = random() % (3 * n + 1);
  for (std::size_t i = 0; i < extra; ++i) {
    const auto from = static_cast<std::uint32_t>(random() % n), to = static_cast<std::uint32_t>(random() % n);
    graph.edges[from].push_back(random() % 10 == 0 ? kNoEdge : to);
  }
  return graph;
}

TEST(Graph, ComponentsAreTheMutuallyReachableSetsNumberedSinksFirst) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const ListGraph graph = random_graph(random);
    const auto reaches = reachability(graph);
    const StrongComponents found = strongly_connected(graph);
    const std::size_t n = graph.nodes();
    ASSERT_EQ(found.of.size(), n);
    for (std::size_t u = 0; u < n; ++u) {
      ASSERT_LT(found.of[u], found.count);
      for (std::size_t v = 0; v < n; ++v) {
        ASSERT_EQ(found.of[u] == found.of[v], reaches[u][v] && reaches[v][u]) << "round " << round;
        if (reaches[u][v]) {
          ASSERT_GE(found.of[u], found.of[v]) << "round " << round;
        }
      }
    }
    // Every node once, components from the highest number down.
    ASSERT_EQ(found.sequence.size(), n);
    std::vector<bool> listed(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_FALSE(listed[found.sequence[i]]);
      listed[found.sequence[i]] = true;
      if (i > 0) {
        ASSERT_GE(found.of[found.sequence[i - 1]], found.of[found.sequence[i]]);
      }
    }
  }
}

TEST(Graph, LabelsNeverRuleOutAPath) {
  std::mt19937 random(11);
  std::size_t ruled_out = 0;
  for (int round = 0; round < 3000; ++round) {
    const ListGraph graph = random_graph(random);
    const auto reaches = reachability(graph);
    const std::size_t wanted = random() % (graph.nodes() + 1);
    const std::vector<ReachLabel> labels = reach_labels(graph, wanted);
    ASSERT_EQ(labels.size(), wanted);
    for (std::size_t u = 0; u < wanted; ++u)
      for (std::size_t v = 0; v < wanted; ++v) {
        ReachBounds to_v, from_u;
        to_v.add(labels[v]);
        from_u.add(labels[u]);
        const bool may = may_reach_some(labels[u], to_v) && may_be_reached(labels[v], from_u);
        if (reaches[u][v]) {
          ASSERT_TRUE(may) << "round " << round << ": " << u << " reaches " << v;
        }
        ruled_out += !may;
      }
  }
  // The labels are worth having: they rule out most pairs with no path.
  EXPECT_GT(ruled_out, 100000u);
}

}  // namespace
}  // namespace fdpreserve
