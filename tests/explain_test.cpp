// The explanation of a verdict: every certificate checked by a small checker
// written from the definitions (the textbook closure and set algebra, no
// engine code), the JSON valid and faithful to the bytes of every name, and
// the report modes of the program run whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "certificate.hpp"
#include "explain.hpp"
#include "generate.hpp"
#include "report.hpp"
#include "support.hpp"

namespace fdpreserve {
namespace {

namespace fs = std::filesystem;

// Checks an explanation of `input` against the definitions alone.
::testing::AssertionResult certified(const std::string& input, const Explanation& e) {
  const std::string fault = certificate_fault(input, e);
  if (fault.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fault << " in:\n" << input;
}

TEST(Explain, CertificatesOfTheExamplesAndTextbookCases) {
  std::vector<std::string> inputs = {
      "A,B\nB,C\n\nA->B\nB->C\n",
      "A,B\nA,C\n\nA->B\nB->C\n",
      "A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nD->A\n",
      "A,B\n\nA,B->A\nA->B\nB->A,C\n",
      "\nA->B\n",
      "A,B\nA,C\n\nA->B\nA->C\nB->C\nC->B\n",  // both lost ways, one repair
      "h,x1\nh,x2\nh,x3\n\nx1->h\nh->x1\nx2->h\nh->x2\nx3->h\nx1->x3\nx3->x2\n",
      // A maker whose left side holds C, which the empty left side gives
      // and no component holds: B is added from A alone.
      "A,B\nB,D\n\n>C\nA,C->B\nB->D\nA->D\n",
  };
  // Routes through a cycle of one-name dependencies, with more components
  // than a route's packed hop can name.
  std::string many = "a,b\nb,c\n";
  for (int i = 0; i < 70000; ++i) many += "f" + std::to_string(i) + "\n";
  inputs.push_back(many + "\na->b\nb->c\nc->a\na->c\n");
  // The examples, and the whole-run fixtures with every hole of the format.
  for (const char* dir : {FDPRESERVE_EXAMPLES_DIR, FDPRESERVE_RUNS_DIR, FDPRESERVE_EXPLAIN_DIR})
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".txt" || entry.path().extension() == ".in")
        inputs.push_back(testing::read_file(entry.path()));
  for (const std::string& input : inputs) EXPECT_TRUE(certified(input, explain(input)));
}

// Past a few hundred lost dependencies the repair adds one component per
// lost dependency without testing whether an earlier one saves it: equal
// components are still added once, in the order of their first loss.
TEST(Explain, RepairHoldsEachComponentOnce) {
  std::string input = "A\nB\nC\nD\n\n";
  for (int i = 0; i < 300; ++i) input += i % 2 == 0 ? "C->D\nA,B->A,B\n" : "A->B\n";
  const Explanation e = explain(input);
  ASSERT_EQ(e.repair.size(), 2u);
  EXPECT_EQ(e.repair[0], (Names{"C", "D"}));
  EXPECT_EQ(e.repair[1], (Names{"A", "B"}));
  EXPECT_TRUE(certified(input, e));
}

// Orthogonal vectors: ai -> its zero bits, each bj's one bits -> g, and
// the checks ai -> g, preserved exactly when some bj shares no bit with ai.
// Every check's target sits in every bj's component, so checks run long
// enough to start their bounds: the steps of their held rules (a
// dependency inside a component, fired once Z holds its left side) and
// the visits their outer bound cuts short must certify as any others.
std::string orthogonal_vectors(std::mt19937& random, int count, int bits) {
  std::string components, checks, dependencies;
  const auto coordinates = [&](std::uint32_t word, bool set) {
    std::string out;
    for (int k = 0; k < bits; ++k)
      if (((word >> k) & 1u) == static_cast<std::uint32_t>(set)) out += (out.empty() ? "c" : ",c") + std::to_string(k);
    return out;
  };
  for (int i = 0; i < count; ++i) {
    const std::string zeros = coordinates(random(), false), a = "a" + std::to_string(i);
    components += a + (zeros.empty() ? "" : "," + zeros) + "\n";
    if (!zeros.empty()) dependencies += a + "->" + zeros + "\n";
    checks += a + "->g\n";
  }
  for (int j = 0; j < count; ++j) {
    const std::string ones = coordinates(random(), true);
    components += (ones.empty() ? "" : ones + ",") + "g\n";
    if (!ones.empty()) dependencies += ones + "->g\n";
  }
  return components + "\n" + checks + dependencies;
}

// Long checks start their bounds; small files seldom have one, so here
// every check starts them at once, on random files and on orthogonal
// vectors, and every certificate must hold as without them.
TEST(Explain, CertificatesHoldWithCheckBoundsFromTheStart) {
  std::mt19937 random(1217);
  EngineLimits bounded;
  bounded.check_bounds_after = 0;
  std::vector<std::string> inputs = {orthogonal_vectors(random, 30, 5), orthogonal_vectors(random, 24, 4)};
  for (int round = 0; round < 600; ++round) {
    testing::Shape shape;
    shape.attributes = 3 + round % 9;
    shape.max_components = 1 + round % 6;
    shape.max_dependencies = 2 + round % 12;
    inputs.push_back(round % 4 == 3 ? testing::random_chained_input(random, 4 + round % 12)
                                    : testing::random_input(random, shape));
  }
  int lost = 0, held = 0;
  for (const std::string& input : inputs) {
    const Explanation e = explain(input, ReadOptions{}, bounded);
    ASSERT_TRUE(certified(input, e));
    ++(e.preserved() ? held : lost);
  }
  EXPECT_GT(held, 100);
  EXPECT_GT(lost, 100);
}

// Shapes whose certificates cite: chains checked from several heads
// (lemmas from learned rules), rings in overlapping windows and stars
// (lemmas within a unit), runs of one left side (earlier dependencies).
// Every kind of step is met, and every certificate holds.
TEST(Explain, CertificatesThatCiteHold) {
  const auto chain = [](int n, int from_heads) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "a" + std::to_string(i) + ",a" + std::to_string(i + 1) + "\n";
    text += "\n";
    for (int i = 0; i < n; ++i) text += "a" + std::to_string(i) + "->a" + std::to_string(i + 1) + "\n";
    for (int t = 2; t <= n; ++t)
      for (int h = 0; h < from_heads; ++h) text += "a" + std::to_string(h) + "->a" + std::to_string(t) + "\n";
    return text;
  };
  const auto ring_in_windows = [](int n, int width) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < width; ++j) text += (j ? ",r" : "r") + std::to_string((i + j) % n);
      text += "\n";
    }
    text += "\n";
    for (int i = 0; i < n; ++i) text += "r" + std::to_string(i) + "->r" + std::to_string((i + 1) % n) + "\n";
    for (int i = 0; i < n; ++i) text += "r" + std::to_string(i) + "->r" + std::to_string((i + n / 2) % n) + "\n";
    return text;
  };
  const std::vector<std::string> inputs = {
      chain(24, 2),
      chain(12, 1) + "x->a0\n",  // and a lost one
      ring_in_windows(20, 3),
      "h,x1\nh,x2\nh,x3\nh,x4\n\nx1->h\nh->x1\nx2->h\nh->x2\nx3->h\nh->x3\nx4->h\nh->x4\nx1->x4\nx3->x2,x4\n",
      "X,P\nP,A\nA,B\nB,C\n\nX->P\nP->A\nA->B\nB->C\nX->A\nX->B\nX->C\nX->A,C\n",
      "E,A\nA,B\n\n->E\nE->A\nA->B\nX->B\nB->A\n",  // the closure of the empty set
  };
  std::set<DerivationStep::By> kinds;
  for (const std::string& input : inputs) {
    const Explanation e = explain(input);
    EXPECT_TRUE(certified(input, e));
    for (const DependencyExplanation& d : e.dependencies)
      for (const DerivationStep& step : d.steps) kinds.insert(step.by);
  }
  EXPECT_EQ(kinds.size(), 3u) << "a kind of step was never cited";
}

