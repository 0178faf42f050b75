// Rubrics and scores: what a rubric may say, how partial credit is
// counted, what a student is told, and how the command line takes them.

#include <gtest/gtest.h>

#include <string>

#include "explain.hpp"
#include "rubric.hpp"
#include "support.hpp"

namespace fdpreserve {
namespace {

using testing::run_tool;
using testing::ScratchDir;
using testing::write_file;

TEST(Rubric, ReadsCriteriaPointsAndPartialCredit) {
  std::string error;
  // Mixes what the reader has to skip or accept: a comment line, a blank line, leading blanks, a
  // tab as separator and a comment after the points.
  const auto rubric = read_rubric("# a comment\npreserves 4 per dependency\n\n  lossless\t2.5  # join\nbcnf 1 per component\n",
                                  error);
  // Must stop here on failure, because the lines below dereference the result.
  ASSERT_TRUE(rubric) << error;
  // The comment and the blank line give no entry, so the indexes count criteria and not lines of
  // text.
  ASSERT_EQ(rubric->lines.size(), 3u);
  EXPECT_EQ(rubric->lines[0].criterion, Rubric::Criterion::preserves);
  EXPECT_TRUE(rubric->lines[0].partial);
  // 2.5 has an exact binary form, so comparing doubles for equality is sound; so is the sum 4 +
  // 2.5 + 1 = 7.5 below.
  EXPECT_EQ(rubric->lines[1].points, 2.5);
  EXPECT_FALSE(rubric->lines[1].partial);
  EXPECT_EQ(rubric->max(), 7.5);
}

TEST(Rubric, SaysWhichLineItCannotReadAndWhy) {
  // Each error is the expected start of the message. Lines count from 1, and the last two texts
  // have no line number because they concern the rubric as a whole. "nan" and "1e3" are refused
  // although common number parsers take them, and 2000000 is refused for its size.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"preserves 4\nlosless 3\n", "line 2: \"losless\" is no criterion"},
      {"bcnf 1\nbcnf 2\n", "line 2: bcnf is given already"},
      {"third\n", "line 1: third needs its points"},
      {"third -1\n", "line 1: \"-1\" is not a number of points"},
      {"third 1x\n", "line 1: \"1x\" is not a number of points"},
      {"third nan\n", "line 1: \"nan\" is not a number of points"},
      {"third 1e3\n", "line 1: \"1e3\" is not a number of points"},
      {"third 2000000\n", "line 1: \"2000000\" is not a number of points"},
      {"lossless 3 per component\n", "line 1: lossless is all or nothing"},
      {"preserves 3 per component\n", "line 1: after the points, only \"per dependency\" may follow"},
      {"# nothing\n\n", "it names no criterion"},
      {"preserves 0\nbcnf 0\n", "its points add up to nothing"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(read_rubric(c.text, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " said: " << error;
  }
}

// Runs the whole path from text to score: the rubric is parsed, explain feeds its findings about
// the input to the scorer, and only then is the score asked for. The rubric text must be a valid
// one, since the result is dereferenced; ASSERT can't be used in a function that returns a value.
Score score_of(const std::string& input, const std::string& rubric_text) {
  std::string error;
  const auto rubric = read_rubric(rubric_text, error);
  EXPECT_TRUE(rubric) << error;
  Scorer scorer(*rubric);
  explain(input, scorer);
  return scorer.score();
}

TEST(Score, PartialCreditIsTheShareKeptAndQuotesWhatWasLost) {
  // A->C and B->D lost of four; one component of three out of BCNF.
  const std::string input = "A,B\nC,D\nB,C,E\n\nA->B\nA->C\nB->D\nC->E\n";
  const Score per = score_of(input, "preserves 4 per dependency\nbcnf 3 per component\n");
  ASSERT_EQ(per.criteria.size(), 2u);
  // Two of four dependencies are kept, so 4 * 2/4 = 2 points.
  EXPECT_EQ(per.criteria[0].points, 2);
  EXPECT_FALSE(per.criteria[0].full);
  EXPECT_NE(per.criteria[0].feedback.find("2 of 4 dependencies are lost: {A} -> {C} (line 6): the closure of {A} "
                                          "under the components is {A, B}, without {C}"),
            std::string::npos)
      << per.criteria[0].feedback;
  // The feedback also names the command that shows the rest.
  EXPECT_NE(per.criteria[0].feedback.find("fdpreserve --explain"), std::string::npos);
  // Two of three components are in BCNF, so 3 * 2/3 = 2 points.
  EXPECT_EQ(per.criteria[1].points, 2);
  EXPECT_NE(per.criteria[1].feedback.find("component #3: {C} -> {E} holds there and {C} is not a superkey"),
            std::string::npos)
      << per.criteria[1].feedback;
  EXPECT_EQ(per.points, 4);
  EXPECT_EQ(per.max, 7);

  // The same input without "per ...": one lost dependency or one bad component now takes all the
  // points of its criterion.
  const Score whole = score_of(input, "preserves 4\nbcnf 3\n");
  EXPECT_EQ(whole.criteria[0].points, 0);
  EXPECT_EQ(whole.criteria[1].points, 0);
  EXPECT_EQ(whole.summary, "Score: 0 of 7.");
}

TEST(Score, FeedbackQuotesAFewNamesOfALongClosure) {
  // a0 -> a1 -> ... -> a20 along the components, and a0 -> z lost: the
  // closure of a0 holds 21 names, of which the feedback quotes 12.
  std::string input, dependencies;
  // Step i adds the component "ai,ai+1" and the dependency "ai->ai+1", for example "a0,a1" and
  // "a0->a1", so each link of the chain is kept by its own component.
  for (int i = 0; i < 20; ++i) {
    input += "a" + std::to_string(i) + ",a" + std::to_string(i + 1) + "\n";
    dependencies += "a" + std::to_string(i) + "->a" + std::to_string(i + 1) + "\n";
  }
  // z stands alone in its component, so nothing leads to it and a0->z is lost.
  input += "z\n\n" + dependencies + "a0->z\n";
  const Score score = score_of(input, "preserves 1\n");
  // Names are in byte order, not number order: a0, a1, then a10 to a19 make the 12 quoted. The 9
  // left over are a2 to a9 and a20.
  EXPECT_NE(score.criteria[0].feedback.find("under the components is {a0, a1, a10, a11, a12, a13, a14, a15, a16, "
                                            "a17, a18, a19, and 9 more}, without {z}"),
            std::string::npos)
      << score.criteria[0].feedback;
}

TEST(Score, AFileThatNeedsALookScoresNothingAndSaysWhy) {
  // The dependency here is kept by a component, so it is the line endings and not the content that
  // cost the points.
  const Score score = score_of("A,B\r\nB,C\r\n\r\nA->B\r\n", "preserves 4\nlossless 1\n");
  EXPECT_FALSE(score.gradable);
  EXPECT_EQ(score.points, 0);
  EXPECT_EQ(score.summary.rfind("Not scored: this file needs a look by hand, since line 1: the file has CR LF", 0), 0u)
      << score.summary;
  // The criteria stay in the score with 0 points each, so a report can still list them.
  for (const CriterionScore& c : score.criteria) EXPECT_EQ(c.points, 0);
}

TEST(Score, CommandLineTakesARubricWhereAScoreIsGiven) {
  ScratchDir dir;
  // Differs from plain.txt only by its "dependencies" line. That line makes --table refuse it,
  // while plain.txt is taken further down.
  write_file(dir / "rubric.txt", "preserves 1\ndependencies 1\n");
  write_file(dir / "plain.txt", "preserves 1\n");
  write_file(dir / "bad.txt", "preserves one\n");
  write_file(dir / "file.txt", "A,B\n\nA->B\n");
  const std::string rubric = (dir / "rubric.txt").string(), plain = (dir / "plain.txt").string(),
                    file = (dir / "file.txt").string();
  // Each refusal has status 2, even the rubric file that does not exist: a bad rubric counts as
  // wrong usage, not as a failed input. The two cases with status 0 also show that --rubric may
  // come before or after the mode.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"--gradescope", file}, 2, "fdpreserve: cannot use --gradescope: it needs --rubric RUBRIC"},
      {{"--explain", "--rubric", plain, file}, 2, "fdpreserve: cannot use --rubric with --explain"},
      {{"--design", "--rubric", plain, file}, 2, "fdpreserve: cannot use --rubric with --design"},
      {{"--gradescope", "--json", "--rubric", plain, file}, 2, "fdpreserve: cannot use --json"},
      {{"--table", "--rubric", rubric, file}, 2, "fdpreserve: cannot use the rubric"},
      {{"--table", "--rubric", (dir / "bad.txt").string(), file}, 2, "fdpreserve: cannot use the rubric"},
      {{"--table", "--rubric", (dir / "none.txt").string(), file}, 2, "fdpreserve: cannot read the rubric"},
      {{"--rubric", plain, "--json", file}, 0, ""},
      {{"--prairielearn", "--rubric", plain, file}, 0, ""},
  };
  for (const auto& c : cases) {
    const auto result = run_tool(c.args);
    EXPECT_EQ(result.status, c.status) << c.args[0] << ": " << result.err;
    // An empty err matches any text, so for those cases the status is what decides.
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << c.args[0] << " said: " << result.err;
  }
  const auto json = run_tool({"--json", "--rubric", plain, file});
  // The single dependency A->B lies in the component A,B, hence 1 point of 1.
  EXPECT_NE(json.out.find(",\"score\":{\"points\":1,\"max\":1,\"scored\":true,"), std::string::npos) << json.out;
  // The second input does not exist, to show that the table still gives it a row.
  const auto table = run_tool({"--table", "--rubric", plain, file, (dir / "none.txt").string()});
  EXPECT_NE(table.out.find("\terror\tscore\tout_of\tpreserves\n"), std::string::npos) << table.out;
  // The error column is empty between the two tabs; score, out_of and the criterion follow.
  EXPECT_NE(table.out.find("\t\t1\t1\t1\n"), std::string::npos) << table.out;
  // An unreadable file has "-" for its score and its criterion, not 0, while out_of still shows
  // the rubric's maximum.
  EXPECT_NE(table.out.find("No such file or directory\t-\t1\t-\n"), std::string::npos) << table.out;
}

}  // namespace
}  // namespace fdpreserve
