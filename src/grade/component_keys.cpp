/*
 * Lists the keys of a component by starting from one key and deriving others through the clauses.
 * The constructor shrinks the set of all names to a first key, and run() swaps a name of a known
 * key for the body of a clause that makes it, then shrinks the result. New keys join the end of
 * the same list that run() walks, and key_, name_ and maker_ hold its place between calls.
 */
#include "grade/component_keys.hpp"

#include <algorithm>
#include <numeric>

namespace fdpreserve {

std::optional<std::vector<std::uint32_t>> shrink_to_key(ClauseClosure& closure, const ComponentClauses& clauses,
                                                        const std::vector<bool>& made,
                                                        std::vector<std::uint32_t> superkey, std::size_t& work,
                                                        std::size_t limit) {
  // These go without a test, as they hold whatever the key is; the others are dropped only if the
  // rest still close to all names.
  std::erase_if(superkey, [&](std::uint32_t a) { return clauses.always[a]; });
  const bool shrunk = drop_spare(
      superkey, [&](std::uint32_t a) { return made[a]; }, [&] { return work <= limit; },
      [&](const std::vector<std::uint32_t>& rest) { return closure.close(rest, work) == clauses.names; });
  if (!shrunk) return std::nullopt;
  return superkey;
}

std::size_t KeySearch::Hash::operator()(const std::vector<std::uint32_t>& v) const {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::uint32_t a : v) h = (h ^ a) * 0x100000001b3ULL;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

KeySearch::KeySearch(const ComponentClauses& clauses, ClauseClosure& closure, std::size_t& work, std::size_t limit)
    : clauses_(clauses), closure_(closure), made_by_(group_by(clauses.heads, clauses.names)), made_(clauses.names) {
  for (std::uint32_t h : clauses.heads) made_[h] = true;
  std::vector<std::uint32_t> all(clauses.names);
  std::iota(all.begin(), all.end(), 0u);
  std::optional<std::vector<std::uint32_t>> first = shrink_to_key(closure, clauses, made_, std::move(all), work, limit);
  if (!first) {
    key_ = 1;  // nothing to go on from
    return;
  }
  keys_.push_back(std::move(*first));
  listed_.insert(keys_.front());
}

bool KeySearch::run(std::size_t& work, std::size_t limit,
                    const std::function<bool(const std::vector<std::uint32_t>&)>& enough) {
  if (keys_.empty()) return false;
  std::vector<std::uint32_t> candidate;
  // The counters are reset in the step expressions, not at the loops' start, so a resumed run goes
  // on at the same clause.
  for (; key_ < keys_.size(); ++key_, name_ = 0) {
    for (; name_ < keys_[key_].size(); ++name_, maker_ = 0) {
      const std::uint32_t a = keys_[key_][name_];
      const auto makers = at(made_by_, a);
      while (maker_ < makers.size()) {
        if (work > limit) return false;
        const auto body = clauses_.body(makers[maker_++]);
        // Fetched anew each round, because the push_back below can move the vectors in keys_.
        const auto& key = keys_[key_];
        candidate.clear();
        // For example, key {0, 2} and a clause {1} -> 2 give {0, 1, 2}, then {0, 1} once 2 is
        // taken out.
        std::set_union(body.begin(), body.end(), key.begin(), key.end(), std::back_inserter(candidate));
        // A is in K and not in X: no clause holds its head in its body.
        candidate.erase(std::find(candidate.begin(), candidate.end(), a));
        work += candidate.size();
        std::optional<std::vector<std::uint32_t>> found = shrink_to_key(closure_, clauses_, made_, candidate, work, limit);
        if (!found) {
          --maker_;  // tried again in the next run
          return false;
        }
        // Different clauses can lead to the same key; listing it once is what lets the walk end.
        if (!listed_.insert(*found).second) continue;
        keys_.push_back(std::move(*found));
        // maker_ has already moved on, so the next run starts with the following clause.
        if (enough(keys_.back())) return false;
      }
    }
  }
  complete_ = true;
  return true;
}

}  // namespace fdpreserve