// The checker refuses certificates that cite wrongly, each fault alone:
// a cycle of lemmas, a lemma or a dependency cited before its left side is
// reached, a citation that adds more than its right side, a lost
// dependency cited.
TEST(Explain, CertificatesThatCiteWronglyAreRefused) {
  const std::string input = testing::read_file(fs::path(FDPRESERVE_EXPLAIN_DIR) / "citations.txt");
  const Explanation good = explain(input);
  ASSERT_TRUE(certified(input, good));
  // Where the fixture cites (indexes from 0): dependency 8, {a1} -> {a7},
  // cites lemma 0, whose last step cites lemma 1; dependency 13, {X} -> {B},
  // cites dependency 12; dependency 14 is lost.
  ASSERT_GE(good.lemmas.size(), 2u);
  ASSERT_EQ(good.dependencies[8].steps.at(0).by, DerivationStep::By::lemma);
  ASSERT_EQ(good.dependencies[13].steps.at(0).by, DerivationStep::By::dependency);
  const std::vector<std::pair<const char*, std::function<void(Explanation&)>>> faults = {
      {"a lemma that cites itself", [](Explanation& e) { e.lemmas[0].steps.back().source = 0; }},
      {"a lemma cited before its left side",
       [](Explanation& e) { e.dependencies[8].steps[0].source = 1; }},
      {"a citation adding more than its lemma",
       [](Explanation& e) { e.dependencies[8].steps[0].added.push_back("a0"); }},
      {"a dependency cited before its left side",
       [](Explanation& e) { e.dependencies[13].steps[0].source = 10; }},
      {"a lost dependency cited", [](Explanation& e) { e.dependencies[13].steps[0].source = 14; }},
  };
  for (const auto& [what, tamper] : faults) {
    Explanation bad = good;
    tamper(bad);
    EXPECT_FALSE(certified(input, bad)) << what;
  }
}

