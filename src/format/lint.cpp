// The reader that decides the verdict reads the input here too; a watcher
// beside it keeps where things are and notices likely mistakes. Every check
// is one pass over the names as they are read, or over the distinct names
// once reading is done; the warnings listed are capped per kind, so the
// messages cost at most a few dozen scans of the names.

#include "format/lint.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "format/warning_kinds.hpp"
#include "format/reader.hpp"

namespace fdpreserve {
namespace {

// Keeps at most this many warnings of one kind, then says how many more.
constexpr std::size_t kWarningsPerKind = 20;

// One habit, told once: a writer who puts a space after every comma does it
// on every line, and a list of them hides the other warnings.
class Warnings {
 public:
  explicit Warnings(std::vector<Warning>& out) : out_(out) {}
  // Whether another warning of this kind would be listed.
  bool wanted(WarningKind kind) const {
    const auto count = counts_.find(name_of(kind));
    return count == counts_.end() || count->second < (info_of(kind).habit ? 1 : kWarningsPerKind);
  }
  bool any(WarningKind kind) const { return counts_.count(name_of(kind)) != 0; }
  void add(Position at, WarningKind kind, std::string message) {
    std::size_t& count = counts_[name_of(kind)];
    if (++count <= (info_of(kind).habit ? 1 : kWarningsPerKind))
      out_.push_back({at, std::string(name_of(kind)), std::move(message), 1});
  }
  void finish() {
    for (const auto& [kind, count] : counts_) {
      if (info_named(kind)->habit && count > 1) {
        for (Warning& w : out_)
          if (w.kind == kind) {
            w.message += "; " + std::to_string(count - 1) + " more name" + (count == 2 ? "" : "s") + " like it";
            w.count = count;
            break;
          }
      } else if (count > kWarningsPerKind) {
        out_.push_back({{0, 0}, std::string(kind), std::to_string(count - kWarningsPerKind) + " more like these",
                        count - kWarningsPerKind});
      }
    }
  }

 private:
  std::vector<Warning>& out_;
  std::map<std::string_view, std::size_t> counts_;  // by name: the counts left out are told in its order
};

// An ASCII capital, and a byte with ASCII capitals made small: how names
// are compared case aside.
bool capital(char b) { return b >= 'A' && b <= 'Z'; }
unsigned char case_folded(char b) { return static_cast<unsigned char>(capital(b) ? b | 0x20 : b); }

bool same_letter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool same_but_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_letter);
}

// Whether a and b differ, case aside, by at most one byte inserted,
// deleted or changed, or two neighbours swapped (Zpi for Zip).
bool one_edit_apart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && same_letter(a[i], b[i])) ++i;
  if (i == a.size()) return true;
  if (a.size() != b.size()) return same_but_case(a.substr(i), b.substr(i + 1));
  if (same_but_case(a.substr(i + 1), b.substr(i + 1))) return true;
  return i + 1 < a.size() && same_letter(a[i], b[i + 1]) && same_letter(a[i + 1], b[i]) &&
         same_but_case(a.substr(i + 2), b.substr(i + 2));
}

std::string_view trimmed(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return name.substr(first, name.find_last_not_of(" \t\r") - first + 1);
}

// Line and column of byte offsets that never go back: the line ends
// between one offset and the next are counted once.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  Position at(std::size_t offset) {
    while (offset_ < offset) {
      const void* end = std::memchr(text_.data() + offset_, '\n', offset - offset_);
      if (!end) {
        offset_ = offset;
        break;
      }
      offset_ = static_cast<std::size_t>(static_cast<const char*>(end) - text_.data()) + 1;
      ++line_;
      line_start_ = offset_;
    }
    return {line_, offset - line_start_ + 1};
  }

 private:
  std::string_view text_;
  std::size_t offset_ = 0, line_ = 1, line_start_ = 0;
};

class Watcher : public ReadObserver {
 public:
  Watcher(std::string_view text, Reading& r) : text_(text), lines_(text), r_(r), warnings_(r.warnings) {
    // Room for a component on every line, made once, as for the
    // dependencies below: room never used is never touched.
    r_.component_at.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n') + 1));
  }

