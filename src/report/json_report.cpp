// The JSON report: one object a file, as docs/json.md describes it,
// written in pieces as the explanation comes.

#include <charconv>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>

#include "core/held_output.hpp"
#include "report.hpp"
#include "report/json_parts.hpp"
#include "report/report_parts.hpp"
#include "verdict.hpp"

namespace fdpreserve {

using namespace reporting;

namespace {

// The length of the valid UTF-8 sequence at p, or 0.
std::size_t utf8_length(const unsigned char* p, std::size_t left) {
  const unsigned char c = p[0];
  std::size_t length;
  unsigned min;
  if (c < 0x80) return 1;
  if (c >= 0xc2 && c <= 0xdf) length = 2, min = 0x80;
  else if (c >= 0xe0 && c <= 0xef) length = 3, min = 0x800;
  else if (c >= 0xf0 && c <= 0xf4) length = 4, min = 0x10000;
  else return 0;
  if (left < length) return 0;
  unsigned value = c & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xc0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3f);
  }
  if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return length;
}

void append_hex4(std::string& out, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", value);
  out += text;
}

}  // namespace

namespace reporting {

// A byte that a JSON string holds as it is: printable ASCII other than '"'
// and '\\'.
bool plain_json_byte(unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; }

bool plain_json(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char b) { return plain_json_byte(static_cast<unsigned char>(b)); });
}

void append_json_names(std::string& out, const Names& names) {
  // Most lists are of plain names: they are written in one piece, into
  // room made once. A report holds millions of them.
  std::size_t room = 2;
  bool plain = true;
  for (const std::string& name : names) {
    room += name.size() + 3;
    plain = plain && plain_json(name);
  }
  if (plain) {
    std::size_t at = out.size();
    out.resize(at + room - (names.empty() ? 0 : 1));
    char* p = out.data() + at;
    *p++ = '[';
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) *p++ = ',';
      *p++ = '"';
      p = std::copy(names[i].begin(), names[i].end(), p);
      *p++ = '"';
    }
    *p = ']';
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, names[i]);
  }
  out += ']';
}

void append_json_names_in_pieces(std::string& out, const Names& names, const std::function<void()>& piece) {
  // A side or a closure can hold every name of the file: a long list is
  // handed on in pieces, as steps are, not gathered whole.
  constexpr std::size_t kNamesAPiece = 4096;
  if (!piece || names.size() <= kNamesAPiece) return append_json_names(out, names);
  out += '[';
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    if (i % kNamesAPiece == 0) piece();
    append_json_string(out, names[i]);
  }
  out += ']';
}

void append_number(std::string& out, std::size_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}


void append_json_string(std::string& out, std::string_view bytes) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // Plain bytes (most names, whole) go in one piece.
    std::size_t plain = 0;
    while (plain < left && plain_json_byte(p[plain])) ++plain;
    if (plain > 0) {
      out.append(reinterpret_cast<const char*>(p), plain);
      p += plain;
      left -= plain;
      continue;
    }
    const std::size_t length = utf8_length(p, left);
    if (length == 0) {
      append_hex4(out, 0xdc00u + *p);
      ++p, --left;
      continue;
    }
    if (length == 1) {
      const unsigned char c = *p;
      if (c == '"') out += "\\\"";
      else if (c == '\\') out += "\\\\";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c < 0x20 || c == 0x7f) append_hex4(out, c);
      else out += static_cast<char>(c);
    } else {
      out.append(reinterpret_cast<const char*>(p), length);
    }
    p += length;
    left -= length;
  }
  out += '"';
}

}  // namespace reporting

std::string json_names(const Names& names) {
  std::string out;
  append_json_names(out, names);
  return out;
}

std::string json_string(std::string_view bytes) {
  std::string out;
  append_json_string(out, bytes);
  return out;
}

std::string json_error(std::string_view file, std::string_view error) {
  std::string out;
  append_json_opening(out, file);
  return out + ",\"status\":\"unreadable\",\"error\":" + json_string(error) + "}\n";
}

