// Keys of a relation: listed for a file, and a student's judged against a
// reference. The keys come from the normal forms' grader (every key of a
// component, within its budgets), on the one component that is the whole
// relation; a listed key is judged by closures under the reference's
// dependencies, each paid from the design's budget.

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/counted_closure.hpp"
#include "core/interner.hpp"
#include "design.hpp"
#include "design/cover.hpp"
#include "grade/grading.hpp"
#include "normal_forms.hpp"

namespace fdpreserve {

std::string_view verdict_name(KeyJudgement::Listed::Verdict verdict) {
  using Verdict = KeyJudgement::Listed::Verdict;
  switch (verdict) {
    case Verdict::key: return "key";
    case Verdict::not_superkey: return "not-superkey";
    case Verdict::not_minimal: return "not-minimal";
    case Verdict::outside: return "outside";
  }
  return "";
}

namespace {

// A relation's names as ids of a reading's table: a name no dependency or
// component names gets an id of its own past the table.
struct RelationIds {
  std::vector<AttributeId> ids;
  std::size_t names = 0;  // the relation's ids are below this
  Interner index;         // the table's names, then the relation's others

  std::string name(AttributeId id) const { return std::string(index.names[id]); }
  Names named(std::span<const AttributeId> list) const {
    Names out;
    for (AttributeId id : list) out.push_back(name(id));
    std::sort(out.begin(), out.end());
    return out;
  }
  // The id of a name of the relation; nothing for any other.
  std::optional<AttributeId> find(std::string_view name) {
    const AttributeId id = intern(index, name);
    if (id < names) return id;
    return std::nullopt;
  }
};

RelationIds relation_ids(const NameTable& table, const std::vector<std::string_view>& relation) {
  RelationIds out;
  out.index = interner_of(table);
  for (std::string_view name : relation) out.ids.push_back(intern(out.index, name));
  out.names = out.index.names.size();
  return out;
}

// Every key of the relation, as the grader finds them (sorted ids).
std::vector<std::vector<AttributeId>> keys_of_relation(const std::vector<AttributeId>& relation, std::size_t names,
                                                       const IdSetList& lefts, const IdSetList& rights, bool& complete) {
  std::vector<AttributeId> whole(relation);
  make_set(whole);
  IdSetList one;
  append(one, whole);
  std::vector<std::vector<AttributeId>> keys;
  complete = false;
  grade_each(one, names, lefts, rights, [&](std::size_t, const ComponentGrade& g) {
    keys = g.keys;
    complete = g.keys_complete;
  });
  return keys;
}

}  // namespace

KeyAnswer keys_of(std::string_view input, const ReadOptions& read) {
  Graded graded = graded_alone(read_file(input, read));
  const Schema& schema = graded.reading.schema;
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  KeyAnswer out;
  for (AttributeId id : graded.relation) out.relation.emplace_back(schema.names[id]);
  const std::vector<std::vector<AttributeId>> keys =
      keys_of_relation(graded.relation, schema.names.size(), lefts, rights, out.complete);
  for (const std::vector<AttributeId>& key : keys) {
    Names named;
    for (AttributeId id : key) named.emplace_back(schema.names[id]);
    std::sort(named.begin(), named.end());
    out.keys.push_back(std::move(named));
  }
  return out;
}

KeyJudgement judge_keys(std::string_view input, const Assignment& reference) {
  const Assignment::Data& data = reference.data();
  ReadFile file = read_against(reference, input);
  const Schema& answer = file.reading.schema;

  KeyJudgement out;
  out.relation.assign(data.relation.begin(), data.relation.end());
  out.warnings = std::move(file.reading.warnings);
  const Schema& schema = data.reading.schema;
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  RelationIds relation = relation_ids(schema.names, data.relation);

  std::vector<std::vector<AttributeId>> keys = keys_of_relation(relation.ids, relation.names, lefts, rights, out.complete);
  std::vector<AttributeId> whole(relation.ids);
  make_set(whole);
  CountedClosure closure(lefts, rights, relation.names);
  std::size_t budget = cover_budget(lefts, rights);
  const auto determines = [&](std::span<const AttributeId> start) -> std::optional<bool> {
    if (!closure.close(start, budget, whole)) return std::nullopt;
    return closure.missing() == 0;
  };
  std::vector<std::vector<AttributeId>> listed_keys;
  const std::size_t allowance = 2 * (lefts.ids.size() + rights.ids.size() + whole.size()) + (std::size_t{1} << 16);
  std::size_t shown = 0;
  for (std::size_t c = 0; c < size(answer.components); ++c) {
    KeyJudgement::Listed listed;
    listed.index = c;
    listed.at = c < file.reading.component_at.size() ? file.reading.component_at[c] : Position{};
    std::vector<AttributeId> key;
    for (AttributeId a : at(answer.components, c)) {
      const std::string_view name = answer.names[a];
      listed.key.emplace_back(name);
      const std::optional<AttributeId> found = relation.find(name);
      if (!found) {
        if (listed.verdict == KeyJudgement::Listed::Verdict::key) {
          listed.verdict = KeyJudgement::Listed::Verdict::outside;
          listed.name = std::string(name);
        }
      } else {
        key.push_back(*found);
      }
    }
    std::sort(listed.key.begin(), listed.key.end());
    make_set(key);
    if (listed.verdict == KeyJudgement::Listed::Verdict::key) {
      const std::optional<bool> superkey = determines(key);
      if (!superkey) {
        out.complete = false;
      } else if (!*superkey) {
        listed.verdict = KeyJudgement::Listed::Verdict::not_superkey;
        // What shows it is listed while the report's bound holds (two
        // names per name occurrence of the reference, plus 2^16): a file
        // of many lines would list the relation for each.
        if (shown + whole.size() <= allowance && closure.close(key, budget)) {
          std::vector<AttributeId> reached = closure.reached(), lacking;
          for (AttributeId a : whole)
            if (!closure.holds(a)) lacking.push_back(a);
          shown += reached.size() + whole.size();
          listed.closure = relation.named(reached);
          listed.lacking = relation.named(lacking);
        }
      } else {
        for (std::size_t i = 0; i < key.size(); ++i) {
          std::vector<AttributeId> without(key);
          without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
          const std::optional<bool> still = determines(without);
          if (!still) {
            out.complete = false;
            break;
          }
          if (*still) {
            listed.verdict = KeyJudgement::Listed::Verdict::not_minimal;
            listed.name = relation.name(key[i]);
            if (shown + whole.size() <= allowance) {
              const std::vector<AttributeId> reached = closure.reached();
              shown += reached.size();
              listed.closure = relation.named(reached);
            }
            break;
          }
        }
        if (listed.verdict == KeyJudgement::Listed::Verdict::key) listed_keys.push_back(key);
      }
    }
    out.listed.push_back(std::move(listed));
  }
  std::sort(listed_keys.begin(), listed_keys.end());
  for (const std::vector<AttributeId>& key : keys)
    if (!std::binary_search(listed_keys.begin(), listed_keys.end(), key)) out.missing.push_back(relation.named(key));
  return out;
}

}  // namespace fdpreserve
