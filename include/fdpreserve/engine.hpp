#pragma once
// The fast preservation engine. It gives the same verdict as the
// pass-by-pass test on every input, on dense attribute ids, with work that
// is shared between dependencies wherever the theory allows (see
// engine.cpp for the method and its bound).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

// The engine's mechanisms, each of which a test can turn off. Each is exact
// on its own, so the verdicts stay the same with any of them off; only the
// time changes. A cross-check that fails with one mechanism on and passes
// with it off points at that mechanism.
struct EngineMechanisms {
  bool units = true;             // G-equivalent attributes merged; F-class members met in a component
  bool labels = true;            // reachability labels rule out what cannot lead to the target
  bool goals = true;             // the components of the targets visited as Z grows, in proportion to the work
  bool one_step = true;          // targets a dependency gives straight from a visit's start
  bool learned_rules = true;     // rules cut from successful checks
  bool shared_runs = true;       // checks of one left side in a row share one growth
  bool resumed_closures = true;  // a closure from the same start taken up where it stopped
  bool kept_closures = true;     // the closure of the left side's names in a start, kept for others
  bool sparse_components = true;  // a component asked first about the members a right side holds
  bool projection = true;         // names that no dependency holds left out of the components
  bool sink_components = true;    // components that add only names no left side holds visited only for a target
};

// Every switch of EngineMechanisms with its name, for tests and tools that
// turn them off one by one or in sets.
struct EngineMechanismSwitch {
  const char* name;
  bool EngineMechanisms::*on;
};
inline constexpr EngineMechanismSwitch kEngineMechanismSwitches[] = {
    {"units", &EngineMechanisms::units},
    {"labels", &EngineMechanisms::labels},
    {"goals", &EngineMechanisms::goals},
    {"one-step targets", &EngineMechanisms::one_step},
    {"learned rules", &EngineMechanisms::learned_rules},
    {"shared runs", &EngineMechanisms::shared_runs},
    {"resumed closures", &EngineMechanisms::resumed_closures},
    {"kept closures", &EngineMechanisms::kept_closures},
    {"sparse components", &EngineMechanisms::sparse_components},
    {"projection", &EngineMechanisms::projection},
    {"sink components", &EngineMechanisms::sink_components},
};

struct EngineLimits {
  // Memory for what one check learns for the next ones; the engine also
  // keeps it within a few bytes per name of the input. Past it, checks
  // learn nothing more (the verdicts are the same, only slower).
  std::size_t cache_bytes = std::size_t{256} << 20;
  EngineMechanisms mechanisms;
};

// Index (0-based, in input order) of the first dependency that the
// decomposition does not preserve, or nothing when it preserves them all.
// `settled` leading dependencies are taken as already known to be
// preserved (see Screen).
std::optional<std::size_t> first_unpreserved(const Schema& schema,
                                             const EngineLimits& limits = {},
                                             std::size_t settled = 0);

// Whether each dependency is preserved, in input order: every one is
// decided, none is skipped after a loss.
std::vector<bool> preserved_each(const Schema& schema, const EngineLimits& limits = {});

// The same for dependencies given apart, lefts[k] -> rights[k] (sorted id
// sets over the schema's names); the schema's own are not read.
std::vector<bool> preserved_each(const Schema& schema, IdSetList lefts, IdSetList rights,
                                 const EngineLimits& limits = {});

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
