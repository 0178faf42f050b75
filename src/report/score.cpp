// A file's score by a rubric, from the events of its explanation, and the
// forms autograders read it in. Feedback quotes at most kQuoted findings a
// criterion, in the report's words, so a score costs the same on any file.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report.hpp"
#include "report/json_parts.hpp"
#include "rubric.hpp"
#include "text_parts.hpp"

namespace fdpreserve {

using namespace reporting;

namespace {

// Turns the events of one file's explanation into points and feedback for each rubric criterion,
// and writes the result as JSON for graders. The event handlers count what they see and keep a few
// quoted findings; score() reads those counts after the last event and multiplies a criterion's
// points by a share from 0 to 1. graded() has to come first, since begin() looks up the reasons it
// stored and dependency() words its findings by whether a reference was given. A file that could
// not be read has no events and is scored by unreadable_score(). The output functions take a
// finished Score.
constexpr std::size_t kQuoted = 3;

// The leading space joins it to the feedback sentence that score() appends it to.
constexpr std::string_view kProof = " Run fdpreserve --explain on the file for the full proof.";

// Halves go away from zero. Two thirds of 10 points is 6.666..., which becomes 667 hundredths and
// so 6.67.
double hundredths(double points) { return std::round(points * 100) / 100; }

// A list of names as feedback quotes it: the first kQuotedNames, then how
// many more. A closure can hold every name of the file, and a student
// reads a sentence, not the file again (--explain lists it whole).
constexpr std::size_t kQuotedNames = 12;

// `total`: how many there are, when `names` holds only the first.
std::string quoted_names(const Names& names, std::size_t total = 0) {
  // A call without a total gets the size of the list. The total is then never below what is
  // quoted, so the subtraction further down cannot wrap round.
  total = std::max(total, names.size());
  if (total <= kQuotedNames) return braced(names);
  const Names first(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(kQuotedNames, names.size())));
  std::string out = braced(first);
  // Takes off the closing brace so that the count goes inside it: 15 names give the first 12, then
  // ", and 3 more}".
  out.pop_back();
  return out + ", and " + std::to_string(total - first.size()) + " more}";
}

std::string dependency_text(const Names& left, const Names& right) { return quoted_names(left) + " -> " + quoted_names(right); }

std::string line_of(const Position& at) { return " (line " + std::to_string(at.line) + ")"; }

// "a; b; c, and N more."
std::string quoted_list(const std::vector<std::string>& items, std::size_t total) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "; " : "") + items[i];
  if (total > items.size()) out += "; and " + std::to_string(total - items.size()) + " more";
  return out + ".";
}

std::string difference_text(const Difference& d, const std::string& whose, const std::string& others) {
  return whose + " " + dependency_text(d.left, d.right) + line_of(d.at) + " does not follow from " + others +
         ": the closure of " + quoted_names(d.left) + " under them is " + quoted_names(d.closure) + ", without " +
         quoted_names(d.missing);
}

// Why a file is not scored, in a sentence per reason.
std::string reason_text(const std::string& kind) {
  if (kind == "no-components") return "it lists no components";
  if (kind == "not-in-relation") return "a component holds attributes that the relation does not have";
  return "it was not read as written (" + kind + ")";
}

}  // namespace

void Scorer::graded(const Grading& grading, const NameList&) {
  status_ = grading.status;
  reasons_ = grading.reasons;
  // Of the comparison, only what the feedback quotes: it can list a
  // difference, closure and all, for every dependency of both files.
  against_ = grading.dependencies.has_value();
  if (against_) {
    const DependencyComparison& c = *grading.dependencies;
    answer_ = c.answer;
    // Counts every difference, with those the comparison itself left unlisted, though few are
    // quoted. Two of the file's, one of the reference's and four unlisted make 7: the feedback
    // quotes 3 and says 4 more.
    differences_ = c.file_only.size() + c.reference_only.size() + c.unlisted;
    // The file's own differences take the quota first and the reference's fill what is left: after
    // 2 of the first, only 1 of the second is quoted.
    for (const Difference& d : c.file_only)
      if (differences_quoted_.size() < kQuoted)
        differences_quoted_.push_back(difference_text(d, "your", "the assignment's dependencies"));
    for (const Difference& d : c.reference_only)
      if (differences_quoted_.size() < kQuoted) differences_quoted_.push_back(difference_text(d, "the assignment's", "yours"));
  }
  // The full count is kept beside the shortened list, since score() needs it to say how many more
  // names there are.
  uncovered_count_ = grading.uncovered.size();
  uncovered_.assign(grading.uncovered.begin(),
                    grading.uncovered.begin() + static_cast<std::ptrdiff_t>(std::min(kQuotedNames, uncovered_count_)));
}

