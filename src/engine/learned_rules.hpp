#pragma once
// The rules a check learns, S -> t (S a few units, t a unit with t in
// Z*(S)), kept for later checks to fire like dependencies.
//
// Invariant: a rule is kept whole (a Rule, its body sorted in body_, an
// entry for each unit of it) or, when S is a single unit, as one entry
// that names t; each unit's entries are linked from first_[u], so a unit
// that enters Z finds every rule it is in. A rule's `missing` counts the
// units of its body not yet in Z in the check under way, and is 0 outside
// it: the rules whose count a check began are listed in counting_ and
// start afresh at the next check. What is kept is held to a budget in
// bytes, and no unit is in the bodies of more than kPerUnit rules.
//
// The cost: a rule of one unit takes an entry (8 bytes), one of k units
// a Rule and k entries and k units of body; firing costs a count per
// unit of the body, each time a unit of it enters Z; looking a rule up
// before keeping it costs at most kPerUnit entries.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ids.hpp"
#include "engine/units.hpp"

namespace fdpreserve::detail {

class LearnedRules {
 public:
  // A unit is in the bodies of at most this many rules: every unit that
  // enters Z fires the rules it is in, and a hub in ever more of them
  // would make every check through it longer.
  static constexpr std::uint8_t kPerUnit = 32;

  LearnedRules() = default;
  explicit LearnedRules(std::size_t budget) : budget_(budget) {}

  // Sizes the arrays by unit, once, before the first rule.
  void prepare(std::size_t units) {
    first_.assign(units, 0);
    on_.assign(units, 0);
  }

  std::size_t budget() const { return budget_; }

  // What keeping a rule of `size` units would cost, and whether that fits
  // within `limit` of the budget with what is kept.
  static std::size_t cost(std::size_t size) {
    return size == 1 ? sizeof(Entry) : sizeof(Rule) + size * (sizeof(std::uint32_t) + sizeof(Entry));
  }
  bool fits(std::size_t size, std::size_t limit) const {
    return spent_ + cost(size) <= limit && rules_.size() < kDirect;
  }
  // Whether a unit of `body` is in as many rules as a unit may be.
  bool capped(std::span<const UnitId> body) const;

  // The entry of the rule sorted -> target, if it is kept (its first unit's
  // entry), or kNone.
  std::uint32_t find(std::span<const UnitId> sorted, UnitId target) const;

  // Keeps sorted -> target (not kept yet, and fits): its entries are
  // numbered from the returned one up, one per unit of the body.
  std::uint32_t keep(std::span<const UnitId> sorted, UnitId target);

  // The entries of unit u: e = first(u), then e = next(e) until kNone.
  std::uint32_t first(UnitId u) const { return ~first_[u]; }
  std::uint32_t next(std::uint32_t e) const { return entries_[e].next; }
  // Entry e's rule: its target, and whether its body is one unit (then
  // the entry is the whole rule).
  bool direct(std::uint32_t e) const { return (entries_[e].rule & kDirect) != 0; }
  UnitId target(std::uint32_t e) const {
    const std::uint32_t word = entries_[e].rule;
    return (word & kDirect) != 0 ? UnitId{word & ~kDirect} : rules_[word].target;
  }
  // For an entry of a whole rule: the rule's number, its body.
  std::uint32_t rule(std::uint32_t e) const { return entries_[e].rule; }
  std::span<const UnitId> body(std::uint32_t r) const {
    return {body_.data() + rules_[r].start, size_of(r)};
  }

  // A unit of rule r's body entered Z: true when it was the last one.
  bool count_down(std::uint32_t r) {
    Rule& rule = rules_[r];
    if (rule.missing == 0) {
      rule.missing = static_cast<std::uint32_t>(size_of(r));
      counting_.push_back(r);
    }
    return --rule.missing == 0;
  }

  // A new check: every rule's count starts afresh.
  void begin_check() {
    for (std::uint32_t r : counting_) rules_[r].missing = 0;
    counting_.clear();
  }

 private:
  struct Rule {
    std::uint32_t start;  // the body is body_[start, the next rule's start)
    UnitId target;
    // In this check, the body's units not yet in Z; 0 before the first
    // enters (and after the rule fired: each unit enters once a check).
    std::uint32_t missing;
  };
  // A rule's number, or kDirect and the target of a rule whose body is one
  // unit (units are fewer than 2^31: the labels refuse larger graphs).
  static constexpr std::uint32_t kDirect = 1u << 31;
  struct Entry {
    std::uint32_t rule, next;
  };

  std::size_t size_of(std::uint32_t r) const {
    const std::size_t end = r + 1 < rules_.size() ? rules_[r + 1].start : body_.size();
    return end - rules_[r].start;
  }

  std::size_t budget_ = 0, spent_ = 0;
  std::vector<Rule> rules_;
  std::vector<UnitId> body_;
  std::vector<Entry> entries_;
  // The unit's first entry, complemented: all bits set (kNone) is zero, so
  // the array costs only the units that are in rules (see ZeroedArray).
  IdArray<UnitId, std::uint32_t> first_;
  IdArray<UnitId, std::uint8_t> on_;      // per unit, the rules it is in (up to kPerUnit)
  std::vector<std::uint32_t> counting_;   // the rules whose count this check has begun
};

}  // namespace fdpreserve::detail
