#pragma once
// A course's rubric: points per criterion of a file's grade, and the score
// a file earns by it, with feedback a student can act on.
//
// A rubric is text, one criterion a line:
//   preserves 4 per dependency   the dependencies are preserved
//   lossless 3                   the components join back to the relation
//   bcnf 2 per component         every component is in BCNF
//   third 1 per component        every component is in third normal form
//   dependencies 2               the file's own dependencies say what the
//                                reference's say (needs a reference)
// Points are decimal numbers, not negative. "per dependency" (preserves)
// and "per component" (bcnf, third) give partial credit: the points times
// the share of dependencies kept, or of components in the form. Without it
// a criterion earns all or nothing. "#" begins a comment; blank lines are
// skipped; each criterion is named at most once, in the order of the
// report.
//
// A file that needs a look (its status is not "graded") scores nothing
// automatically and says why: the grade of a file not read as meant is not
// the student's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain.hpp"

namespace fdpreserve {

struct Rubric {
  enum class Criterion { preserves, lossless, bcnf, third, dependencies };
  struct Line {
    Criterion criterion = Criterion::preserves;
    double points = 0;
    bool partial = false;  // per dependency, per component
  };
  std::vector<Line> lines;
  double max() const;
  bool has(Criterion criterion) const;
};

// The criterion's name in a rubric ("preserves", ...), and its title in
// feedback ("Preserves the dependencies", ...).
std::string_view criterion_name(Rubric::Criterion criterion);
std::string_view criterion_title(Rubric::Criterion criterion);

// A rubric from its text; nothing, and `error` says which line and why,
// when it cannot be read.
std::optional<Rubric> read_rubric(std::string_view text, std::string& error);

struct CriterionScore {
  Rubric::Criterion criterion = Rubric::Criterion::preserves;
  double points = 0, max = 0;  // points rounded to hundredths
  bool full = false;           // every point earned
  std::string feedback;        // what to fix, in the report's words; empty when full
};

struct Score {
  FileStatus status = FileStatus::graded;
  bool gradable = true;  // false: the file needs a look, and scores nothing
  std::vector<CriterionScore> criteria;
  double points = 0, max = 0;
  // A few sentences for the whole file: the score, or why it is not scored,
  // and where the full proof is.
  std::string summary;
};

// Scores a file from the events of its explanation: it is told every event
// a report is (see ExplanationSink), and holds only what the feedback
// quotes (a few lost dependencies, a few violations), whatever the file's
// size.
class Scorer final : public ExplanationSink {
 public:
  explicit Scorer(const Rubric& rubric) : rubric_(rubric) {}
  // The feedback quotes what is lost, never how the rest was derived.
  bool wants_derivations() const override { return false; }
  void graded(const Grading& grading, const NameList& relation) override;
  void begin(const ComponentList& components, std::size_t dependencies, const std::vector<Warning>& warnings) override;
  void dependency(const DependencyExplanation& dependency, const StepList& steps) override;
  void join(const JoinResult& join, const Names& columns) override;
  void normal_form(std::size_t component, const ComponentNormalForms& grade, const HeldList& holding) override;
  void end(bool preserved, const std::vector<Names>& repair) override;
  // After end().
  Score score() const;
  bool preserved() const { return preserved_; }

 private:
  struct LostQuote {
    std::size_t index = 0;
    std::string text;
    std::optional<std::string> closure;  // as quoted, for a later one of the same left side
  };
  const Rubric& rubric_;
  FileStatus status_ = FileStatus::graded;
  std::vector<std::string> reasons_, reason_messages_;
  bool against_ = false;  // graded against a reference
  DependencyComparison::Answer answer_ = DependencyComparison::Answer::none;
  std::vector<std::string> differences_quoted_;
  std::size_t differences_ = 0;
  std::size_t dependencies_ = 0, lost_ = 0;
  std::vector<LostQuote> lost_quoted_;
  std::optional<JoinResult::Answer> join_;
  Names uncovered_;  // the first few
  std::size_t uncovered_count_ = 0;
  std::size_t components_ = 0, bcnf_ = 0, third_ = 0, undecided_ = 0;
  std::vector<std::string> bcnf_quoted_, third_quoted_;  // a sentence a component
  bool preserved_ = true;
};

// A file that could not be read, scored: nothing, and why.
Score unreadable_score(const Rubric& rubric, std::string_view why);

// The score as autograders read it, one JSON object with its line end:
// Gradescope's results.json (a test per criterion) and PrairieLearn's
// external grader results (a file that needs a look is not gradable, so the
// student is not charged an attempt).
std::string gradescope_results(std::string_view file, const Score& score);
std::string prairielearn_results(std::string_view file, const Score& score);

// The "score" member of the JSON report (docs/json.md), with its leading
// comma.
std::string json_score_member(const Score& score);

// Points as the reports write them: at most two decimals, none when whole.
std::string points_text(double points);

}  // namespace fdpreserve