void Scorer::begin(const ComponentList&, std::size_t dependencies, const std::vector<Warning>& warnings) {
  dependencies_ = dependencies;
  // The first warning of each reason says it in the reader's words.
  for (const std::string& kind : reasons_) {
    // A reason that no warning carries has no line to point at and gets the wording of
    // reason_text(). The messages keep the order of reasons_, so the front one is the first
    // reason, which the summary leads with.
    const auto w = std::find_if(warnings.begin(), warnings.end(), [&](const Warning& x) { return x.kind == kind; });
    reason_messages_.push_back(w != warnings.end() ? "line " + std::to_string(w->at.line) + ": " + w->message
                                                   : reason_text(kind));
  }
}

void Scorer::dependency(const DependencyExplanation& d, const StepList&) {
  if (d.status != Status::lost) return;
  // Counts before it cuts: a fourth lost dependency raises lost_ to 4 and returns, so the share
  // and the "and 1 more" stay right though no text is built for it.
  if (++lost_ > kQuoted) return;
  // Graded against a reference, the line would be the reference's.
  std::string item = dependency_text(d.left, d.right) + (against_ ? "" : line_of(d.at));
  // A closure said once for a left side is named by the later ones (always
  // an earlier lost one, so one quoted already).
  std::optional<std::string> closure;
  if (d.closure_listed && !d.closure_of) closure = quoted_names(d.closure);
  // An earlier quote lends its closure when this dependency refers to it by index. If none
  // matches, closure stays empty and the shorter wording below is used.
  for (const LostQuote& e : lost_quoted_)
    if (d.closure_listed && d.closure_of == e.index) closure = e.closure;
  if (closure)
    item += ": the closure of " + quoted_names(d.left) + " under the components is " + *closure + ", without " +
            quoted_names(d.missing);
  else
    item += ": " + quoted_names(d.missing) + " does not follow from " + quoted_names(d.left) + " under the components";
  lost_quoted_.push_back({d.index, std::move(item), std::move(closure)});
}

// The steps and the tableau are not kept: points and feedback need the answer alone.
void Scorer::join(const JoinResult& join, const Names&) { join_ = join.answer; }

void Scorer::normal_form(std::size_t c, const ComponentNormalForms& g, const HeldList&) {
  ++components_;
  // An empty optional does not equal true, so an undecided form is not counted as met. A component
  // undecided in both forms adds one to undecided_, not two.
  bcnf_ += g.bcnf == true;
  third_ += g.third == true;
  undecided_ += !g.bcnf || !g.third;
  const std::string where = "component #" + std::to_string(c + 1) + ": ";
  if (g.bcnf == false && g.bcnf_violation && bcnf_quoted_.size() < kQuoted) {
    const NamedViolation& v = *g.bcnf_violation;
    bcnf_quoted_.push_back(where + dependency_text(v.left, v.right) + " holds there and " + quoted_names(v.left) +
                           " is not a superkey");
  }
  if (g.third == false && g.third_violation && third_quoted_.size() < kQuoted) {
    const NamedViolation& v = *g.third_violation;
    third_quoted_.push_back(where + dependency_text(v.left, v.right) + " holds there, " + quoted_names(v.left) +
                            " is not a superkey, and " + quoted_names(v.right) + " is in no key");
  }
  // Notes on undecided forms share the quota with the violations above. One component cannot add
  // both for the same form, which is either false or empty.
  for (auto [form, quoted] : {std::pair{&g.bcnf, &bcnf_quoted_}, std::pair{&g.third, &third_quoted_}})
    if (!*form && quoted->size() < kQuoted) quoted->push_back(where + "undecided within the budget: check by hand");
}

void Scorer::end(bool preserved, const std::vector<Names>&) { preserved_ = preserved; }

