#pragma once
// Why a verdict is what it is: for every dependency its status and a
// certificate that can be checked without trusting the engine, what was
// read and where, the likely mistakes in the input, and a repair.
//
// Certificates, for a dependency X -> Y:
//   trivial  Y lies in X.
//   inside   a component holds X and Y together.
//   derived  steps (component C, attributes added): each step adds only
//            attributes of closure(Z ∩ C) ∩ C, the closure under all the
//            dependencies, for the Z reached so far (X at first); after the
//            last step Y lies in Z.
//   lost     the closure Z of X under the projections onto the components
//            (the final Z of that growth) and the attributes of Y outside
//            it. Z holds X, no component adds to it, and two rows that
//            agree on exactly Z satisfy every component's dependencies and
//            violate X -> Y.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  std::size_t component;  // 0-based, in input order
  Names added;
};

struct DependencyExplanation {
  std::size_t index = 0;  // 0-based, in input order
  Position at;            // where its first byte is
  Names left, right;      // as read: sorted, each name once
  Status status = Status::trivial;
  std::size_t component = 0;          // inside: one that holds it
  std::vector<DerivationStep> steps;  // derived
  Names closure, missing;             // lost
};

struct Warning {
  Position at;
  std::string kind;  // crlf, space, no-dependencies, arrow-lookalike, blank-line,
                     // outside, empty-name, duplicate-component, trailing-comma,
                     // unfinished
  std::string message;
};

struct Explanation {
  std::vector<Names> components;  // as read, in input order
  std::vector<DependencyExplanation> dependencies;
  // Components whose addition preserves every dependency: at most one for
  // each lost dependency. Empty when nothing is lost.
  std::vector<Names> repair;
  std::vector<Warning> warnings;
  bool preserved() const;
};

// Reads an input in the tool's format (every rule of the command-line
// tool) and explains its verdict. Positions and warnings need the text, so
// this takes the input itself rather than a parsed Schema.
Explanation explain(std::string_view input);

// The explanation piece by piece, for reports too large to hold whole:
// the components and the verdict first, then each dependency in input order
// (the same object each time: copy what is to be kept), then the repair and
// the warnings.
class ExplanationSink {
 public:
  virtual ~ExplanationSink() = default;
  virtual void begin(const std::vector<Names>& components, bool preserved) = 0;
  virtual void dependency(const DependencyExplanation& dependency) = 0;
  virtual void end(const std::vector<Names>& repair, const std::vector<Warning>& warnings) = 0;
};

void explain(std::string_view input, ExplanationSink& sink);

}  // namespace fdpreserve
