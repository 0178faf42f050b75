#pragma once
// The engine's working parts that the library's own stages use: the
// prover (the checks with their proofs) and the screen that settles
// dependencies while the input is read. Not installed: they may change in
// any version.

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

class Screen;

// The same, after a screen has watched the dependencies go by: its settled
// dependencies are skipped and its index of the components is reused.
std::optional<std::size_t> first_unpreserved(const Schema& schema, const EngineLimits& limits,
                                             Screen&& screen);

// The same, consuming what was read: the schema's dependencies and the
// names' text are released once the engine has its own copy of what it
// needs.
std::optional<std::size_t> first_unpreserved(Schema&& schema, const EngineLimits& limits, Screen&& screen);

// Settles dependencies while the input is still being read: the leading
// ones that lie inside one component, or whose right side lies in their
// left, are preserved whatever follows. Files of such dependencies are then
// decided as they are read; otherwise the engine starts after them.
class Screen {
 public:
  Screen();
  ~Screen();
  Screen(Screen&&) noexcept;
  Screen& operator=(Screen&&) noexcept;

  // The next dependency in input order; the components must be complete.
  void observe(const Schema& schema, std::span<const AttributeId> left,
               std::span<const AttributeId> right);

  // How many leading dependencies are settled.
  std::size_t settled() const;

 private:
  friend std::optional<std::size_t> first_unpreserved(const Schema&, const EngineLimits&, Screen&&);
  friend std::optional<std::size_t> first_unpreserved(Schema&&, const EngineLimits&, Screen&&);
  struct State;
  std::unique_ptr<State> state_;
  std::size_t settled_ = 0;
};

}  // namespace fdpreserve