// Changes no member, so it can be called again with the same result. The events must be over by
// then, as the shares are taken from the final counts.
Score Scorer::score() const {
  Score out;
  out.status = status_;
  out.gradable = status_ == FileStatus::graded;
  out.max = hundredths(rubric_.max());
  for (const Rubric::Line& line : rubric_.lines) {
    CriterionScore s;
    s.criterion = line.criterion;
    s.max = line.points;
    double share = 0;
    std::string feedback;
    switch (line.criterion) {
      case Rubric::Criterion::preserves: {
        // All or nothing unless the line gives partial credit: 2 lost of 8 on a 10-point line is
        // 6/8 of 10, so 7.5. With no dependencies there is nothing to divide by, and preserved_
        // decides.
        share = preserved_ ? 1.0 : 0.0;
        if (line.partial && dependencies_ != 0)
          share = static_cast<double>(dependencies_ - lost_) / static_cast<double>(dependencies_);
        std::vector<std::string> items;
        for (const LostQuote& q : lost_quoted_) items.push_back(q.text);
        if (lost_ != 0)
          feedback = std::to_string(lost_) + " of " + std::to_string(dependencies_) +
                     (dependencies_ == 1 ? " dependency" : " dependencies") + (lost_ == 1 ? " is" : " are") + " lost: " +
                     quoted_list(items, lost_);
        break;
      }
      case Rubric::Criterion::lossless:
        share = join_ == JoinResult::Answer::lossless ? 1.0 : 0.0;
        // Attributes in no component come before the chase's answer: no join can give them back,
        // whatever the chase finds for the rest.
        if (!uncovered_.empty())
          feedback = "Not lossless: " + quoted_names(uncovered_, uncovered_count_) + (uncovered_count_ == 1 ? " is" : " are") +
                     " in no component, so no join of the components gives the relation back.";
        else if (join_ == JoinResult::Answer::lossy)
          feedback = "Not lossless: the chase of the components' tableau ends with no row that agrees with the relation "
                     "on every attribute, so their join holds rows the relation does not.";
        else if (join_ == JoinResult::Answer::undecided)
          feedback = "Undecided within the budget: check by hand.";
        else if (join_ != JoinResult::Answer::lossless)
          feedback = "Not lossless: the file lists no components.";
        break;
      case Rubric::Criterion::bcnf:
      case Rubric::Criterion::third: {
        const bool bcnf = line.criterion == Rubric::Criterion::bcnf;
        const std::size_t in_form = bcnf ? bcnf_ : third_;
        // Without the test for zero, a file with no components would earn full points, since 0 in
        // the form equals 0 in all.
        share = components_ != 0 && in_form == components_ ? 1.0 : 0.0;
        if (line.partial && components_ != 0)
          share = static_cast<double>(in_form) / static_cast<double>(components_);
        const std::vector<std::string>& items = bcnf ? bcnf_quoted_ : third_quoted_;
        if (components_ == 0) feedback = "The file lists no components.";
        else if (in_form != components_)
          feedback = std::to_string(components_ - in_form) + " of " + std::to_string(components_) +
                     (components_ == 1 ? " component" : " components") + (components_ - in_form == 1 ? " is" : " are") +
                     " not " +
                     (bcnf ? "in BCNF" : "in third normal form") + (undecided_ ? " or undecided" : "") + ": " +
                     quoted_list(items, components_ - in_form);
        break;
      }
      case Rubric::Criterion::dependencies: {
        using Answer = DependencyComparison::Answer;
        // Without a reference there is nothing to compare, and the criterion earns full points, as
        // it does when the comparison's own answer is none.
        const Answer answer = against_ ? answer_ : Answer::none;
        share = answer == Answer::same || answer == Answer::equivalent || answer == Answer::none ? 1.0 : 0.0;
        if (answer == Answer::changed) {
          feedback = "The dependencies were changed: " + quoted_list(differences_quoted_, differences_);
        } else if (answer == Answer::undecided) {
          feedback = "The comparison ran past its budget: check by hand.";
        }
        break;
      }
    }
    // Overrides whatever the criterion found above, so a file that is not graded shows neither
    // points nor findings.
    if (!out.gradable) {
      share = 0;
      feedback = "Not scored: the file needs a look by hand.";
    }
    // Judged on the share, not on the rounded points: 999 of 1000 on a 1-point line is 0.999,
    // which rounds to 1 but is not full.
    s.full = share == 1.0;
    s.points = hundredths(line.points * share);
    if (!s.full && out.gradable) feedback += kProof;
    s.feedback = std::move(feedback);
    // Sums the rounded points, so the total agrees with the criteria as shown: three of 3.33 make
    // 9.99. The sum is rounded once more after the loop, to drop what binary addition leaves
    // behind.
    out.points += s.points;
    out.criteria.push_back(std::move(s));
  }
  out.points = hundredths(out.points);
  if (out.gradable) {
    out.summary = "Score: " + points_text(out.points) + " of " + points_text(out.max) + ".";
  } else {
    // The first reason is the one to mend: the others often follow from it.
    out.summary = "Not scored: this file needs a look by hand, since " +
                  (reason_messages_.empty() ? std::string("it could not be graded") : reason_messages_.front());
    if (reason_messages_.size() > 1)
      out.summary += " (and " + std::to_string(reason_messages_.size() - 1) + " more: fdpreserve --explain lists them)";
    out.summary += ". Fix it and submit again, or ask for a grade by hand.";
  }
  return out;
}

