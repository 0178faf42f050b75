#include "explain.hpp"

#include <algorithm>
#include <tuple>
#include <cctype>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <numeric>
#include <utility>

#include "core/graph.hpp"
#include "core/id_table.hpp"
#include "core/ids.hpp"
#include "engine/component_lookup.hpp"
#include "engine/prover.hpp"
#include "format/reader.hpp"
#include "proof/growth.hpp"
#include "schema.hpp"

#include "format/lint.hpp"
#include "grade/grading.hpp"

namespace fdpreserve {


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

std::string_view status_name(FileStatus status) {
  switch (status) {
    case FileStatus::graded: return "graded";
    case FileStatus::check_by_hand: return "check by hand";
    case FileStatus::unreadable: return "unreadable";
  }
  return "";
}

std::string_view answer_name(DependencyComparison::Answer answer) {
  switch (answer) {
    case DependencyComparison::Answer::same: return "same";
    case DependencyComparison::Answer::equivalent: return "equivalent";
    case DependencyComparison::Answer::changed: return "changed";
    case DependencyComparison::Answer::none: return "none";
    case DependencyComparison::Answer::undecided: return "undecided";
  }
  return "";
}

namespace {

// Every item of a list, named (as `Out`: a name's view is kept as a string).
template <class Item, class Out = Item>
std::vector<Out> items_of(const LazyList<Item>& list) {
  std::vector<Out> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(list[i]);
  return out;
}

}  // namespace

Names names_of(const NameList& list) { return items_of<std::string_view, std::string>(list); }

namespace {

// For each of `count` items, the first item equal to it under the order
// `less`: one sort of their places, where a map or a set of the items
// themselves (lists of names) took some forty to a hundred bytes an item
// beside them.
template <class Less>
std::vector<std::uint32_t> first_equal(std::size_t count, Less less) {
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), less);
  std::vector<std::uint32_t> first(count);
  for (std::size_t i = 0; i < order.size(); ++i)
    first[order[i]] = i > 0 && !less(order[i - 1], order[i]) ? first[order[i - 1]] : order[i];
  return first;
}

// Whether a ∪ b comes before c ∪ d in the order of sorted lists (all four
// sorted sets), read one name at a time without making either union.
bool union_before(std::span<const AttributeId> a, std::span<const AttributeId> b, std::span<const AttributeId> c,
                  std::span<const AttributeId> d) {
  struct Reader {
    std::span<const AttributeId> x, y;
    std::size_t i = 0, j = 0;
    bool done() const { return i == x.size() && j == y.size(); }
    AttributeId next() {
      if (j == y.size() || (i < x.size() && x[i] < y[j])) return x[i++];
      if (i == x.size() || y[j] < x[i]) return y[j++];
      ++j;
      return x[i++];
    }
  };
  Reader first{a, b}, second{c, d};
  while (!first.done() && !second.done()) {
    const AttributeId p = first.next(), q = second.next();
    if (p != q) return p < q;
  }
  return first.done() && !second.done();
}

// The relation's names, read from the name table as they are asked for.
class RelationNames final : public NameList {
 public:
  RelationNames(const NameTable& names, const std::vector<AttributeId>& ids) : names_(names), ids_(ids) {}
  std::size_t size() const override { return ids_.size(); }
  std::string_view operator[](std::size_t i) const override { return names_[ids_[i]]; }

 private:
  const NameTable& names_;
  const std::vector<AttributeId>& ids_;
};

// The components' names, each list made when asked for, sorted as every
// list of names in the report is.
template <class NameInto>
class ComponentNames final : public ComponentList {
 public:
  ComponentNames(const IdSetList& components, NameInto& name_into) : components_(components), name_into_(name_into) {}
  std::size_t size() const override { return fdpreserve::size(components_); }
  Names operator[](std::size_t c) const override {
    Names out;
    name_into_(out, at(components_, c));
    return out;
  }