  void name(NamePlace place, AttributeId id, std::string_view name, std::size_t offset) override {
    const Position name_at = lines_.at(offset);
    if (place == NamePlace::component && !component_begun_) {
      component_begun_ = true;
      component_line_ = {name_at.line, 1};
    }
    // "-->": the first "-" ends the name before it, the second ends an
    // empty name, and ">" closes the side.
    const bool long_arrow = place == NamePlace::left && name.empty() && offset > 0 && offset + 1 < text_.size() &&
                            text_[offset - 1] == '-' && text_[offset] == '-' && text_[offset + 1] == '>';
    if (long_arrow) {
      if (!told_long_arrow_)
        warnings_.add(name_at, WarningKind::long_arrow,
                      "\"-->\" is not the arrow: it was read as \"-\" then \"->\", which puts the empty name in the "
                      "left side; write \"->\"");
      told_long_arrow_ = true;
      ++left_names_open_;
      return;
    }
    if (place == NamePlace::right && !name.empty() && name.front() == '>' && !told_multivalued_) {
      told_multivalued_ = true;
      warnings_.add(dependency_at_, WarningKind::multivalued,
                    "\"->>\" writes a multivalued dependency, which this tool does not decide; it was read as a "
                    "functional dependency on the name " + shown(name));
    }
    notice(place, id, name, name_at);
  }
  void component_closed() override {
    r_.component_at.push_back(component_line_);
    component_begun_ = false;
  }
  void components_ended(std::size_t offset, bool dropped) override {
    // Room for as many dependencies as the rest has lines, made once: a
    // list grown by doubling would copy itself and touch twice its memory.
    // Room never used is never touched.
    r_.dependency_at.reserve(static_cast<std::size_t>(
        std::count(text_.begin() + static_cast<std::ptrdiff_t>(offset), text_.end(), '\n') + 1));
    // The dropped line ended in ",": the comma is just before the line end.
    if (dropped)
      warnings_.add(lines_.at(offset - 1), WarningKind::trailing_comma,
                    "a component line that ends in \",\" ended the components and was dropped");
    component_begun_ = false;
    if (arrow_in_components_)
      warnings_.add(arrow_at_, WarningKind::dependencies_first,
                    "a component line holds \"->\": are the dependencies written before the components? The "
                    "components come first, one per line, then an empty line, then the dependencies");
  }
  void dependency_begun(std::size_t offset) override { dependency_at_ = lines_.at(offset); }
  void dependency_closed() override {
    r_.dependency_at.push_back(dependency_at_);
    left_names_open_ = 0;
  }
  void ended(ReadPhase phase, std::string_view pending, std::size_t pending_offset, bool dependency_open) override {
    if (phase == ReadPhase::LeftName) {
      // Line ends alone after the last dependency are the empty lines many
      // editors leave at the end of a file: nothing was dropped.
      if (left_names_open_ == 0 && pending.find_first_not_of("\r\n") == std::string_view::npos) return;
      // Not kept, but a mistake in it is worth telling.
      notice(NamePlace::left, kNoName, pending, lines_.at(pending_offset));
    }
    if ((phase == ReadPhase::LeftName || phase == ReadPhase::LeftStart) && dependency_open)
      warnings_.add(dependency_at_, WarningKind::unfinished, "the input ends inside a left side; that dependency was dropped");
    const bool no_dependency_section = phase == ReadPhase::ComponentStart || phase == ReadPhase::ComponentName;
    if (no_dependency_section && arrow_in_components_) told_no_dependencies_ = true;
    if (no_dependency_section && arrow_in_components_)
      warnings_.add(arrow_at_, WarningKind::no_dependencies,
                    "there is no empty line, so every line was read as a component, yet this one holds \"->\"");
  }

  Warnings& warnings() { return warnings_; }
  bool told_no_dependencies() const { return told_no_dependencies_; }

 private:
  static constexpr AttributeId kNoName = UINT32_MAX;