// A random file whose size and shape vary with the round: a chain of
// links, or components and dependencies of a few names each, empty names
// among them every third round.
std::string varied_input(std::mt19937& random, int round, bool chained) {
  if (chained) return testing::random_chained_input(random, 4 + round % 12);
  testing::Shape shape;
  shape.attributes = 3 + round % 9;
  shape.max_components = 1 + round % 6;
  shape.max_dependencies = 2 + round % 12;
  shape.empty_names = round % 3 == 0;
  return testing::random_input(random, shape);
}

TEST(Explain, CertificatesOfRandomFilesHold) {
  std::mt19937 random(1215);
  int lost = 0, held = 0;
  for (int round = 0; round < 2500; ++round) {
    const std::string input = varied_input(random, round, round % 5 == 4);
    const Explanation e = explain(input);
    ASSERT_TRUE(certified(input, e));
    ++(e.preserved() ? held : lost);
  }
  EXPECT_GT(held, 500);
  EXPECT_GT(lost, 500);
}

// What a sink is told of the checks, written out: a sink that reads no
// derivations (a gradebook's tally, a score) is told the same as one that
// does, but for the steps and the lemmas, which it is not given.
class CheckRecord final : public ExplanationSink {
 public:
  explicit CheckRecord(bool derivations) : derivations_(derivations) {}
  bool wants_derivations() const override { return derivations_; }
  void dependency(const DependencyExplanation& d, const StepList& steps) override {
    out << d.index << ' ' << static_cast<int>(d.status) << " missing " << joined(d.missing) << " closure "
        << joined(d.closure) << ' ' << (d.closure_of ? std::to_string(*d.closure_of) : "-") << d.closure_listed
        << '\n';
    steps_ += steps.size();
  }
  void lemma(std::size_t, const Lemma&) override { ++lemmas_; }
  void decided(bool preserved, const std::vector<Names>& repair) override {
    out << "decided " << preserved;
    for (const Names& c : repair) out << " {" << joined(c) << '}';
    out << '\n';
  }
  void join(const JoinResult& join, const Names&) override { out << "join " << static_cast<int>(join.answer) << '\n'; }
  void normal_form(std::size_t c, const ComponentNormalForms& g, const HeldList&) override {
    out << "form " << c << ' ' << g.bcnf.value_or(2) << g.third.value_or(2) << '\n';
  }
  std::ostringstream out;
  std::size_t steps_ = 0, lemmas_ = 0;

 private:
  static std::string joined(const Names& names) {
    std::string s;
    for (const std::string& n : names) s += n + ',';
    return s;
  }
  bool derivations_;
};

