#pragma once
// Why a verdict is what it is: for every dependency its status and a
// certificate that can be checked without trusting the engine, what was
// read and where, the likely mistakes in the input, and a repair.
//
// Certificates, for a dependency X -> Y:
//   trivial  Y lies in X.
//   inside   a component holds X and Y together.
//   derived  steps, each adding attributes to Z (X at first); after the
//            last step Y lies in Z. A step is one of
//              component C: it adds only attributes of closure(Z ∩ C) ∩ C,
//                the closure under all the dependencies;
//              dependency j: an earlier dependency, not lost, whose left
//                side lies in Z; it adds only attributes of its right side;
//              lemma k: a lemma L -> R (proved by steps of these same
//                kinds from L) whose left side lies in Z; it adds only
//                attributes of R.
//            Lemmas cite only lemmas found before them, so citations never
//            form a cycle.
//   lost     the closure Z of X under the projections onto the components
//            (the final Z of that growth) and the attributes of Y outside
//            it. Z holds X, no component adds to it, and two rows that
//            agree on exactly Z satisfy every component's dependencies and
//            violate X -> Y. When an earlier lost dependency has the same
//            left side, its closure is not repeated: closure_of names it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine.hpp"
#include "join.hpp"
#include "normal_forms.hpp"

namespace fdpreserve {

using Names = std::vector<std::string>;

// Counted from 1; a column counts bytes.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

enum class Status { trivial, inside, derived, lost };

std::string_view status_name(Status status);

struct DerivationStep {
  enum class By { component, dependency, lemma };
  By by = By::component;
  std::size_t source = 0;  // the component, dependency or lemma, 0-based
  Names added;
};

struct Lemma {
  Names left, right;
  std::vector<DerivationStep> steps;
};

struct DependencyExplanation {
  std::size_t index = 0;  // 0-based, in input order
  Position at;            // where its first byte is
  Names left, right;      // as read: sorted, each name once
  Status status = Status::trivial;
  std::size_t component = 0;          // inside: one that holds it
  // derived. A sink is given them apart, as a StepList, and finds this
  // empty.
  std::vector<DerivationStep> steps;
  Names closure, missing;             // lost
  std::optional<std::size_t> closure_of;  // lost: the earlier lost dependency whose closure this is
  // lost: false when the report's allowance for closures (two names per
  // name occurrence of the input, plus 2^16) was spent before this left
  // side came: then neither closure nor closure_of is given, `missing` is.
  bool closure_listed = true;
};

struct Warning {
  Position at;
  // One of: crlf, space, space-inside, arrow-lookalike, long-arrow,
  // multivalued, blank-line, no-dependencies, dependencies-first, outside,
  // not-in-relation, letters, case, empty-name, duplicate-component,
  // trailing-comma, unfinished, empty, nothing-to-check, header.
  std::string kind;
  std::string message;
  // How many findings this warning stands for: a habit told once counts
  // each name it covers, and the last warning of a kind (at line 0) counts
  // those left out.
  std::size_t count = 1;
};

// What a file's grade can be taken as.
//   graded         read as written, and graded;
//   check by hand  something changes what was read (CR LF line ends, a
//                  heading line, spaces in names, no components, ...): the
//                  grade below is what was read, which may not be what was
//                  meant; `reasons` says what;
//   unreadable     the file could not be read at all.
enum class FileStatus { graded, check_by_hand, unreadable };

std::string_view status_name(FileStatus status);

// A dependency that one side has and the other's dependencies do not imply,
// with what shows it: the closure of its left side under the other side's
// dependencies, and the attributes of its right side outside it.
struct Difference {
  std::size_t index = 0;  // 0-based, in its own file
  Position at;            // in its own file
  Names left, right;
  Names closure, missing;
};

// A file's own dependencies against the reference's, by meaning.
struct DependencyComparison {
  enum class Answer {
    same,        // the same set of dependencies (order and repeats aside)
    equivalent,  // each set implies the other
    changed,     // one has a dependency that the other does not imply
    none,        // the file lists no dependencies of its own
    undecided,   // the comparison ran past its budget before finding a difference
  };
  Answer answer = Answer::none;
  std::vector<Difference> file_only;       // the file's own that the reference's do not imply
  std::vector<Difference> reference_only;  // the reference's that the file's own do not imply
  std::size_t unlisted = 0;                // differences found and not listed (the report's bound)
  bool complete = true;                    // every dependency was compared
};

std::string_view answer_name(DependencyComparison::Answer answer);

// How a file is read. The format is exact (every byte but a separator is
// part of a name); a grader may ask for files to be read as their writers
// surely meant them: CR LF line ends read as line ends, spaces around names
// dropped, a heading line R(A,B,C) taken as the relation, "-->", "=>" and
// "→" read as "->", empty lines among the dependencies skipped. Each such
// reading is listed in the report.
struct ReadOptions {
  bool as_meant = false;
};

// A kind of slip that was read as meant: where it was first met, and how
// many lines or names it mended.
struct ReadingAs {
  std::string kind;  // crlf, header, arrow, space, blank-line
  Position at;
  std::size_t count = 0;
  std::string message;
};

// What a file is graded as, before any of its dependencies.
struct Grading {
  // (The relation R itself is Explanation::relation, and a sink's
  // graded() is given it as a list.)
  // Attributes of R that no component holds, in R's order: no join of the
  // components gives R back, so the decomposition is not lossless.
  Names uncovered;
  // Component attributes that are not in R (with a reference only), in the
  // order the components hold them.
  Names outside_relation;
  FileStatus status = FileStatus::graded;
  // Why the file is to be checked by hand: the kinds of the warnings that
  // change what was read, and "no-components" or "not-in-relation".
  std::vector<std::string> reasons;
  // With a reference: the file's own dependencies against the reference's.
  std::optional<DependencyComparison> dependencies;
  // What was read as meant (ReadOptions::as_meant), in the file's lines.
  std::vector<ReadingAs> read_as;
};

// A component's keys and normal forms (see normal_forms.hpp), in names.
struct NamedViolation {
  Names left, right;
};
struct ComponentNormalForms {
  std::vector<Names> keys;
  bool keys_complete = false;
  // The names in some key listed: the prime attributes when the keys are
  // complete.
  Names prime;
  std::optional<bool> bcnf, third;  // nothing: undecided within the budget
  std::optional<NamedViolation> bcnf_violation, third_violation;
  // The given dependencies (0-based indexes) that break each form here
  // (see normal_forms.hpp).
  std::vector<std::size_t> bcnf_violating, third_violating;
  bool violating_complete = false;
  // What holds in the component, a minimal cover (see normal_forms.hpp).
  // A sink is given it apart, as a HeldList, and finds this empty.
  std::vector<NamedViolation> holding;
  bool holding_complete = false;
  // Of `holding`, those that break each form (see normal_forms.hpp).
  std::vector<std::size_t> holding_bcnf, holding_third;
  bool holding_violating_complete = false;
};

struct Explanation {
  // The relation R graded against: with a reference, every attribute of
  // the reference (its components and dependencies); otherwise every
  // attribute that the file names; each once, in the order of first
  // appearance (a heading read as meant first).
  Names relation;
  std::vector<Names> components;  // as read, in input order
  std::vector<DependencyExplanation> dependencies;
  std::vector<Lemma> lemmas;  // what derivations cite, numbered from 0
  // Components whose addition preserves every dependency: at most one for
  // each lost dependency. Empty when nothing is lost.
  std::vector<Names> repair;
  // Each repair component's keys and normal forms, as for the file's own:
  // a component added to save a dependency may itself break BCNF.
  std::vector<ComponentNormalForms> repair_normal_forms;
  std::vector<Warning> warnings;
  // Whether the components join losslessly (see join.hpp), and the names
  // of the lossy tableau's columns, every name in the order of its first
  // appearance (empty unless the tableau is given).
  JoinResult join;
  Names join_columns;
  // Each component's keys and normal forms, in input order.
  std::vector<ComponentNormalForms> normal_forms;
  // The relation, the file's status, and (with a reference) its own
  // dependencies against the reference's.
  Grading grading;
  bool preserved() const;
};

// Reads an input in the tool's format (every rule of the command-line
// tool) and explains its verdict. Positions and warnings need the text, so
// this takes the input itself rather than a parsed Schema.
Explanation explain(std::string_view input);
Explanation explain(std::string_view input, const ReadOptions& read);
// The same with the engine's limits and mechanisms chosen (a test turns
// them off or on to see that every proof still holds).
Explanation explain(std::string_view input, const ReadOptions& read, const EngineLimits& engine);

// Lists a sink is given whole, each item named as it is asked for: a large
// file's relation is every name it holds, its components as many lists, a
// derivation can add every name a step at a time, and a wide component's
// cover can hold a dependency for each of its names. Named all at once
// they would hold the file's names again, for the one pass that writes
// them. An item (a name's view, say) is valid until the event the list
// came with returns.
template <class Item>
class LazyList {
 public:
  virtual std::size_t size() const = 0;
  virtual Item operator[](std::size_t i) const = 0;

