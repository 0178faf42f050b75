// A line of the gradebook holds what a grader tallies: whether the file
// preserves its dependencies, how many it loses, whether the join is
// lossless, whether every component is in BCNF and in third normal form,
// how many warnings it has, and why it could not be read. The explanation
// is made as for --explain, and only counted: nothing of it is kept.

#include "table.hpp"

#include <charconv>
#include <optional>

#include "explain.hpp"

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
  void begin(const std::vector<Names>&, std::size_t, const std::vector<Warning>& warnings) override {
    // The warnings left out of a long list come as one more, at line 0,
    // whose message begins with how many they are.
    for (const Warning& w : warnings) {
      std::size_t more = 1;
      if (w.at.line == 0) std::from_chars(w.message.data(), w.message.data() + w.message.size(), more);
      warnings_ += more;
    }
  }
  void dependency(const DependencyExplanation& d) override { lost_ += d.status == Status::lost; }
  void lemma(std::size_t, const Lemma&) override {}
  void join(const JoinResult& join, const Names&) override {
    if (join.answer == JoinResult::Answer::lossless) lossless_ = true;
    if (join.answer == JoinResult::Answer::lossy) lossless_ = false;
  }
  void normal_form(std::size_t, const ComponentNormalForms& g) override {
    bcnf_ = both(bcnf_, g.bcnf);
    third_ = both(third_, g.third);
  }
  void end(bool preserved, const std::vector<Names>&) override { preserved_ = preserved; }

  std::size_t lost_ = 0, warnings_ = 0;
  std::optional<bool> lossless_, bcnf_ = true, third_ = true;
  bool preserved_ = true;

 private:
  // Every component: no when one is not, unknown when one is unknown.
  static std::optional<bool> both(const std::optional<bool>& all, const std::optional<bool>& one) {
    if (all == false || one == false) return false;
    if (!all || !one) return std::nullopt;
    return true;
  }
};

}  // namespace

std::string_view table_header() { return "file\tpreserved\tlost\tlossless\tbcnf\tthird\twarnings\terror"; }

std::string table_line(std::string_view file, std::string_view input, bool& preserved) {
  Tally tally;
  explain(input, tally);
  preserved = tally.preserved_;
  return field(file) + '\t' + (tally.preserved_ ? "yes" : "no") + '\t' + std::to_string(tally.lost_) + '\t' +
         answer(tally.lossless_) + '\t' + answer(tally.bcnf_) + '\t' + answer(tally.third_) + '\t' +
         std::to_string(tally.warnings_) + '\t';
}

std::string table_error_line(std::string_view file, std::string_view why) {
  return field(file) + "\t\t\t\t\t\t\t" + field(why);
}

}  // namespace fdpreserve