// Every kStepsAPiece steps of a proof, `piece` may write `out` away.
void append_json_steps(std::string& out, const StepList& steps, const std::function<void()>& piece) {
  out += '[';
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (s) out += ',';
    if (piece && s % kStepsAPiece == kStepsAPiece - 1) piece();
    const DerivationStep step = steps[s];
    switch (step.by) {
      case DerivationStep::By::component: out += "{\"component\":"; break;
      case DerivationStep::By::dependency: out += "{\"dependency\":"; break;
      case DerivationStep::By::lemma: out += "{\"lemma\":"; break;
    }
    append_number(out, step.source);
    out += ",\"added\":";
    append_json_names_in_pieces(out, step.added, piece);
    out += '}';
  }
  out += ']';
}

void append_json_lemma(std::string& out, const Lemma& lemma, const std::function<void()>& piece) {
  out += "{\"left\":";
  append_json_names(out, lemma.left);
  out += ",\"right\":";
  append_json_names(out, lemma.right);
  out += ",\"steps\":";
  append_json_steps(out, ListedSteps(lemma.steps), piece);
  out += '}';
}

// The opening members of a dependency as read: its index, where it is,
// its sides; the object is left open.
namespace reporting {

void append_json_placed(std::string& out, std::size_t index, const Position& at, const Names& left,
                        const Names& right, const std::function<void()>& piece) {
  // Appended piece by piece: a large file has a million of these.
  out += "{\"index\":";
  append_number(out, index);
  out += ",\"line\":";
  append_number(out, at.line);
  out += ",\"column\":";
  append_number(out, at.column);
  out += ",\"left\":";
  append_json_names_in_pieces(out, left, piece);
  out += ",\"right\":";
  append_json_names_in_pieces(out, right, piece);
}

}  // namespace reporting

void append_json_dependency(std::string& out, const DependencyExplanation& d, const std::function<void()>& piece) {
  append_json_dependency(out, d, ListedSteps(d.steps), piece);
}

void append_json_dependency(std::string& out, const DependencyExplanation& d, const StepList& steps,
                            const std::function<void()>& piece) {
  append_json_placed(out, d.index, d.at, d.left, d.right, piece);
  out += ",\"status\":\"";
  out += status_name(d.status);
  out += '"';
  if (d.status == Status::inside) {
    out += ",\"component\":";
    append_number(out, d.component);
  }
  if (d.status == Status::derived) {
    out += ",\"steps\":";
    append_json_steps(out, steps, piece);
  }
  if (d.status == Status::lost) {
    if (d.closure_of) {
      out += ",\"closure_of\":";
      append_number(out, *d.closure_of);
    } else if (!d.closure_listed) {
      out += ",\"closure\":null";
    } else {
      out += ",\"closure\":";
      append_json_names_in_pieces(out, d.closure, piece);
    }
    out += ",\"missing\":";
    append_json_names_in_pieces(out, d.missing, piece);
  }
  out += '}';
}

std::string json_warnings(const std::vector<Warning>& warnings) {
  std::string out = "[";
  for (std::size_t w = 0; w < warnings.size(); ++w) {
    const Warning& warning = warnings[w];
    out += std::string(w ? "," : "") + "{\"line\":" + std::to_string(warning.at.line) +
           ",\"column\":" + std::to_string(warning.at.column) + ",\"kind\":" + json_string(warning.kind) +
           ",\"message\":" + json_string(warning.message) + ",\"count\":" + std::to_string(warning.count) + "}";
  }
  return out + "]";
}

// A JSON array of numbers.
template <class Numbers>
void append_json_numbers(std::string& out, const Numbers& numbers) {
  out += '[';
  bool first = true;
  for (const auto n : numbers) {
    if (!first) out += ',';
    first = false;
    append_number(out, n);
  }
  out += ']';
}

// One component's grade, as docs/json.md describes it.
void append_json_grade(std::string& out, const ComponentNormalForms& g) {
  append_json_grade(out, g, ListedHeld(g.holding));
}

