// Grading against an assignment: a class of answers with the usual slips,
// each given the status and grade a teacher gives by hand (tests/grading);
// references with a slip, which stop the run before anyone is graded; and
// the comparison of dependencies by meaning, against the textbook closure.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fdpreserve.hpp"
#include "generate.hpp"
#include "grade/comparison.hpp"
#include "support.hpp"

namespace fdpreserve {
namespace {

namespace fs = std::filesystem;

const fs::path kGrading = fs::path(FDPRESERVE_EXPLAIN_DIR).parent_path() / "grading";

// Every answer in tests/grading gets the line of class.tsv. The answers are
// the model one, its own dependencies the same, equivalent or changed to
// make it pass, an attribute in no component, a misspelled attribute, CR LF
// line ends, a space after each comma, a heading line, an empty file, a
// component section ending in "," (once spliced into a wrong grade), a case
// slip, "->>", and a BCNF answer that loses a dependency.
TEST(Grading, AClassOfAnswersGetsTheGradesATeacherGives) {
  std::vector<std::string> answers;
  for (const fs::directory_entry& entry : fs::directory_iterator(kGrading))
    if (entry.path().extension() == ".txt" && entry.path().filename() != "assignment.txt")
      answers.push_back(entry.path().filename().string());
  std::sort(answers.begin(), answers.end());
  std::string command = "cd '" + kGrading.string() + "' && '" + FDPRESERVE_BIN + "' --table --against assignment.txt";
  for (const std::string& answer : answers) command += " '" + answer + "'";
  const auto result = testing::run_shell(command);
  EXPECT_EQ(result.out, testing::read_file(kGrading / "class.tsv"));
  EXPECT_EQ(result.status, 1);
}

// What the table counts, the reports show: the attribute in no component,
// and each side of a changed dependency with the closure that shows it.
TEST(Grading, ReportsNameTheRelationAndTheChangedDependencies) {
  const auto run = [](const std::string& mode, const std::string& answer) {
    return testing::run_shell("cd '" + kGrading.string() + "' && '" + FDPRESERVE_BIN + "' " + mode +
                              " --against assignment.txt " + answer);
  };
  const auto missing = run("--json", "grade-in-no-component.txt");
  EXPECT_NE(missing.out.find("\"lossless\":false,\"join\":{\"uncovered\":[\"Grade\"]}"), std::string::npos)
      << missing.out;
  const auto text = run("--explain", "grade-in-no-component.txt");
  EXPECT_NE(text.out.find("lossy: Grade is in no component, so no join of the components gives back the relation"),
            std::string::npos)
      << text.out;
  // Lines count in the file they name.
  EXPECT_NE(text.out.find("(assignment.txt line 3, column 1)"), std::string::npos) << text.out;

  const auto changed = run("--json", "own-dependency-changed-to-pass.txt");
  // Lecturer -> Room follows from the reference's: the change shows as the
  // reference's Dept -> Room, which the file's own do not imply.
  EXPECT_NE(changed.out.find("\"dependencies\":\"changed\",\"file_only\":[],\"reference_only\":[{\"index\":4,\"line\":7,\"column\":1,\"left\":"
                             "[\"Dept\"],\"right\":[\"Room\"],\"closure\":[\"Dept\"],\"missing\":[\"Room\"]}]"),
            std::string::npos)
      << changed.out;

  const auto misspelled = run("--explain", "misspelled-attribute.txt");
  EXPECT_NE(misspelled.out.find("not-in-relation: the component attribute \"Lectuer\" is not in the relation; did "
                                "you mean \"Lecturer\"?"),
            std::string::npos)
      << misspelled.out;
  // The whole grade closes the report, before the verdict.
  EXPECT_NE(misspelled.out.find("\nGrade: check by hand\n  preserves the dependencies: no (1 lost)\n  lossless join: "
                                "no\n  BCNF: 4 of 5 components\n  third normal form: 5 of 5 components\n\nVerdict: "),
            std::string::npos)
      << misspelled.out;
}

// A reference with a slip would grade the whole class by the slip: the run
// stops with status 2, naming the reference and what to fix, and grades
// nothing.
TEST(Grading, AReferenceWithASlipStopsTheRun) {
  const std::pair<const char*, const char*> cases[] = {
      {"dependencies-only.txt", "it holds no dependency"},
      {"crlf.txt", ": crlf: "},
      {"heading-line.txt", ": header: "},
      {"space-after-comma.txt", ": space: "},
      {"arrow-lookalike.txt", ": arrow-lookalike: "},
      {"multivalued.txt", ": multivalued: "},
  };
  for (const auto& [reference, why] : cases) {
    SCOPED_TRACE(reference);
    for (const char* mode : {"--table", "--json", "--explain"}) {
      const auto result = testing::run_shell("cd '" + kGrading.string() + "' && '" + FDPRESERVE_BIN + "' " + mode +
                                             " --against references/" + reference + " model.txt empty.txt");
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "") << mode;
      EXPECT_EQ(result.err.rfind("fdpreserve: cannot grade against 'references/" + std::string(reference) + "'", 0), 0u)
          << result.err;
      EXPECT_NE(result.err.find(why), std::string::npos) << result.err;
    }
  }
}

// Read as meant, the slips that change what was read are mended and
// listed: the CR LF, spaced and headed answers get the model answer's
// grade, and references with those slips can be graded against; "->>"
// is no slip of writing, and still stops the run.
TEST(Grading, ReadAsMeantTheSlipsAreMendedAndListed) {
  const auto run = [](const std::string& args) {
    return testing::run_shell("cd '" + kGrading.string() + "' && '" + FDPRESERVE_BIN + "' --table --read-as-meant " +
                              args);
  };
  const auto line_of = [](const std::string& table, const std::string& file) {
    const std::size_t at = table.find("\n" + file + "\t");
    return at == std::string::npos ? std::string() : table.substr(at + 1 + file.size(), table.find('\n', at + 1) - at - 1 - file.size());
  };
  const auto graded = run("--against assignment.txt model.txt crlf.txt space-after-comma.txt heading-line.txt");
  EXPECT_EQ(graded.status, 0) << graded.out << graded.err;
  for (const char* answer : {"crlf.txt", "space-after-comma.txt", "heading-line.txt"})
    EXPECT_EQ(line_of(graded.out, answer), line_of(graded.out, "model.txt")) << answer << "\n" << graded.out;
  for (const char* reference : {"crlf.txt", "heading-line.txt", "space-after-comma.txt", "arrow-lookalike.txt"}) {
    const auto result = run(std::string("--against references/") + reference + " model.txt");
    EXPECT_EQ(result.status, 0) << reference << "\n" << result.err;
    EXPECT_EQ(line_of(result.out, "model.txt"), line_of(graded.out, "model.txt")) << reference;
  }
  EXPECT_EQ(run("--against references/multivalued.txt model.txt").status, 2);

  // Each reading is listed, and lines count in the file as it is.
  testing::ScratchDir dir;
  testing::write_file(dir / "f", "R(A,B,C,D)\r\nA, B\r\nB , C\r\n\r\nA=>B\r\n\r\nB-->C\r\n");
  const auto json = testing::run_tool({"--json", "--read-as-meant", (dir / "f").string()});
  EXPECT_EQ(json.status, 0);
  for (const char* part : {"\"status\":\"graded\"", "{\"kind\":\"crlf\",\"line\":1,\"count\":7,",
                           "{\"kind\":\"header\",\"line\":1,\"count\":1,", "{\"kind\":\"space\",\"line\":2,\"count\":3,",
                           "{\"kind\":\"arrow\",\"line\":5,\"count\":2,", "{\"kind\":\"blank-line\",\"line\":6,\"count\":1,",
                           "\"relation\":[\"A\",\"B\",\"C\",\"D\"],\"uncovered\":[\"D\"]",
                           "\"line\":7,\"column\":1,\"left\":[\"B\"],\"right\":[\"C\"],\"status\":\"inside\""})
    EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
  // Without the option the same file is read byte for byte.
  const auto exact = testing::run_tool({"--json", (dir / "f").string()});
  EXPECT_NE(exact.out.find("\"status\":\"check by hand\",\"reasons\":[\"crlf\""), std::string::npos) << exact.out;
}

// The library grades too.
TEST(Grading, TheLibraryGradesAgainstAnAssignment) {
  const Assignment assignment(testing::read_file(kGrading / "assignment.txt"));
  ASSERT_TRUE(assignment.problems().empty());
  const Explanation e = explain(testing::read_file(kGrading / "crlf.txt"), assignment);
  EXPECT_EQ(e.grading.status, FileStatus::check_by_hand);
  EXPECT_EQ(e.grading.reasons, (std::vector<std::string>{"crlf", "not-in-relation"}));
  EXPECT_EQ(e.relation.size(), 8u);
  EXPECT_FALSE(Assignment("A,B\n").problems().empty());
  EXPECT_THROW(explain("A,B\n", Assignment("A,B\n")), std::invalid_argument);
}

// Two sets of dependencies by meaning, against the textbook: X -> Y follows
// from a set when Y lies in the closure of X under it (lez).
TEST(Grading, DependenciesAreComparedByMeaning) {
  std::mt19937 random(2026);
  std::set<DependencyComparison::Answer> seen;
  for (int round = 0; round < 1500; ++round) {
    testing::Shape shape;
    shape.attributes = 2 + round % 5;
    shape.max_dependencies = 1 + round % 6;
    shape.max_side = 1 + round % 3;
    const std::string mine = testing::random_input(random, shape), theirs = testing::random_input(random, shape);
    const Schema file = parse(mine), reference = parse(theirs);
    const Positions file_at(file.dependencies.count), reference_at(reference.dependencies.count);
    const DependencyComparison c = compare_dependencies(file, file_at, reference, reference_at);
    seen.insert(c.answer);
    const AttributeSetList f = dependency_sets(file), g = dependency_sets(reference);
    const auto implied = [](const AttributeSetList& by, const AttributeSet& left, const AttributeSet& right) {
      return partof(right, lez(by, left));
    };
    std::size_t file_only = 0, reference_only = 0;
    for (std::size_t i = 0; i < f.size(); i += 2) file_only += !implied(g, f[i], f[i + 1]);
    for (std::size_t i = 0; i < g.size(); i += 2) reference_only += !implied(f, g[i], g[i + 1]);
    std::set<std::pair<AttributeSet, AttributeSet>> fs_, gs_;
    for (std::size_t i = 0; i < f.size(); i += 2) fs_.emplace(f[i], f[i + 1]);
    for (std::size_t i = 0; i < g.size(); i += 2) gs_.emplace(g[i], g[i + 1]);
    using Answer = DependencyComparison::Answer;
    const Answer expected = f.empty()                                 ? Answer::none
                            : fs_ == gs_                              ? Answer::same
                            : file_only + reference_only == 0 ? Answer::equivalent
                                                                      : Answer::changed;
    ASSERT_EQ(c.answer, expected) << mine << "---\n" << theirs;
    if (expected != Answer::changed) continue;
    ASSERT_EQ(c.file_only.size(), file_only) << mine << "---\n" << theirs;
    ASSERT_EQ(c.reference_only.size(), reference_only) << mine << "---\n" << theirs;
    for (const Difference& d : c.file_only) {
      const AttributeSet closure = lez(g, AttributeSet(d.left.begin(), d.left.end()));
      ASSERT_EQ(AttributeSet(d.closure.begin(), d.closure.end()), closure);
    }
  }
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
}  // namespace fdpreserve
