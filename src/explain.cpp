#include "explain.hpp"

#include <algorithm>
#include <tuple>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "component_lookup.hpp"
#include "growth.hpp"
#include "reader.hpp"
#include "engine.hpp"
#include "graph.hpp"
#include "schema.hpp"

namespace fdpreserve {
namespace {

// ---- reading with positions ------------------------------------------------
//
// The reader that decides the verdict reads the input here too; a watcher
// beside it keeps where things are and notices likely mistakes.

struct Reading {
  Schema schema;
  std::vector<Position> component_at;
  std::vector<Position> dependency_at;
  std::vector<Warning> warnings;
};

// Keeps at most this many warnings of one kind, then says how many more.
constexpr std::size_t kWarningsPerKind = 20;

class Warnings {
 public:
  explicit Warnings(std::vector<Warning>& out) : out_(out) {}
  // Whether another warning of this kind would be listed.
  bool wanted(const std::string& kind) const {
    const auto count = counts_.find(kind);
    return count == counts_.end() || count->second < kWarningsPerKind;
  }
  void add(Position at, std::string_view kind, std::string message) {
    std::size_t& count = counts_[std::string(kind)];
    if (++count <= kWarningsPerKind) out_.push_back({at, std::string(kind), std::move(message)});
  }
  void finish() {
    for (const auto& [kind, count] : counts_)
      if (count > kWarningsPerKind)
        out_.push_back({{0, 0}, kind, std::to_string(count - kWarningsPerKind) + " more like these"});
  }