void append_json_grade(std::string& out, const ComponentNormalForms& g, const HeldList& holding,
                       const std::function<void()>& piece) {
  // A key, the prime names or a violation's side can hold every name of a
  // wide component: each is written into `out` in pieces, where a list
  // made apart and then added would hold it twice more.
  const auto names = [&](const Names& list) { append_json_names_in_pieces(out, list, piece); };
  const auto optional = [](const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : "null"; };
  const auto violation = [&](const char* member, const std::optional<NamedViolation>& v) {
    if (!v) return;
    out += member;
    out += "{\"left\":";
    names(v->left);
    out += ",\"right\":";
    names(v->right);
    out += '}';
  };
  out += "{\"keys\":[";
  for (std::size_t k = 0; k < g.keys.size(); ++k) {
    if (k) out += ',';
    names(g.keys[k]);
    if (piece) piece();
  }
  out += "],\"keys_complete\":";
  out += g.keys_complete ? "true" : "false";
  out += ",\"prime\":";
  names(g.prime);
  out += ",\"bcnf\":";
  out += optional(g.bcnf);
  violation(",\"bcnf_violation\":", g.bcnf_violation);
  out += ",\"third\":";
  out += optional(g.third);
  violation(",\"third_violation\":", g.third_violation);
  out += ",\"bcnf_violating\":";
  append_json_numbers(out, g.bcnf_violating);
  out += ",\"third_violating\":";
  append_json_numbers(out, g.third_violating);
  out += ",\"violating_complete\":";
  out += g.violating_complete ? "true" : "false";
  out += ",\"holding\":";
  if (!g.holding_complete) {
    out += "null";
  } else {
    out += '[';
    for (std::size_t h = 0; h < holding.size(); ++h) {
      const NamedViolation held = holding[h];
      out += h ? ",{\"left\":" : "{\"left\":";
      names(held.left);
      out += ",\"right\":";
      names(held.right);
      out += '}';
      if (piece) piece();
    }
    out += ']';
  }
  // Of what holds, those that break each form; null when not known.
  const bool known = g.holding_complete && g.holding_violating_complete;
  for (const auto& [member, list] : {std::pair{",\"holding_bcnf\":", &g.holding_bcnf},
                                     std::pair{",\"holding_third\":", &g.holding_third}}) {
    out += member;
    if (known) append_json_numbers(out, *list);
    else out += "null";
  }
  out += '}';
}

// A tableau as an array of rows, each an array of values; `piece` after
// each row.
void append_json_tableau(std::string& out, const std::vector<std::vector<std::uint32_t>>& rows,
                         const std::function<void()>& piece) {
  out += '[';
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r) out += ',';
    append_json_numbers(out, rows[r]);
    if (piece) piece();
  }
  out += ']';
}


// "steps": each with its dependency, its two rows and, replayed, the cells
// it changed.
void append_json_steps(std::string& out, const JoinResult& join, bool replayed, const std::function<void()>& piece) {
  out += "\"steps\":[";
  for (std::size_t i = 0; i < join.steps.size(); ++i) {
    const ChaseStep& step = join.steps[i];
    out += i ? ",{\"dependency\":" : "{\"dependency\":";
    append_number(out, step.dependency);
    out += ",\"rows\":";
    append_json_numbers(out, step.rows);
    if (replayed) {
      out += ",\"changes\":[";
      for (std::size_t c = 0; c < join.replay.changes[i].size(); ++c) {
        const CellChange& change = join.replay.changes[i][c];
        out += c ? ",{\"column\":" : "{\"column\":";
        append_number(out, change.column);
        out += ",\"from\":";
        append_number(out, change.from);
        out += ",\"to\":";
        append_number(out, change.to);
        out += ",\"rows\":";
        append_json_numbers(out, change.rows);
        out += '}';
      }
      out += ']';
    }
    out += '}';
    if (piece) piece();
  }
  out += ']';
}


