#pragma once
// What a proving engine records as it checks, and keeps for the proofs it
// gives. Only a proving engine holds one (Engine::proofs_ is empty
// otherwise), so a check that proves nothing records and sizes nothing of
// it.
//
// Invariant: for each unit that entered Z in the check under way, via and
// entry say what added it (a component, with the member it entered by, or
// kViaLemma and a rule's proof); each learned rule and each entry of one
// has its proof beside it (rule_proof, entry_proof), kept once in the pool
// (proof_start, proof_pool); from_left marks the units of the check's
// left side and cited the units that an earlier check of the same left
// side holds on its right side (cited_by, cited_attribute say whose and
// by which member). The rest is scratch for the proof being written.
//
// The cost: four words a unit and a mark a name, made when the first check
// needs them (prepare), and each kept proof's entries once, some four
// bytes an entry (see Engine::keep_proof).

#include <cstdint>
#include <vector>

#include "core/ids.hpp"
#include "engine/units.hpp"

namespace fdpreserve::detail {

struct ProofLog {
  // What added a unit: a component, or kViaLemma and a rule's proof.
  static constexpr std::uint32_t kViaLemma = 1u << 31;

  // An entry of a proof: what added an attribute.
  struct Shown {
    enum Kind : std::uint32_t { component, dependency, rule, up, down };
    Kind kind;
    std::uint32_t source;  // the component, the dependency, the rule's proof, the member or the unit
    AttributeId added;
  };

  // A unit a proof needs.
  struct Need {
    std::uint32_t order;  // the step that gave it, plus one; 0 when taken as given
    UnitId unit;
  };

  // Sizes the arrays by unit, once, when the first check needs them.
  // A unit's via and entry are read only once it entered Z in the check
  // under way, its cited_by and cited_attribute once it was cited there,
  // and both wrote them then: the arrays start as zero, and cost only the
  // units that the checks reach (see ZeroedArray).
  void prepare(const Units& units, std::size_t names) {
    const std::size_t count = units.count();
    via.assign(count, 0);
    entry.assign(count, 0);
    cited_attribute.assign(count, 0);
    shown = Marks(names);
    body_units = UnitMarks(count);
    from_left = UnitMarks(count);
    cited = UnitMarks(count);
    cited_by.assign(count, 0);
    needed = UnitMarks(count);
  }

  // A unit entered Z.
  void entered(UnitId u, std::uint32_t by_what, AttributeId by_member) {
    via[u] = by_what;
    entry[u] = by_member;
  }

  IdArray<UnitId, std::uint32_t> via;
  IdArray<UnitId, AttributeId> entry;  // the member a unit entered by (kNone: a rule gave it)
  UnitMarks from_left;                 // the units of the left side
  UnitMarks cited;                     // units the right side of an earlier check of this left side holds
  IdArray<UnitId, std::uint32_t> cited_by;         // and which check's
  IdArray<UnitId, AttributeId> cited_attribute;    // and the member that right side holds
  UnitMarks needed;
  std::vector<UnitId> walk;            // see Engine::ProofPlace
  std::vector<std::uint32_t> entry_proof, rule_proof;  // beside the rules' entries and rules
  // Each kept proof where it starts in the pool, as bytes (see
  // Engine::keep_proof): a proof is written once and read from its start.
  std::vector<std::size_t> proof_start;
  std::vector<std::uint8_t> proof_pool;
  std::vector<Need> needs;
  Marks shown;           // attributes the proof being written has added
  UnitMarks body_units;  // the units of a step being shown
  std::vector<Shown> shown_list;
  std::vector<AttributeId> tree_parent, tree_component, tree_order;  // see Engine::unit_tree
  Marks tree_searched;
};

}  // namespace fdpreserve::detail
