#pragma once
// Every key of a component, from a cover of what holds in it (clauses over
// its positions), in time polynomial in the keys found: each new key comes
// from a known key K and a clause X -> A with A in K, as the set
// X ∪ (K \ {A}) (a superkey: it gives A, so all of K) shrunk to a key.
//
// Why no key is missed once every pair is tried (Lucchesi and Osborn): let
// K' be a key not listed, and S a largest set of R's names that holds K'
// and no listed key. S is a superkey and not all of R, so some clause
// X -> A has X ⊆ S and A outside S; S ∪ {A} holds a listed key K, and K
// holds A. Then X ∪ (K \ {A}) ⊆ S, and it was shrunk to a listed key,
// which S then holds: a contradiction.
//
// Cost: per key, one candidate per clause whose head is in it, each shrunk
// by one closure per name: keys × clauses × |R| closures of the clauses'
// size at most. The search goes in runs, each with its own limit of work
// and its own reason to stop (enough keys to decide a question, then
// enough to list), and resumes where the last run stopped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "grade/projected_cover.hpp"

namespace fdpreserve {

// Each name of `set`, from the last, dropped when `enough(rest)` says the
// rest still do; a name that `may_drop` refuses is kept untested. False,
// with `set` shrunk part way, when `within()` says the work ran out before
// a test. (Keys, and the left sides of a minimal cover, are shrunk so.)
template <class MayDrop, class Within, class Enough>
bool drop_spare(std::vector<std::uint32_t>& set, MayDrop may_drop, Within within, Enough enough) {
  std::vector<std::uint32_t> rest;
  for (std::size_t i = set.size(); i-- > 0;) {
    if (!may_drop(set[i])) continue;
    if (!within()) return false;
    rest = set;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    if (enough(rest)) set.swap(rest);
  }
  return true;
}

// `superkey` (positions, sorted) shrunk to a key: each name that some
// clause makes, from the last, dropped when the rest still determine every
// name (one that no clause makes cannot be regained, and names in the
// closure of the empty set are in no key). Nothing when `work` passes
// `limit` first.
std::optional<std::vector<std::uint32_t>> shrink_to_key(ClauseClosure& closure, const ComponentClauses& clauses,
                                                        const std::vector<bool>& made,
                                                        std::vector<std::uint32_t> superkey, std::size_t& work,
                                                        std::size_t limit);

class KeySearch {
 public:
  // Finds the first key, unless `work` passes `limit` first: then there is
  // none, and the search stays incomplete.
  KeySearch(const ComponentClauses& clauses, ClauseClosure& closure, std::size_t& work, std::size_t limit);

  // Goes on until every key is found (then true), `work` passes `limit`, or
  // `enough` says so after a new key.
  bool run(std::size_t& work, std::size_t limit, const std::function<bool(const std::vector<std::uint32_t>&)>& enough);

  // Positions, sorted; in the order found.
  const std::vector<std::vector<std::uint32_t>>& keys() const { return keys_; }
  bool complete() const { return complete_; }

 private:
  struct Hash {
    std::size_t operator()(const std::vector<std::uint32_t>& v) const;
  };
  const ComponentClauses& clauses_;
  ClauseClosure& closure_;
  Index made_by_;            // per position: the clauses whose head it is
  std::vector<bool> made_;   // per position: some clause makes it
  std::vector<std::vector<std::uint32_t>> keys_;
  std::unordered_set<std::vector<std::uint32_t>, Hash> listed_;
  // Where the search stands: key, name of it, clause making that name.
  std::size_t key_ = 0, name_ = 0, maker_ = 0;
  bool complete_ = false;
};

}  // namespace fdpreserve