  void notice(NamePlace place, AttributeId id, std::string_view name, Position name_at) {
    // Names of the open left side, for the trailing empty lines above.
    if (place == NamePlace::left) ++left_names_open_;
    const auto once = [&](int kind) { return id == kNoName || noticed_.insert({kind, id}).second; };
    // Most names hold none of the bytes that the checks below look for:
    // one pass tells, instead of a search for each.
    const bool suspect = std::any_of(name.begin(), name.end(), [](char b) {
      return b == '\r' || b == '\n' || b == '=' || b == '-' || b == '\xe2' || b == ' ' || b == '\t';
    });
    if (name.empty()) {
      if (once(0)) warnings_.add(name_at, WarningKind::empty_name, "an empty name (two separators in a row, or a separator at an end)");
      return;
    }
    const bool has_space = spaced(name);
    if (!suspect && !has_space) return;
    // One cause, told once: every line's last name holds the CR.
    if (name.find('\r') != std::string_view::npos && !told_crlf_) {
      told_crlf_ = true;
      warnings_.add(name_at, WarningKind::crlf,
                    "the file has CR LF (Windows) line ends: the name " + shown(name) +
                        " holds a carriage return, as does the last name of every line; save the file with LF line "
                        "ends (the line-ending setting of the editor: \"LF\" or \"Unix\")");
    }
    if (has_space && once(2))
      warnings_.add(name_at, WarningKind::space,
                    "the name " + shown(name) + " begins or ends with a space or tab, which is part of it: " +
                        shown(trimmed(name)) + " is another name; separate names with \",\" alone");
    // A space or tab inside a name: two names meant, most often.
    const std::string_view inner = name.size() > 2 ? name.substr(1, name.size() - 2) : std::string_view();
    if (inner.find_first_of(" \t") != std::string_view::npos && name.find_first_of("\r\n") == std::string_view::npos &&
        once(5))
      warnings_.add(name_at, WarningKind::space_inside,
                    "the name " + shown(name) + " holds a space or tab, which is part of it: names are separated by \",\"");
    const bool fat_arrow = name.find("=>") != std::string_view::npos;
    if ((fat_arrow || name.find("\xe2\x86\x92") != std::string_view::npos) && once(3))
      warnings_.add(name_at, WarningKind::arrow_lookalike,
                    "the name " + shown(name) + " holds \"" + (fat_arrow ? "=>" : "\xe2\x86\x92") +
                        "\", which is not an arrow here; the arrow is \"->\"");
    if (place == NamePlace::left && name.find('\n') != std::string_view::npos && once(4))
      warnings_.add(name_at, WarningKind::blank_line,
                    "the left-side name " + shown(name) + " runs over a line end: an empty line or a line without \"->\" ran into the next dependency");
    if (place == NamePlace::component && !arrow_in_components_ && name.find("->") != std::string_view::npos) {
      arrow_in_components_ = true;
      arrow_at_ = name_at;
    }
  }

  std::string_view text_;
  Lines lines_;
  Reading& r_;
  Warnings warnings_;
  bool component_begun_ = false;
  Position component_line_, dependency_at_, arrow_at_;
  bool arrow_in_components_ = false;
  bool told_no_dependencies_ = false;
  bool told_crlf_ = false;
  bool told_long_arrow_ = false;
  bool told_multivalued_ = false;
  std::size_t left_names_open_ = 0;
  std::set<std::pair<int, AttributeId>> noticed_;  // (kind, name) already warned about
};

// One mistake can show as several warnings: CR LF line ends put a CR in
// names everywhere, a lookalike arrow or a name running over a line end
// leaves a name that no component holds, a space after a comma leaves names
// that no dependency names. The cause is told first: CR LF before all else,
// and at one place a cause before what it leads to, which says so. A
// lookalike arrow is a cause of a name running over a line end, never the
// other way round. Otherwise warnings follow the input; the counts of
// warnings not listed come last.
void causes_first(std::vector<Warning>& warnings) {
  const auto is = [](const Warning& w, WarningKind kind) { return w.kind == name_of(kind); };
  const auto has = [&](WarningKind kind) {
    return std::any_of(warnings.begin(), warnings.end(), [&](const Warning& w) { return is(w, kind); });
  };
  const auto cause_at = [&](WarningKind kind, Position at) {
    return std::any_of(warnings.begin(), warnings.end(), [&](const Warning& w) {
      return is(w, kind) && w.at.line == at.line && w.at.column == at.column;
    });
  };
  const bool crlf = has(WarningKind::crlf);
  for (Warning& w : warnings) {
    if (w.at.line == 0 || is(w, WarningKind::crlf)) continue;
    if (crlf && (is(w, WarningKind::no_dependencies) || w.message.find("\\r") != std::string::npos)) {
      w.message += " (this follows from the CR LF line ends: see crlf)";
    } else if (is(w, WarningKind::arrow_lookalike)) {
      continue;
    } else if (has(WarningKind::dependencies_first) &&
               (is(w, WarningKind::blank_line) || is(w, WarningKind::unfinished))) {
      w.message += " (this follows from the dependencies written first: see dependencies-first)";
    } else if (cause_at(WarningKind::arrow_lookalike, w.at)) {
      w.message += " (this follows from the arrow that is not \"->\": see arrow-lookalike)";
    } else if (!is(w, WarningKind::blank_line) && cause_at(WarningKind::blank_line, w.at)) {
      w.message += " (this follows from the name that runs over a line end: see blank-line)";
    }
  }
  const auto rank = [&](const Warning& w) {
    if (is(w, WarningKind::crlf)) return 0;
    if (w.at.line == 0) return 3;
    return is(w, WarningKind::arrow_lookalike) || is(w, WarningKind::blank_line) ? 1 : 2;
  };
  std::stable_sort(warnings.begin(), warnings.end(), [&](const Warning& a, const Warning& b) {
    const int ra = rank(a), rb = rank(b);
    if ((ra == 0) != (rb == 0)) return ra == 0;
    if ((ra == 3) != (rb == 3)) return rb == 3;
    return std::tuple(a.at.line, a.at.column, ra) < std::tuple(b.at.line, b.at.column, rb);
  });
}

