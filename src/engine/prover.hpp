#pragma once
// The engine's working parts that the library's own stages use: the
// prover (the checks with their proofs) and the check that consumes what
// was read. Not installed: they may change in any version.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine.hpp"
#include "schema.hpp"

namespace fdpreserve {

// A step of a proof that a right side follows from a left side: what a
// component adds (closure(Z ∩ C) ∩ C), what an earlier dependency of the
// same left side gives, or what a learned rule (a lemma, proved the same
// way) gives, once its left side lies in Z.
struct ProofStep {
  enum class By : std::uint8_t { component, dependency, lemma };
  By by;
  std::uint64_t source;  // the component, the dependency, or the lemma's id
  std::vector<AttributeId> added;
};

// The engine with its proofs: the same checks, with what each one did kept
// as it is done, so that a certificate costs what the check cost. Checks
// are made in input order, each dependency once; the components must
// outlive the prover.
class ComponentLookup;  // the library's own index of which components hold a name

class Prover {
 public:
  // `lookup`, when given, is an index of these components that the caller
  // has made already and keeps alive: the prover uses it instead of making
  // its own.
  Prover(const IdSetList& components, std::size_t names, IdSetList lefts, IdSetList rights,
         const EngineLimits& limits = {}, ComponentLookup* lookup = nullptr);
  ~Prover();
  Prover(const Prover&) = delete;
  Prover& operator=(const Prover&) = delete;

  // Whether dependency k is preserved; when it is, `proof` takes Z from its
  // left side to cover its right side. A lemma step cites a rule learned
  // by an earlier check; a dependency step, an earlier dependency that was
  // proved and has the same left side.
  bool derive(std::size_t k, std::vector<ProofStep>& proof);

  // The dependencies, as given. The lists keep their place while the
  // prover lives, so spans into them stay valid.
  const IdSetList& lefts() const;
  const IdSetList& rights() const;

  // After derive said no: the closure of that left side through the
  // components (Z grown until no component adds to it), in no order.
  void closure(std::vector<AttributeId>& z);

  // After derive said no, before closure(): whether the check's Z holds
  // `a`. The check grew Z until it held every name of the right side it
  // could, so a name of the right side it lacks is outside the closure:
  // what is missing is known without the whole closure.
  bool reached(AttributeId a) const;

  // Lemma `id`: left -> right, and its proof, which may cite other lemmas:
  // rules learned before it, or what the members of one unit (attributes
  // that determine each other and share components) give one another,
  // proved through their components alone.
  void lemma(std::uint64_t id, std::vector<AttributeId>& left, std::vector<AttributeId>& right,
             std::vector<ProofStep>& proof);

  // Frees the engine's working state (its rules, kept closures and
  // indexes) once no more proofs, closures or lemmas will be asked for;
  // lefts() and rights() stay, though their lists may move (spans taken
  // before do not stay valid).
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The verdict for an input read already, consuming what was read: the
// names' text goes first, the packed dependencies once the engine has its
// own copy of them, so that what reading kept and the engine's state are
// never held together.
std::optional<std::size_t> first_unpreserved(Schema&& schema, const EngineLimits& limits);

}  // namespace fdpreserve