// Each rubric line still gets an entry, with 0 points, so the gradebook line of such a file has as
// many score columns as the others.
Score unreadable_score(const Rubric& rubric, std::string_view why) {
  Score out;
  out.status = FileStatus::unreadable;
  out.gradable = false;
  out.max = hundredths(rubric.max());
  for (const Rubric::Line& line : rubric.lines)
    out.criteria.push_back({line.criterion, 0, line.points, false, "Not scored: the file could not be read."});
  out.summary = "Not scored: the file could not be read (" + std::string(why) + ").";
  return out;
}

namespace {

// A number with at most `decimals` decimals, none when whole.
std::string decimal_text(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // Zeros are trimmed back to the point, and then the point goes: 7.50 becomes 7.5 and 100.00
  // becomes 100. This needs decimals to be at least 1, for without a point 100 would shrink to 1.
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

}  // namespace

std::string points_text(double points) { return decimal_text(hundredths(points), 2); }

std::string gradescope_results(std::string_view file, const Score& score) {
  std::string out = "{\"score\":" + points_text(score.points) + ",\"output\":" + json_string(score.summary) +
                    ",\"visibility\":\"visible\",\"tests\":";
  // Lives outside the lambda, which holds it by reference, so the numbers run on from 1 in rubric
  // order.
  std::size_t number = 0;
  append_json_array(out, score.criteria, [&](std::string& to, const CriterionScore& c) {
    to += "{\"name\":" + json_string(criterion_title(c.criterion)) + ",\"number\":\"" + std::to_string(++number) +
          "\",\"score\":" + points_text(c.points) + ",\"max_score\":" + points_text(c.max) + ",\"status\":\"" +
          (c.full ? "passed" : "failed") + "\",\"output\":" + json_string(c.feedback) + ",\"visibility\":\"visible\"}";
  });
  out += ",\"extra_data\":{\"file\":" + json_string(file) + ",\"status\":" + json_string(status_name(score.status)) +
         ",\"max\":" + points_text(score.max) + "}}\n";
  return out;
}

std::string prairielearn_results(std::string_view file, const Score& score) {
  // The cap is for rounding: three full criteria of 0.126 points score 0.13 each, 0.39 together,
  // while a maximum of 0.378 rounds to 0.38. A maximum of 0 gives 0 instead of a division by zero.
  const double fraction = score.max > 0 ? std::min(score.points / score.max, 1.0) : 0;
  std::string out = std::string("{\"gradable\":") + (score.gradable ? "true" : "false") +
                    ",\"score\":" + (score.gradable ? decimal_text(fraction, 4) : "0") +
                    ",\"message\":" + json_string(score.summary) + ",\"output\":\"\",\"tests\":";
  append_json_array(out, score.criteria, [](std::string& to, const CriterionScore& c) {
    to += "{\"name\":" + json_string(criterion_title(c.criterion)) + ",\"description\":" +
          json_string(std::string(criterion_name(c.criterion)) + " in the rubric") + ",\"points\":" +
          points_text(c.points) + ",\"max_points\":" + points_text(c.max) + ",\"message\":" + json_string(c.feedback) +
          ",\"output\":\"\"}";
  });
  out += ",\"file\":" + json_string(file) + "}\n";
  return out;
}

// Starts with a comma because it continues an object that the caller has open; the brace at the
// end closes the score alone.
std::string json_score_member(const Score& score) {
  std::string out = ",\"score\":{\"points\":" + points_text(score.points) + ",\"max\":" + points_text(score.max) +
                    ",\"scored\":" + (score.gradable ? "true" : "false") +
                    ",\"summary\":" + json_string(score.summary) + ",\"criteria\":";
  append_json_array(out, score.criteria, [](std::string& to, const CriterionScore& c) {
    to += "{\"criterion\":" + json_string(criterion_name(c.criterion)) + ",\"points\":" + points_text(c.points) +
          ",\"max\":" + points_text(c.max) + ",\"full\":" + (c.full ? "true" : "false") +
          ",\"feedback\":" + json_string(c.feedback) + "}";
  });
  return out + "}";
}

}  // namespace fdpreserve
