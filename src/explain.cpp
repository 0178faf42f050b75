#include "explain.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "component_lookup.hpp"
#include "growth.hpp"
#include "engine.hpp"
#include "graph.hpp"
#include "schema.hpp"

namespace fdpreserve {
namespace {

// ---- reading with positions ------------------------------------------------
//
// The same rules as the reader (reader.cpp), one byte at a time, keeping
// where things are and noticing likely mistakes. The tests hold the two to
// the same result on every input.

struct Reading {
  Interner interner;
  IdSetList components;  // each sorted, each name once
  std::vector<Position> component_at;
  IdSetList lefts, rights;  // dependency k's sides
  std::vector<Position> dependency_at;
  std::vector<Warning> warnings;
};

// Keeps at most this many warnings of one kind, then says how many more.
constexpr std::size_t kWarningsPerKind = 20;

class Warnings {
 public:
  explicit Warnings(std::vector<Warning>& out) : out_(out) {}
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

Reading read_with_positions(std::string_view text) {
  enum class Phase { ComponentStart, ComponentName, LeftStart, LeftName, RightStart, RightName };
  Reading r;
  Warnings warnings(r.warnings);
  Phase phase = Phase::ComponentStart;
  Position at, name_at, line_at, dependency_at, last_comma;
  std::string name;
  std::vector<AttributeId> set, left;
  bool dependency_open = false;  // something of the next dependency was read
  bool arrow_in_components = false;
  Position arrow_at;
  std::set<std::pair<int, AttributeId>> noticed;  // (kind, name) already warned about
  // Room for the most dependencies and names the rest of the text can
  // hold, made once the dependencies begin: lists grown by doubling would
  // copy themselves and touch twice their memory, and fresh memory is much
  // of what reading costs. Room never used is never touched. (The
  // components are few, as a rule, and grow as they come.)
  const auto make_room = [&](std::size_t from) {
    std::size_t lines = 1, names = 1;
    for (const char b : text.substr(from)) {
      lines += b == '\n';
      names += b == '\n' || b == ',' || b == '-';
    }
    r.dependency_at.reserve(lines);
    r.lefts.starts.reserve(lines + 1);
    r.rights.starts.reserve(lines + 1);
    r.lefts.ids.reserve(names);
    r.rights.ids.reserve(names);
  };

  enum Where { kComponent, kLeft, kRight };
  const auto take = [&](Where where) {
    const AttributeId id = intern(r.interner, name);
    set.push_back(id);
    const auto once = [&](int kind) { return noticed.insert({kind, id}).second; };
    // Most names hold none of the bytes that the checks below look for:
    // one pass tells, instead of a search for each.
    const bool suspect = std::any_of(name.begin(), name.end(), [](char b) {
      return b == '\r' || b == '\n' || b == '=' || b == '-' || b == '\xe2';
    });
    const bool spaced = !name.empty() && (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t');
    if (name.empty()) {
      if (once(0)) warnings.add(name_at, "empty-name", "an empty name (two separators in a row, or a separator at an end)");
    } else if (suspect || spaced) {
      if (name.find('\r') != std::string::npos && once(1))
        warnings.add(name_at, "crlf", "the name " + shown(name) + " holds a carriage return: CR LF line ends?");
      if (spaced && once(2))
        warnings.add(name_at, "space", "the name " + shown(name) + " begins or ends with a space or tab, which is part of it");
      if ((name.find("=>") != std::string::npos || name.find("\xe2\x86\x92") != std::string::npos) && once(3))
        warnings.add(name_at, "arrow-lookalike", "the name " + shown(name) + " holds \"=>\" or \"\xe2\x86\x92\"; the arrow is \"->\"");
      if (where == kLeft && name.find('\n') != std::string::npos && once(4))
        warnings.add(name_at, "blank-line",
                     "the left-side name " + shown(name) + " runs over a line end: an empty line or a line without \"->\" ran into the next dependency");
      if (where == kComponent && !arrow_in_components && name.find("->") != std::string::npos) {
        arrow_in_components = true;
        arrow_at = name_at;
      }
    }
    name.clear();
  };
  const auto close_component = [&] {
    make_set(set);
    append(r.components, set);
    r.component_at.push_back(line_at);
    set.clear();
  };
  const auto close_dependency = [&] {
    make_set(set);
    append(r.lefts, left);
    append(r.rights, set);
    r.dependency_at.push_back(dependency_at);
    set.clear();
    left.clear();
    dependency_open = false;
  };

  // The end of the run of name bytes from i: the first a or b after it.
  const auto run_end = [&](std::size_t i, char a, char b) {
    while (i < text.size() && text[i] != a && text[i] != b) ++i;
    return i;
  };
  const auto advance = [&](char b) {
    if (b == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  };
  // Most bytes are inside names: a name's bytes are taken as one run, and
  // the position moves past them at once.
  const auto take_run = [&](std::size_t& i, std::size_t end) {
    name.append(text.data() + i, end - i);
    for (; i < end; ++i) advance(text[i]);
    --i;  // the loop's step moves to `end`
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (phase) {
      case Phase::ComponentStart:
        if (at.column == 1) line_at = at;
        if (c == '\n') {
          if (!set.empty())
            warnings.add(last_comma, "trailing-comma",
                         "a component line that ends in \",\" ended the components and was dropped");
          set.clear();
          phase = Phase::LeftStart;
          make_room(i);
          break;
        }
        phase = Phase::ComponentName;
        name_at = at;
        [[fallthrough]];
      case Phase::ComponentName:
        if (c == ',') {
          take(kComponent);
          last_comma = at;
          phase = Phase::ComponentStart;
        } else if (c == '\n') {
          take(kComponent);
          close_component();
          phase = Phase::ComponentStart;
        } else {
          take_run(i, run_end(i, ',', '\n'));
          continue;
        }
        break;
      case Phase::LeftStart:
        if (!dependency_open) {
          dependency_open = true;
          dependency_at = at;
        }
        if (c == '>') {
          make_set(set);
          std::swap(left, set);
          set.clear();
          phase = Phase::RightStart;
          break;
        }
        phase = Phase::LeftName;
        name_at = at;
        [[fallthrough]];
      case Phase::LeftName:
        if (c == ',' || c == '-') {
          take(kLeft);
          phase = Phase::LeftStart;
        } else {
          take_run(i, run_end(i, ',', '-'));
          continue;
        }
        break;
      case Phase::RightStart:
        if (c == '\n') {
          close_dependency();
          phase = Phase::LeftStart;
          break;
        }
        phase = Phase::RightName;
        name_at = at;
        [[fallthrough]];
      case Phase::RightName:
        if (c == ',') {
          take(kRight);
          phase = Phase::RightStart;
        } else if (c == '\n') {
          take(kRight);
          close_dependency();
          phase = Phase::LeftStart;
        } else {
          take_run(i, run_end(i, ',', '\n'));
          continue;
        }
        break;
    }
    advance(c);
  }
  switch (phase) {
    case Phase::ComponentName:
      take(kComponent);
      close_component();
      break;
    case Phase::RightName:
      take(kRight);
      close_dependency();
      break;
    case Phase::RightStart:
      close_dependency();
      break;
    case Phase::LeftName:
      // Line ends alone after the last dependency are the empty lines many
      // editors leave at the end of a file: nothing was dropped.
      if (set.empty() && name.find_first_not_of("\r\n") == std::string::npos) break;
      take(kLeft);  // not kept, but a mistake in it is worth telling
      [[fallthrough]];
    case Phase::LeftStart:
      if (dependency_open)
        warnings.add(dependency_at, "unfinished", "the input ends inside a left side; that dependency was dropped");
      break;
    case Phase::ComponentStart:
      break;
  }
  const bool no_dependency_section = phase == Phase::ComponentStart || phase == Phase::ComponentName;
  if (no_dependency_section && arrow_in_components)
    warnings.add(arrow_at, "no-dependencies",
                 "there is no empty line, so every line was read as a component, yet this one holds \"->\"");

  // Attributes of dependencies that no component holds.
  // Repeated components: equal neighbours once sorted by content.
  {
    std::vector<std::uint32_t> order(size(r.components));
    for (std::size_t c = 0; c < order.size(); ++c) order[c] = static_cast<std::uint32_t>(c);
    const auto content = [&](std::uint32_t c) { return fdpreserve::at(r.components, c); };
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
  std::vector<bool> in_component(r.interner.names.size(), false);
  for (AttributeId id : r.components.ids) in_component[id] = true;
  std::vector<bool> told(r.interner.names.size(), false);
  for (std::size_t k = 0; k < size(r.lefts); ++k)
    for (const auto side : {fdpreserve::at(r.lefts, k), fdpreserve::at(r.rights, k)})
      for (AttributeId id : side)
        if (!in_component[id] && !told[id]) {
          told[id] = true;
          warnings.add(r.dependency_at[k], "outside", "the attribute " + shown(r.interner.names[id]) + " is in no component");
        }
  warnings.finish();
  std::stable_sort(r.warnings.begin(), r.warnings.end(), [](const Warning& a, const Warning& b) {
    return std::pair(a.at.line, a.at.column) < std::pair(b.at.line, b.at.column);
  });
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
  const std::size_t n = read.interner.names.size();
  const std::size_t count = size(read.lefts);
  // The prover takes a copy of the dependencies; these stay here for the
  // repair and the names of the report.
  Schema schema;
  schema.names = std::move(read.interner.names);
  schema.components = std::move(read.components);
  ComponentLookup lookup(schema.components, n);

  // Names are listed in byte order: each id's rank in that order, once.
  std::vector<AttributeId> order(n);
  for (std::size_t id = 0; id < n; ++id) order[id] = static_cast<AttributeId>(id);
  std::sort(order.begin(), order.end(),
            [&](AttributeId a, AttributeId b) { return schema.names[a] < schema.names[b]; });
  std::vector<AttributeId> rank(n);
  for (std::size_t r = 0; r < n; ++r) rank[order[r]] = static_cast<AttributeId>(r);
  std::vector<AttributeId> sorted;
  const auto name_into = [&](Names& out, std::span<const AttributeId> ids) {
    if (ids.size() == 1) {  // most steps, and most sides
      out.resize(1);
      out[0].assign(schema.names[ids[0]]);
      return;
    }
    sorted.assign(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(), [&](AttributeId a, AttributeId b) { return rank[a] < rank[b]; });
    out.resize(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) out[i].assign(schema.names[sorted[i]]);
  };

  {
    std::vector<Names> components(size(schema.components));
    for (std::size_t c = 0; c < components.size(); ++c) name_into(components[c], at(schema.components, c));
    sink.begin(components, count, read.warnings);
  }
  read.warnings = {};

  Prover prover(schema.components, n, read.lefts, read.rights);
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
  // The lost dependencies by left side, for closures not to be repeated.
  std::map<std::vector<AttributeId>, std::size_t> lost_left;
  bool preserved = true;
  DependencyExplanation e;
  std::vector<ProofStep> proof;
  std::vector<AttributeId> z, missing;
  for (std::size_t k = 0; k < count; ++k) {
    const auto left = at(read.lefts, k), right = at(read.rights, k);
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
      // The closure is still needed for what is missing; the second time
      // from one left side, Z is most often the same growth, listed again.
      prover.closure(z);
      std::sort(z.begin(), z.end());
      const auto [first, fresh] = lost_left.try_emplace(std::vector<AttributeId>(left.begin(), left.end()), k);
      if (fresh) name_into(e.closure, z);
      else e.closure_of = first->second;
      missing.clear();
      for (AttributeId y : right)
        if (!std::binary_search(z.begin(), z.end(), y)) missing.push_back(y);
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
  // earlier one saves it already. Testing that costs a growth each, so past
  // a few hundred lost dependencies every one gets its component.
  constexpr std::size_t kTested = 256;
  std::vector<std::vector<AttributeId>> added;
  if (!lost.empty()) {
    Growth growth(schema.components, lookup.holding_index(), read.lefts, read.rights, n,
                  one_name_classes(read.lefts, read.rights, n));
    std::vector<char> in(n, 0);
    for (std::size_t k : lost) {
      const auto left = at(read.lefts, k), right = at(read.rights, k);
      if (lost.size() <= kTested && !added.empty()) {
        growth.grow(left, &right, added);
        for (AttributeId id : growth.z()) in[id] = 1;
        const bool saved = std::all_of(right.begin(), right.end(), [&](AttributeId y) { return in[y] != 0; });
        for (AttributeId id : growth.z()) in[id] = 0;
        if (saved) continue;
      }
      std::vector<AttributeId> both(left.begin(), left.end());
      both.insert(both.end(), right.begin(), right.end());
      make_set(both);
      if (std::find(added.begin(), added.end(), both) == added.end()) added.push_back(both);
    }
  }
  std::vector<Names> repair(added.size());
  for (std::size_t r = 0; r < added.size(); ++r) name_into(repair[r], added[r]);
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
    void end(bool, const std::vector<Names>& repair) override { out.repair = repair; }
  } collect;
  explain(input, collect);
  return std::move(collect.out);
}

}  // namespace fdpreserve