 private:
  const IdSetList& components_;
  NameInto& name_into_;
};

// Lemmas by number, in the order they are first cited: their ids by
// number, and the numbers in a table keyed by those ids (the engine's own
// numbers; about 8 bytes a lemma, where a map took some 50, and a file
// whose checks cite a hundred thousand rules has as many lemmas).
class LemmaNumbers {
 public:
  LemmaNumbers() : numbers_(IdOf{&ids_}) {}
  LemmaNumbers(const LemmaNumbers&) = delete;
  LemmaNumbers& operator=(const LemmaNumbers&) = delete;
  const std::vector<std::uint64_t>& ids() const { return ids_; }
  void add(std::uint64_t id) {
    if (find(id) != kNone) return;
    ids_.push_back(id);
    numbers_.insert(static_cast<std::uint32_t>(ids_.size() - 1));
  }
  std::size_t number_of(std::uint64_t id) const {
    const std::uint32_t number = find(id);
    if (number == kNone) throw std::logic_error("a lemma cited before it was numbered");
    return number;
  }

 private:
  struct IdOf {
    const std::vector<std::uint64_t>* ids;
    std::uint64_t operator()(std::uint32_t number) const { return (*ids)[number]; }
  };
  std::uint32_t find(std::uint64_t id) const {
    return numbers_.find(id, [&](std::uint32_t number) { return ids_[number] == id; });
  }
  std::vector<std::uint64_t> ids_;
  IdTable<IdOf> numbers_;
};

// A derivation's steps, each named when asked for; lemmas by the numbers
// given them as they were first cited.
template <class NameInto>
class DerivationNames final : public StepList {
 public:
  DerivationNames(const Proof& proof, NameInto& name_into,
                  const LemmaNumbers& lemma_number)
      : proof_(proof), name_into_(name_into), lemma_number_(lemma_number) {}
  std::size_t size() const override { return proof_.size(); }
  DerivationStep operator[](std::size_t s) const override {
    const ProofStep step = proof_[s];
    DerivationStep out;
    out.source = step.source;
    name_into_(out.added, step.added);
    switch (step.by) {
      case ProofStep::By::component: out.by = DerivationStep::By::component; break;
      case ProofStep::By::dependency: out.by = DerivationStep::By::dependency; break;
      case ProofStep::By::lemma:
        out.by = DerivationStep::By::lemma;
        out.source = lemma_number_.number_of(step.source);
        break;
    }
    return out;
  }

 private:
  const Proof& proof_;
  NameInto& name_into_;
  const LemmaNumbers& lemma_number_;
};

// What holds in a component, each dependency named when asked for.
template <class NameInto>
class HeldNames final : public HeldList {
 public:
  HeldNames(const ComponentGrade& grade, NameInto& name_into) : grade_(grade), name_into_(name_into) {}
  std::size_t size() const override { return fdpreserve::size(grade_.holding_lefts); }
  NamedViolation operator[](std::size_t h) const override {
    NamedViolation out;
    name_into_(out.left, at(grade_.holding_lefts, h));
    name_into_(out.right, at(grade_.holding_rights, h));
    return out;
  }

 private:
  const ComponentGrade& grade_;
  NameInto& name_into_;
};

