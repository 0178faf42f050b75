/*
 * Runs the design, keys and closure modes through one shared loop. Each mode supplies a function
 * that turns a file's text into a finished report and, when judging against a reference, says
 * whether the file passed. The loop reads the files, writes reports and errors in file order and
 * works out the exit status.
 */
#include "cli/design_modes.hpp"

#include <ostream>

#include "design.hpp"
#include "report.hpp"

namespace fdpreserve::cli {

namespace {

// Every file's report in turn, text ones an empty line apart; a file that
// fails gives its error object in JSON, its message on standard error.
template <class Report>
int each_report(const std::vector<std::string>& files, bool json, std::ostream& out, std::ostream& err,
                std::string_view doing, Report report) {
  // The report is built as a whole string before any of it is written, so a file whose report
  // throws leaves no partial output ahead of its error. A report that never touches `fine` counts
  // as a pass.
  const auto grade = [&](const std::string& file, const std::string& text) {
    bool fine = true;
    const std::string written = report(file, text, fine);
    out << written;
    // Compares addresses, not paths, so a file named twice still gets its separator after the
    // first report. This needs each_file to hand over references to the elements of `files`
    // itself.
    if (!json && &file != &files.back()) out << '\n';
    return fine;
  };
  const auto failed = [&](const std::string& file, const std::string& what, const std::string& why, int) {
    complain(err, what + " " + quoted(file), why);
    if (json) out << json_error(file, what + ": " + why);
  };
  // A failed file makes the status 2 for good; a file judged not fine gives 1 only if none failed.
  // A failed write then turns either into 2.
  const int status = each_file(files, grade, failed, doing);
  return written(out, err, status, "the report");
}

}  // namespace

int design_files(const std::vector<std::string>& files, bool json, const Assigned& assignment, std::ostream& out,
                 std::ostream& err) {
  // The file name being set stands for the reference being there too: the caller must fill both,
  // since the reference is dereferenced unchecked.
  if (assignment.file)
    return each_report(files, json, out, err, "cannot judge",
                       [&](const std::string& file, const std::string& text, bool& fine) {
                         const CoverJudgement j = judge_cover(text, *assignment.reference);
                         // Both must hold: an equivalent cover that is not minimal still gives
                         // status 1.
                         fine = j.equivalent() && j.minimal();
                         return json ? cover_judgement_json(file, j, *assignment.file)
                                     : cover_judgement_text(file, j, *assignment.file);
                       });
  return each_report(files, json, out, err, "cannot design",
                     [&](const std::string& file, const std::string& text, bool&) {
                       // Nothing is judged here, so `fine` stays true and the status is 0 or 2.
                       const Design d = design(text, assignment.read);
                       return json ? design_json(file, d) : design_text(file, d);
                     });
}

int keys_files(const std::vector<std::string>& files, bool json, const Assigned& assignment, std::ostream& out,
               std::ostream& err) {
  if (assignment.file)
    return each_report(files, json, out, err, "cannot judge",
                       [&](const std::string& file, const std::string& text, bool& fine) {
                         const KeyJudgement j = judge_keys(text, *assignment.reference);
                         fine = j.right();
                         return json ? key_judgement_json(file, j, *assignment.file)
                                     : key_judgement_text(file, j, *assignment.file);
                       });
  return each_report(files, json, out, err, "cannot find the keys of",
                     [&](const std::string& file, const std::string& text, bool&) {
                       const KeyAnswer k = keys_of(text, assignment.read);
                       return json ? keys_json(file, k) : keys_text(file, k);
                     });
}

int closure_files(const std::vector<std::string>& files, const Names& start, bool json, const ReadOptions& read,
                  std::ostream& out, std::ostream& err) {
  return each_report(files, json, out, err, "cannot close",
                     [&](const std::string& file, const std::string& text, bool&) {
                       // The same starting names are closed under each file's own dependencies;
                       // option_mode turns down a reference with this mode.
                       const ClosureAnswer c = closure_of(text, start, read);
                       return json ? closure_json(file, c) : closure_text(file, c);
                     });
}

}  // namespace fdpreserve::cli