TEST(Explain, SinksThatReadNoDerivationsAreToldTheSameChecks) {
  std::mt19937 random(1218);
  std::vector<std::string> inputs;
  for (int round = 0; round < 600; ++round) inputs.push_back(varied_input(random, round, round % 4 == 3));
  for (const auto& entry : fs::directory_iterator(FDPRESERVE_EXPLAIN_DIR))
    if (entry.path().extension() == ".txt") inputs.push_back(testing::read_file(entry.path()));
  std::size_t steps = 0, lemmas = 0;
  for (const std::string& input : inputs) {
    CheckRecord with(true), without(false);
    explain(input, with);
    explain(input, without);
    ASSERT_EQ(without.out.str(), with.out.str()) << input;
    EXPECT_EQ(without.steps_ + without.lemmas_, 0u) << input;
    steps += with.steps_;
    lemmas += with.lemmas_;
  }
  // The files do need derivations, and some cite lemmas.
  EXPECT_GT(steps, 100u);
  EXPECT_GT(lemmas, 0u);
}

// ---- JSON ------------------------------------------------------------------

// A small JSON reader: checks the grammar, and decodes strings back to
// bytes, a \udcXX lone surrogate as the byte XX.
struct Json {
  std::string_view text;
  std::size_t at = 0;
  std::vector<std::string> strings;  // every string value, in order

  bool fails() {
    const bool ok = value() && (space(), at == text.size());
    return !ok;
  }
  void space() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
  }
  bool eat(char c) {
    space();
    if (at < text.size() && text[at] == c) return ++at, true;
    return false;
  }
  bool value() {
    space();
    if (at >= text.size()) return false;
    const char c = text[at];
    if (c == '{') return list('}', true);
    if (c == '[') return list(']', false);
    if (c == '"') return string();
    for (std::string_view word : {"true", "false", "null"})
      if (text.substr(at, word.size()) == word) return at += word.size(), true;
    const std::size_t start = at;
    while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '-')) ++at;
    return at > start;
  }
  bool list(char close, bool object) {
    ++at;
    if (eat(close)) return true;
    do {
      if (object && !(space(), string() && eat(':'))) return false;
      if (!value()) return false;
    } while (eat(','));
    return eat(close);
  }
  bool string() {
    if (text[at] != '"') return false;
    ++at;
    std::string out;
    while (at < text.size() && text[at] != '"') {
      const unsigned char c = static_cast<unsigned char>(text[at]);
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        ++at;
        continue;
      }
      if (++at >= text.size()) return false;
      const char e = text[at++];
      if (e == 'n') out += '\n';
      else if (e == 'r') out += '\r';
      else if (e == 't') out += '\t';
      else if (e == '"' || e == '\\' || e == '/') out += e;
      else if (e == 'u') {
        const unsigned value = static_cast<unsigned>(std::stoul(std::string(text.substr(at, 4)), nullptr, 16));
        at += 4;
        if (value >= 0xdc80 && value <= 0xdcff) out += static_cast<char>(value - 0xdc00);
        else if (value < 0x80) out += static_cast<char>(value);
        else return false;  // the writer escapes nothing else
      } else {
        return false;
      }
    }
    if (at >= text.size()) return false;
    ++at;
    strings.push_back(out);
    return true;
  }
};

// A left-side name that runs over line ends moves the position to its own
// last line: what follows on that line is placed by its column there.
TEST(Explain, PositionsAfterANameThatRunsOverLineEnds) {
  const Explanation e = explain("a,b\n\nx\n\ny-> b\nb->a\n");
  ASSERT_EQ(e.dependencies.size(), 2u);
  EXPECT_EQ(e.dependencies[0].at.line, 3u);
  EXPECT_EQ(e.dependencies[1].at.line, 6u);
  EXPECT_EQ(e.dependencies[1].at.column, 1u);
  const auto space = std::find_if(e.warnings.begin(), e.warnings.end(),
                                  [](const Warning& w) { return w.kind == "space"; });
  ASSERT_NE(space, e.warnings.end());
  EXPECT_EQ(space->at.line, 5u);
  EXPECT_EQ(space->at.column, 4u);
}