 protected:
  ~LazyList() = default;
};

using NameList = LazyList<std::string_view>;  // the relation
using ComponentList = LazyList<Names>;         // the components
using StepList = LazyList<DerivationStep>;     // a derivation's steps
using HeldList = LazyList<NamedViolation>;     // what holds in a component

// The same lists over items already held.
template <class Item, class Held = Item>
class Listed final : public LazyList<Item> {
 public:
  explicit Listed(const std::vector<Held>& items) : items_(items) {}
  std::size_t size() const override { return items_.size(); }
  Item operator[](std::size_t i) const override { return items_[i]; }

 private:
  const std::vector<Held>& items_;
};

using ListedNames = Listed<std::string_view, std::string>;
using ListedComponents = Listed<Names>;
using ListedSteps = Listed<DerivationStep>;
using ListedHeld = Listed<NamedViolation>;

Names names_of(const NameList& list);

// The explanation piece by piece, as it is made, for reports too large to
// hold whole: the relation and the file's status first; then what was read
// (the components, how many dependencies, the warnings); then each dependency in input order as soon as it is
// decided (the same object each time: copy what is to be kept); then the
// lemmas that the derivations cited, in number order; then the verdict
// and the repair (decided), and each repair component's normal forms;
// then whether the join is lossless, and each
// component's normal forms; then the end, with the verdict and the repair
// again.
class ExplanationSink {
 public:
  // Every event does nothing unless a sink takes it: a sink says only what
  // it wants, and an event added here reaches every sink as a no-op.
  virtual ~ExplanationSink() = default;
  // Whether the sink reads derivations: their steps, and the lemmas they
  // cite. A sink that does not (a tally, a score) says so, and the checks
  // then keep no proofs: every dependency comes with no steps and no
  // lemma is told; statuses, what is missing and closures are the same.
  virtual bool wants_derivations() const { return true; }
  // The relation and the file's status, before everything else.
  virtual void graded(const Grading&, const NameList& /*relation*/) {}
  virtual void begin(const ComponentList& /*components*/, std::size_t /*dependencies*/,
                     const std::vector<Warning>& /*warnings*/) {}
  // A dependency, and the steps of its derivation (none unless derived).
  virtual void dependency(const DependencyExplanation&, const StepList& /*steps*/) {}
  virtual void lemma(std::size_t /*index*/, const Lemma&) {}
  // The verdict and the repair, once the dependencies and lemmas are out;
  // end() gives them again.
  virtual void decided(bool /*preserved*/, const std::vector<Names>& /*repair*/) {}
  // After decided(): each repair component's keys and normal forms, and
  // what holds in it (`holding` is given apart).
  virtual void repair_normal_form(std::size_t /*component*/, const ComponentNormalForms&,
                                  const HeldList& /*holding*/) {}
  // Whether the components join losslessly; then each component's keys and
  // normal forms, in input order.
  virtual void join(const JoinResult&, const Names& /*columns*/) {}
  virtual void normal_form(std::size_t /*component*/, const ComponentNormalForms&, const HeldList& /*holding*/) {}
  virtual void end(bool /*preserved*/, const std::vector<Names>& /*repair*/) {}
};

void explain(std::string_view input, ExplanationSink& sink, const ReadOptions& read = {});

// An assignment's reference file, read once and checked, for grading files
// against it: each file's components are checked with the reference's
// dependencies, whatever the file's own say, against the relation that the
// reference names.
class Assignment {
 public:
  explicit Assignment(std::string_view reference, const ReadOptions& read = {});
  Assignment(Assignment&&) noexcept;
  Assignment& operator=(Assignment&&) noexcept;
  ~Assignment();
  // What keeps the reference from being graded against, each a sentence
  // that says where and how to fix it: it holds no dependency, or it was
  // not read as it was surely meant (CR LF line ends, a heading line,
  // spaces in names, an arrow that is not "->", "->>"). Empty when every
  // file can be graded against it.
  const std::vector<std::string>& problems() const;

  struct Data;
  const Data& data() const { return *data_; }

 private:
  std::unique_ptr<Data> data_;
};

// A file graded against an assignment: the file's components, the
// reference's dependencies (positions count in the reference), and the
// file's own dependencies compared with the reference's. Throws
// std::invalid_argument when the reference has problems().
// The file is read as the assignment's reference was (ReadOptions).
void explain(std::string_view input, const Assignment& reference, ExplanationSink& sink);
Explanation explain(std::string_view input, const Assignment& reference);

}  // namespace fdpreserve
