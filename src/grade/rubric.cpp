// Reading a rubric: one criterion a line, its points, and whether it gives
// partial credit.

#include "rubric.hpp"

namespace fdpreserve {

namespace {

// Turns rubric text into a list of criteria with points, or stops at the first bad line with a
// message. The table of known criteria drives both directions: the reader looks up a line's first
// word in it, and the name and title functions look up by enum value. Each line is cut at a
// comment mark, split into words, then checked for criterion, repetition, points and partial
// credit, in that order. Two checks on the whole list come last, so a rubric that is returned has
// at least one line and a positive total.
struct Known {
  Rubric::Criterion criterion;
  std::string_view name, title, per;  // per: what partial credit is counted in
};

// An empty last field marks a criterion as all or nothing; the reader tests for that.
constexpr Known kKnown[] = {
    {Rubric::Criterion::preserves, "preserves", "Preserves the dependencies", "dependency"},
    {Rubric::Criterion::lossless, "lossless", "Lossless join", ""},
    {Rubric::Criterion::bcnf, "bcnf", "Every component in BCNF", "component"},
    {Rubric::Criterion::third, "third", "Every component in third normal form", "component"},
    {Rubric::Criterion::dependencies, "dependencies", "The dependencies unchanged", ""},
};

// A value outside the table falls back to the first entry, so the reference returned is always
// valid.
const Known& known(Rubric::Criterion criterion) {
  for (const Known& k : kKnown)
    if (k.criterion == criterion) return k;
  return kKnown[0];
}

// The words are views into the caller's text, so they must not outlive it. Taking '\r' as a blank
// lets lines ending in "\r\n" read the same.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks leave i equal to start, and no empty word is added.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Points as a teacher writes them: digits, and perhaps a point and more
// digits ("4", "2.5"), from 0 to 1000000: no sign, exponent or word, and a
// bound that keeps sums and shares exact to the hundredth a report writes.
std::optional<double> points_of(std::string_view word) {
  constexpr double kMostPoints = 1e6;
  double whole = 0, fraction = 0, scale = 1;
  bool digits = false, point = false;
  for (const char c : word) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      // For "2.5", whole is 2, scale drops to 0.1 and fraction becomes 0.5.
      if (point) scale /= 10, fraction += (c - '0') * scale;
      else whole = whole * 10 + (c - '0');
      // Checked at each digit, so a long run of digits stops early instead of growing without
      // bound.
      if (whole > kMostPoints) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // Refuses "." alone, and "1000000.5", whose whole part passes the check in the loop.
  if (!digits || whole + fraction > kMostPoints) return std::nullopt;
  return whole + fraction;
}

}  // namespace

std::string_view criterion_name(Rubric::Criterion criterion) { return known(criterion).name; }
std::string_view criterion_title(Rubric::Criterion criterion) { return known(criterion).title; }

double Rubric::max() const {
  double sum = 0;
  for (const Line& line : lines) sum += line.points;
  return sum;
}

bool Rubric::has(Criterion criterion) const {
  for (const Line& line : lines)
    if (line.criterion == criterion) return true;
  return false;
}

std::optional<Rubric> read_rubric(std::string_view text, std::string& error) {
  Rubric rubric;
  std::size_t number = 0;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A line holding only a comment still counts in the line number.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    const Known* criterion = nullptr;
    for (const Known& k : kKnown)
      if (k.name == words[0]) criterion = &k;
    if (!criterion)
      return fail("\"" + std::string(words[0]) +
                  "\" is no criterion (preserves, lossless, bcnf, third, dependencies)");
    if (rubric.has(criterion->criterion)) return fail(std::string(words[0]) + " is given already");
    if (words.size() < 2) return fail(std::string(words[0]) + " needs its points");
    const std::optional<double> points = points_of(words[1]);
    if (!points)
      return fail("\"" + std::string(words[1]) + "\" is not a number of points from 0 to 1000000");
    bool partial = false;
    if (words.size() > 2) {
      // The size is tested first, so words[3] is read only when it exists.
      if (words.size() != 4 || words[2] != "per" || criterion->per.empty() || words[3] != criterion->per)
        return fail(criterion->per.empty()
                        ? std::string(words[0]) + " is all or nothing: nothing may follow its points"
                        : "after the points, only \"per " + std::string(criterion->per) + "\" may follow");
      partial = true;
    }
    rubric.lines.push_back({criterion->criterion, *points, partial});
  }
  if (rubric.lines.empty()) {
    error = "it names no criterion";
    return std::nullopt;
  }
  // Points are never negative, so this happens only when every line gives 0.
  if (rubric.max() <= 0) {
    error = "its points add up to nothing";
    return std::nullopt;
  }
  return rubric;
}

}  // namespace fdpreserve
