// Fuzzes the whole path of a run on in-memory files: the copy of the input,
// the reader and the engine. Checks that the output is exactly
// the input, two line ends and a verdict line; that the verdict does not
// depend on how the input is cut into chunks or on learned rules; that the
// explanation agrees; and, for small inputs, that the verdict agrees with
// the pass-by-pass algorithm and every certificate of the explanation
// holds by the definitions alone.

#include <algorithm>
#include <cmath>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "certificate.hpp"
#include "check.hpp"
#include "design.hpp"
#include "rubric.hpp"
#include "cli/run.hpp"
#include "explain.hpp"
#include "format/read_as_meant.hpp"
#include "format/writer.hpp"
#include "preservation.hpp"
#include "report.hpp"

namespace {

using namespace fdpreserve;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fdpreserve fuzz: %s\n", what);
  std::abort();
}

int memory_file(std::string_view bytes) {
  const int fd = ::memfd_create("fdpreserve-fuzz", MFD_CLOEXEC);
  if (fd < 0 || write_all(fd, bytes.data(), bytes.size()) != 0) fail("cannot make a memory file");
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string contents(int fd) {
  std::string text;
  char buffer[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The run as the tool makes it, on memory files.
  const int in = memory_file(input);
  const int out = memory_file({});
  if (copy_and_check(in, out)) fail("the run failed on memory files");
  const std::string output = contents(out);
  ::close(in);
  ::close(out);

  // The same input in small pieces, whose sizes come from the input.
  Checker checker;
  const std::size_t step = size == 0 ? 1 : 1 + data[0] % 7;
  for (std::size_t at = 0; at < size; at += step) checker.feed(input.substr(at, step));
  const Checked checked = checker.finish();
  const Verdict verdict = checked.verdict;

  std::string expected(input);
  expected += "\n\n";
  expected += verdict_text(verdict.preserved());
  expected += '\n';
  if (output != expected) fail("the output is not the input, two line ends and the verdict");

  // Nothing learned, and every check's bounds started at once (small
  // files seldom have a check long enough to start them).
  if (first_unpreserved(checked.schema, EngineLimits{.cache_bytes = 0, .mechanisms = {}, .check_bounds_after = 0}) !=
      verdict.first_unpreserved)
    fail("the verdict depends on learned rules or on when the check bounds start");
  // Some of the engine's mechanisms off, which ones chosen by the input's
  // last two bytes: none of them may change the verdict.
  if (size > 1) {
    EngineLimits limits;
    const unsigned chosen = data[size - 1] | (unsigned{data[size - 2]} << 8);
    static_assert(std::size(kEngineMechanismSwitches) <= 16);
    for (std::size_t i = 0; i < std::size(kEngineMechanismSwitches); ++i)
      limits.mechanisms.*kEngineMechanismSwitches[i].on = ((chosen >> i) & 1) == 0;
    if (first_unpreserved(checked.schema, limits) != verdict.first_unpreserved)
      fail("the verdict depends on which mechanisms of the engine are on");
  }
  if (check(checked.schema).first_unpreserved != verdict.first_unpreserved)
    fail("the streaming check and the check of what was read disagree");

  // The explanation reads the same input the same way and comes to the same
  // verdict; its first lost dependency is the engine's; its JSON is one line.
  const Explanation explanation = explain(input);
  if (explanation.preserved() != verdict.preserved()) fail("the explanation and the run disagree");
  if (explanation.dependencies.size() != checked.schema.dependencies.count)
    fail("the explanation read another number of dependencies");
  for (const DependencyExplanation& d : explanation.dependencies) {
    if (d.status != Status::lost) continue;
    if (verdict.first_unpreserved != d.index) fail("the explanation loses another dependency first");
    break;
  }
  const std::string json = json_report("fuzz", explanation);
  if (json.find('\n') != json.size() - 1) fail("the JSON report is not one line");

  // Graded against itself, a file is checked with its own dependencies,
  // and they are the same; read as meant, it is read and decided as the
  // mended text is.
  if (const Assignment self(input); self.problems().empty()) {
    const Explanation against = explain(input, self);
    if (against.preserved() != verdict.preserved()) fail("graded against itself, the verdict changes");
    const auto answer = against.grading.dependencies ? against.grading.dependencies->answer
                                                     : DependencyComparison::Answer::undecided;
    const bool none = checked.schema.dependencies.count == 0;
    if (answer != (none ? DependencyComparison::Answer::none : DependencyComparison::Answer::same))
      fail("graded against itself, its dependencies are not the same");
  }
  {
    const Explanation meant = explain(input, ReadOptions{.as_meant = true});
    if (meant.preserved() != explain(read_as_meant(input).text).preserved())
      fail("read as meant, the verdict is not that of the mended text");
    const std::string line = json_report("fuzz", meant);
    if (line.find('\n') != line.size() - 1) fail("the JSON report read as meant is not one line");
  }

  // The design of the input is what its checks say it is: a cover
  // equivalent to the input's dependencies; a synthesis that preserves
  // them and joins losslessly, in 3NF when nothing was cut; a BCNF
  // decomposition that joins losslessly and is in BCNF; its JSON one line.
  {
    const Design d = design(input);
    if (d.cover_equivalent == false) fail("the design's cover is not equivalent to the dependencies");
    if (d.synthesis_grade.preserves == false || d.synthesis_grade.lossless == false)
      fail("the design's synthesis loses a dependency or joins lossily");
    if (d.cover_complete && d.synthesis_complete && d.synthesis_grade.normal_form == false)
      fail("the design's synthesis is not in 3NF");
    if (d.bcnf_grade.lossless == false) fail("the design's BCNF decomposition joins lossily");
    if (d.bcnf_complete && d.bcnf_grade.normal_form == false) fail("the design's decomposition is not in BCNF");
    const std::string line = design_json("fuzz", d);
    if (line.find('\n') != line.size() - 1) fail("the design's JSON is not one line");
  }

  // A score is what the explanation says: each criterion full exactly when
  // the grade holds, a share of the dependencies kept, nothing for a file
  // that needs a look, and the parts add up; every results object is one
  // line.
  for (const char* text : {"preserves 4 per dependency\nlossless 3\nbcnf 2 per component\nthird 1 per component\n",
                           "preserves 1\nbcnf 1\nthird 1\n"}) {
    std::string error;
    const std::optional<Rubric> rubric = read_rubric(text, error);
    if (!rubric) fail("the fuzzer's rubric cannot be read");
    Scorer scorer(*rubric);
    explain(input, scorer);
    const Score score = scorer.score();
    const bool graded = explanation.grading.status == FileStatus::graded;
    if (score.gradable != graded) fail("a score is given to a file that needs a look, or denied one that does not");
    std::size_t lost = 0;
    for (const DependencyExplanation& d : explanation.dependencies) lost += d.status == Status::lost;
    const auto& forms = explanation.normal_forms;
    const auto every = [&](auto form) {
      return !forms.empty() && std::all_of(forms.begin(), forms.end(), [&](const ComponentNormalForms& g) { return form(g) == true; });
    };
    double sum = 0;
    for (const CriterionScore& c : score.criteria) {
      sum += c.points;
      if (c.points < 0 || c.points > c.max) fail("a criterion scores outside its points");
      if (!graded) {
        if (c.points != 0) fail("a file that needs a look scores");
        continue;
      }
      bool holds = false;
      switch (c.criterion) {
        case Rubric::Criterion::preserves: holds = explanation.preserved(); break;
        case Rubric::Criterion::lossless: holds = explanation.join.answer == JoinResult::Answer::lossless; break;
        case Rubric::Criterion::bcnf: holds = every([](const ComponentNormalForms& g) { return g.bcnf; }); break;
        case Rubric::Criterion::third: holds = every([](const ComponentNormalForms& g) { return g.third; }); break;
        case Rubric::Criterion::dependencies: holds = true; break;
      }
      if (c.full != holds) fail("a criterion's points disagree with the grade");
      if (c.criterion == Rubric::Criterion::preserves && c.max == 4) {
        const std::size_t count = explanation.dependencies.size();
        const double share = count == 0 ? 1.0 : static_cast<double>(count - lost) / static_cast<double>(count);
        if (std::abs(c.points - 4 * share) > 0.006) fail("partial credit is not the share of dependencies kept");
      }
    }
    if (std::abs(sum - score.points) > 0.011 || score.points > score.max) fail("a score's parts do not add up");
    for (const std::string& line : {gradescope_results("fuzz", score), prairielearn_results("fuzz", score)})
      if (line.find('\n') != line.size() - 1) fail("an autograder's results are not one line");
  }

  // The pass-by-pass algorithm is slow: only on small inputs.
  if (checked.schema.names.size() <= 8 && fdpreserve::size(checked.schema.components) <= 5 &&
      checked.schema.dependencies.count <= 6) {
    const auto reference = first_unpreserved_by_passes(component_sets(checked.schema),
                                                       dependency_sets(checked.schema));
    if (reference != verdict.first_unpreserved) fail("the engine and the pass algorithm disagree");
    const std::string fault = certificate_fault(input, explanation);
    if (!fault.empty()) fail(("the explanation's certificates: " + fault).c_str());
  }
  return 0;
}
