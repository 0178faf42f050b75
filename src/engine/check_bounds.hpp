#pragma once
// What a long check may still gain, known at the cost of about one
// closure: the dependencies that a component holds, fired as Z comes to
// hold their left sides (held rules), and the closure under F of Z's names
// outside the left side X, which no visit that starts outside X can leave
// (the outer bound).
//
// Why. A visit adds closure(Z ∩ C) ∩ C; its start S = Z ∩ C is a part of
// Z, so when S holds no name of X, closure(S) lies in closure(Z \ X) under
// F: a member outside that bound cannot be added by the visit, and needs
// no closure to rule it out. (Z \ X, not Z: Z holds X, and X -> Y is one
// of the dependencies, so closure(Z) always holds Y.) A dependency L -> R
// that a component C holds lies in C's projection, so once Z holds L, R
// enters Z, with C as the step: no visit needs to find it. Without these,
// a check whose target sits in many components that each hold a different
// few names of Z takes a closure under every dependency per component: N
// such components and N checks cost N^2 closures, where the two above make
// each check a few closures' work (the orthogonal vectors shape).
//
// Which component holds a dependency is a subset query, which no index of
// near-linear size answers in less than a scan of the candidates (it
// encodes orthogonal vectors too), and the component lookup answers it
// within a shared budget only. So a held rule's component is looked for
// when the rule would fire, among the components of its rarest name, and
// what is found, a component or that none holds it, is kept for the rest
// of the run: each dependency is looked for once at most.
//
// Invariant: outside a check, nothing is counted. In a check, once
// started: every name fed is marked, each counter of a dependency touched
// in this check holds its left-side names outside the closure of the empty
// set that were not fed (held) or not reached (outer), and a dependency
// whose held count fell to 0 was listed in fired() once. The outer bound
// holds the closure of the names fed to it, the closure of the empty set
// aside (in_base is in every closure).
//
// The cost: in a check, each name fed reads its uses once per counter, and
// each dependency fires once, so a check pays at most two closures under F
// for the counts. Looking for a fired rule's component costs the
// candidates times the dependency's size, and is done only while the
// check's lookups stay within the rest of its work. The engine starts the
// bounds only after the check has done a closure's work. So the bounds at
// most double a check's cost plus a closure, and short checks never pay.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/graph.hpp"
#include "core/ids.hpp"
#include "engine/component_lookup.hpp"
#include "engine/units.hpp"
#include "schema.hpp"

namespace fdpreserve::detail {

class CheckBounds {
 public:
  CheckBounds(const IdSetList& components, const ComponentLookup& lookup, const IdSetList& lefts,
              const IdSetList& rights, const Index& used_by, const Units& units, std::size_t names)
      : components_(components), lookup_(lookup), lefts_(lefts), rights_(rights), used_by_(used_by),
        units_(units), n_(names) {}

  // What a check must have spent before the bounds pay for themselves:
  // about one closure under every dependency.
  std::size_t worth_after() const { return lefts_.ids.size() + rights_.ids.size() + size(lefts_) + n_; }

  // A new check: nothing counted, the bounds not started.
  void forget() {
    started_ = false;
    fired_.clear();
    looked_ = 0;
  }
  bool started() const { return started_; }

  // Starts the bounds of a check whose left side is `left` (sorted).
  void start(std::span<const AttributeId> left);

  // A name entered Z: it counts toward the held rules and, unless the left
  // side names it, feeds the outer bound. Returns the work done (uses read).
  std::size_t entered(AttributeId a);

  // The dependencies whose left side Z now holds, each listed once per
  // check; the caller empties the list.
  std::vector<std::uint32_t>& fired() { return fired_; }

  // A component that holds dependency k, or kNone: none does, or looking
  // would take the check's lookups past `allowance` (names looked up in
  // this check); it is then looked for again when it next fires.
  std::uint32_t home(std::uint32_t k, std::size_t allowance);

  bool in_left(AttributeId a) const { return marked(a, kLeft); }
  // Whether `a` may be reached by a visit whose start holds no name of
  // the left side.
  bool in_outer(AttributeId a) const { return units_.in_base(a) || marked(a, kOuter); }

 private:
  static constexpr std::uint32_t kUnknown = kNone - 1;  // not looked for yet
  struct Counts {
    std::uint32_t epoch = 0;
    std::uint32_t held = 0;
    std::uint32_t outer = 0;
  };
  Counts& counts(std::uint32_t k);
  std::size_t reach(AttributeId a);
  // A name's marks of this check: in the left side, fed to the held
  // rules, in the outer bound. Five bytes a name: the epoch that last
  // marked it, and the marks, which older epochs' are not.
  static constexpr std::uint8_t kLeft = 1, kHeld = 2, kOuter = 4;
  bool marked(AttributeId a, std::uint8_t mark) const { return mark_epoch_[a] == epoch_ && (marks_[a] & mark) != 0; }
  void mark(AttributeId a, std::uint8_t mark) {
    if (mark_epoch_[a] != epoch_) mark_epoch_[a] = epoch_, marks_[a] = 0;
    marks_[a] |= mark;
  }

  const IdSetList& components_;
  const ComponentLookup& lookup_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  const Index& used_by_;
  const Units& units_;
  std::size_t n_;
  bool started_ = false;
  std::uint32_t epoch_ = 0;
  std::size_t looked_ = 0;            // names looked up for homes in this check
  std::vector<std::uint32_t> home_;  // per dependency: a component that holds it, kNone, or kUnknown
  std::vector<Counts> counts_;
  std::vector<std::uint32_t> mark_epoch_;
  std::vector<std::uint8_t> marks_;
  std::vector<std::uint32_t> fired_;
  std::vector<AttributeId> pending_;
};

}  // namespace fdpreserve::detail
