#pragma once
// The design half: what a file's dependencies say about its relation R
// (every attribute the file names), whatever its components are.
//
//   closure     the closure of a set of names under the dependencies, with
//               each step (which dependency added what);
//   cover       a minimal cover, with its steps: right sides split,
//               extraneous left-side names removed and redundant
//               dependencies removed (each with the closure that shows
//               it), merged by left side; checked equivalent to the input;
//   synthesis   3NF by synthesis from the cover, graded by the checks of
//               the tool: preserves every dependency, lossless, each
//               component in 3NF;
//   bcnf        BCNF by decomposition, each split with the dependency that
//               broke BCNF, graded (lossless, each component in BCNF), with
//               the cover's dependencies it does not preserve.
//
// Each part works within a budget of closure work stated in the input's
// size (a few dozen steps per name occurrence, plus 2^22), so a textbook
// exercise is done whole and a schema of hundreds of thousands of
// dependencies is done in seconds; a part cut by its budget says so, and
// is still sound: a cut cover is equivalent to the input, a cut synthesis
// preserving and lossless, a cut decomposition lossless.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain.hpp"

namespace fdpreserve {

struct NamedDependency {
  Names left, right;
};

struct NamedClosureStep {
  std::size_t dependency = 0;  // 0-based, in input order
  Position at;                 // where it begins
  Names left, right;
  Names added;  // the names of its right side it added, sorted
};

struct ClosureAnswer {
  Names start;    // as asked, each once, sorted
  Names unknown;  // names of the start the file does not name
  Names closure;  // sorted
  std::vector<NamedClosureStep> steps;  // in the order made
  bool complete = true;  // false: the budget ran out; the closure is part of it
};

// The closure of `start` under the input's dependencies.
ClosureAnswer closure_of(std::string_view input, const Names& start, const ReadOptions& read = {});

// The names of a list such as "A,B": split at ",", each byte kept, as a
// component line is read; an empty list is the empty set.
Names names_of_list(std::string_view list);

struct NamedCoverStep {
  enum class Kind { extraneous, redundant };
  Kind kind = Kind::extraneous;
  Names left;          // the dependency as it stood, left -> right
  std::string right;
  std::string removed;  // extraneous: the name taken from the left side
  // extraneous: the closure of the left side without `removed`, under the
  // input's dependencies; redundant: the closure of the left side under
  // the dependencies kept but this one. Both hold `right`.
  Names closure;
};

std::string_view kind_name(NamedCoverStep::Kind kind);

// What the checks of the tool say of a design.
struct DesignGrade {
  std::optional<bool> preserves;    // every dependency of the input (synthesis only)
  std::optional<bool> lossless;
  std::optional<bool> normal_form;  // every component in 3NF (synthesis) or BCNF (bcnf)
};

struct NamedSplit {
  Names component;
  NamedDependency violation;  // holds in the component, its left side no superkey there
  Names first, second;        // violation's left ∪ right, and the component less its right
};

struct Design {
  Names relation;  // as Explanation::relation

  std::vector<NamedDependency> cover;  // merged by left side, in the order the left sides first come
  std::vector<NamedCoverStep> cover_steps;
  std::size_t cover_steps_unlisted = 0;  // made past the listing allowance
  bool cover_complete = true;
  std::optional<bool> cover_equivalent;  // checked both ways; nothing when the check ran out of budget

  std::vector<Names> synthesis;
  // For each component: the cover's dependency (index) it came from, or
  // nothing for the key added.
  std::vector<std::optional<std::size_t>> synthesis_from;
  std::optional<Names> key_added;
  std::vector<Names> synthesis_dropped;  // components another held
  bool synthesis_complete = true;
  DesignGrade synthesis_grade;

  std::vector<Names> bcnf;
  std::vector<NamedSplit> bcnf_splits;
  std::size_t bcnf_splits_unlisted = 0;  // made past the report's bound
  std::vector<Names> bcnf_dropped;
  bool bcnf_complete = true;
  DesignGrade bcnf_grade;
  // The cover's dependencies the BCNF decomposition does not preserve.
  std::vector<NamedDependency> bcnf_lost;

  std::vector<Warning> warnings;  // as the explanation's
};

Design design(std::string_view input, const ReadOptions& read = {});

// A file's own dependencies judged as a cover of a reference's: equivalent
// to them (the comparison of the grading against a reference), and minimal:
// no dependency implied by the others, no name of a left side extraneous,
// no name of a right side extraneous (each with the closure that shows
// it). Right sides of several names are a cover merged by left side, and
// fine.
struct CoverJudgement {
  DependencyComparison comparison;
  struct Finding {
    enum class Kind { redundant, extraneous_left, extraneous_right };
    Kind kind = Kind::redundant;
    std::size_t index = 0;  // the file's dependency, 0-based
    Position at;
    Names left, right;
    std::string name;  // extraneous: the name
    Names closure;     // what shows it (see above), sorted
  };
  std::vector<Finding> findings;
  std::size_t unlisted_findings = 0;  // found past the report's bound, counted
  bool complete = true;  // false: the budget ran out before every dependency was judged
  bool equivalent() const {
    return comparison.answer == DependencyComparison::Answer::same ||
           comparison.answer == DependencyComparison::Answer::equivalent;
  }
  bool minimal() const { return complete && findings.empty() && unlisted_findings == 0; }
  std::vector<Warning> warnings;
};

std::string_view kind_name(CoverJudgement::Finding::Kind kind);

CoverJudgement judge_cover(std::string_view input, const Assignment& reference);

// The keys of the relation a file names, under its dependencies: every
// key when `complete` (finding them all is hard in general, and is done
// within the normal forms' budgets), else those found. Each sorted; by
// size, then in the relation's order.
struct KeyAnswer {
  Names relation;
  std::vector<Names> keys;
  bool complete = false;
};

KeyAnswer keys_of(std::string_view input, const ReadOptions& read = {});

// A student's keys: each component line of the file is taken as a key of
// the reference's relation, under the reference's dependencies, and judged
// (a key; no superkey, with its closure and what it lacks; a superkey but
// not minimal, with a name that can go and the closure without it; or a
// name outside the relation); the keys of the relation the file does not
// list are named.
struct KeyJudgement {
  struct Listed {
    enum class Verdict { key, not_superkey, not_minimal, outside };
    Verdict verdict = Verdict::key;
    std::size_t index = 0;  // the file's component line, 0-based
    Position at;
    Names key;
    // not_superkey: the key's closure; not_minimal: that of the key without
    // `name`. Past the report's bound (two names per name occurrence of the
    // reference, plus 2^16) these are left empty.
    Names closure;
    Names lacking;   // not_superkey: the relation's names outside its closure
    std::string name;  // not_minimal: a name that can go; outside: a name not in the relation
  };
  Names relation;
  std::vector<Listed> listed;
  std::vector<Names> missing;  // keys of the relation not listed
  bool complete = false;       // every key of the relation is known
  std::vector<Warning> warnings;
  bool right() const {
    return complete && missing.empty() &&
           std::all_of(listed.begin(), listed.end(), [](const Listed& l) { return l.verdict == Listed::Verdict::key; });
  }
};

std::string_view verdict_name(KeyJudgement::Listed::Verdict verdict);

KeyJudgement judge_keys(std::string_view input, const Assignment& reference);

}  // namespace fdpreserve
