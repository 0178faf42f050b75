// A line of the gradebook holds what a grader tallies: whether the file
// preserves its dependencies, how many it loses, whether the join is
// lossless, whether every component is in BCNF and in third normal form,
// how many warnings it has, and why it could not be read. The explanation
// is made as for --explain, but with no proofs (no column reads one), and
// only counted: nothing of it is kept.

#include "report/table.hpp"

#include <optional>

#include "explain.hpp"
#include "report/forwarding_sink.hpp"

namespace fdpreserve {
namespace {

// Tabs and line ends would break the line into other columns or lines.
std::string field(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// yes, no, or ? (undecided, or nothing to say).
std::string answer(const std::optional<bool>& b) { return b ? (*b ? "yes" : "no") : "?"; }

class Tally : public ExplanationSink {
 public:
  explicit Tally(const std::function<void()>& text_read) : text_read_(text_read) {}
  bool wants_derivations() const override { return false; }
  // (Not the relation: a large file's is every name it holds.) The first
  // event comes once the text has been read.
  void graded(const Grading& grading, const NameList&) override {
    if (text_read_) text_read_();
    status_ = grading.status;
    reasons_ = grading.reasons;
    if (grading.dependencies) dependencies_ = answer_name(grading.dependencies->answer);
  }
  void begin(const ComponentList&, std::size_t, const std::vector<Warning>& warnings) override {
    for (const Warning& w : warnings) warnings_ += w.count;
  }
  void dependency(const DependencyExplanation& d, const StepList&) override { lost_ += d.status == Status::lost; }
  void join(const JoinResult& join, const Names&) override {
    if (join.answer == JoinResult::Answer::lossless) lossless_ = true;
    if (join.answer == JoinResult::Answer::lossy) lossless_ = false;
  }
  void normal_form(std::size_t, const ComponentNormalForms& g, const HeldList&) override {
    ++components_;
    bcnf_ = both(bcnf_, g.bcnf);
    third_ = both(third_, g.third);
  }
  void end(bool preserved, const std::vector<Names>&) override { preserved_ = preserved; }

  FileStatus status_ = FileStatus::graded;
  std::vector<std::string> reasons_;
  std::string dependencies_;  // empty without a reference
  std::size_t lost_ = 0, warnings_ = 0, components_ = 0;
  std::optional<bool> lossless_, bcnf_ = true, third_ = true;
  bool preserved_ = true;

 private:
  const std::function<void()>& text_read_;
  // Every component: no when one is not, unknown when one is unknown.
  static std::optional<bool> both(const std::optional<bool>& all, const std::optional<bool>& one) {
    if (all == false || one == false) return false;
    if (!all || !one) return std::nullopt;
    return true;
  }
};

// The score's columns, each with its leading tab.
std::string score_fields(const Score& score) {
  std::string out = '\t' + (score.gradable ? points_text(score.points) : std::string("-")) + '\t' + points_text(score.max);
  for (const CriterionScore& c : score.criteria) out += '\t' + (score.gradable ? points_text(c.points) : std::string("-"));
  return out;
}

}  // namespace

std::string table_header(const Rubric* rubric) {
  std::string out = "file\tstatus\tpreserved\tlost\tlossless\tbcnf\tthird\tdependencies\twarnings\treasons\terror";
  if (rubric) {
    out += "\tscore\tout_of";
    for (const Rubric::Line& line : rubric->lines) out += "\t" + std::string(criterion_name(line.criterion));
  }
  return out;
}

std::string table_line(std::string_view file, std::string_view input, const Assignment* reference,
                       const ReadOptions& read, bool& preserved, const Rubric* rubric,
                       const std::function<void()>& text_read) {
  Tally tally(text_read);
  std::optional<Scorer> scorer;
  if (rubric) scorer.emplace(*rubric);
  ForwardingSink both(tally, scorer ? &*scorer : nullptr);
  if (reference) explain(input, *reference, both);
  else explain(input, both, read);
  preserved = tally.preserved_;
  // A file without components has no join to make and no normal form to
  // be in.
  const auto form = [&](const std::optional<bool>& b) { return tally.components_ == 0 ? std::string("-") : answer(b); };
  std::string reasons;
  for (const std::string& r : tally.reasons_) reasons += (reasons.empty() ? "" : ",") + r;
  const std::string& dependencies = tally.dependencies_;
  return field(file) + '\t' + std::string(status_name(tally.status_)) + '\t' +
         (tally.preserved_ ? "yes" : "no") + '\t' + std::to_string(tally.lost_) + '\t' +
         (tally.components_ == 0 ? std::string("-") : answer(tally.lossless_)) +
         '\t' + form(tally.bcnf_) + '\t' + form(tally.third_) + '\t' + dependencies + '\t' +
         std::to_string(tally.warnings_) + '\t' + reasons + '\t' + (scorer ? score_fields(scorer->score()) : "");
}

std::string table_error_line(std::string_view file, std::string_view why, const Rubric* rubric) {
  return field(file) + "\tunreadable\t\t\t\t\t\t\t\t\t" + field(why) +
         (rubric ? score_fields(unreadable_score(*rubric, why)) : "");
}

}  // namespace fdpreserve