TEST(Explain, JsonIsValidAndGivesBackEveryNameByteForByte) {
  std::mt19937 random(255);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 6);
  for (int round = 0; round < 500; ++round) {
    // Names of any bytes, laid out in the format so that they stay names.
    const auto name = [&] {
      std::string text;
      for (int i = length(random); i > 0; --i) {
        char c = static_cast<char>(byte(random));
        if (c == ',' || c == '\n' || c == '-' || c == '>') c = 'x';
        text += c;
      }
      return text;
    };
    const std::string a = name(), b = name(), c = name();
    const std::string input = a + "," + b + "\n" + b + "," + c + "\n\n" + a + "->" + c + "\n";
    const Explanation e = explain(input);
    const std::string line = json_report("f\xff.txt", e);
    Json json{line, 0, {}};
    ASSERT_FALSE(json.fails()) << line;
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    std::multiset<std::string> decoded(json.strings.begin(), json.strings.end());
    EXPECT_TRUE(decoded.count("f\xff.txt"));
    for (const Names& component : e.components)
      for (const std::string& n : component) EXPECT_TRUE(decoded.count(n)) << line;
  }
  EXPECT_EQ(json_string("\xe2\x86\x92\xff\xc3\x28\x01\"\\"), "\"\xe2\x86\x92\\udcff\\udcc3(\\u0001\\\"\\\\\"");
}

// ---- whole runs ------------------------------------------------------------

// Each NAME.txt in tests/explain gives exactly NAME.explain with --explain and
// NAME.jsonl with --json, run from that folder.
TEST(Explain, FixturesGiveTheirExpectedReports) {
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(FDPRESERVE_EXPLAIN_DIR)) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string name = entry.path().filename().string();
    for (const auto& [option, extension] : {std::pair{"--explain", ".explain"}, std::pair{"--json", ".jsonl"}}) {
      fs::path expected = entry.path();
      expected.replace_extension(extension);
      const auto result = testing::run_shell("cd '" + std::string(FDPRESERVE_EXPLAIN_DIR) + "' && '" +
                                             FDPRESERVE_BIN + "' " + option + " '" + name + "'");
      EXPECT_EQ(result.out, testing::read_file(expected)) << option;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, result.out.find("nem fuggosegorzo") != std::string::npos ? 1 : 0);
    }
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// The gradebook of a few fixtures and a file that is not there: its lines,
// the summary on standard error, and the exit status of the option modes.
TEST(Explain, TheGradebookTableOfSomeFixtures) {
  const fs::path table = fs::path(FDPRESERVE_EXPLAIN_DIR).parent_path() / "table";
  const auto result = testing::run_shell(
      "cd '" + std::string(FDPRESERVE_EXPLAIN_DIR) + "' && '" + FDPRESERVE_BIN +
      "' --table street-city-zip.txt citations.txt crlf.txt star-losing-two.txt nothing-to-check.txt missing.txt");
  EXPECT_EQ(result.out, testing::read_file(table / "gradebook.tsv"));
  EXPECT_EQ(result.err, testing::read_file(table / "gradebook.err"));
  EXPECT_EQ(result.status, 2);
}

// Against an assignment: the file's components, the reference's
// dependencies whatever the file says, and whether the file's own are the
// same (order and repeats aside).
TEST(Explain, AgainstAReferenceTheReferencesDependenciesAreChecked) {
  testing::ScratchDir dir;
  testing::write_file(dir / "ref", "Street,City,Zip\n\nStreet,City->Zip\nZip->City\n");
  testing::write_file(dir / "changed", "Street,Zip\nCity,Zip\n\nZip->City\n");
  testing::write_file(dir / "same", "Street,City,Zip\n\nZip->City\nStreet,City->Zip\nZip->City\n");
  testing::write_file(dir / "components-only", "Street,Zip\nCity,Zip\n");
  const auto path = [&](const char* name) { return (dir / name).string(); };
  const auto changed = testing::run_tool({"--json", "--against", path("ref"), path("changed")});
  EXPECT_EQ(changed.status, 1) << changed.err;  // Street,City->Zip is the reference's, and lost here
  EXPECT_NE(changed.out.find("\"against\":{\"file\":\"" + path("ref") + "\",\"same_dependencies\":false,"),
            std::string::npos)
      << changed.out;
  const auto same = testing::run_tool({"--json", "--against", path("ref"), path("same")});
  EXPECT_EQ(same.status, 0);
  EXPECT_NE(same.out.find("\"same_dependencies\":true"), std::string::npos) << same.out;
  // A file of components alone, and --against given first (--explain).
  const auto bare = testing::run_tool({"--against", path("ref"), path("components-only")});
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.out.find("LOST: missing Zip"), std::string::npos) << bare.out;
  const auto table = testing::run_tool({"--table", "--against", path("ref"), path("changed"), path("same")});
  EXPECT_EQ(table.status, 1);
  EXPECT_NE(table.out.find("\tno\t1\t"), std::string::npos) << table.out;
  // Mistakes: no reference, two, one that cannot be read.
  EXPECT_EQ(testing::run_tool({"--json", "--against"}).status, 2);
  EXPECT_EQ(testing::run_tool({"--json", "--against", path("ref"), "--against", path("ref"), path("same")}).status, 2);
  const auto unreadable = testing::run_tool({"--json", "--against", path("nothing"), path("same")});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_NE(unreadable.err.find("cannot read the reference"), std::string::npos) << unreadable.err;
}

