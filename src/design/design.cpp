// A file's design, named: the reading, then each part of design.hpp on the
// file's ids, graded by the checks the tool grades decompositions with,
// then every list of ids named for the report.

#include "design.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/counted_closure.hpp"
#include "core/interner.hpp"
#include "design/bcnf.hpp"
#include "design/closure_steps.hpp"
#include "design/closure_without.hpp"
#include "design/cover.hpp"
#include "design/synthesis.hpp"
#include "engine.hpp"
#include "grade/comparison.hpp"
#include "grade/grading.hpp"
#include "join.hpp"
#include "normal_forms.hpp"

namespace fdpreserve {

std::string_view kind_name(NamedCoverStep::Kind kind) {
  return kind == NamedCoverStep::Kind::extraneous ? "extraneous" : "redundant";
}

std::string_view kind_name(CoverJudgement::Finding::Kind kind) {
  switch (kind) {
    case CoverJudgement::Finding::Kind::redundant: return "redundant";
    case CoverJudgement::Finding::Kind::extraneous_left: return "extraneous-left";
    case CoverJudgement::Finding::Kind::extraneous_right: return "extraneous-right";
  }
  return "";
}

namespace {

// Names in byte order, as every list of the reports.
class Naming {
 public:
  explicit Naming(const NameTable& names) : names_(names) {}
  Names operator()(std::span<const AttributeId> ids) const {
    Names out;
    out.reserve(ids.size());
    for (AttributeId id : ids) out.emplace_back(names_[id]);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string operator()(AttributeId id) const { return std::string(names_[id]); }
  // Only the names inside each set are sorted; the sets keep the list's order, so an index into
  // the id list still fits the named one.
  std::vector<Names> operator()(const IdSetList& list) const {
    std::vector<Names> out;
    for (std::size_t i = 0; i < size(list); ++i) out.push_back((*this)(at(list, i)));
    return out;
  }
  NamedDependency dependency(std::span<const AttributeId> left, std::span<const AttributeId> right) const {
    return {(*this)(left), (*this)(right)};
  }

 private:
  // Held by reference: the table must outlive the Naming.
  const NameTable& names_;
};

// Whether every dependency of `asked` follows from `given`: a closure each,
// stopped once its right side is held; nothing when the budget ran out.
std::optional<bool> implies_all(const IdSetList& given_lefts, const IdSetList& given_rights, const IdSetList& lefts,
                                const IdSetList& rights, std::size_t names, std::size_t& budget) {
  CountedClosure closure(given_lefts, given_rights, names);
  std::vector<AttributeId> wanted;
  for (std::size_t k = 0; k < size(lefts); ++k) {
    wanted.assign(at(rights, k).begin(), at(rights, k).end());
    if (!closure.close(at(lefts, k), budget, wanted)) return std::nullopt;
    // A close that finishes with names missing settles the answer, so the rest is not tried;
    // nothing is returned only when the budget fails before such a dependency is met.
    if (closure.missing() != 0) return false;
  }
  return true;
}

std::optional<bool> lossless(const IdSetList& components, std::size_t names, const IdSetList& lefts,
                             const IdSetList& rights) {
  // Only a decided chase gives true or false; no components or an undecided chase gives nothing,
  // which keeps lossy apart from not known.
  if (size(components) == 0) return std::nullopt;
  switch (chase(components, names, lefts, rights).answer) {
    case JoinResult::Answer::lossless: return true;
    case JoinResult::Answer::lossy: return false;
    case JoinResult::Answer::undecided:
    case JoinResult::Answer::no_components: break;
  }
  return std::nullopt;
}

// Every component in the form: false at the first that is not, nothing
// when some is undecided and none breaks it.
std::optional<bool> every_in_form(const IdSetList& components, std::size_t names, const IdSetList& lefts,
                                  const IdSetList& rights, bool bcnf) {
  std::optional<bool> all = true;
  grade_each(components, names, lefts, rights, [&](std::size_t, const ComponentGrade& g) {
    const std::optional<bool>& in = bcnf ? g.bcnf : g.third;
    // False is final, but nothing can still turn into false, since an empty optional equals
    // neither bool: grades true, nothing, false leave `all` true, nothing, false in turn. With no
    // components it stays true, so callers ask only about a list that has some.
    if (all == false) return;
    if (in == false) all = false;
    else if (!in) all = std::nullopt;
  });
  return all;
}

std::vector<bool> preserved(const NameTable& names, const IdSetList& components, const IdSetList& lefts,
                            const IdSetList& rights) {
  Schema decomposition;
  decomposition.names = names;
  decomposition.components = components;
  return preserved_each(decomposition, lefts, rights);
}

ReadFile read_or_throw(std::string_view input, const ReadOptions& read) { return read_file(input, read); }

}  // namespace

Names names_of_list(std::string_view list) {
  Names names;
  if (list.empty()) return names;
  // Each comma ends a name and the rest after the last comma is one more, even when empty: "A,,B"
  // gives A, an empty name and B, and "A," gives A and an empty name. Spaces are kept as part of a
  // name.
  for (std::size_t from = 0;;) {
    const std::size_t comma = list.find(',', from);
    names.emplace_back(list.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return names;
}

ClosureAnswer closure_of(std::string_view input, const Names& start, const ReadOptions& read) {
  Graded graded = graded_alone(read_or_throw(input, read));
  Reading& reading = graded.reading;
  const NameTable& table = reading.schema.names;
  IdSetList lefts, rights;
  unpack(reading.schema.dependencies, lefts, rights);
  Interner index = interner_of(table);
  ClosureAnswer out;
  out.start = start;
  std::sort(out.start.begin(), out.start.end());
  // unique drops only neighbours, so the sort has to come first; a repeated name would otherwise
  // be reported twice.
  out.start.erase(std::unique(out.start.begin(), out.start.end()), out.start.end());
  std::vector<AttributeId> ids;
  for (const std::string& name : out.start) {
    const AttributeId id = intern(index, name);
    // Interning gives a name the table lacks an id at or past its size. Such an id has no place in
    // the closure's arrays or in `named`, so the name is set aside as text.
    if (id >= table.size()) out.unknown.push_back(name);
    else ids.push_back(id);
  }
  const ClosureSteps steps = closure_steps(lefts, rights, table.size(), ids, cover_budget(lefts, rights));
  const Naming named(table);
  out.closure = named(steps.closure);
  // No dependency mentions an unknown name, so it adds nothing but itself to the closure. It joins
  // after the naming, and the list is sorted again to restore byte order.
  out.closure.insert(out.closure.end(), out.unknown.begin(), out.unknown.end());
  std::sort(out.closure.begin(), out.closure.end());
  out.complete = steps.complete;
  // One index, step.dependency, serves the unpacked lists and dependency_at alike, so the three
  // must stay in the same order.
  for (const ClosureStep& step : steps.steps)
    out.steps.push_back({step.dependency, reading.dependency_at[step.dependency], named(at(lefts, step.dependency)),
                         named(at(rights, step.dependency)), named(step.added)});
  return out;
}

Design design(std::string_view input, const ReadOptions& read) {
  Graded graded = graded_alone(read_or_throw(input, read));
  Reading& reading = graded.reading;
  const NameTable& table = reading.schema.names;
  const std::size_t n = table.size();
  IdSetList lefts, rights;
  unpack(reading.schema.dependencies, lefts, rights);
  const Naming named(table);
  Design out;
  out.relation.reserve(graded.relation.size());
  for (AttributeId id : graded.relation) out.relation.emplace_back(table[id]);
  out.warnings = std::move(reading.warnings);
  // Each part is given a budget of its own, of the same size: the whole
  // design costs a few times one part.
  const std::size_t budget = cover_budget(lefts, rights);

  // The default options merge dependencies with equal left sides and take the budget from
  // cover_budget. The cover may be cut short, yet it stays usable by the parts below because it is
  // equivalent at every stage.
  const MinimalCover cover = minimal_cover(lefts, rights, n);
  for (std::size_t d = 0; d < size(cover.lefts); ++d)
    out.cover.push_back(named.dependency(at(cover.lefts, d), at(cover.rights, d)));
  // A redundant step takes no name from the left side, and its `removed` is just id 0, which can
  // be a real name; an empty string is given instead.
  for (const CoverStep& step : cover.steps)
    out.cover_steps.push_back({step.kind == CoverStep::Kind::extraneous ? NamedCoverStep::Kind::extraneous
                                                                         : NamedCoverStep::Kind::redundant,
                               named(step.left), named(step.right),
                               step.kind == CoverStep::Kind::extraneous ? named(step.removed) : std::string(),
                               named(step.closure)});
  out.cover_steps_unlisted = cover.unlisted;
  out.cover_complete = cover.complete;
  {
    // `left` is the budget remaining, shared by both directions. The second is skipped once the
    // first has failed, and when neither fails but one is undecided, cover_equivalent is not set.
    std::size_t left = budget;
    const std::optional<bool> one = implies_all(cover.lefts, cover.rights, lefts, rights, n, left);
    const std::optional<bool> other =
        one == false ? std::optional<bool>(false) : implies_all(lefts, rights, cover.lefts, cover.rights, n, left);
    if (one == false || other == false) out.cover_equivalent = false;
    else if (one && other) out.cover_equivalent = true;
  }

  // The synthesis starts from the cover, not the file's list, while its grades below are taken
  // under the file's own dependencies.
  const Synthesis synthesis = synthesize_third(cover.lefts, cover.rights, graded.relation, n, budget);
  out.synthesis = named(synthesis.components);
  out.synthesis_from = synthesis.from;
  if (synthesis.key_added) out.key_added = named(*synthesis.key_added);
  for (const std::vector<AttributeId>& c : synthesis.dropped) out.synthesis_dropped.push_back(named(c));
  out.synthesis_complete = synthesis.complete;
  if (size(synthesis.components) != 0) {
    const std::vector<bool> kept = preserved(table, synthesis.components, lefts, rights);
    out.synthesis_grade.preserves = std::all_of(kept.begin(), kept.end(), [](bool b) { return b; });
    out.synthesis_grade.lossless = lossless(synthesis.components, n, lefts, rights);
    out.synthesis_grade.normal_form = every_in_form(synthesis.components, n, lefts, rights, false);
  }

  const BcnfDecomposition bcnf = decompose_bcnf(graded.relation, n, lefts, rights, budget);
  out.bcnf = named(bcnf.components);
  for (const BcnfSplit& split : bcnf.splits)
    out.bcnf_splits.push_back(
        {named(split.component), named.dependency(split.left, split.right), named(split.first), named(split.second)});
  for (const std::vector<AttributeId>& c : bcnf.dropped) out.bcnf_dropped.push_back(named(c));
  out.bcnf_splits_unlisted = bcnf.unlisted;
  out.bcnf_complete = bcnf.complete;
  if (size(bcnf.components) != 0) {
    out.bcnf_grade.lossless = lossless(bcnf.components, n, lefts, rights);
    out.bcnf_grade.normal_form = every_in_form(bcnf.components, n, lefts, rights, true);
    // Asked about the cover rather than the file's list, so that flag d belongs to out.cover[d]
    // and a lost dependency can be copied from there already named.
    const std::vector<bool> kept = preserved(table, bcnf.components, cover.lefts, cover.rights);
    for (std::size_t d = 0; d < kept.size(); ++d)
      if (!kept[d]) out.bcnf_lost.push_back(out.cover[d]);
  }
  return out;
}

namespace {

// The findings of judge_cover, on the file's own dependencies.
class CoverJudge {
 public:
  CoverJudge(const Reading& reading, const IdSetList& lefts, const IdSetList& rights, CoverJudgement& out)
      : reading_(reading), lefts_(lefts), rights_(rights), n_(reading.schema.names.size()),
        named_(reading.schema.names), out_(out), budget_(cover_budget(lefts, rights)), closure_(lefts, rights, n_) {}

  void judge() {
    for (std::size_t k = 0; k < size(lefts_) && out_.complete; ++k) judge(k);
  }

 private:
  using Kind = CoverJudgement::Finding::Kind;

  // The closure of `start` under every dependency but `skip` (SIZE_MAX:
  // none), stopped once `wanted` is held when it is given; false when the
  // budget ran out.
  bool close(std::span<const AttributeId> start, std::size_t skip, std::span<const AttributeId> wanted) {
    // Each call replaces the closure's state: holds and reached speak of the latest start, so an
    // answer must be read before the next close.
    const bool done = closure_.close(start, budget_, wanted, skip);
    if (!done) out_.complete = false;
    return done;
  }

  bool holds_all(std::span<const AttributeId> names) const {
    return std::all_of(names.begin(), names.end(), [&](AttributeId a) { return closure_.holds(a); });
  }

  // A finding is listed with the closure that shows it while the report's
  // bound holds (two names per name occurrence, plus 2^16); past it, it is
  // counted.
  void find(Kind kind, std::size_t k, std::string name, std::span<const AttributeId> start, std::size_t skip) {
    // Tested before the closure is taken, so a finding that is only counted costs no further
    // budget.
    if (shown_ >= allowance_) {
      ++out_.unlisted_findings;
      return;
    }
    // The closure that proved the finding may have stopped at the wanted names; it is taken again
    // with none wanted, so that the one shown is whole.
    if (!close(start, skip, {})) return;
    std::vector<AttributeId> reached = closure_.reached();
    shown_ += reached.size();
    out_.findings.push_back({kind, k, reading_.dependency_at[k], named_(at(lefts_, k)), named_(at(rights_, k)),
                             std::move(name), named_(reached)});
  }

  void judge(std::size_t k) {
    const auto left = at(lefts_, k), right = at(rights_, k);
    if (!close(left, k, right)) return;
    // Under A -> B, B -> C, A -> C the last is redundant: without it A still reaches C through B.
    // The return spares the right-side tests, where each name would be found extraneous for the
    // same reason.
    if (holds_all(right)) {
      find(Kind::redundant, k, {}, left, k);
      return;
    }
    std::vector<AttributeId> start;
    // Each name is tried against the left side as written, with nothing removed in between, so
    // findings need not hold together: with A -> B, B -> A and AB -> C, both A and B are found in
    // the last, but only one can go.
    for (AttributeId b : left) {
      start.clear();
      for (AttributeId a : left)
        if (a != b) start.push_back(a);
      // The dependency itself stays in force here. For AB -> C with A -> B, A reaches B and then C
      // by AB -> C, so B is extraneous; skipping the dependency would stop at A, B and miss it.
      if (!close(start, SIZE_MAX, right)) return;
      if (holds_all(right)) find(Kind::extraneous_left, k, named_(b), start, SIZE_MAX);
    }
    // a is extraneous on the right when X -> Y - a, with the others, still
    // gives a: the closure of X ∪ (Y - a) under the others.
    for (AttributeId a : right) {
      start.assign(left.begin(), left.end());
      for (AttributeId b : right)
        if (b != a) start.push_back(b);
      // For A -> BC with B -> C, testing C starts from A, B and reaches C, while testing B starts
      // from A, C and does not reach B. With a single name on the right this repeats the
      // redundancy test, which has already failed.
      if (!close(start, k, std::span<const AttributeId>(&a, 1))) return;
      if (closure_.holds(a)) find(Kind::extraneous_right, k, named_(a), start, k);
    }
  }

  const Reading& reading_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  // Members are initialised in declaration order: closure_ is built with n_, and allowance_ reads
  // lefts_ and rights_, so these must stay declared before them.
  std::size_t n_;
  Naming named_;
  CoverJudgement& out_;
  std::size_t budget_;
  std::size_t allowance_ = 2 * (lefts_.ids.size() + rights_.ids.size()) + (std::size_t{1} << 16);
  std::size_t shown_ = 0;
  ClosureWithout closure_;
};

}  // namespace

CoverJudgement judge_cover(std::string_view input, const Assignment& reference) {
  const Assignment::Data& data = reference.data();
  // The file's own dependencies are what is judged here.
  ReadFile file = read_against(reference, input, false);
  Reading& reading = file.reading;
  CoverJudgement out;
  out.comparison = compare_dependencies(reading.schema, reading.dependency_at, data.reading.schema,
                                        data.reading.dependency_at);
  IdSetList lefts, rights;
  unpack(reading.schema.dependencies, lefts, rights);
  // Findings rest on the file's dependencies alone and the reference enters only the comparison,
  // so a list equivalent to the reference can still have findings, and one that differs may have
  // none.
  CoverJudge(reading, lefts, rights, out).judge();
  out.warnings = std::move(reading.warnings);
  return out;
}

}  // namespace fdpreserve