// "lossless" and "join", as docs/json.md describes them. `piece` is called
// after each step and each row, so that a caller may pass on what has
// gathered.
void append_json_join(std::string& out, const JoinResult& join, const Names& columns,
                      const std::function<void()>& piece) {
  using Answer = JoinResult::Answer;
  const bool replayed = is_replayed(join, columns);
  switch (join.answer) {
    case Answer::no_components:
      out += "\"lossless\":null,\"join\":null";
      return;
    case Answer::undecided:
      out += "\"lossless\":null,\"join\":{\"undecided\":\"the chase ran past its budget of work\"}";
      return;
    case Answer::lossless:
      out += "\"lossless\":true,\"join\":{";
      if (replayed) {
        out += "\"columns\":" + json_names(columns) + ",\"start\":";
        append_json_tableau(out, join.replay.start, piece);
        out += ',';
      }
      append_json_steps(out, join, replayed, piece);
      out += ",\"row\":";
      append_number(out, join.row);
      if (replayed) {
        out += ",\"tableau\":";
        append_json_tableau(out, join.replay.end, piece);
      }
      out += '}';
      return;
    case Answer::lossy:
      out += "\"lossless\":false,\"join\":{";
      if (join.tableau.empty()) {
        out += "\"tableau\":null,\"cells\":";
        append_number(out, join.cells);
        out += '}';
        return;
      }
      out += "\"columns\":" + json_names(columns) + ',';
      if (replayed) {
        out += "\"start\":";
        append_json_tableau(out, join.replay.start, piece);
        out += ',';
        append_json_steps(out, join, replayed, piece);
        out += ',';
      }
      out += "\"tableau\":";
      append_json_tableau(out, join.tableau, piece);
      out += ",\"reason\":";
      append_json_string(out, std::string(kChaseStops) + " " + std::string(kNoRowWhole));
      out += '}';
      return;
  }
}

std::string json_join(const JoinResult& join, const Names& columns) {
  std::string out;
  append_json_join(out, join, columns, {});
  return out;
}

namespace reporting {

void append_json_difference(std::string& out, const Difference& d) {
  append_json_placed(out, d.index, d.at, d.left, d.right);
  out += ",\"closure\":";
  append_json_names(out, d.closure);
  out += ",\"missing\":";
  append_json_names(out, d.missing);
  out += '}';
}

void append_json_opening(std::string& out, std::string_view file) {
  out += "{\"format\":" + std::to_string(kJsonFormat) + ",\"file\":";
  append_json_string(out, file);
}

}  // namespace reporting