// A file whose dependencies lose one name each along a chain has closures
// whose sizes add up to the square of the chain: past the report's
// allowance they are not listed, and what each misses is still given.
TEST(Explain, ClosuresPastTheAllowanceAreNotListed) {
  const int links = 600;
  std::string input;
  for (int i = 0; i < links; ++i) input += "a" + std::to_string(i) + ",a" + std::to_string(i + 1) + "\n";
  input += "z\n\n";
  for (int i = 0; i < links; ++i) input += "a" + std::to_string(i) + "->a" + std::to_string(i + 1) + "\n";
  for (int i = 0; i < links; ++i) input += "a" + std::to_string(i) + "->z\n";
  const Explanation e = explain(input);
  std::size_t listed = 0, unlisted = 0, names = 0;
  for (const DependencyExplanation& d : e.dependencies) {
    if (d.status != Status::lost) continue;
    ASSERT_EQ(d.missing, Names{"z"});
    (d.closure_listed ? listed : unlisted) += 1;
    names += d.closure.size();
  }
  EXPECT_GT(listed, 0u);
  EXPECT_GT(unlisted, 0u);
  EXPECT_LT(names, 2 * (6 * links + 1) + 65536 + links + 1);
  std::ostringstream text;
  write_report(text, "chain", input, false);
  EXPECT_NE(text.str().find("closure of the left side through the components: not listed"), std::string::npos);
}

// The progress line wraps the report's sink and passes every event on: a
// report written with it is the one written without it (an event it forgot
// to pass would vanish from the report, and only when standard error is a
// terminal).
TEST(Explain, ProgressPassesEveryEventOn) {
  const std::string inputs[] = {
      testing::read_file(fs::path(FDPRESERVE_EXPLAIN_DIR) / "street-city-zip.txt"),
      testing::read_file(fs::path(FDPRESERVE_EXPLAIN_DIR) / "citations.txt"),
      testing::read_file(fs::path(FDPRESERVE_EXPLAIN_DIR) / "outside.txt"),
  };
  for (const std::string& input : inputs)
    for (const bool json : {false, true}) {
      std::ostringstream plain, told;
      std::size_t calls = 0;
      write_report(plain, "f", input, json);
      write_report(told, "f", input, json, [&](std::size_t, std::size_t) { ++calls; });
      EXPECT_EQ(told.str(), plain.str());
      EXPECT_GT(calls, 0u);
    }
}

// The caller is told when the input has been read, and may let its text go
// then: the text is overwritten at that call, so a report that still read
// it would differ from the one made without the call.
TEST(Explain, InputIsNotReadAfterTheReadCall) {
  for (const char* name : {"street-city-zip.txt", "citations.txt", "outside.txt"})
    for (const bool json : {false, true}) {
      const std::string input = testing::read_file(fs::path(FDPRESERVE_EXPLAIN_DIR) / name);
      std::string text = input;
      std::ostringstream plain, released;
      std::size_t calls = 0;
      write_report(plain, "f", input, json);
      ReportExtras extras;
      extras.read = [&] {
        ++calls;
        std::fill(text.begin(), text.end(), '#');
      };
      write_report(released, "f", text, json, {}, {}, extras);
      EXPECT_EQ(released.str(), plain.str()) << name;
      EXPECT_EQ(calls, 1u) << name;
    }
}