bool one_letter(std::string_view name) { return name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])); }

// Every byte of `name` a letter marked in `letters`, and more than one.
bool run_together(std::string_view name, const std::vector<bool>& letters) {
  return name.size() >= 2 &&
         std::all_of(name.begin(), name.end(), [&](char c) { return letters[static_cast<unsigned char>(c)]; });
}

std::string apart(std::string_view name) {
  std::string out;
  for (char c : name) out += (out.empty() ? "" : ",") + std::string(1, c);
  return out;
}

}  // namespace

std::string shown(std::string_view name) {
  std::string text = "\"";
  for (const char c : name) {
    if (c == '\n') text += "\\n";
    else if (c == '\r') text += "\\r";
    else if (c == '\t') text += "\\t";
    else text += c;
  }
  return text + "\"";
}

bool spaced(std::string_view name) {
  return !name.empty() && (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t');
}

std::optional<std::string_view> looks_like(std::string_view name, const std::vector<std::string_view>& candidates) {
  std::optional<std::string_view> near;
  for (std::string_view other : candidates) {
    if (spaced(other) || other.find_first_of("\r\n") != std::string_view::npos) continue;
    if (same_but_case(other, name)) return other;
    if (!near && name.size() >= 3 && other.size() >= 3 && one_edit_apart(other, name)) near = other;
  }
  return near;
}

bool changes_reading(std::string_view kind) {
  const WarningKindInfo* info = info_named(kind);
  return info != nullptr && info->changes_reading;
}

Reading read_with_positions(std::string_view text, const LintOptions& options) {
  Reading r;
  Watcher watcher(text, r);
  {
    Reader reader;
    reader.observer = &watcher;
    feed(reader, text);
    r.schema = finish(reader);
  }
  Warnings& warnings = watcher.warnings();  // (the watcher's: one count per kind)
  const IdSetList& components = r.schema.components;
  const NameTable& names = r.schema.names;

  // Repeated components: equal neighbours once sorted by content.
  {
    std::vector<std::uint32_t> order(size(components));
    for (std::size_t c = 0; c < order.size(); ++c) order[c] = static_cast<std::uint32_t>(c);
    const auto content = [&](std::uint32_t c) { return fdpreserve::at(components, c); };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const auto x = content(a), y = content(b);
      const bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
      const bool more = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end());
      return less || (!more && a < b);
    });
    for (std::size_t i = 1, first = 0; i < order.size(); ++i) {
      const auto x = content(order[first]), y = content(order[i]);
      if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) {
        first = i;
        continue;
      }
      warnings.add(r.component_at[order[i]], WarningKind::duplicate_component,
                   "the same component as line " + std::to_string(r.component_at[order[first]].line));
    }
  }
  const std::size_t n = names.size();
  std::vector<bool> in_component(n, false), in_dependency(n, false);
  for (AttributeId id : components.ids) in_component[id] = true;
  // The component names once each, in the order the components first
  // hold them (where a message picks the first of several, it is the
  // first the file shows).
  const auto each_component_name = [&](auto&& visit) {
    std::vector<bool> seen(n, false);
    for (AttributeId id : components.ids)
      if (!seen[id]) seen[id] = true, visit(id);
  };
  {
    DependencyCursor cursor = begin(r.schema.dependencies);
    std::vector<AttributeId> left, right;
    while (next(cursor, left, right))
      for (const auto* side : {&left, &right})
        for (AttributeId id : *side) in_dependency[id] = true;
  }
  // Component names that differ only in case: two attributes, where one
  // was meant. Of two such names one at least has a capital letter, so
  // only names that hash, case aside, as some capitalised name does are
  // looked at (a file without capitals, most, looks at none); their ids
  // are sorted by their bytes case aside, and each run of equal ones is
  // one name spelt several ways, told against the spelling first met (the
  // smallest id). No string is made, and the room taken is a few bytes per
  // name looked at, not per name of the file.
  {
    const auto folded_hash = [&](AttributeId id) {
      std::uint64_t h = 14695981039346656037ull;
      for (const char b : names[id]) h = (h ^ case_folded(b)) * 1099511628211ull;
      return h;
    };
    std::vector<std::uint64_t> capitalised;
    for (std::size_t id = 0; id < n; ++id)
      if (in_component[id] &&
          std::any_of(names[id].begin(), names[id].end(), capital))
        capitalised.push_back(folded_hash(static_cast<AttributeId>(id)));
    std::vector<std::pair<AttributeId, AttributeId>> slips;  // (a name, the other spelling first met), by name
    if (!capitalised.empty()) {
      std::sort(capitalised.begin(), capitalised.end());
      std::vector<AttributeId> looked;
      for (std::size_t id = 0; id < n; ++id)
        if (in_component[id] &&
            std::binary_search(capitalised.begin(), capitalised.end(), folded_hash(static_cast<AttributeId>(id))))
          looked.push_back(static_cast<AttributeId>(id));
      capitalised = {};
      // By the bytes case aside, then by id: the spellings of one name in a
      // run, the first met first.
      const auto folded_less = [&](AttributeId a, AttributeId b) {
        const std::string_view x = names[a], y = names[b];
        const auto less = [](char c, char d) { return case_folded(c) < case_folded(d); };
        if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), less)) return true;
        if (std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(), less)) return false;
        return a < b;
      };
      std::sort(looked.begin(), looked.end(), folded_less);
      for (std::size_t i = 0, j; i < looked.size(); i = j) {
        for (j = i + 1; j < looked.size() && same_but_case(names[looked[i]], names[looked[j]]); ++j)
          slips.emplace_back(looked[j], looked[i]);
      }
      std::sort(slips.begin(), slips.end());
    }
    if (!slips.empty()) {
      std::vector<bool> told(n, false);
      for (std::size_t c = 0; c < size(components); ++c)
        for (AttributeId id : fdpreserve::at(components, c)) {
          const auto slip = std::lower_bound(slips.begin(), slips.end(), std::pair<AttributeId, AttributeId>{id, 0});
          if (slip == slips.end() || slip->first != id || told[id]) continue;
          told[id] = true;
          warnings.add(r.component_at[c], WarningKind::letter_case,
                       "the component names " + shown(names[slip->second]) + " and " + shown(names[id]) +
                           " differ only in case, and are two attributes: names are case-sensitive");
        }
    }
  }
  // Components written as run-together one-letter names (AB for A,B), when
  // the dependencies name one-letter attributes only.
  bool component_letters = false;
  {
    std::vector<bool> letters(256, false);
    bool dependency_letters = false, all_one_letter = true;
    for (std::size_t id = 0; id < n; ++id) {
      if (!in_dependency[id]) continue;
      dependency_letters = true;
      if (one_letter(names[id])) letters[static_cast<unsigned char>(names[id][0])] = true;
      else all_one_letter = false;
    }
    if (dependency_letters && all_one_letter)
      for (std::size_t c = 0; c < size(components); ++c)
        for (AttributeId id : fdpreserve::at(components, c))
          if (!in_dependency[id] && run_together(names[id], letters) && warnings.wanted(WarningKind::letters) &&
              (component_letters = true))
            warnings.add(r.component_at[c], WarningKind::letters,
                         "the component name " + shown(names[id]) + " is one name, which no dependency names; if " +
                             "it means the attributes one by one, write " + apart(names[id]));
  }
  // Attributes of dependencies that no component holds, with a component
  // name that looks like what was meant; and sides written as run-together
  // one-letter names.
  std::vector<bool> letter(256, false);
  bool one_letter_names = !components.ids.empty();
  for (std::size_t id = 0; id < n && one_letter_names; ++id) {
    if (!in_component[id]) continue;
    one_letter_names = one_letter(names[id]);
    if (one_letter_names) letter[static_cast<unsigned char>(names[id][0])] = true;
  }
  // What a misspelt name may have meant: the component names, listed the
  // first time a name outside them asks (most files have none).
  std::vector<std::string_view> candidates;
  const auto meant = [&](std::string_view name) {
    if (candidates.empty()) each_component_name([&](AttributeId id) { candidates.push_back(names[id]); });
    return looks_like(name, candidates);
  };
  std::unordered_map<std::string_view, std::string_view> by_trimmed;  // component names with a stray space
  each_component_name([&](AttributeId id) {
    if (spaced(names[id])) by_trimmed.emplace(trimmed(names[id]), names[id]);
  });
  std::vector<bool> told(n, false);
  DependencyCursor cursor = begin(r.schema.dependencies);
  std::vector<AttributeId> left, right;
  for (std::size_t k = 0; next(cursor, left, right); ++k)
    for (const auto* side : {&left, &right})
      for (AttributeId id : *side) {
        if (in_component[id] || told[id]) continue;
        told[id] = true;
        const std::string_view name = names[id];
        if (one_letter_names && run_together(name, letter)) {
          warnings.add(r.dependency_at[k], WarningKind::letters,
                       "the name " + shown(name) + " is one name, in no component; if it means the attributes " +
                           "one by one, write " + apart(name));
          continue;
        }
        std::string message = "the attribute " + shown(name) + " is in no component";
        if (name.empty() && warnings.any(WarningKind::long_arrow))
          message += " (this follows from \"-->\": see long-arrow)";
        else if (!name.empty() && name.front() == '>' && warnings.any(WarningKind::multivalued))
          message += " (this follows from \"->>\": see multivalued)";
        else if (component_letters && one_letter(name))
          message += " (this follows from the run-together names: see letters)";
        else if (warnings.wanted(WarningKind::outside)) {
          if (const auto spelled = by_trimmed.find(trimmed(name)); spelled != by_trimmed.end())
            message += "; a component holds " + shown(spelled->second) +
                       ", with a space, which is another name (this follows from the spaces: see space)";
          else if (const auto like = meant(name))
            message += "; did you mean " + shown(*like) + "?";
        }
        warnings.add(r.dependency_at[k], WarningKind::outside, message);
      }
  // Component names outside the relation that a reference gives. The
  // relation's names are hashed once; a did-you-mean scans them, for the
  // few names listed.
  if (options.relation) {
    const std::unordered_set<std::string_view> relation(options.relation->begin(), options.relation->end());
    std::vector<bool> told_outside(n, false);
    for (std::size_t c = 0; c < size(components); ++c)
      for (AttributeId id : fdpreserve::at(components, c)) {
        if (told_outside[id] || relation.count(names[id])) continue;
        told_outside[id] = true;
        // A relation's name with a space or a carriage return around it:
        // the space or crlf warning tells the cause, once for all of them.
        if (trimmed(names[id]) != names[id] && relation.count(trimmed(names[id]))) continue;
        std::string message = "the component attribute " + shown(names[id]) + " is not in the relation";
        if (warnings.wanted(WarningKind::not_in_relation))
          if (const auto like = looks_like(names[id], *options.relation))
            message += "; did you mean " + shown(*like) + "?";
        warnings.add(r.component_at[c], WarningKind::not_in_relation, message);
      }
  }
  // Nothing to check: an empty input, or components without dependencies.
  if (components.ids.empty() && r.schema.dependencies.count == 0 && size(components) == 0) {
    warnings.add({1, 1}, WarningKind::empty,
                 "the input is empty: write the components, one per line, then an empty line, then the dependencies");
  } else if (r.schema.dependencies.count == 0 && !watcher.told_no_dependencies() && !options.against &&
             !warnings.any(WarningKind::dependencies_first)) {
    warnings.add(r.component_at.empty() ? Position{1, 1} : r.component_at.front(), WarningKind::nothing_to_check,
                 "there are no dependencies, so there is nothing to check: they come after the empty line that ends "
                 "the components, one per line, as X->Y");
  }
  // A schema's heading, R(A,B,C), written as the first line.
  if (size(components) > 0) {
    const auto first = fdpreserve::at(components, 0);
    const bool opens = std::any_of(first.begin(), first.end(), [&](AttributeId id) {
      const std::string_view name = names[id];
      return name.find('(') != std::string_view::npos && name.front() != '(';
    });
    const bool closes = std::any_of(first.begin(), first.end(), [&](AttributeId id) {
      const std::string_view name = names[id];
      return !name.empty() && name.back() == ')';
    });
    if (opens && closes)
      warnings.add(r.component_at.front(), WarningKind::header,
                   "the first line looks like a schema's heading, R(A,B,C), and was read as a component: leave it "
                   "out, and write the components of the decomposition one per line");
  }
  warnings.finish();
  causes_first(r.warnings);
  return r;
}

}  // namespace fdpreserve