void explain_graded(Graded&& graded, ExplanationSink& sink, const EngineLimits& engine = {}) {
  Reading& read = graded.reading;
  Schema& schema = read.schema;
  // Past the grading the relation matters only for the names of it that
  // no component holds (no join gives it back then), most often none: the
  // list of every name of the file goes.
  std::vector<AttributeId> uncovered = uncovered_ids(graded);
  sink.graded(grading_of(graded, uncovered), RelationNames(schema.names, graded.relation));
  std::vector<AttributeId>().swap(graded.relation);
  const std::size_t n = schema.names.size();
  const std::size_t count = schema.dependencies.count;
  // Which components hold each name: the checks, the repair's growths
  // and the chase read it, and it goes before the normal forms.
  std::optional<ComponentLookup> lookup;
  lookup.emplace(schema.components, n);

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

  sink.begin(ComponentNames(schema.components, name_into), count, read.warnings);
  read.warnings = {};
  // Where each component begins is not told past the warnings, and where
  // each dependency begins not past its own check.
  read.component_at = Positions{};

  // The prover keeps the dependencies; the report and the repair read them
  // there.
  IdSetList unpacked_lefts, unpacked_rights;
  unpack(schema.dependencies, unpacked_lefts, unpacked_rights);
  schema.dependencies = DependencyLog{};
  Prover prover(schema.components, n, std::move(unpacked_lefts), std::move(unpacked_rights), engine, &*lookup,
                sink.wants_derivations());
  const auto left_of = [&](std::size_t k) { return at(prover.lefts(), k); };
  const auto right_of = [&](std::size_t k) { return at(prover.rights(), k); };
  // Lemmas are numbered in the order they are first cited, whether or not
  // the sink names the steps that cite them; the prover's ids are the
  // order it learned them in.
  LemmaNumbers lemma_number;
  const std::vector<std::uint64_t>& lemma_id = lemma_number.ids();  // by number
  const auto number_lemmas = [&](const Proof& proof) {
    for (std::size_t s = 0; s < proof.size(); ++s) {
      const ProofStep step = proof[s];
      if (step.by == ProofStep::By::lemma) lemma_number.add(step.source);
    }
  };
  // A lemma's own steps, named whole: a lemma is written once.
  const auto steps_into = [&](std::vector<DerivationStep>& out, const Proof& proof) {
    number_lemmas(proof);
    out = items_of(DerivationNames(proof, name_into, lemma_number));
  };

  std::vector<std::size_t> lost;
  // The lost dependencies by left side: the first one's index, for
  // closures not to be repeated. Closures are listed while they hold, in
  // all, at most two names per name occurrence of the input plus 2^16:
  // each closure costs the engine about its size to complete and the
  // report a few bytes per name, and a file of many lost dependencies with
  // long closures (a chain whose links each lose one) would otherwise make
  // both grow as the square of the input. Past that, a lost dependency
  // gets no closure (the report says so) and what it misses is read from
  // the check itself, which costs nothing more.
  // Left sides are told apart by class: each dependency's is the first
  // dependency with the same left side, found at the first loss by one
  // sort of the dependencies (a map of left sides took some hundred bytes
  // a lost left side); per class, the first lost one's index, complemented
  // (zero: none lost yet).
  std::vector<std::uint32_t> same_left;
  ZeroedArray<std::uint32_t> first_lost;
  const std::size_t closure_allowance = 2 * name_occurrences(schema.components, prover.lefts(), prover.rights()) +
                                        (std::size_t{1} << 16);
  std::size_t closure_names = 0;
  constexpr std::uint32_t kUnlisted = UINT32_MAX - 1;  // a left side whose closure was not listed
  if (count >= kUnlisted) throw std::length_error("more than 4294967293 dependencies");
  bool preserved = true;
  DependencyExplanation e;
  Proof proof;
  std::vector<AttributeId> z, missing;
  for (std::size_t k = 0; k < count; ++k) {
    const auto left = left_of(k), right = right_of(k);
    e.index = k;
    e.at = read.dependency_at[k];
    e.closure.clear();
    e.missing.clear();
    e.closure_of.reset();
    e.closure_listed = true;
    if (std::includes(left.begin(), left.end(), right.begin(), right.end())) {
      e.status = Status::trivial;
    } else if (const auto c = lookup->one_holding(schema.components, left, right)) {
      e.status = Status::inside;
      e.component = *c;
    } else if (prover.derive(k, proof)) {
      e.status = Status::derived;
      number_lemmas(proof);
    } else {
      e.status = Status::lost;
      preserved = false;
      // What is missing is what the check could not reach. A closure is
      // listed once per left side: the report gives it once (closure_of).
      missing.clear();
      for (AttributeId y : right)
        if (!prover.reached(y)) missing.push_back(y);
      name_into(e.missing, missing);
      if (same_left.empty()) {
        same_left = first_equal(count, [&](std::uint32_t a, std::uint32_t b) {
          const auto x = left_of(a), y = left_of(b);
          return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
        });
        first_lost = ZeroedArray<std::uint32_t>(count);
      }
      std::uint32_t& first = first_lost[same_left[k]];
      const bool fresh = first == 0;
      if (fresh) first = ~(closure_names >= closure_allowance ? kUnlisted : static_cast<std::uint32_t>(k));
      if (~first == kUnlisted) {
        e.closure_listed = false;
      } else if (!fresh) {
        e.closure_of = ~first;
      } else {
        prover.closure(z);
        std::sort(z.begin(), z.end());
        closure_names += z.size();
        name_into(e.closure, z);
      }
      lost.push_back(k);
    }
    if (e.status != Status::derived) proof.clear();
    // The sides are named once the check is done: a side as long as the
    // file is then not held beside the check's own state.
    name_into(e.left, left);
    name_into(e.right, right);
    sink.dependency(e, DerivationNames(proof, name_into, lemma_number));
    // Room is kept from one dependency to the next, but not a proof's or a
    // side's as large as the file: a later one that needs it again makes
    // it anew at a cost in its own size.
    proof.release_if_large();
    release_if_large(e.left);
    release_if_large(e.right);
    release_if_large(e.closure);
  }

  // The lemmas cited, and those their proofs cite, in number order.
  Lemma lemma;
  std::vector<AttributeId> lemma_left, lemma_right;
  for (std::size_t number = 0; number < lemma_id.size(); ++number) {
    prover.lemma(lemma_id[number], lemma_left, lemma_right, proof);
    name_into(lemma.left, lemma_left);
    name_into(lemma.right, lemma_right);
    steps_into(lemma.steps, proof);
    proof.release_if_large();
    sink.lemma(number, lemma);
    release_if_large(lemma.steps);
  }
  // No proof is asked for past here: the engine's state goes before the
  // repair, the chase and the normal forms build theirs, and so does what
  // the proofs were written from (one dependency's names and steps can be
  // as large as the file).
  prover.finish();
  lookup->tests_done();
  e = DependencyExplanation{};
  lemma = Lemma{};
  proof = {};
  z = {};
  missing = {};
  same_left = {};
  first_lost = {};
  sorted = {};
  read.dependency_at = Positions{};

  // The repair: X ∪ Y for each lost X -> Y, unless a component added for an
  // earlier one saves it already. Testing that costs a growth each: the
  // growths together may take a few times the work of reading the input,
  // and past that (or a few hundred lost dependencies) every one gets its
  // component. A repair is then larger than it need be, never wrong.
  constexpr std::size_t kTested = 256;
  // The components added, each once, in the order they were first added:
  // ids in one list (a file of many lost dependencies adds as many
  // components), named only while a sink is told of them.
  IdSetList added;
  const IdSetList& lefts = prover.lefts();
  const IdSetList& rights = prover.rights();
  const auto both_of = [&](std::size_t k, std::vector<AttributeId>& both) {
    both.clear();
    std::set_union(at(lefts, k).begin(), at(lefts, k).end(), at(rights, k).begin(), at(rights, k).end(),
                   std::back_inserter(both));
  };
  std::vector<AttributeId> both;
  if (lost.size() > kTested) {
    // Every lost dependency adds its component, each once: equal ones are
    // found by a sort of the lost dependencies by X ∪ Y, read from the
    // dependencies themselves, so no component is held twice.
    const std::vector<std::uint32_t> first = first_equal(lost.size(), [&](std::uint32_t i, std::uint32_t j) {
      return union_before(at(lefts, lost[i]), at(rights, lost[i]), at(lefts, lost[j]), at(rights, lost[j]));
    });
    for (std::size_t i = 0; i < lost.size(); ++i)
      if (first[i] == i) {
        both_of(lost[i], both);
        append(added, both);
      }
  } else if (!lost.empty()) {
    Growth growth(schema.components, lookup->holding_index(), lefts, rights, n, one_name_classes(lefts, rights, n));
    growth.set_budget(4 * name_occurrences(schema.components, lefts, rights) + 4096);
    std::vector<char> in(n, 0);
    for (std::size_t k : lost) {
      const auto left = at(lefts, k), right = at(rights, k);
      if (size(added) != 0 && !growth.exhausted()) {
        growth.grow(left, &right, added);
        for (AttributeId id : growth.z()) in[id] = 1;
        const bool saved = std::all_of(right.begin(), right.end(), [&](AttributeId y) { return in[y] != 0; });
        for (AttributeId id : growth.z()) in[id] = 0;
        if (saved) continue;
      }
      both_of(k, both);
      bool held = false;
      for (std::size_t r = 0; r < size(added) && !held; ++r)
        held = std::equal(at(added, r).begin(), at(added, r).end(), both.begin(), both.end());
      if (!held) append(added, both);
    }
  }
  const auto repair_named = [&] {
    std::vector<Names> repair(size(added));
    for (std::size_t r = 0; r < size(added); ++r) name_into(repair[r], at(added, r));
    return repair;
  };
  sink.decided(preserved, repair_named());
  ComponentNormalForms named;
  const auto violation = [&](const std::optional<Violation>& v) -> std::optional<NamedViolation> {
    if (!v) return std::nullopt;
    NamedViolation out;
    name_into(out.left, v->left);
    name_into(out.right, v->right);
    return out;
  };
  const auto name_grade = [&](const ComponentGrade& g) {
    named.keys.resize(g.keys.size());
    for (std::size_t k = 0; k < g.keys.size(); ++k) name_into(named.keys[k], g.keys[k]);
    named.keys_complete = g.keys_complete;
    std::vector<AttributeId> prime;
    for (const auto& key : g.keys) prime.insert(prime.end(), key.begin(), key.end());
    make_set(prime);
    name_into(named.prime, prime);
    named.bcnf = g.bcnf;
    named.third = g.third;
    named.bcnf_violation = violation(g.bcnf_violation);
    named.third_violation = violation(g.third_violation);
    named.bcnf_violating.assign(g.bcnf_violating.begin(), g.bcnf_violating.end());
    named.third_violating.assign(g.third_violating.begin(), g.third_violating.end());
    named.violating_complete = g.violating_complete;
    named.holding_complete = g.holding_complete;
    named.holding_bcnf.assign(g.holding_bcnf.begin(), g.holding_bcnf.end());
    named.holding_third.assign(g.holding_third.begin(), g.holding_third.end());
    named.holding_violating_complete = g.holding_violating_complete;
  };
  // The repair's components graded as the file's are: a component that
  // saves a dependency may break BCNF, which is the price of preserving it
  // (a grader of its own, with its own budget in the repair's size).
  if (size(added) != 0) {
    grade_each(added, n, prover.lefts(), prover.rights(), [&](std::size_t r, const ComponentGrade& g) {
      name_grade(g);
      sink.repair_normal_form(r, named, HeldNames(g, name_into));
    });
  }
  // (The schema's own dependencies went to the prover.) A relation that no
  // join of the components can give back needs no chase.
  JoinResult joined;
  joined.uncovered = std::move(uncovered);
  if (joined.uncovered.empty() || size(schema.components) == 0) {
    // A lossy tableau is given whole up to two cells per name occurrence
    // (an occurrence takes at least a name's byte and a separator's, a
    // cell two to eight bytes of a report) and 4096 cells more, so that
    // every textbook tableau is shown and no tableau adds more than about
    // eight bytes per input byte; a larger one is counted.
    JoinLimits limits;
    limits.max_cells = std::min(limits.max_cells,
                                2 * name_occurrences(schema.components, prover.lefts(), prover.rights()) + 4096);
    joined = chase(schema.components, n, prover.lefts(), prover.rights(), limits, &lookup->holding_index());
    // The tableau to start from, and the steps' changes to it, within the
    // same allowance.
    joined.replay = replay_chase(schema.components, n, prover.lefts(), prover.rights(), joined, limits.max_cells);
    // A lossy tableau is shown in the replay's values, those its steps
    // speak of (moved there: a tableau may be large).
    if (joined.replay.given && joined.answer == JoinResult::Answer::lossy) {
      joined.tableau = std::move(joined.replay.end);
      joined.replay.end.clear();
    }
  } else {
    joined.answer = JoinResult::Answer::lossy;
  }
  {
    Names columns;
    if (!joined.tableau.empty() || joined.replay.given) {
      columns.reserve(n);
      for (std::size_t id = 0; id < n; ++id) columns.emplace_back(schema.names[id]);
    }
    sink.join(joined, columns);
  }
  // The tableau, its replay and its columns (a string per name) go before
  // the normal forms build their state.
  joined = JoinResult{};
  lookup.reset();
  grade_each(schema.components, n, prover.lefts(), prover.rights(), [&](std::size_t c, const ComponentGrade& g) {
    name_grade(g);
    sink.normal_form(c, named, HeldNames(g, name_into));
  });
  sink.end(preserved, repair_named());
}