 private:
  std::vector<Warning>& out_;
  std::map<std::string, std::size_t> counts_;
};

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

// A component name that `name` may have been meant as: the same but for
// case, else one byte apart (for names of three bytes or more, where one
// byte is not most of the name). Asked only for the outside names that
// are listed, so at most a few dozen scans of the component names.
std::optional<AttributeId> looks_like(std::string_view name, const std::vector<AttributeId>& candidates,
                                      const NameTable& names) {
  std::optional<AttributeId> near;
  for (AttributeId id : candidates) {
    const std::string_view other = names[id];
    if (same_but_case(other, name)) return id;
    if (!near && name.size() >= 3 && other.size() >= 3 && one_edit_apart(other, name)) near = id;
  }
  return near;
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
  Watcher(std::string_view text, Reading& r) : text_(text), lines_(text), r_(r), warnings_(r.warnings) {}

  void name(NamePlace place, AttributeId id, std::string_view name, std::size_t offset) override {
    const Position name_at = lines_.at(offset);
    if (place == NamePlace::component && !component_begun_) {
      component_begun_ = true;
      component_line_ = {name_at.line, 1};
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
      warnings_.add(lines_.at(offset - 1), "trailing-comma",
                    "a component line that ends in \",\" ended the components and was dropped");
    component_begun_ = false;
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
      warnings_.add(dependency_at_, "unfinished", "the input ends inside a left side; that dependency was dropped");
    const bool no_dependency_section = phase == ReadPhase::ComponentStart || phase == ReadPhase::ComponentName;
    if (no_dependency_section && arrow_in_components_) told_no_dependencies_ = true;
    if (no_dependency_section && arrow_in_components_)
      warnings_.add(arrow_at_, "no-dependencies",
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
    const bool spaced = !name.empty() && (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t');
    if (name.empty()) {
      if (once(0)) warnings_.add(name_at, "empty-name", "an empty name (two separators in a row, or a separator at an end)");
      return;
    }
    if (!suspect && !spaced) return;
    // One cause, told once: every line's last name holds the CR.
    if (name.find('\r') != std::string_view::npos && !told_crlf_) {
      told_crlf_ = true;
      warnings_.add(name_at, "crlf",
                    "the file has CR LF (Windows) line ends: the name " + shown(name) +
                        " holds a carriage return, as does the last name of every line; save the file with LF line "
                        "ends (the line-ending setting of the editor: \"LF\" or \"Unix\")");
    }
    if (spaced && once(2))
      warnings_.add(name_at, "space", "the name " + shown(name) + " begins or ends with a space or tab, which is part of it");
    // A space or tab inside a name: two names meant, most often.
    const std::string_view inner = name.size() > 2 ? name.substr(1, name.size() - 2) : std::string_view();
    if (inner.find_first_of(" \t") != std::string_view::npos && name.find_first_of("\r\n") == std::string_view::npos &&
        once(5))
      warnings_.add(name_at, "space-inside",
                    "the name " + shown(name) + " holds a space or tab, which is part of it: names are separated by \",\"");
    const bool fat_arrow = name.find("=>") != std::string_view::npos;
    if ((fat_arrow || name.find("\xe2\x86\x92") != std::string_view::npos) && once(3))
      warnings_.add(name_at, "arrow-lookalike",
                    "the name " + shown(name) + " holds \"" + (fat_arrow ? "=>" : "\xe2\x86\x92") +
                        "\", which is not an arrow here; the arrow is \"->\"");
    if (place == NamePlace::left && name.find('\n') != std::string_view::npos && once(4))
      warnings_.add(name_at, "blank-line",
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
  std::size_t left_names_open_ = 0;
  std::set<std::pair<int, AttributeId>> noticed_;  // (kind, name) already warned about
};

// One mistake can show as several warnings: CR LF line ends put a CR in
// names everywhere, a lookalike arrow or a name running over a line end
// leaves a name that no component holds. The cause is told first: CR LF
// before all else, and at one place a cause before what it leads to,
// which says so. Otherwise warnings follow the input; the counts of
// warnings not listed come last.
void causes_first(std::vector<Warning>& warnings) {
  const auto has = [&](std::string_view kind) {
    return std::any_of(warnings.begin(), warnings.end(), [&](const Warning& w) { return w.kind == kind; });
  };
  const auto cause_at = [&](std::string_view kind, Position at) {
    return std::any_of(warnings.begin(), warnings.end(), [&](const Warning& w) {
      return w.kind == kind && w.at.line == at.line && w.at.column == at.column;
    });
  };
  const bool crlf = has("crlf");
  for (Warning& w : warnings) {
    if (w.at.line == 0 || w.kind == "crlf") continue;
    if (crlf && (w.kind == "no-dependencies" || w.message.find("\\r") != std::string::npos)) {
      w.message += " (this follows from the CR LF line ends: see crlf)";
    } else if (w.kind != "arrow-lookalike" && cause_at("arrow-lookalike", w.at)) {
      w.message += " (this follows from the arrow that is not \"->\": see arrow-lookalike)";
    } else if (w.kind != "blank-line" && cause_at("blank-line", w.at)) {
      w.message += " (this follows from the name that runs over a line end: see blank-line)";
    }
  }
  const auto rank = [](const Warning& w) {
    if (w.kind == "crlf") return 0;
    if (w.at.line == 0) return 3;
    return w.kind == "arrow-lookalike" || w.kind == "blank-line" ? 1 : 2;
  };
  std::stable_sort(warnings.begin(), warnings.end(), [&](const Warning& a, const Warning& b) {
    const int ra = rank(a), rb = rank(b);
    if ((ra == 0) != (rb == 0)) return ra == 0;
    if ((ra == 3) != (rb == 3)) return rb == 3;
    return std::tuple(a.at.line, a.at.column, ra) < std::tuple(b.at.line, b.at.column, rb);
  });
}

Reading read_with_positions(std::string_view text) {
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
      warnings.add(r.component_at[order[i]], "duplicate-component",
                   "the same component as line " + std::to_string(r.component_at[order[first]].line));
    }
  }
  // Attributes of dependencies that no component holds, with a component
  // name that looks like what was meant; and sides written as run-together
  // one-letter names.
  const std::size_t n = r.schema.names.size();
  std::vector<bool> in_component(n, false);
  std::vector<AttributeId> component_names;
  for (AttributeId id : components.ids)
    if (!in_component[id]) in_component[id] = true, component_names.push_back(id);
  // Whether every component name is one letter, and which letters they are.
  std::vector<bool> letter(256, false);
  const bool one_letter_names = !component_names.empty() && std::all_of(component_names.begin(), component_names.end(), [&](AttributeId id) {
    const std::string_view name = r.schema.names[id];
    const bool single = name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
    if (single) letter[static_cast<unsigned char>(name[0])] = true;
    return single;
  });
  std::vector<bool> told(n, false);
  DependencyCursor cursor = begin(r.schema.dependencies);
  std::vector<AttributeId> left, right;
  for (std::size_t k = 0; next(cursor, left, right); ++k)
    for (const auto* side : {&left, &right})
      for (AttributeId id : *side) {
        if (in_component[id] || told[id]) continue;
        told[id] = true;
        const std::string_view name = r.schema.names[id];
        if (one_letter_names && name.size() >= 2 &&
            std::all_of(name.begin(), name.end(), [&](char c) { return letter[static_cast<unsigned char>(c)]; })) {
          std::string apart;
          for (char c : name) apart += (apart.empty() ? "" : ",") + std::string(1, c);
          warnings.add(r.dependency_at[k], "letters",
                       "the name " + shown(name) + " is one name, in no component; if it means the attributes " +
                           "one by one, write " + apart);
          continue;
        }
        std::string message = "the attribute " + shown(name) + " is in no component";
        if (warnings.wanted("outside"))
          if (const auto like = looks_like(name, component_names, r.schema.names))
            message += "; did you mean " + shown(r.schema.names[*like]) + "?";
        warnings.add(r.dependency_at[k], "outside", message);
      }
  // Nothing to check: an empty input, or components without dependencies.
  if (components.ids.empty() && r.schema.dependencies.count == 0 && size(components) == 0) {
    warnings.add({1, 1}, "empty",
                 "the input is empty: write the components, one per line, then an empty line, then the dependencies");
  } else if (r.schema.dependencies.count == 0 && !watcher.told_no_dependencies()) {
    warnings.add(r.component_at.empty() ? Position{1, 1} : r.component_at.front(), "nothing-to-check",
                 "there are no dependencies, so there is nothing to check: they come after the empty line that ends "
                 "the components, one per line, as X->Y");
  }
  // A schema's heading, R(A,B,C), written as the first line.
  if (size(components) > 0) {
    const auto first = fdpreserve::at(components, 0);
    const bool opens = std::any_of(first.begin(), first.end(), [&](AttributeId id) {
      const std::string_view name = r.schema.names[id];
      return name.find('(') != std::string_view::npos && name.front() != '(';
    });
    const bool closes = std::any_of(first.begin(), first.end(), [&](AttributeId id) {
      const std::string_view name = r.schema.names[id];
      return !name.empty() && name.back() == ')';
    });
    if (opens && closes)
      warnings.add(r.component_at.front(), "header",
                   "the first line looks like a schema's heading, R(A,B,C), and was read as a component: leave it "
                   "out, and write the components of the decomposition one per line");
  }
  warnings.finish();
  causes_first(r.warnings);
  return r;
}

}  // namespace

std::string_view status_name(Status status) {
  switch (status) {
    case Status::trivial: return "trivial";
    case Status::inside: return "inside";
    case Status::derived: return "derived";
    case Status::lost: return "lost";
  }
  return "";
}

bool Explanation::preserved() const {
  return std::none_of(dependencies.begin(), dependencies.end(),
                      [](const DependencyExplanation& d) { return d.status == Status::lost; });
}

void explain(std::string_view input, ExplanationSink& sink) {
  Reading read = read_with_positions(input);
  Schema& schema = read.schema;
  const std::size_t n = schema.names.size();
  const std::size_t count = schema.dependencies.count;
  ComponentLookup lookup(schema.components, n);

  // Names are listed in byte order. Most lists are short, so each is
  // sorted by the names' bytes on its own; an order of all the names
  // would cost a sort of every name for files whose lists are pairs.
  std::vector<AttributeId> sorted;
  const auto name_into = [&](Names& out, std::span<const AttributeId> ids) {
    if (ids.size() == 1) {  // most steps, and most sides
      out.resize(1);
      out[0].assign(schema.names[ids[0]]);
      return;
    }
    sorted.assign(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(),
              [&](AttributeId a, AttributeId b) { return schema.names[a] < schema.names[b]; });
    out.resize(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) out[i].assign(schema.names[sorted[i]]);
  };

  {
    std::vector<Names> components(size(schema.components));
    for (std::size_t c = 0; c < components.size(); ++c) name_into(components[c], at(schema.components, c));
    sink.begin(components, count, read.warnings);
  }
  read.warnings = {};

  // The prover keeps the dependencies; the report and the repair read them
  // there.
  IdSetList unpacked_lefts, unpacked_rights;
  unpack(schema.dependencies, unpacked_lefts, unpacked_rights);
  schema.dependencies = DependencyLog{};
  Prover prover(schema.components, n, std::move(unpacked_lefts), std::move(unpacked_rights), {}, &lookup);
  const auto left_of = [&](std::size_t k) { return at(prover.lefts(), k); };
  const auto right_of = [&](std::size_t k) { return at(prover.rights(), k); };
  // Lemmas are numbered as they are first cited; the prover's ids are the
  // order it learned them in.
  std::unordered_map<std::uint64_t, std::size_t> lemma_number;
  std::vector<std::uint64_t> lemma_id;  // by number
  const auto steps_into = [&](std::vector<DerivationStep>& out, const std::vector<ProofStep>& proof) {
    // Resized, not cleared: the names' strings keep their room from one
    // dependency to the next.
    out.resize(proof.size());
    for (std::size_t i = 0; i < proof.size(); ++i) {
      const ProofStep& step = proof[i];
      out[i].source = step.source;
      name_into(out[i].added, step.added);
      switch (step.by) {
        case ProofStep::By::component: out[i].by = DerivationStep::By::component; break;
        case ProofStep::By::dependency: out[i].by = DerivationStep::By::dependency; break;
        case ProofStep::By::lemma:
          out[i].by = DerivationStep::By::lemma;
          const auto [numbered, fresh] = lemma_number.try_emplace(step.source, lemma_id.size());
          if (fresh) lemma_id.push_back(step.source);
          out[i].source = numbered->second;
          break;
      }
    }
  };

  std::vector<std::size_t> lost;
  // The lost dependencies by left side: the first one's index and the
  // closure, for closures not to be repeated.
  std::map<std::vector<AttributeId>, std::pair<std::size_t, std::vector<AttributeId>>> lost_left;
  bool preserved = true;
  DependencyExplanation e;
  std::vector<ProofStep> proof;
  std::vector<AttributeId> z, missing;
  for (std::size_t k = 0; k < count; ++k) {
    const auto left = left_of(k), right = right_of(k);
    e.index = k;
    e.at = read.dependency_at[k];
    name_into(e.left, left);
    name_into(e.right, right);
    e.closure.clear();
    e.missing.clear();
    e.closure_of.reset();
    if (std::includes(left.begin(), left.end(), right.begin(), right.end())) {
      e.status = Status::trivial;
    } else if (const auto c = lookup.one_holding(schema.components, left, right)) {
      e.status = Status::inside;
      e.component = *c;
    } else if (prover.derive(k, proof)) {
      e.status = Status::derived;
      steps_into(e.steps, proof);
    } else {
      e.status = Status::lost;
      preserved = false;
      // A closure is taken once per left side, and kept for the lost
      // dependencies that share it: the report gives it once
      // (closure_of), and what is missing is read from the kept one.
      const auto [first, fresh] = lost_left.try_emplace(std::vector<AttributeId>(left.begin(), left.end()));
      if (fresh) {
        prover.closure(z);
        std::sort(z.begin(), z.end());
        first->second = {k, z};
        name_into(e.closure, z);
      } else {
        e.closure_of = first->second.first;
      }
      const std::vector<AttributeId>& closure = first->second.second;
      missing.clear();
      for (AttributeId y : right)
        if (!std::binary_search(closure.begin(), closure.end(), y)) missing.push_back(y);
      name_into(e.missing, missing);
      lost.push_back(k);
    }
    if (e.status != Status::derived) e.steps.clear();
    sink.dependency(e);
  }

  // The lemmas cited, and those their proofs cite, in number order.
  Lemma lemma;
  std::vector<AttributeId> lemma_left, lemma_right;
  for (std::size_t number = 0; number < lemma_id.size(); ++number) {
    prover.lemma(lemma_id[number], lemma_left, lemma_right, proof);
    name_into(lemma.left, lemma_left);
    name_into(lemma.right, lemma_right);
    steps_into(lemma.steps, proof);
    sink.lemma(number, lemma);
  }

  // The repair: X ∪ Y for each lost X -> Y, unless a component added for an
  // earlier one saves it already. Testing that costs a growth each: the
  // growths together may take a few times the work of reading the input,
  // and past that (or a few hundred lost dependencies) every one gets its
  // component. A repair is then larger than it need be, never wrong.
  constexpr std::size_t kTested = 256;
  std::vector<std::vector<AttributeId>> added;
  std::set<std::vector<AttributeId>> already_added;
  if (!lost.empty()) {
    const IdSetList& lefts = prover.lefts();
    const IdSetList& rights = prover.rights();
    Growth growth(schema.components, lookup.holding_index(), lefts, rights, n, one_name_classes(lefts, rights, n));
    growth.set_budget(4 * name_occurrences(schema.components, lefts, rights) + 4096);
    std::vector<char> in(n, 0);
    for (std::size_t k : lost) {
      const auto left = at(lefts, k), right = at(rights, k);
      if (lost.size() <= kTested && !added.empty() && !growth.exhausted()) {
        growth.grow(left, &right, added);
        for (AttributeId id : growth.z()) in[id] = 1;
        const bool saved = std::all_of(right.begin(), right.end(), [&](AttributeId y) { return in[y] != 0; });
        for (AttributeId id : growth.z()) in[id] = 0;
        if (saved) continue;
      }
      std::vector<AttributeId> both(left.begin(), left.end());
      both.insert(both.end(), right.begin(), right.end());
      make_set(both);
      if (already_added.insert(both).second) added.push_back(both);
    }
  }
  std::vector<Names> repair(added.size());
  for (std::size_t r = 0; r < added.size(); ++r) name_into(repair[r], added[r]);
  sink.decided(preserved, repair);
  // (The schema's own dependencies went to the prover.)
  const JoinResult joined = chase(schema.components, n, prover.lefts(), prover.rights());
  Names columns;
  if (!joined.tableau.empty())
    for (std::size_t id = 0; id < n; ++id) columns.emplace_back(schema.names[id]);
  sink.join(joined, columns);
  ComponentNormalForms named;
  const auto violation = [&](const std::optional<Violation>& v) -> std::optional<NamedViolation> {
    if (!v) return std::nullopt;
    NamedViolation out;
    name_into(out.left, v->left);
    name_into(out.right, v->right);
    return out;
  };
  grade_each(schema.components, n, prover.lefts(), prover.rights(), [&](std::size_t c, const ComponentGrade& g) {
    named.keys.resize(g.keys.size());
    for (std::size_t k = 0; k < g.keys.size(); ++k) name_into(named.keys[k], g.keys[k]);
    named.keys_complete = g.keys_complete;
    named.bcnf = g.bcnf;
    named.third = g.third;
    named.bcnf_violation = violation(g.bcnf_violation);
    named.third_violation = violation(g.third_violation);
    sink.normal_form(c, named);
  });
  sink.end(preserved, repair);
}

Explanation explain(std::string_view input) {
  struct Collect : ExplanationSink {
    Explanation out;
    void begin(const std::vector<Names>& components, std::size_t, const std::vector<Warning>& warnings) override {
      out.components = components;
      out.warnings = warnings;
    }
    void dependency(const DependencyExplanation& d) override { out.dependencies.push_back(d); }
    void lemma(std::size_t, const Lemma& lemma) override { out.lemmas.push_back(lemma); }
    void join(const JoinResult& join, const Names& columns) override {
      out.join = join;
      out.join_columns = columns;
    }
    void normal_form(std::size_t, const ComponentNormalForms& grade) override { out.normal_forms.push_back(grade); }
    void end(bool, const std::vector<Names>& repair) override { out.repair = repair; }
  } collect;
  explain(input, collect);
  return std::move(collect.out);
}

}  // namespace fdpreserve