// The streamed report (events written as the explanation is made) and the
// one rendered from the whole explanation afterwards are the same bytes,
// on every fixture and example: a section added to one path and not the
// other would show here.
TEST(Explain, StreamedReportsEqualReplayedOnes) {
  std::size_t files = 0;
  for (const char* dir : {FDPRESERVE_EXPLAIN_DIR, FDPRESERVE_EXAMPLES_DIR, FDPRESERVE_RUNS_DIR})
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const auto kind = entry.path().extension();
      if ((kind != ".txt" && kind != ".in") || !entry.is_regular_file()) continue;
      const std::string input = testing::read_file(entry.path());
      const Explanation e = explain(input);
      for (const bool json : {false, true}) {
        std::ostringstream streamed, with_progress;
        write_report(streamed, "f", input, json);
        EXPECT_EQ(streamed.str(), json ? json_report("f", e) : text_report("f", e))
            << entry.path() << (json ? " (JSON)" : " (text)");
        // With the progress shown on a terminal, every event still reaches
        // the report.
        std::size_t told = 0;
        write_report(with_progress, "f", input, json, [&](std::size_t, std::size_t) { ++told; });
        EXPECT_EQ(with_progress.str(), streamed.str()) << entry.path() << " with progress";
        EXPECT_EQ(told, e.dependencies.size()) << entry.path();
      }
      ++files;
    }
  EXPECT_GT(files, 45u);
}

// Both reports reach their stream in pieces as the dependencies are
// decided, the verdict only in the last: a large report is never held
// whole, and a reader sees the first dependencies early.
TEST(Explain, ReportsAreWrittenAsTheyAreMade) {
  struct Pieces : std::streambuf {
    std::vector<std::string> pieces;
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      pieces.emplace_back(s, static_cast<std::size_t>(n));
      return n;
    }
    int overflow(int c) override {
      if (c != EOF) pieces.emplace_back(1, static_cast<char>(c));
      return c;
    }
  };
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "a" + std::to_string(i) + ",a" + std::to_string(i + 1) + "\n";
  input += "\n";
  for (int i = 0; i < 20000; ++i) input += "a" + std::to_string(i) + "->a" + std::to_string(i + 1) + "\n";
  for (int i = 0; i + 5 < 20000; i += 3) input += "a" + std::to_string(i) + "->a" + std::to_string(i + 5) + "\n";
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "--explain");
    Pieces pieces;
    std::ostream out(&pieces);
    EXPECT_TRUE(write_report(out, "f", input, json));
    ASSERT_GT(pieces.pieces.size(), 10u);
    for (std::size_t i = 0; i + 1 < pieces.pieces.size(); ++i) {
      EXPECT_EQ(pieces.pieces[i].find("fuggosegorzo"), std::string::npos) << "the verdict before the end";
      EXPECT_LT(pieces.pieces[i].size(), std::size_t{80} << 10);
    }
    EXPECT_NE(pieces.pieces.back().find("fuggosegorzo"), std::string::npos);
  }
}

TEST(Explain, ExitStatusesFollowDiff) {
  testing::ScratchDir dir;
  testing::write_file(dir / "kept", "A,B\nB,C\n\nA->B\nB->C\n");
  testing::write_file(dir / "lost", "A,B\nA,C\n\nA->B\nB->C\n");
  const auto path = [&](const char* name) { return (dir / name).string(); };
  EXPECT_EQ(testing::run_tool({"--explain", path("kept")}).status, 0);
  EXPECT_EQ(testing::run_tool({"--json", path("kept"), path("kept")}).status, 0);
  EXPECT_EQ(testing::run_tool({"--explain", path("kept"), path("lost")}).status, 1);
  EXPECT_EQ(testing::run_tool({"--explain"}).status, 2);
  // A file that cannot be read: the others are still reported.
  const auto missing = testing::run_tool({"--json", path("nothing"), path("lost")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.out.find("\"error\":"), std::string::npos);
  EXPECT_NE(missing.out.find("\"preserved\":false"), std::string::npos);
  EXPECT_EQ(missing.err, "fdpreserve: cannot read '" + path("nothing") + "': No such file or directory\n");
  // "-" is standard input.
  const auto piped = testing::run_tool({"--json", "-"}, path("lost"));
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out.rfind("{\"format\":7,\"file\":\"-\"", 0), 0u) << piped.out;
}

}  // namespace
}  // namespace fdpreserve
