// The text report: what --explain writes for people, section by section
// as the explanation comes.

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "core/held_output.hpp"
#include "format/warning_kinds.hpp"
#include "report.hpp"
#include "report/report_parts.hpp"
#include "report/text_parts.hpp"
#include "schema.hpp"
#include "verdict.hpp"

namespace fdpreserve {

using namespace reporting;

namespace {


}  // namespace

namespace reporting {

// A name as people read it: as it is when it is plain, quoted with escapes
// when spaces, separators, control bytes or emptiness would hide it.
std::string readable(std::string_view name) {
  // A space inside a name leaves it plain, but one at either end does not, as it could not be seen
  // there. Testing for emptiness first also keeps front() and back() from being called on an empty
  // name.
  bool plain = !name.empty() && name.front() != ' ' && name.back() != ' ';
  // Read as unsigned char so that bytes from 0x80 up, as in UTF-8 letters, do not turn negative
  // and pass for control bytes. A backslash alone does not cause quoting.
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == ',' || c == '"' || c == '{' || c == '}') plain = false;
  if (plain) return std::string(name);
  std::string out = "\"";
  for (const unsigned char c : name) {
    // Inside quotes a backslash is doubled too, so that it cannot be taken for the start of an
    // escape.
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      // Four characters and the terminator fit: byte 0x1b is written as \x1b.
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", c);
      out += text;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string listed(const Names& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + readable(names[i]);
  return out;
}

std::string braced(const Names& names) { return "{" + listed(names) + "}"; }

std::string where(const Position& at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

}  // namespace reporting

namespace {

std::string dependency_text(const DependencyExplanation& d) {
  return braced(d.left) + " -> " + braced(d.right);
}

// One step of a derivation, as its line reads (numbers counted from 1).
std::string step_text(const DerivationStep& step) {
  // source counts from 0 in the list that the step's kind names: the components, the dependencies
  // or the lemmas.
  switch (step.by) {
    case DerivationStep::By::component:
      return "component #" + std::to_string(step.source + 1) + " adds " + listed(step.added);
    case DerivationStep::By::dependency:
      return "by dependency " + std::to_string(step.source + 1) + ": " + listed(step.added);
    case DerivationStep::By::lemma:
      return "by lemma " + std::to_string(step.source + 1) + ": " + listed(step.added);
  }
  // Reached only by a value outside the enumeration, since each case above returns.
  return {};
}

// A list for a line of the text report: its first `shown` items, and how
// many more (the JSON report lists them all).
template <class Item>
std::string first_items(std::size_t count, std::size_t shown, const std::string& separator, Item item) {
  // item is called only for the indexes shown, so the hidden rest of a long list costs nothing.
  // With 70 items and 64 shown, the text ends in "... 6 more".
  std::string out;
  for (std::size_t i = 0; i < count && i < shown; ++i) out += (i ? separator : "") + item(i);
  if (count > shown) out += separator + "... " + std::to_string(count - shown) + " more (--json lists them all)";
  return out;
}

// A template so that both Names and NameList can be passed: it needs size() and an index whose
// result readable() accepts.
template <class List>
std::string some_of(const List& names) {
  return first_items(names.size(), 64, ", ", [&](std::size_t i) { return readable(names[i]); });
}

// A tableau's value as the textbook writes it: "a" distinguished, "bN"
// otherwise.
std::string value_text(std::uint32_t v) { return v == 0 ? "a" : "b" + std::to_string(v); }

// A tableau under its column names, a line per row, right-aligned.
std::string tableau_text(const std::vector<std::vector<std::uint32_t>>& rows, const Names& columns,
                         const std::string& indent) {
  // Widths are measured on the text as written, quotes and escapes included. A column A that holds
  // b12 is 3 wide, so its heading and each "a" in it get two spaces of padding. Every row must
  // have a value for each column.
  std::vector<std::size_t> width(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    width[c] = readable(columns[c]).size();
    for (const auto& row : rows) width[c] = std::max(width[c], value_text(row[c]).size());
  }
  // Padding goes before the text. The min keeps the unsigned subtraction from wrapping round if a
  // text were wider than its column.
  const auto cell = [&](const std::string& text, std::size_t c) {
    return " " + std::string(width[c] - std::min(width[c], text.size()), ' ') + text;
  };
  std::string out = indent + "row";
  for (std::size_t c = 0; c < columns.size(); ++c) out += cell(readable(columns[c]), c);
  out += "\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string number = std::to_string(r + 1);
    // Pads the number to the width of the word "row" above it, so row 7 gets two spaces and the
    // columns line up.
    out += indent + std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number;
    for (std::size_t c = 0; c < columns.size(); ++c) out += cell(value_text(rows[r][c]), c);
    out += "\n";
  }
  return out;
}

// The "Lossless join" section of the text report. The steps and the
// tableaux are shown whole when they are short; the JSON report gives them
// all.
std::string join_text(const JoinResult& join, const Names& columns) {
  using Answer = JoinResult::Answer;
  // The limits apply separately: a long chase over a small tableau shows its first 40 steps and
  // still draws the tableau whole.
  constexpr std::size_t kStepsShown = 40, kColumnsShown = 16, kRowsShown = 20;
  std::string out = "\nLossless join:\n";
  // Rows and components stand in the same order, so one index names both.
  const auto row_name = [](std::size_t r) { return "row " + std::to_string(r + 1) + " (component #" + std::to_string(r + 1) + ")"; };
  // An empty tableau does not fit either, so one that was not given is never drawn as a bare
  // heading.
  const auto fits = [&](const auto& rows) { return !rows.empty() && rows.size() <= kRowsShown && columns.size() <= kColumnsShown; };
  const ChaseReplay& replay = join.replay;
  const std::string start_text =
      replay.given && fits(replay.start)
          ? "  the tableau to start from (a row per component: \"a\" distinguished, on the component's attributes;\n"
            "  \"bN\" row N's own value elsewhere):\n" + tableau_text(replay.start, columns, "    ")
          : "";
  // replay.changes is indexed by step only when this holds. Otherwise a step's line names its
  // dependency and its two rows, without the values that changed.
  const bool replayed = is_replayed(join, columns);
  std::string steps_text;
  for (std::size_t i = 0; i < join.steps.size() && i < kStepsShown; ++i) {
    steps_text += "    by dependency " + std::to_string(join.steps[i].dependency + 1) + ": rows " +
                  std::to_string(join.steps[i].rows[0] + 1) + " and " + std::to_string(join.steps[i].rows[1] + 1);
    if (replayed)
      for (const CellChange& change : replay.changes[i])
        steps_text += "; " + readable(columns[change.column]) + ": " + value_text(change.from) + " becomes " +
                      value_text(change.to) + " in row" + (change.rows.size() == 1 ? " " : "s ") +
                      first_items(change.rows.size(), 8, ", ", [&](std::size_t r) { return std::to_string(change.rows[r] + 1); });
    steps_text += "\n";
  }
  if (join.steps.size() > kStepsShown)
    steps_text += "    ... " + std::to_string(join.steps.size() - kStepsShown) + " more (--json lists them all)\n";
  switch (join.answer) {
    case Answer::no_components:
      return out + "  no components to join\n";
    case Answer::undecided:
      return out + "  undecided: the chase ran past its budget of work\n";
    case Answer::lossless:
      out += "  lossless: the chase makes " + row_name(join.row) + " distinguished on every attribute of the components";
      // With no steps, the row was distinguished everywhere from the start: its component holds
      // all the attributes by itself, and there is no chase to show.
      if (join.steps.empty()) return out + ", which it holds already\n";
      out += ",\n  in " + std::to_string(join.steps.size()) + (join.steps.size() == 1 ? " step " : " steps ") +
             std::string(kStepRule) + (replayed ? ";\n  " + std::string(kGivingWay) + ":\n" : "):\n");
      out += start_text + steps_text;
      if (replayed && fits(replay.end)) out += "  after the last step:\n" + tableau_text(replay.end, columns, "    ");
      return out;
    case Answer::lossy:
      out += "  lossy: the chased tableau below, one row per component, satisfies every dependency, yet no row is\n"
             "  distinguished (a) on every attribute of the components; the join of its projections holds that row\n";
      // The count of cells is given even when the tableau itself is empty; --json is mentioned
      // only when there is a tableau for it to give.
      if (!fits(join.tableau))
        return out + "  (" + std::to_string(join.cells) + " cells, too many to show here" +
               (join.tableau.empty() ? "" : "; --json gives them") + ")\n";
      // A chase without steps leaves the starting tableau as it was, so only the final one is
      // drawn then.
      if (replayed && !join.steps.empty()) {
        out += start_text + "  the chase, " + std::to_string(join.steps.size()) +
               (join.steps.size() == 1 ? " step " : " steps ") + std::string(kStepRule) + ";\n  " +
               std::string(kGivingWay) + ":\n" + steps_text + "  the tableau after the chase:\n";
      }
      out += tableau_text(join.tableau, columns, "    ");
      out += "  " + std::string(kChaseStops) + "\n  " + std::string(kNoRowWhole) + ":\n";
      {
        // What each row lacks: the attributes of the components where it
        // is not distinguished.
        std::vector<bool> in_some(columns.size(), false);
        for (const auto& row : join.tableau)
          for (std::size_t c = 0; c < columns.size(); ++c) in_some[c] = in_some[c] || row[c] == 0;
        for (std::size_t r = 0; r < join.tableau.size(); ++r) {
          Names lacking;
          for (std::size_t c = 0; c < columns.size(); ++c)
            if (in_some[c] && join.tableau[r][c] != 0) lacking.push_back(columns[c]);
          out += "    " + row_name(r) + " lacks " + some_of(lacking) + "\n";
        }
      }
      return out;
  }
  return out;
}

// What each reason for checking a file by hand means, in a few words:
// a warning's kind (see the table of kinds), or no components at all.
std::string reason_text(std::string_view kind) {
  // The lookup can come back null, and a kind can be known yet have no phrase; both end with the
  // bare kind. "no-components" gets its phrase here, whatever the lookup gives.
  const WarningKindInfo* info = info_named(kind);
  const std::string_view phrase = kind == "no-components"                    ? std::string_view("no components")
                                  : info != nullptr && !info->reason.empty() ? info->reason
                                                                             : std::string_view();
  if (phrase.empty()) return std::string(kind);
  return std::string(phrase) + " (" + std::string(kind) + ")";
}

// where_in goes before the position to say whose lines are counted: empty for this file, the
// reference's name and a space for a dependency of the reference.
std::string difference_text(const Difference& d, const std::string& whose, const std::string& where_in,
                            const std::string& other) {
  return "    " + whose + " " + std::to_string(d.index + 1) + ". " + braced(d.left) + " -> " + braced(d.right) +
         "   (" + where_in + where(d.at) + ")\n      does not follow from " + other +
         ": the closure of its left side under them is " + braced(d.closure) + ", without " + listed(d.missing) + "\n";
}


// The lines under the file's name: what it was checked against, its
// status, the relation, and how its own dependencies compare.
std::string grading_text(const Grading& g, const NameList& relation, const std::string* against) {
  // against is null when the file is graded by its own dependencies; the line about the reference
  // and the comparison are then left out.
  std::string out;
  if (against)
    out += "checked against " + *against + ": this file's components, with the dependencies of " + *against + "\n";
  out += "status: " + std::string(status_name(g.status));
  for (std::size_t r = 0; r < g.reasons.size(); ++r) out += (r ? ", " : ": ") + reason_text(g.reasons[r]);
  out += "\n";
  if (!g.read_as.empty()) out += "read as meant:\n";
  for (const ReadingAs& r : g.read_as)
    out += "  from line " + std::to_string(r.at.line) + ": " + r.message + " (" + r.kind + ", " +
           std::to_string(r.count) + (r.count == 1 ? " time" : " times") + ")\n";
  out += "relation (" + std::to_string(relation.size()) + " attribute" + (relation.size() == 1 ? "" : "s") +
         (against ? ", from " + *against : std::string()) + "): {" + some_of(relation) + "}\n";
  if (!g.uncovered.empty()) out += "in no component: " + some_of(g.uncovered) + "\n";
  if (!g.outside_relation.empty()) out += "not in the relation: " + some_of(g.outside_relation) + "\n";
  if (against && g.dependencies) {
    const DependencyComparison& c = *g.dependencies;
    using Answer = DependencyComparison::Answer;
    out += "this file's own dependencies: ";
    switch (c.answer) {
      case Answer::same: out += "the same as those of " + *against + "\n"; break;
      case Answer::equivalent: out += "equivalent to those of " + *against + " (each set implies the other), written differently\n"; break;
      case Answer::none: out += "none (only those of " + *against + " are checked)\n"; break;
      case Answer::undecided: out += "not compared with those of " + *against + " in full: the comparison ran past its budget\n"; break;
      case Answer::changed: out += "changed from those of " + *against + "\n"; break;
    }
    for (const Difference& d : c.file_only) out += difference_text(d, "this file's", "", "the dependencies of " + *against);
    for (const Difference& d : c.reference_only)
      out += difference_text(d, *against + "'s", *against + " ", "this file's own dependencies");
    if (c.unlisted) out += "    ... " + std::to_string(c.unlisted) + " more (too many to list)\n";
    // This is about differences that may not have been found, while the count above is of those
    // found but not listed. An undecided answer has already said that the budget ran out, so only
    // a changed one needs it.
    if (c.answer == Answer::changed && !c.complete) out += "    (perhaps more: the comparison ran past its budget)\n";
  }
  return out;
}

// The whole grade, before the verdict line.
std::string grade_text(bool preserved, std::size_t lost, JoinResult::Answer joined, std::size_t components,
                       std::size_t bcnf, std::size_t third, std::size_t undecided, FileStatus status) {
  using Answer = JoinResult::Answer;
  std::string out = "\nGrade: " + std::string(status_name(status)) + "\n";
  out += "  preserves the dependencies: " + std::string(preserved ? "yes" : "no");
  if (!preserved) out += " (" + std::to_string(lost) + " lost)";
  out += "\n  lossless join: ";
  out += joined == Answer::lossless ? "yes" : joined == Answer::lossy ? "no" : joined == Answer::undecided ? "undecided" : "no components";
  // Says "no components" in place of "0 of 0", which could be read as a result.
  const auto of = [&](std::size_t count) {
    return components == 0 ? std::string("no components") : std::to_string(count) + " of " + std::to_string(components) + " components";
  };
  out += "\n  BCNF: " + of(bcnf) + "\n  third normal form: " + of(third) + "\n";
  // A component undecided in either form is counted once here. If three components are yes, no and
  // undecided for BCNF, the line above reads "1 of 3" and this one says that 1 is undecided.
  if (undecided) out += "  (" + std::to_string(undecided) + " component" + (undecided == 1 ? "" : "s") + " undecided within the budget)\n";
  return out;
}

// Writes the report in the order of the events: each handler appends its part to out_ and then
// calls spill(). What a later section needs is kept as counts and answers, not as the events
// themselves. Lost dependencies are the exception, since their full entries belong after all the
// dependencies: they wait in lost_text_ until decided() writes them.
class TextSink : public Spilling {
 public:
  using Spilling::Spilling;
  void graded(const Grading& grading, const NameList& relation) override {
    keep(grading);
    out_ += file_ + "\n";
    out_ += grading_text(grading, relation, against_);
  }
  void begin(const ComponentList& components, std::size_t dependencies,
             const std::vector<Warning>& warnings) override {
    out_ += "\nComponents (" + std::to_string(components.size()) + "):\n";
    for (std::size_t c = 0; c < components.size(); ++c) {
      // spill() is called after each component, not once after the list, so that a long list need
      // not pile up in out_.
      out_ += "  #" + std::to_string(c + 1) + "  " + braced(components[c]) + "\n";
      spill();
    }
    if (!warnings.empty()) {
      out_ += "\nWarnings (" + std::to_string(warnings.size()) + ")" +
              (against_ ? ", their lines counted in " + file_ : std::string()) + ":\n";
      // A warning whose line is 0 has no position to show, so dots stand in its place.
      for (const Warning& w : warnings)
        out_ += "  " + (w.at.line == 0 ? std::string("...") : where(w.at)) + ": " + w.kind + ": " + w.message + "\n";
    }
    out_ += "\nDependencies (" + std::to_string(dependencies) + "):\n";
    // What was read is out before the first check is made.
    spill(true);
  }
  void dependency(const DependencyExplanation& d, const StepList& steps) override {
    // With a reference, the dependencies checked are the reference's, so its name goes before the
    // position; without it a reader would look for that line in the wrong file.
    out_ += "  " + std::to_string(d.index + 1) + ". " + dependency_text(d) + "   (" +
            (against_ ? *against_ + " " : std::string()) + where(d.at) + ")\n";
    switch (d.status) {
      case Status::trivial:
        out_ += "     trivial: the right side lies in the left side\n";
        break;
      case Status::inside:
        out_ += "     inside component #" + std::to_string(d.component + 1) + "\n";
        break;
      case Status::derived:
        out_ += "     derived:\n";
        write_steps(steps);
        break;
      case Status::lost:
        // The line here gives the missing names alone; hold_lost() stores the closure and the
        // counterexample for the later section. The count goes up with each stored entry, so
        // decided() can tell from it whether there is a section to write.
        out_ += "     LOST: missing " + listed(d.missing) + "\n";
        hold_lost(d);
        ++lost_count_;
        break;
    }
    spill();
  }
  void lemma(std::size_t index, const Lemma& lemma) override {
    // The heading comes with the first lemma, so a report without lemmas has no empty section.
    // This relies on the indexes starting at 0.
    if (index == 0) out_ += "\nLemmas, which the derivations cite:\n";
    out_ += "  " + std::to_string(index + 1) + ". " + braced(lemma.left) + " -> " + braced(lemma.right) + "\n";
    // ListedSteps presents the lemma's own steps as a StepList, so lemmas and derivations are
    // written by the same loop.
    write_steps(ListedSteps(lemma.steps));
    spill();
  }
  void join(const JoinResult& join, const Names& columns) override {
    // Kept because the grade, written in end(), repeats the answer.
    joined_ = join.answer;
    // An attribute in no component settles the question for the whole relation, so neither the
    // steps nor the tableau of the chase are shown.
    if (!join.uncovered.empty())
      out_ += "\nLossless join:\n  lossy: " + some_of(uncovered_) + (uncovered_.size() == 1 ? " is" : " are") +
              " in no component, so no join of the components gives back the relation\n";
    else
      out_ += join_text(join, columns);
    spill();
  }
  void normal_form(std::size_t c, const ComponentNormalForms& g, const HeldList& holding) override {
    if (c == 0) out_ += "\nNormal forms (each component, under the dependencies that hold in it):\n";
    write_normal_form(c, g, holding);
    ++graded_components_;
    // Comparing with true leaves out an empty optional, so an undecided form is counted in
    // undecided_ and not as met.
    bcnf_ += g.bcnf == true;
    third_ += g.third == true;
    undecided_ += !g.bcnf || !g.third;
    spill();
  }
  void end(bool preserved, const std::vector<Names>& repair) override {
    // The lost dependencies and the repair have to stand before the grade. When decided() has
    // already been called, a second call would write both sections twice.
    if (!decided_) decided(preserved, repair);
    out_ += grade_text(preserved_, lost_count_, joined_, graded_components_, bcnf_, third_, undecided_, status_);
    out_ += "\nVerdict: " + std::string(verdict_text(preserved_)) + " (" + std::string(verdict_meaning(preserved_)) + ")\n";
    spill(true);
  }
  void decided(bool preserved, const std::vector<Names>& repair) override {
    decided_ = true;
    preserved_ = preserved;
    if (lost_count_ != 0) {
      out_ += "\nLost dependencies:\n";
      // The held entries go straight to the stream, so the text waiting in out_, their heading
      // included, must be written first or they would land above it.
      spill(true);
      // Carrying on after a failure would leave a heading with entries missing under it and a
      // report that looks whole, so the report stops with an exception.
      if (!lost_text_.commit(stream_)) throw std::runtime_error("cannot hold the lost dependencies in a temporary file");
    }
    // The notes under the repair name its components again: kept as the
    // text they are written in, back to back in one table (a name held as
    // a string of its own takes 32 bytes and more).
    repair_ = NameTable{};
    if (!repair.empty()) out_ += "\nRepair: adding these components preserves every dependency:\n";
    for (const Names& component : repair) {
      repair_.push_back(braced(component));
      out_ += "  ";
      out_ += repair_[repair_.size() - 1];
      out_ += "\n";
      spill();
    }
    spill();
  }
  // A repair component that breaks BCNF says so under the repair: saving
  // the dependency costs BCNF there.
  void repair_normal_form(std::size_t r, const ComponentNormalForms& g, const HeldList&) override {
    // Only a definite no gets a note: an empty optional differs from false, so an undecided form
    // returns here as a met one does. The bound also covers a call that comes before decided() has
    // filled repair_, when there is no component to name.
    if (g.bcnf != false || r >= repair_.size()) return;
    out_ += "  note: " + std::string(repair_[r]) + " is not in BCNF: " + braced(g.bcnf_violation->left) + " -> " +
            braced(g.bcnf_violation->right) + " holds there and " + braced(g.bcnf_violation->left) +
            " is not a superkey; this repair keeps the dependencies at the cost of BCNF\n";
    spill();
  }

 private:
  bool decided_ = false;
  // The value that stands if no join event comes; the grade then reads "no components".
  JoinResult::Answer joined_ = JoinResult::Answer::no_components;
  // Counted as the components pass, so the grade needs none of their results again.
  std::size_t graded_components_ = 0, bcnf_ = 0, third_ = 0, undecided_ = 0;

  // The given dependencies that break a form, numbered as in the report.
  static std::string breaking(const std::vector<std::size_t>& list, bool complete) {
    // An empty result lets the caller append it without a test. Otherwise the indexes are raised
    // by one to match the numbers in the dependencies section: 0 and 4 read "1, 5".
    if (list.empty()) return "";
    std::string out = "\n        given dependencies that break it: " +
                      first_items(list.size(), 20, ", ", [&](std::size_t i) { return std::to_string(list[i] + 1); });
    if (!complete) out += " (perhaps not all: the search ran past its budget)";
    return out;
  }

  // Dependency h of what holds in a component, in words.
  static std::string held_text(const HeldList& holding, std::size_t h) {
    const NamedViolation held = holding[h];
    return braced(held.left) + " -> " + braced(held.right);
  }

  // Of what holds in a component, those that break a form.
  static std::string held_breaking(const ComponentNormalForms& g, const HeldList& holding,
                                   const std::vector<std::size_t>& list, const std::string& why) {
    // Says nothing unless both the list of what holds and the search through it are complete,
    // since a partial list would read as the whole one. The numbers in list are positions in
    // holding, not those of the given dependencies.
    if (!g.holding_complete || !g.holding_violating_complete || list.empty()) return "";
    return "\n        of what holds here, these break it (" + why + "): " +
           first_items(list.size(), 20, "; ", [&](std::size_t i) { return held_text(holding, list[i]); });
  }

  // A component's keys, and each form with what breaks it, in words.
  void write_normal_form(std::size_t c, const ComponentNormalForms& g, const HeldList& holding) {
    // why continues the sentence: it is empty for BCNF, and for third normal form it adds that the
    // right side is in no key.
    const auto broken = [](const NamedViolation& v, const std::string& why) {
      return braced(v.left) + " -> " + braced(v.right) + " holds here and " + braced(v.left) + " is not a superkey" + why;
    };
    out_ += "  #" + std::to_string(c + 1) + "  keys: ";
    out_ += first_items(g.keys.size(), 64, ", ", [&](std::size_t k) { return braced(g.keys[k]); });
    if (g.keys.empty()) out_ += "none found";
    if (!g.keys_complete)
      out_ += " (" + std::to_string(g.keys.size()) + " found, perhaps not all: the search ran past its budget)";
    // Prime names come from the keys that were found. After a search that stopped early another
    // key could add more of them, so the label then says "in some key found".
    if (!g.keys.empty())
      out_ += "\n      prime (in some key" + std::string(g.keys_complete ? "" : " found") + "): " + braced(g.prime);
    // The cover is shown only when it is complete, since an unfinished one could leave out the
    // very dependency that makes a key a key.
    if (g.holding_complete) {
      // What holds here, as a minimal cover: why a key is a key.
      out_ += "\n      holds here: ";
      if (holding.size() == 0) out_ += "nothing but what is trivial";
      out_ += first_items(holding.size(), 20, "; ", [&](std::size_t h) { return held_text(holding, h); });
    }
    out_ += "\n      BCNF: ";
    // Empty, true and false are three separate outcomes. The last reads the violation directly, so
    // a form reported as broken must come with one.
    if (!g.bcnf) out_ += "undecided within the budget";
    else if (*g.bcnf) out_ += "yes";
    else out_ += "no: " + broken(*g.bcnf_violation, "") + breaking(g.bcnf_violating, g.violating_complete) +
                 held_breaking(g, holding, g.holding_bcnf, "left side not a superkey");
    out_ += "\n      third normal form: ";
    if (!g.third) out_ += "undecided within the budget";
    else if (*g.third) out_ += "yes";
    else out_ += "no: " + broken(*g.third_violation, ", and " + braced(g.third_violation->right) +
                                   (g.third_violation->right.size() == 1 ? " is" : " are") + " in no key (not prime)") +
                 breaking(g.third_violating, g.violating_complete) +
                 held_breaking(g, holding, g.holding_third, "left side not a superkey, a name of the right side in no key");
    out_ += "\n";
  }
  // A proof's steps, a line each, written away every kStepsAPiece.
  void write_steps(const StepList& steps) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      out_ += "       " + step_text(steps[s]) + "\n";
      // Spills after each full piece; a shorter last piece is left to the caller, as dependency()
      // and lemma() both call spill() once the steps are written.
      if (s % kStepsAPiece == kStepsAPiece - 1) spill();
    }
  }

