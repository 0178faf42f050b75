/*
 * Copies the text line by line while mending it in a fixed order: a carriage return at the end,
 * the heading test, arrows, blanks around names, then empty lines. What changed is tallied by kind
 * through the mended lambda, and line_of gains an entry for each line kept, so that positions in
 * the copy lead back to the input. One flag, set at the first empty line, separates components
 * from dependencies and decides how later lines are treated.
 */
#include "format/read_as_meant.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace fdpreserve {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The pieces of `s` between commas, each trimmed, joined again; counts
// the names that had spaces around them.
std::string trimmed_list(std::string_view s, std::size_t& trimmed) {
  // Commas are copied even beside an empty piece, so empty names survive: " A ,B,  " gives "A,B,"
  // and adds 1 to the count, since a piece of blanks alone is not counted.
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t comma = s.find(',', start);
    const std::string_view piece = s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::string_view name = trim(piece);
    trimmed += name.size() != piece.size() && !name.empty();
    out += name;
    if (comma == std::string_view::npos) break;
    out += ',';
    start = comma + 1;
  }
  return out;
}

// R(A,B,C): a name, "(", names separated by ",", ")", and nothing else.
bool heading(std::string_view line, Names& names) {
  const std::string_view l = trim(line);
  const std::size_t open = l.find('(');
  // A "(" must be found before back() is called, which also proves the line is not empty. In
  // "R(A,B)" open is 1 and the size 6, so the inner part is the 3 characters from index 2.
  if (open == std::string_view::npos || open == 0 || l.back() != ')' || l.find("->") != std::string_view::npos)
    return false;
  const std::string_view title = trim(l.substr(0, open));
  if (title.empty() || title.find_first_of(",()") != std::string_view::npos) return false;
  const std::string_view inner = l.substr(open + 1, l.size() - open - 2);
  if (inner.find_first_of("()") != std::string_view::npos) return false;
  Names out;
  for (std::size_t start = 0;;) {
    const std::size_t comma = inner.find(',', start);
    const std::string_view name =
        trim(inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (name.empty()) return false;
    out.emplace_back(name);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Written only on success: a line refused halfway leaves the caller's names untouched.
  names = std::move(out);
  return true;
}

// Each "-->", "=>" and "→" as "->"; "->>" stays.
std::size_t mend_arrows(std::string& line) {
  std::size_t mended = 0;
  // The search resumes behind the two bytes just written, so a mended arrow is not matched again.
  for (const std::string_view from : {std::string_view("-->"), std::string_view("=>"), std::string_view("\xe2\x86\x92")})
    for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + 2)) {
      line.replace(at, from.size(), "->");
      ++mended;
    }
  return mended;
}

}  // namespace

MeantText read_as_meant(std::string_view text) {
  MeantText out;
  out.line_of.push_back(0);
  out.text.reserve(text.size());
  std::map<std::string, ReadingAs> readings;
  // The first nonzero count of a kind fixes its line and message; later ones only add to the
  // count.
  const auto mended = [&](const char* kind, std::size_t line, std::size_t count, const char* message) {
    if (count == 0) return;
    ReadingAs& r = readings[kind];
    if (r.count == 0) r = {kind, {line, 1}, 0, message};
    r.count += count;
  };
  bool dependencies = false;
  std::size_t line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const bool ended = end != std::string_view::npos;
    std::string line(text.substr(start, ended ? end - start : std::string_view::npos));
    start = ended ? end + 1 : text.size();
    ++line_number;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      mended("crlf", line_number, 1, "CR LF line ends read as line ends");
    }
    if (line_number == 1 && heading(line, out.relation)) {
      mended("header", 1, 1, "the heading line taken as the relation, not as a component");
      continue;
    }
    mended("arrow", line_number, mend_arrows(line), "\"-->\", \"=>\" or \"\xe2\x86\x92\" read as \"->\"");
    std::size_t trimmed = 0;
    // Only a dependency line is split, at its first arrow, and each side is trimmed by itself: "A,
    // B -> C" becomes "A,B->C" with 2 names counted.
    const std::size_t arrow = dependencies ? line.find("->") : std::string::npos;
    if (arrow != std::string::npos)
      line = trimmed_list(std::string_view(line).substr(0, arrow), trimmed) + "->" +
             trimmed_list(std::string_view(line).substr(arrow + 2), trimmed);
    else
      line = trimmed_list(line, trimmed);
    mended("space", line_number, trimmed, "spaces and tabs around names dropped");
    if (line == ",") line.clear();  // what trimming a line of blanks and one comma leaves
    if (line.empty() && dependencies) {
      mended("blank-line", line_number, 1, "empty lines among the dependencies skipped");
      continue;
    }
    // The first empty line is kept in the copy, because the reader needs it to end the components.
    if (line.empty()) dependencies = true;
    out.text += line;
    if (ended) out.text += '\n';
    out.line_of.push_back(line_number);
  }
  {
    // Repeated names are dropped in order of first appearance. The set holds its own copy, so the
    // name can be moved afterwards.
    Names once;
    std::unordered_set<std::string> seen;
    for (std::string& name : out.relation)
      if (seen.insert(name).second) once.push_back(std::move(name));
    out.relation = std::move(once);
  }
  for (auto& [kind, reading] : readings) out.readings.push_back(std::move(reading));
  // The map yields kinds alphabetically; the report wants them by first line.
  std::sort(out.readings.begin(), out.readings.end(),
            [](const ReadingAs& a, const ReadingAs& b) { return a.at.line < b.at.line; });
  return out;
}

}  // namespace fdpreserve
