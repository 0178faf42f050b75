#pragma once
// What holds in one component R, as clauses over R's names alone: a cover
// of the projection of the dependencies onto R. Names outside R are
// eliminated one at a time by resolution: for each dependency that makes an
// outside name o and each that uses o, one clause that uses what made o
// instead; then the clauses that made or used o go.
//
// Invariant: after each elimination the live clauses are equivalent, over
// the names not yet eliminated, to the dependencies that can fire from a set
// of R's names (eliminating a name from Horn clauses this way keeps exactly
// what they imply about the others). So at the end, for every X ⊆ R, the
// closure of X under the clauses is closure(X) ∩ R. No live clause names an
// eliminated name or holds its head in its body. The names of R in the
// closure of the empty set are made by clauses with an empty body, and no
// other clause names them; closures hold them from the start, by a mark,
// instead of firing those clauses each time.
//
// Cost: the dependencies met from R (each read once, through the names that
// may lead back to R), then for each eliminated name o, |made o| × |use o|
// resolvents of their combined size. The cover can be exponential in R
// (a_i -> o_i and b_i -> o_i for i ≤ n, and o_1..o_n -> c give 2^n clauses
// for c), so every step is charged to the caller's work, and past its
// allowance the projection gives up: the caller then answers by other means.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/graph.hpp"
#include "core/ids.hpp"
#include "schema.hpp"

namespace fdpreserve {

// Clause i: body(i) -> heads[i], over R's positions 0..names-1; bodies
// sorted, no head in its own body; a name in the closure of the empty set
// is in no body, and only the head of one clause, with an empty body.
struct ComponentClauses {
  std::size_t names = 0;
  std::vector<bool> always;  // per position: in the closure of the empty set
  std::vector<std::uint32_t> heads;
  IdSetList bodies;
  std::size_t size() const { return heads.size(); }
  std::span<const AttributeId> body(std::size_t i) const { return at(bodies, i); }
};

// The file's dependencies and what every closure starts from, shared by the
// projections onto each component.
struct ProjectionSource {
  const IdSetList& lefts;
  const IdSetList& rights;
  const Index& used_by;                  // per name: dependencies whose left side holds it
  const std::vector<ReachLabel>& labels; // may a name reach another
  const std::vector<bool>& base_in;      // per name: in the closure of the empty set
  const std::vector<std::uint32_t>& base_left;  // per dependency: left names outside it
};

class Projector {
 public:
  Projector(const ProjectionSource& source, std::size_t names);

  // The clauses that hold in the component `members` (sorted ids; position
  // i is members[i]), or nothing when `allowance` steps did not do.
  // Every step is added to `work`.
  std::optional<ComponentClauses> project(std::span<const AttributeId> members, std::size_t allowance,
                                          std::size_t& work);

 private:
  ProjectionSource source_;
  // Per name, and per dependency: what a projection touches only (a file
  // of many names and small components touches few of them).
  NumberOrNone local_of_;  // per name: its number in this projection, or kNone
  ZeroedArray<std::uint32_t> counters_, stamps_;
  std::uint32_t stamp_ = 0;
};

// Closures under a component's clauses, by counting. Cost: the clauses'
// size per closure, less once every name is held (then it stops).
class ClauseClosure {
 public:
  explicit ClauseClosure(const ComponentClauses& clauses);
  // Closes `start` (positions), without clause `skip` or any turned off;
  // returns how many names the closure holds. Its steps are added to `work`.
  std::size_t close(std::span<const std::uint32_t> start, std::size_t& work, std::size_t skip = SIZE_MAX);
  bool held(std::uint32_t position) const { return clauses_.always[position] || held_[position] == stamp_; }
  // Clause c takes no part in later closures.
  void turn_off(std::size_t c) { off_[c] = true; }

 private:
  const ComponentClauses& clauses_;
  Index used_by_;  // per position: the clauses whose body holds it
  std::vector<std::uint32_t> held_, counters_, counted_, queue_;
  std::vector<bool> off_;
  std::size_t always_ = 0;  // names in every closure
  std::uint32_t stamp_ = 0;
};

}  // namespace fdpreserve