  // A lost dependency's entry in the section after the dependencies,
  // written as it comes and held until then (a file of many lost
  // dependencies would otherwise keep them all).
  void hold_lost(const DependencyExplanation& d) {
    // A member and not a local, so that its storage can be used again for the next lost
    // dependency.
    std::string& out = lost_entry_;
    out = "  " + std::to_string(d.index + 1) + ". " + dependency_text(d) + "\n";
    if (d.closure_of)
      out += "     closure of the left side through the components: as for dependency " +
             std::to_string(*d.closure_of + 1) + "\n";
    else if (!d.closure_listed)
      out += "     closure of the left side through the components: not listed (the report lists closures "
             "of up to two names per name of the input in all)\n";
    else
      out += "     closure of the left side through the components: " + braced(d.closure) + "\n";
    out += "     missing: " + listed(d.missing) + "\n";
    // Without the closure there are no columns to build the two rows from, so the entry ends here.
    if (!d.closure_listed) {
      lost_text_ << out;
      return;
    }
    // Two rows that agree on exactly the closure: each component's
    // dependencies hold in them, and this one does not. Every attribute
    // of the closure is a column, then the missing ones.
    if (d.closure_of) {
      // The same two rows: they agree on the same closure, and differ on
      // this dependency's missing names as on every other name outside it.
      // Writing them again would make the report grow with the closure
      // times the lost dependencies.
      out += "     counterexample: the two rows of dependency " + std::to_string(*d.closure_of + 1) + "\n";
      lost_text_ << out;
      return;
    }
    // The closure goes first and the missing names after it, so position alone tells them apart
    // below: an index under d.closure.size() is in the closure.
    Names columns = d.closure;
    for (const std::string& name : d.missing) columns.push_back(name);
    out += "     counterexample, two rows that agree on exactly the closure:\n       ";
    for (const std::string& name : columns) out += " " + readable(name);
    out += "\n";
    // The first row is 0 throughout; the second is 0 on the closure and 1 on the missing names. If
    // A -> C is lost and the closure is A, B, the rows over A, B, C are 0 0 0 and 0 0 1: they
    // agree on A and differ on C.
    for (int row = 0; row < 2; ++row) {
      out += "       ";
      for (std::size_t i = 0; i < columns.size(); ++i) {
        // The digit stands under the last character of its heading: a name of 4 characters gets 3
        // spaces before it, besides the one between columns.
        const std::size_t width = readable(columns[i]).size();
        out += " " + std::string(width > 1 ? width - 1 : 0, ' ') + (i < d.closure.size() || row == 0 ? "0" : "1");
      }
      out += "\n";
    }
    out += "       (every attribute outside the closure differs between the rows; no component adds to the\n"
           "       closure, so every component's dependencies hold in the two rows, and " +
           dependency_text(d) + " does not)\n";
    lost_text_ << out;
  }

  // Lost entries are made while the dependencies are still being written, so they are held here
  // and not in out_, where they would break up that section.
  HeldOutput lost_text_;
  std::string lost_entry_;
  // Tested by decided(), which leaves out the section when it is 0, and given in the grade when
  // the dependencies are not preserved.
  std::size_t lost_count_ = 0;
  NameTable repair_;  // the repair's components, braced
};

}  // namespace

namespace reporting {

// Returns the base type because TextSink is known in this file alone. against is null when there
// is no reference, and the handlers test it for that.
std::unique_ptr<Spilling> make_text_sink(std::ostream& stream, std::string_view file, const std::string* against) {
  return std::make_unique<TextSink>(stream, file, against);
}

}  // namespace reporting
}  // namespace fdpreserve
