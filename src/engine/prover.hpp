#pragma once
// The engine's working parts that the library's own stages use: the
// prover (the checks with their proofs) and the check that consumes what
// was read. Not installed: they may change in any version.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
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
  std::span<const AttributeId> added;
};

// A proof's steps, in order. Invariant: step i adds names_[start of i,
// start of i + 1). A proof along a chain takes a step per link, and most
// steps add one name: kept flat, a step costs 16 bytes and a name 4, where
// a list of names per step would take some 70 bytes a step.
class Proof {
 public:
  std::size_t size() const { return steps_.size(); }
  bool empty() const { return steps_.empty(); }
  ProofStep operator[](std::size_t i) const {
    const std::size_t end = i + 1 < steps_.size() ? steps_[i + 1].start : names_.size();
    return {steps_[i].by, steps_[i].source, {names_.data() + steps_[i].start, end - steps_[i].start}};
  }
  void clear() {
    steps_.clear();
    names_.clear();
  }
  // Room for a proof of `steps` steps and `names` names in all, made once:
  // a proof as long as the file, grown by doubling, would hold its last
  // copy beside the new one.
  void reserve(std::size_t steps, std::size_t names) {
    steps_.reserve(steps);
    names_.reserve(names);
  }
  // A new step, which the names added next belong to.
  void add_step(ProofStep::By by, std::uint64_t source) {
    steps_.push_back({source, static_cast<std::uint32_t>(names_.size()), by});
  }
  void add_name(AttributeId a) {
    if (names_.size() == UINT32_MAX) throw std::length_error("a proof of more than 2^32 names");
    names_.push_back(a);
  }
  // Whether the last step is by `by` from `source`.
  bool last_is(ProofStep::By by, std::uint64_t source) const {
    return !steps_.empty() && steps_.back().by == by && steps_.back().source == source;
  }
  // Room kept from one proof to the next, but not a proof's as large as
  // the file: a later one that needs it makes it anew.
  void release_if_large() {
    if (steps_.capacity() > 4096) std::vector<Step>().swap(steps_);
    if (names_.capacity() > 4096) std::vector<AttributeId>().swap(names_);
  }

 private:
  struct Step {
    std::uint64_t source;
    std::uint32_t start;
    ProofStep::By by;
  };
  std::vector<Step> steps_;
  std::vector<AttributeId> names_;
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
  // its own. Without `proofs`, the checks keep nothing for proofs (the
  // engine is the one a plain check runs), derive gives an empty proof,
  // and no lemma is ever cited; what closure() and reached() say is the
  // same.
  Prover(const IdSetList& components, std::size_t names, IdSetList lefts, IdSetList rights,
         const EngineLimits& limits = {}, ComponentLookup* lookup = nullptr, bool proofs = true);
  ~Prover();
  Prover(const Prover&) = delete;
  Prover& operator=(const Prover&) = delete;

  // Whether dependency k is preserved; when it is, `proof` takes Z from its
  // left side to cover its right side. A lemma step cites a rule learned
  // by an earlier check; a dependency step, an earlier dependency that was
  // proved and has the same left side.
  bool derive(std::size_t k, Proof& proof);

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
             Proof& proof);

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
