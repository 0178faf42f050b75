// The design half's text reports, for people: a file's design (--design),
// a closure (--closure), and a file's cover judged against a reference
// (--design --against).

#include <optional>

#include "report.hpp"
#include "report/design_input.hpp"
#include "report/text_parts.hpp"

namespace fdpreserve {

using namespace reporting;

namespace {

// The empty optional has to be tested before its value is read; it gives the undecided text, not
// "no".
std::string answer(const std::optional<bool>& a, std::string_view undecided = "undecided within the budget") {
  return a ? (*a ? "yes" : "no") : std::string(undecided);
}

// An empty left side is shown as {}, because listed would give nothing and the line would start
// with the arrow.
std::string dependency_text(const Names& left, const Names& right) {
  return (left.empty() ? std::string("{}") : listed(left)) + " -> " + listed(right);
}

// One takes the singular and any other number, zero included, the plural: "1 step", "0 steps".
std::string count(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Uses the textbook notation, so A and B give {A, B}+ for the closure of the two.
std::string closure_name(const Names& start) { return "{" + listed(start) + "}+"; }

std::string warnings_text(const std::vector<Warning>& warnings) {
  std::string out;
  // Without warnings the result is empty, so callers can append it unconditionally and no bare
  // heading appears.
  if (warnings.empty()) return out;
  out += "warnings (" + std::to_string(warnings.size()) + "):\n";
  for (const Warning& w : warnings)
    out += "  " + (w.at.line == 0 ? std::string("...") : where(w.at)) + ": " + w.kind + ": " + w.message + "\n";
  return out;
}

// The block between the dashes isn't indented, unlike the rest of the report, because it is meant
// to be copied out and read as input, where added spaces would be part of the lines.
std::string input_block(const std::vector<Names>& components, const std::vector<NamedDependency>& cover) {
  return "  as an input file (components, an empty line, the cover), between the lines of dashes:\n"
         "-----\n" + as_input(components, cover) + "-----\n";
}

}  // namespace

// Goes from the cover to the two designs made with it. Each part lists its results, then the steps
// or drops, then a note if the budget cut the work, then its checks.
std::string design_text(std::string_view file, const Design& d) {
  std::string out = std::string(file) + "\n";
  out += warnings_text(d.warnings);
  out += "relation (" + count(d.relation.size(), "attribute", "attributes") + "): {" + listed(d.relation) + "}\n";

  out += "\nminimal cover (" + count(d.cover.size(), "dependency", "dependencies") + ", merged by left side):\n";
  for (const NamedDependency& dep : d.cover) out += "  " + dependency_text(dep.left, dep.right) + "\n";
  // The second test keeps the section when steps were counted but none listed.
  if (!d.cover_steps.empty() || d.cover_steps_unlisted != 0) {
    out += "  steps (right sides split into one name each first):\n";
    for (std::size_t i = 0; i < d.cover_steps.size(); ++i) {
      const NamedCoverStep& step = d.cover_steps[i];
      out += "    " + std::to_string(i + 1) + ". ";
      if (step.kind == NamedCoverStep::Kind::extraneous) {
        // step.left still holds the removed name, so the smaller left side is rebuilt here to show
        // whose closure proves the step. For A, B -> C with B removed, the line shows {A}+ = {A,
        // C} holds C.
        Names rest;
        for (const std::string& name : step.left)
          if (name != step.removed) rest.push_back(name);
        out += "in " + dependency_text(step.left, {step.right}) + ", " + readable(step.removed) +
               " is extraneous: " + closure_name(rest) + " = {" + listed(step.closure) + "} holds " +
               readable(step.right) + "\n";
      } else {
        // The closure is taken without the dependency itself, or it would prove nothing. With A ->
        // B and B -> C also there, A -> C is redundant: {A}+ under the others = {A, B, C} holds C.
        out += dependency_text(step.left, {step.right}) + " is redundant: " + closure_name(step.left) +
               " under the others = {" + listed(step.closure) + "} holds " + readable(step.right) + "\n";
      }
    }
    if (d.cover_steps_unlisted != 0)
      out += "    ... " + count(d.cover_steps_unlisted, "step", "steps") + " more, not listed (the report's bound)\n";
  }
  if (!d.cover_complete)
    out += "  (cut by the budget: equivalent to the file's dependencies, but maybe not minimal)\n";
  out += "  equivalent to the file's dependencies (each implies the other): " + answer(d.cover_equivalent) + "\n";

  out += "\n3NF synthesis (" + count(d.synthesis.size(), "component", "components") + "):\n";
  for (std::size_t c = 0; c < d.synthesis.size(); ++c) {
    out += "  #" + std::to_string(c + 1) + "  " + braced(d.synthesis[c]);
    // synthesis_from is read with the component's index, so it must have an entry for each
    // component, and a value it holds must be a valid index into d.cover; neither is tested here.
    if (d.synthesis_from[c]) {
      const NamedDependency& from = d.cover[*d.synthesis_from[c]];
      out += "   from " + dependency_text(from.left, from.right) + "\n";
    } else {
      out += "   a key of the relation, added: no component held one\n";
    }
  }
  for (const Names& dropped : d.synthesis_dropped) out += "  dropped " + braced(dropped) + ": another component holds it\n";
  if (!d.synthesis_complete) out += "  (cut by the budget: the key added may not be minimal)\n";
  // The three answers are independent, and each can be undecided while the others are known.
  out += "  checks: preserves every dependency: " + answer(d.synthesis_grade.preserves) +
         "; lossless: " + answer(d.synthesis_grade.lossless) +
         "; every component in 3NF: " + answer(d.synthesis_grade.normal_form) + "\n";
  out += input_block(d.synthesis, d.cover);

  out += "\nBCNF decomposition (" + count(d.bcnf.size(), "component", "components") + "):\n";
  // The splits come before the final components, so that a reader can follow how the relation was
  // taken apart.
  for (const NamedSplit& split : d.bcnf_splits)
    out += "  split " + braced(split.component) + " on " + dependency_text(split.violation.left, split.violation.right) +
           " (" + braced(split.violation.left) + " is no key of it): " + braced(split.first) + " and " +
           braced(split.second) + "\n";
  // Keeps a shortened list from looking like the whole decomposition.
  if (d.bcnf_splits_unlisted != 0)
    out += "  ... " + count(d.bcnf_splits_unlisted, "split", "splits") + " more, not listed (the report's bound)\n";
  for (std::size_t c = 0; c < d.bcnf.size(); ++c) out += "  #" + std::to_string(c + 1) + "  " + braced(d.bcnf[c]) + "\n";
  for (const Names& dropped : d.bcnf_dropped) out += "  dropped " + braced(dropped) + ": another component holds it\n";
  if (!d.bcnf_complete) out += "  (cut by the budget: some component may still break BCNF)\n";
  out += "  checks: lossless: " + answer(d.bcnf_grade.lossless) +
         "; every component in BCNF: " + answer(d.bcnf_grade.normal_form) + "\n";
  // Preservation is told from the list of lost dependencies, since the checks line above covers
  // losslessness and the normal form alone.
  if (d.bcnf_lost.empty()) {
    out += "  it preserves every dependency of the cover\n";
  } else {
    out += "  it does not preserve " + count(d.bcnf_lost.size(), "dependency", "dependencies") + " of the cover:\n";
    for (const NamedDependency& lost : d.bcnf_lost) out += "    " + dependency_text(lost.left, lost.right) + "\n";
    // The comparison with true matters: an undecided answer compares unequal, whereas testing the
    // optional by itself would also accept a decided no. The remark is made only when the
    // synthesis is known to preserve everything.
    if (d.synthesis_grade.preserves == true)
      out += std::string("  (the 3NF synthesis above preserves ") + (d.bcnf_lost.size() == 1 ? "it" : "them") +
             ": a design that keeps every dependency gives up BCNF)\n";
  }
  out += input_block(d.bcnf, d.cover);
  return out;
}

std::string closure_text(std::string_view file, const ClosureAnswer& c) {
  std::string out = std::string(file) + "\n";
  out += closure_name(c.start) + " = {" + listed(c.closure) + "}\n";
  // Names the attributes asked about that the file doesn't mention, so that a mistyped name isn't
  // taken for one that adds nothing.
  if (!c.unknown.empty()) out += "  (the file names no " + listed(c.unknown) + ")\n";
  out += "  start: {" + listed(c.start) + "}\n";
  // Each step cites the dependency and its place in the file, so the closure can be checked by
  // hand from the start set on.
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const NamedClosureStep& step = c.steps[i];
    out += "  " + std::to_string(i + 1) + ". " + dependency_text(step.left, step.right) + " (" + where(step.at) +
           ") adds " + listed(step.added) + "\n";
  }
  // A finished run reached a point where nothing more can be added; a cut one gives a lower bound,
  // as names may still be lacking.
  out += c.complete ? "  no other dependency adds a name\n" : "  (cut by the budget: the closure holds at least these)\n";
  return out;
}

std::string cover_judgement_text(std::string_view file, const CoverJudgement& j, std::string_view reference_file) {
  using Answer = DependencyComparison::Answer;
  const DependencyComparison& c = j.comparison;
  std::string out = std::string(file) + "\n";
  out += "its dependencies judged as a cover of those of " + std::string(reference_file) + "\n";
  out += warnings_text(j.warnings);
  out += "equivalent: ";
  // "same" and "equivalent" both mean yes; the first adds that the dependencies themselves match.
  // A file without dependencies gets its own wording, so that the no is explained.
  switch (c.answer) {
    case Answer::same: out += "yes (the same dependencies)\n"; break;
    case Answer::equivalent: out += "yes\n"; break;
    case Answer::changed: out += "no\n"; break;
    case Answer::none: out += "no (the file lists no dependencies)\n"; break;
    case Answer::undecided: out += "undecided within the budget\n"; break;
  }
  // One loop serves both directions, with pointers to avoid copying the lists. Each line proves
  // its claim: for A -> B, C and a closure of {A, B} it reads {A}+ = {A, B} lacks C.
  for (const auto& [what, list] : {std::pair{"not implied by the reference's", &c.file_only},
                                   std::pair{"of the reference, not implied by the file's", &c.reference_only}})
    for (const Difference& diff : *list)
      out += "  " + dependency_text(diff.left, diff.right) + " (" + where(diff.at) + ") " + what + ": " +
             closure_name(diff.left) + " = {" + listed(diff.closure) + "} lacks " + listed(diff.missing) + "\n";
  if (c.unlisted != 0) out += "  ... " + count(c.unlisted, "difference", "differences") + " more, not listed\n";
  // Completeness is tested first, so a search that was cut short says "undecided" even when
  // findings are listed below it.
  out += "minimal: " + std::string(!j.complete ? "undecided within the budget" : j.minimal() ? "yes" : "no") + "\n";
  for (const CoverJudgement::Finding& f : j.findings) {
    out += "  " + dependency_text(f.left, f.right) + " (" + where(f.at) + "): ";
    // A copy made before the switch, because a declaration with an initializer can't be jumped
    // over by later case labels. The extraneous_left case alone changes it.
    Names start = f.left;
    switch (f.kind) {
      case CoverJudgement::Finding::Kind::redundant:
        out += "redundant: " + closure_name(f.left) + " under the others = {" + listed(f.closure) + "} holds " +
               listed(f.right) + "\n";
        break;
      case CoverJudgement::Finding::Kind::extraneous_left:
        // Takes the name off the left side, so the closure shown is that of what remains: for A, B
        // -> C with B extraneous it is {A}+.
        std::erase(start, f.name);
        out += readable(f.name) + " is extraneous on the left: " + closure_name(start) + " = {" + listed(f.closure) +
               "} holds " + listed(f.right) + "\n";
        break;
      case CoverJudgement::Finding::Kind::extraneous_right:
        // Here the left side stays whole and the name is reached another way: in A -> B, C with B
        // -> C elsewhere, C is extraneous, since A gives B and B gives C.
        out += readable(f.name) + " is extraneous on the right: the others and the rest of the right side give it ({" +
               listed(f.closure) + "})\n";
        break;
    }
  }
  if (j.unlisted_findings != 0)
    out += "  ... " + count(j.unlisted_findings, "finding", "findings") + " more, not listed (the report's bound)\n";
  out += "(--explain --against " + std::string(reference_file) + " grades the file's components)\n";
  return out;
}

std::string keys_text(std::string_view file, const KeyAnswer& k) {
  std::string out = std::string(file) + "\n";
  out += "relation (" + count(k.relation.size(), "attribute", "attributes") + "): {" + listed(k.relation) + "}\n";
  // A cut search changes the heading to, for example, "keys (2 found within the budget; there may
  // be more):", so the number isn't taken as final.
  out += "keys (" + std::to_string(k.keys.size()) + (k.complete ? "" : " found within the budget; there may be more") +
         "):\n";
  for (const Names& key : k.keys) out += "  " + braced(key) + "\n";
  return out;
}

// Reads the file's components as its claimed keys. After the verdict on each come the keys it left
// out, then the overall answer.
std::string key_judgement_text(std::string_view file, const KeyJudgement& j, std::string_view reference_file) {
  using Verdict = KeyJudgement::Listed::Verdict;
  std::string out = std::string(file) + "\n";
  out += "its components judged as the keys of the relation of " + std::string(reference_file) + ": {" +
         listed(j.relation) + "}\n";
  out += warnings_text(j.warnings);
  for (const KeyJudgement::Listed& l : j.listed) {
    out += "  " + std::to_string(l.index + 1) + ". " + braced(l.key) + " (" + where(l.at) + "): ";
    switch (l.verdict) {
      case Verdict::key: out += "a key\n"; break;
      case Verdict::not_superkey:
        // Shows the closure together with what it lacks, which is the proof that the listed
        // attributes don't determine the relation.
        out += "not a superkey: " + closure_name(l.key) + " = {" + listed(l.closure) + "} lacks " + listed(l.lacking) +
               "\n";
        break;
      // The braces give rest its own scope; without them the jump to the next case would cross its
      // initialization, which doesn't compile.
      case Verdict::not_minimal: {
        Names rest = l.key;
        // What remains after the name is taken out still determines the relation: for {A, B} with
        // B to spare, the line says {A}+ holds the relation.
        std::erase(rest, l.name);
        out += "a superkey, not a key: " + readable(l.name) + " can go, " + closure_name(rest) +
               " holds the relation\n";
        break;
      }
      case Verdict::outside: out += readable(l.name) + " is not in the relation\n"; break;
    }
  }
  for (const Names& key : j.missing) out += "  not listed: the key " + braced(key) + " (" + closure_name(key) + " holds the relation)\n";
  // The missing keys above are then those found so far, not a full list.
  if (!j.complete) out += "  (not every key was found within the budget: there may be more)\n";
  out += "right: " + std::string(j.right() ? "yes" : "no") + "\n";
  return out;
}

}  // namespace fdpreserve
