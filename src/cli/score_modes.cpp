/*
 * Scores each named file by a rubric and writes the result in the chosen autograder's form.
 * rubric_for loads the rubric and refuses one the run cannot serve; score_files then hands
 * each_file two callbacks, one for a text and one for a failure, and both end in the same writer.
 */
#include "cli/score_modes.hpp"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "report.hpp"

namespace fdpreserve::cli {

int score_files(const std::vector<std::string>& files, Autograder format, const Rubric& rubric,
                const Assigned& assignment, std::ostream& out, std::ostream& err) {
  const auto write = [&](const std::string& file, const Score& score) {
    out << (format == Autograder::gradescope ? gradescope_results(file, score) : prairielearn_results(file, score));
  };
  const auto grade = [&](const std::string& file, const std::string& text) {
    Scorer scorer(rubric);
    // The scorer is filled by explain: against the reference when there is one, otherwise with the
    // assignment's own read setting.
    if (assignment.reference) explain(text, *assignment.reference, scorer);
    else explain(text, scorer, assignment.read);
    write(file, scorer.score());
    // What goes back is whether the dependencies are preserved, not the points: the rubric shapes
    // the written score only.
    return scorer.preserved();
  };
  const auto failed = [&](const std::string& file, const std::string& what, const std::string& why, int) {
    complain(err, what + " " + quoted(file), why);
    write(file, unreadable_score(rubric, what + ": " + why));
  };
  const int status = each_file(files, grade, failed, "cannot score");
  return written(out, err, status, "the results");
}

std::optional<Rubric> rubric_for(const std::string& path, bool against, std::ostream& err) {
  std::string text;
  if (const int error = read_whole(path, text); error != 0) {
    complain(err, "cannot read the rubric " + quoted(path), std::strerror(error));
    return std::nullopt;
  }
  std::string why;
  std::optional<Rubric> rubric = read_rubric(text, why);
  if (!rubric) {
    complain(err, "cannot use the rubric " + quoted(path), why);
    return std::nullopt;
  }
  // read_rubric sees only the text, so a criterion that needs a reference can be checked against
  // the run only here.
  if (rubric->has(Rubric::Criterion::dependencies) && !against) {
    complain(err, "cannot use the rubric " + quoted(path),
             "its dependencies criterion compares each FILE's dependencies with a reference's: give --against REFERENCE");
    return std::nullopt;
  }
  return rubric;
}

}  // namespace fdpreserve::cli