struct Collect : ExplanationSink {
    Explanation out;
    void graded(const Grading& grading, const NameList& relation) override {
      out.grading = grading;
      out.relation = names_of(relation);
    }
    void begin(const ComponentList& components, std::size_t, const std::vector<Warning>& warnings) override {
      out.components = items_of(components);
      out.warnings = warnings;
    }
    void dependency(const DependencyExplanation& d, const StepList& steps) override {
      out.dependencies.push_back(d);
      out.dependencies.back().steps = items_of(steps);
    }
    void lemma(std::size_t, const Lemma& lemma) override { out.lemmas.push_back(lemma); }
    void join(const JoinResult& join, const Names& columns) override {
      out.join = join;
      out.join_columns = columns;
    }
    void normal_form(std::size_t, const ComponentNormalForms& grade, const HeldList& holding) override {
      out.normal_forms.push_back(with_holding(grade, holding));
    }
    void repair_normal_form(std::size_t, const ComponentNormalForms& grade, const HeldList& holding) override {
      out.repair_normal_forms.push_back(with_holding(grade, holding));
    }
    static ComponentNormalForms with_holding(const ComponentNormalForms& grade, const HeldList& holding) {
      ComponentNormalForms whole = grade;
      whole.holding = items_of(holding);
      return whole;
    }
    void end(bool, const std::vector<Names>& repair) override { out.repair = repair; }
};

}  // namespace

void explain(std::string_view input, ExplanationSink& sink, const ReadOptions& read) {
  explain_graded(graded_alone(read_file(input, read)), sink);
}

void explain(std::string_view input, const Assignment& reference, ExplanationSink& sink) {
  explain_graded(graded_against(reference, input), sink);
}

Explanation explain(std::string_view input) { return explain(input, ReadOptions{}); }

Explanation explain(std::string_view input, const ReadOptions& read) { return explain(input, read, EngineLimits{}); }

Explanation explain(std::string_view input, const ReadOptions& read, const EngineLimits& engine) {
  Collect collect;
  explain_graded(graded_alone(read_file(input, read)), collect, engine);
  return std::move(collect.out);
}

Explanation explain(std::string_view input, const Assignment& reference) {
  Collect collect;
  explain(input, reference, collect);
  return std::move(collect.out);
}

}  // namespace fdpreserve