namespace {

// "status", "reasons", "against" (with a reference), "relation",
// "uncovered" and "not_in_relation", each after a comma.
void append_json_grading(std::string& out, const Grading& g, const std::string* against) {
  out += ",\"status\":" + json_string(status_name(g.status)) + ",\"reasons\":[";
  for (std::size_t r = 0; r < g.reasons.size(); ++r) out += (r ? "," : "") + json_string(g.reasons[r]);
  out += "],\"read_as\":[";
  for (std::size_t r = 0; r < g.read_as.size(); ++r) {
    const ReadingAs& reading = g.read_as[r];
    out += (r ? ",{\"kind\":" : "{\"kind\":") + json_string(reading.kind) + ",\"line\":" +
           std::to_string(reading.at.line) + ",\"count\":" + std::to_string(reading.count) +
           ",\"message\":" + json_string(reading.message) + "}";
  }
  out += "]";
  if (against && g.dependencies) {
    const DependencyComparison& c = *g.dependencies;
    out += ",\"against\":{\"file\":" + json_string(*against) + ",\"same_dependencies\":" +
           (c.answer == DependencyComparison::Answer::same ? "true" : "false") +
           ",\"dependencies\":" + json_string(answer_name(c.answer)) + ",\"file_only\":";
    append_json_array(out, c.file_only, append_json_difference);
    out += ",\"reference_only\":";
    append_json_array(out, c.reference_only, append_json_difference);
    out += ",\"unlisted\":" + std::to_string(c.unlisted) + ",\"complete\":" + (c.complete ? "true" : "false") + "}";
  }
}

class JsonSink : public Spilling {
 public:
  using Spilling::Spilling;
  void graded(const Grading& grading, const NameList& relation) override {
    keep(grading);
    append_json_opening(out_, file_);
    append_json_grading(out_, grading, against_);
    // The relation can hold every name of a large file: it goes out in
    // pieces, as the components do.
    const ListedNames uncovered(grading.uncovered), outside(grading.outside_relation);
    for (const auto& [member, names] : {std::pair<const char*, const NameList*>{"relation", &relation},
                                        std::pair<const char*, const NameList*>{"uncovered", &uncovered},
                                        std::pair<const char*, const NameList*>{"not_in_relation", &outside}}) {
      out_ += ",\"";
      out_ += member;
      out_ += "\":[";
      for (std::size_t i = 0; i < names->size(); ++i) {
        if (i) out_ += ',';
        append_json_string(out_, (*names)[i]);
        spill();
      }
      out_ += ']';
    }
  }
  void begin(const ComponentList& components, std::size_t, const std::vector<Warning>& warnings) override {
    warnings_ = json_warnings(warnings);
    out_ += ",\"components\":[";
    for (std::size_t c = 0; c < components.size(); ++c) {
      out_ += (c ? "," : "") + json_names(components[c]);
      spill();
    }
    out_ += "],\"dependencies\":[";
  }
  void dependency(const DependencyExplanation& d, const StepList& steps) override {
    if (d.index) out_ += ',';
    append_json_dependency(out_, d, steps, piece_);
    spill();
  }
  void lemma(std::size_t index, const Lemma& lemma) override {
    out_ += index ? "," : "],\"lemmas\":[";
    lemmas_begun_ = true;
    append_json_lemma(out_, lemma, piece_);
    spill();
  }
  void join(const JoinResult& join, const Names& columns) override {
    end_lemmas();
    if (!join.uncovered.empty())
      out_ += ",\"lossless\":false,\"join\":{\"uncovered\":" + json_names(uncovered_) + "}";
    else
    {
      out_ += ',';
      append_json_join(out_, join, columns, [this] { spill(); });
    }
    out_ += ",\"normal_forms\":[";
    grades_begun_ = true;
    spill();
  }
  void normal_form(std::size_t c, const ComponentNormalForms& grade, const HeldList& holding) override {
    if (c) out_ += ',';
    append_json_grade(out_, grade, holding, piece_);
    spill();
  }
  // Kept until the end, where they follow the repair: one grade per
  // repair component, which is at most one per lost dependency.
  void repair_normal_form(std::size_t r, const ComponentNormalForms& grade, const HeldList& holding) override {
    grade_.clear();
    if (r) grade_ += ',';
    append_json_grade(grade_, grade, holding);
    repair_grades_ << grade_;
  }
  void end(bool preserved, const std::vector<Names>& repair) override {
    preserved_ = preserved;
    end_lemmas();
    if (!grades_begun_) out_ += ",\"lossless\":null,\"join\":null,\"normal_forms\":[";
    out_ += "],\"repair\":[";
    for (std::size_t r = 0; r < repair.size(); ++r) {
      if (r) out_ += ',';
      append_json_names(out_, repair[r]);
      spill();
    }
    out_ += "],\"repair_normal_forms\":[";
    spill(true);
    if (!repair_grades_.commit(stream_)) throw std::runtime_error("cannot hold the repair's grades in a temporary file");
    out_ += "],\"warnings\":";
    out_ += warnings_;
    out_ += ",\"preserved\":";
    out_ += preserved ? "true" : "false";
    out_ += ",\"verdict\":" + json_string(verdict_text(preserved));
    if (closing_members_) out_ += closing_members_();
    out_ += "}\n";
    spill(true);
  }

 private:
  // Closes the lemmas' array, once: the dependencies' array is still the
  // one open when nothing was cited.
  void end_lemmas() {
    if (lemmas_ended_) return;
    if (!lemmas_begun_) out_ += "],\"lemmas\":[";
    out_ += "]";
    lemmas_ended_ = true;
  }

  std::string warnings_;
  // The repair's grades come before the file's and are written after them;
  // they can be as long as the report, so they wait as the report's line
  // does (past a megabyte, in an unnamed temporary file).
  HeldOutput repair_grades_;
  std::string grade_;
  bool lemmas_begun_ = false, lemmas_ended_ = false, grades_begun_ = false;
};

}  // namespace

namespace reporting {

std::unique_ptr<Spilling> make_json_sink(std::ostream& stream, std::string_view file, const std::string* against) {
  return std::make_unique<JsonSink>(stream, file, against);
}

}  // namespace reporting
}  // namespace fdpreserve
