#include "grade/projected_cover.hpp"

#include <algorithm>
#include <functional>
#include <queue>

#include "core/id_table.hpp"
#include "core/ids.hpp"

namespace fdpreserve {
namespace {

// The clauses being eliminated, over local numbers: R's positions first,
// then the outside names in the order met. Stored back to back; a clause
// that goes is marked dead, never moved.
class ClauseStore {
 public:
  std::size_t add(std::span<const std::uint32_t> body, std::uint32_t head) {
    append(bodies_, body);
    heads_.push_back(head);
    alive_.push_back(true);
    return heads_.size() - 1;
  }
  std::size_t size() const { return heads_.size(); }
  std::span<const AttributeId> body(std::size_t i) const { return at(bodies_, i); }
  std::uint32_t head(std::size_t i) const { return heads_[i]; }
  bool alive(std::size_t i) const { return alive_[i]; }
  void kill(std::size_t i) { alive_[i] = false; }

 private:
  IdSetList bodies_;
  std::vector<std::uint32_t> heads_;
  std::vector<bool> alive_;
};

// A clause is kept once: the same body and head made again (two ways to
// make an outside name used by one clause) add nothing.
struct ClauseKey {
  const ClauseStore* store;
  std::size_t operator()(std::size_t i) const {
    std::uint64_t h = store->head(i) * 0x9e3779b97f4a7c15ULL;
    for (std::uint32_t a : store->body(i)) h = (h ^ a) * 0x100000001b3ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
  bool operator()(std::size_t i, std::size_t j) const {
    const auto a = store->body(i), b = store->body(j);
    return store->head(i) == store->head(j) && std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

// The clauses kept, each once (by ClauseKey), in an IdTable of clause
// numbers: a projection may keep a clause per step of its allowance.
class ClauseSet {
 public:
  explicit ClauseSet(const ClauseStore& store) : key_{&store}, table_(key_) {}
  // Whether clause c is new (it is then kept).
  bool insert(std::size_t c) {
    if (table_.find(key_(c), [&](std::uint32_t kept) { return key_(kept, c); }) != kNone) return false;
    table_.insert(static_cast<std::uint32_t>(c));
    return true;
  }

 private:
  ClauseKey key_;
  IdTable<ClauseKey> table_;
};

}  // namespace

Projector::Projector(const ProjectionSource& source, std::size_t names)
    : source_(source), local_of_(names), counters_(size(source.lefts)), stamps_(size(source.lefts)) {}

std::optional<ComponentClauses> Projector::project(std::span<const AttributeId> members, std::size_t allowance,
                                                   std::size_t& work) {
  const std::size_t m = members.size();
  std::size_t spent = 0;
  const auto pay = [&](std::size_t steps) {
    spent += steps;
    work += steps;
    return spent <= allowance;
  };
  // Local numbers; local_of_ is put back to kNone on every way out.
  std::vector<AttributeId> names(members.begin(), members.end());
  for (std::size_t i = 0; i < m; ++i) local_of_.set(members[i], static_cast<std::uint32_t>(i));
  struct Restore {
    NumberOrNone& local_of;
    const std::vector<AttributeId>& names;
    ~Restore() {
      for (AttributeId a : names) local_of.set(a, kNone);
    }
  } restore{local_of_, names};

  // The dependencies that can fire from R: the closure of R, through the
  // names that may lead back to R only (the others never give R a name).
  ReachBounds toward;
  for (AttributeId a : members) toward.add(source_.labels[a]);
  if (++stamp_ == 0) std::fill(stamps_.begin(), stamps_.end(), 0), stamp_ = 1;
  std::vector<std::uint32_t> fired;
  std::vector<AttributeId> queue;
  for (AttributeId a : members)
    if (!source_.base_in[a]) queue.push_back(a);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    for (std::uint32_t k : at(source_.used_by, queue[head])) {
      if (!pay(1)) return std::nullopt;
      if (stamps_[k] != stamp_) stamps_[k] = stamp_, counters_[k] = source_.base_left[k];
      if (--counters_[k] != 0) continue;
      fired.push_back(k);
      if (!pay(at(source_.rights, k).size())) return std::nullopt;
      for (AttributeId b : at(source_.rights, k)) {
        if (source_.base_in[b] || local_of_[b] != kNone || !may_reach_some(source_.labels[b], toward)) continue;
        local_of_.set(b, static_cast<std::uint32_t>(names.size()));
        names.push_back(b);
        queue.push_back(b);
      }
    }
  }

  // One clause per fired dependency and name of its right side met.
  const std::size_t n = names.size();
  ClauseStore store;
  ClauseSet seen(store);
  std::vector<std::uint32_t> body;
  const auto add = [&](std::uint32_t head) {
    const std::size_t c = store.add(body, head);
    if (!seen.insert(c)) store.kill(c);
    return c;
  };
  for (std::size_t i = 0; i < m; ++i)
    if (source_.base_in[members[i]]) add(static_cast<std::uint32_t>(i));
  for (std::uint32_t k : fired) {
    body.clear();
    for (AttributeId a : at(source_.lefts, k))
      if (!source_.base_in[a]) body.push_back(local_of_[a]);
    std::sort(body.begin(), body.end());
    for (AttributeId b : at(source_.rights, k)) {
      if (!pay(body.size() + 1)) return std::nullopt;
      const std::uint32_t h = source_.base_in[b] ? kNone : local_of_[b];
      if (h != kNone && !std::binary_search(body.begin(), body.end(), h)) add(h);
    }
  }

  // Only what leads to R matters: the clauses found backwards from R's
  // names, through their bodies' names.
  // First every name's makers, to find what leads to R (four bytes a name
  // and a clause); then, for the elimination, only the outside names'
  // (indexed from m), which a wide component with few names around it
  // hardly has.
  std::vector<std::uint32_t> first_maker(n + 1, 0), maker;  // each name's makers, back to back
  for (std::size_t c = 0; c < store.size(); ++c)
    if (store.alive(c)) ++first_maker[store.head(c) + 1];
  for (std::size_t h = 0; h < n; ++h) first_maker[h + 1] += first_maker[h];
  maker.resize(first_maker[n]);
  {
    std::vector<std::uint32_t> next(first_maker.begin(), first_maker.end() - 1);
    for (std::size_t c = 0; c < store.size(); ++c)
      if (store.alive(c)) maker[next[store.head(c)]++] = static_cast<std::uint32_t>(c);
  }
  std::vector<bool> useful(n, false), needed(store.size(), false);
  std::vector<std::uint32_t> stack;
  for (std::uint32_t i = 0; i < m; ++i) useful[i] = true, stack.push_back(i);
  while (!stack.empty()) {
    const std::uint32_t h = stack.back();
    stack.pop_back();
    for (std::uint32_t i = first_maker[h]; i < first_maker[h + 1]; ++i) {
      const std::uint32_t c = maker[i];
      if (!pay(1)) return std::nullopt;
      needed[c] = true;
      for (std::uint32_t u : store.body(c))
        if (!useful[u]) useful[u] = true, stack.push_back(u);
    }
  }
  first_maker = {};
  maker = {};
  std::vector<std::vector<std::uint32_t>> makes(n - m), uses(n - m);
  std::vector<std::size_t> made_count(n - m, 0), use_count(n - m, 0);
  const auto enter = [&](std::size_t c) {
    if (const std::uint32_t h = store.head(c); h >= m) makes[h - m].push_back(static_cast<std::uint32_t>(c)), ++made_count[h - m];
    for (std::uint32_t u : store.body(c))
      if (u >= m) uses[u - m].push_back(static_cast<std::uint32_t>(c)), ++use_count[u - m];
  };
  for (std::size_t c = 0; c < store.size(); ++c) {
    if (!needed[c]) store.kill(c);
    if (store.alive(c)) enter(c);
  }

  // Eliminate the outside names, the one with the fewest resolvents first
  // (a heap of counts, refreshed when a count it holds is stale).
  using Entry = std::pair<std::size_t, std::uint32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> order;
  const auto rank = [&](std::uint32_t o) { return made_count[o - m] * use_count[o - m]; };
  for (std::uint32_t o = static_cast<std::uint32_t>(m); o < n; ++o)
    if (useful[o]) order.emplace(rank(o), o);
  std::vector<bool> gone(n, false);
  std::vector<std::uint32_t> made, used;
  const auto leave = [&](std::size_t c) {
    store.kill(c);
    if (store.head(c) >= m) --made_count[store.head(c) - m];
    for (std::uint32_t u : store.body(c))
      if (u >= m) --use_count[u - m];
  };
  while (!order.empty()) {
    const auto [ranked, o] = order.top();
    order.pop();
    if (gone[o]) continue;
    if (ranked != rank(o)) {
      order.emplace(rank(o), o);
      continue;
    }
    gone[o] = true;
    made.clear(), used.clear();
    for (std::uint32_t c : makes[o - m])
      if (store.alive(c)) made.push_back(c);
    for (std::uint32_t c : uses[o - m])
      if (store.alive(c)) used.push_back(c);
    if (!pay(makes[o - m].size() + uses[o - m].size())) return std::nullopt;
    for (std::uint32_t c : made) leave(c);
    for (std::uint32_t c : used) leave(c);
    for (std::uint32_t q : used)
      for (std::uint32_t p : made) {
        const auto qb = store.body(q), pb = store.body(p);
        body.clear();
        std::set_union(qb.begin(), qb.end(), pb.begin(), pb.end(), std::back_inserter(body));
        body.erase(std::find(body.begin(), body.end(), o));
        const std::uint32_t h = store.head(q);
        if (!pay(body.size() + 1)) return std::nullopt;
        if (std::binary_search(body.begin(), body.end(), h)) continue;
        const std::size_t c = add(h);
        if (!store.alive(c)) continue;
        enter(c);
        if (h >= m) order.emplace(rank(h), h);
        for (std::uint32_t u : body)
          if (u >= m) order.emplace(rank(u), u);
      }
    makes[o - m] = {}, uses[o - m] = {};
    // The counts of the names the dead clauses held fell: their entries
    // are refreshed when they come up.
  }

  ComponentClauses out;
  out.names = m;
  out.always.resize(m);
  for (std::size_t i = 0; i < m; ++i) out.always[i] = source_.base_in[members[i]];
  for (std::size_t c = 0; c < store.size(); ++c)
    if (store.alive(c)) {
      out.heads.push_back(store.head(c));
      append(out.bodies, store.body(c));
    }
  return out;
}

ClauseClosure::ClauseClosure(const ComponentClauses& clauses)
    : clauses_(clauses),
      used_by_(sets_holding(clauses.bodies, clauses.names)),
      held_(clauses.names, 0),
      counters_(clauses.size(), 0),
      counted_(clauses.size(), 0),
      off_(clauses.size(), false),
      always_(static_cast<std::size_t>(std::count(clauses.always.begin(), clauses.always.end(), true))) {}

std::size_t ClauseClosure::close(std::span<const std::uint32_t> start, std::size_t& work, std::size_t skip) {
  if (++stamp_ == 0) {
    std::fill(held_.begin(), held_.end(), 0), std::fill(counted_.begin(), counted_.end(), 0);
    stamp_ = 1;
  }
  queue_.clear();
  std::size_t held = always_;
  const auto reach = [&](std::uint32_t a) {
    if (held_[a] == stamp_ || clauses_.always[a]) return;
    held_[a] = stamp_;
    ++held;
    queue_.push_back(a);
  };
  for (std::uint32_t a : start) reach(a);
  work += start.size();
  const auto fire = [&](std::size_t c) {
    if (c != skip && !off_[c]) reach(clauses_.heads[c]);
  };
  for (std::size_t i = 0; i < queue_.size() && held < clauses_.names; ++i)
    for (std::uint32_t c : at(used_by_, queue_[i])) {
      ++work;
      if (counted_[c] != stamp_) counted_[c] = stamp_, counters_[c] = static_cast<std::uint32_t>(clauses_.body(c).size());
      if (--counters_[c] == 0) fire(c);
    }
  return held;
}

}  // namespace fdpreserve
