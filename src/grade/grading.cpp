// Each step here is a pass over what was read (the names, the components'
// ids, the dependencies' ids) or a sort of the distinct names: linear in
// the input, but for the sort. Comparing the dependencies by meaning has
// its own budget (comparison.hpp).

#include "grade/grading.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/interner.hpp"
#include "core/reintern.hpp"
#include "format/warning_kinds.hpp"
#include "grade/comparison.hpp"

namespace fdpreserve {
namespace {

// The names of ids, in id order: the order in which the file first names
// them (no sort: the relation of a large file is every name it holds).
Names names_of(const NameTable& table, const std::vector<AttributeId>& ids) {
  Names out;
  out.reserve(ids.size());
  for (AttributeId id : ids) out.emplace_back(table[id]);
  return out;
}

// Every id that a component or a dependency holds, sorted.
std::vector<AttributeId> named_ids(const Schema& schema) {
  std::vector<bool> in(schema.names.size(), false);
  for (AttributeId id : schema.components.ids) in[id] = true;
  DependencyCursor cursor = begin(schema.dependencies);
  std::vector<AttributeId> left, right;
  while (next(cursor, left, right))
    for (const auto* side : {&left, &right})
      for (AttributeId id : *side) in[id] = true;
  std::vector<AttributeId> out;
  for (std::size_t id = 0; id < in.size(); ++id)
    if (in[id]) out.push_back(static_cast<AttributeId>(id));
  return out;
}

// A reference must be read as its writer meant it: every file is graded
// against what was read of it.
std::vector<std::string> problems_of(const Reading& reading) {
  std::vector<std::string> out;
  for (const Warning& w : reading.warnings) {
    if (!changes_reading(w.kind) || w.kind == name_of(WarningKind::nothing_to_check) ||
        w.kind == name_of(WarningKind::empty)) continue;
    const std::string where =
        w.at.line == 0 ? std::string() : "line " + std::to_string(w.at.line) + ", column " + std::to_string(w.at.column) + ": ";
    out.push_back(where + w.kind + ": " + w.message);
  }
  if (reading.schema.dependencies.count == 0)
    out.push_back(
        "it holds no dependency: a reference is written like the files it grades, the relation's attributes on "
        "the first line (or the components of a model answer, one per line), then an empty line, then the "
        "dependencies, one per line, as X->Y");
  return out;
}

// Positions of the mended text, as lines of the file.
void renumber(Reading& r, const std::vector<std::size_t>& line_of) {
  const auto map = [&](Position& at) {
    if (at.line > 0 && at.line < line_of.size()) at.line = line_of[at.line];
  };
  r.component_at.each(map);
  r.dependency_at.each(map);
  for (Warning& w : r.warnings) map(w.at);
}

// The ids of `names` in the schema's table, added to it where missing.
std::vector<AttributeId> ids_of(NameTable& table, const Names& names) {
  Interner index = interner_of(table);
  std::vector<AttributeId> out;
  for (const std::string& name : names) out.push_back(intern(index, name));
  table = std::move(index.names);
  return out;
}

}  // namespace

ReadFile read_file(std::string_view text, const ReadOptions& read, const LintOptions& lint) {
  ReadFile out;
  if (!read.as_meant) {
    out.reading = read_with_positions(text, lint);
    return out;
  }
  MeantText meant = read_as_meant(text);
  out.reading = read_with_positions(meant.text, lint);
  renumber(out.reading, meant.line_of);
  out.heading = std::move(meant.relation);
  out.read_as = std::move(meant.readings);
  return out;
}

Assignment::Assignment(std::string_view reference, const ReadOptions& read) : data_(std::make_unique<Data>()) {
  data_->read = read;
  ReadFile file = read_file(reference, read);
  data_->reading = std::move(file.reading);
  data_->problems = problems_of(data_->reading);
  // A heading's names first, as the file has them; then the others in the
  // order the file names them.
  data_->heading = std::move(file.heading);
  const NameTable& table = data_->reading.schema.names;
  std::unordered_set<std::string_view> seen;
  for (const std::string& name : data_->heading)
    if (seen.insert(name).second) data_->relation.push_back(name);
  for (AttributeId id : named_ids(data_->reading.schema))
    if (seen.insert(table[id]).second) data_->relation.push_back(table[id]);
}

Assignment::Assignment(Assignment&&) noexcept = default;
Assignment& Assignment::operator=(Assignment&&) noexcept = default;
Assignment::~Assignment() = default;

const std::vector<std::string>& Assignment::problems() const { return data_->problems; }

Graded graded_alone(ReadFile&& file) {
  Graded out;
  out.relation = named_ids(file.reading.schema);
  if (!file.heading.empty()) {
    // A heading's names first, as the file has them.
    std::vector<AttributeId> heading = ids_of(file.reading.schema.names, file.heading);
    std::vector<bool> in_heading(file.reading.schema.names.size(), false);
    for (AttributeId id : heading) in_heading[id] = true;
    for (AttributeId id : out.relation)
      if (!in_heading[id]) heading.push_back(id);
    out.relation = std::move(heading);
  }
  out.reading = std::move(file.reading);
  out.read_as = std::move(file.read_as);
  return out;
}

ReadFile read_against(const Assignment& assignment, std::string_view text, bool against) {
  const Assignment::Data& reference = assignment.data();
  if (!reference.problems.empty()) throw std::invalid_argument("the reference cannot be graded against");
  LintOptions options;
  options.against = against;
  options.relation = &reference.relation;
  return read_file(text, reference.read, options);
}

Graded graded_against(const Assignment& assignment, std::string_view text) {
  const Assignment::Data& reference = assignment.data();
  ReadFile read = read_against(assignment, text);
  Reading& file = read.reading;

  Graded out;
  out.read_as = std::move(read.read_as);
  out.comparison = compare_dependencies(file.schema, file.dependency_at, reference.reading.schema,
                                        reference.reading.dependency_at);
  Interner names;
  Reading& joined = out.reading;
  // The file's components, in the table both share.
  {
    Reinterned joined_id(file.schema.names, names);
    std::vector<AttributeId> set;
    for (std::size_t c = 0; c < size(file.schema.components); ++c) {
      set.clear();
      for (AttributeId id : at(file.schema.components, c)) set.push_back(joined_id(id));
      make_set(set);
      append(joined.schema.components, set);
    }
  }
  // The reference's dependencies.
  Reinterned(reference.reading.schema.names, names)
      .each_dependency(reference.reading.schema.dependencies,
                       [&](const auto& left, const auto& right) { append(joined.schema.dependencies, left, right); });
  // The relation: the reference's names, in the reference's order, found
  // or added in the table; a name added here is in no component and no
  // dependency.
  std::vector<bool> in_relation;
  for (std::string_view name : reference.relation) {
    const AttributeId id = intern(names, name);
    out.relation.push_back(id);
    if (in_relation.size() <= id) in_relation.resize(id + 1, false);
    in_relation[id] = true;
  }
  std::vector<bool> told(names.names.size(), false);
  for (AttributeId id : joined.schema.components.ids)
    if ((id >= in_relation.size() || !in_relation[id]) && !told[id]) {
      told[id] = true;
      out.outside_relation.emplace_back(names.names[id]);
    }
  joined.schema.names = std::move(names.names);
  joined.component_at = std::move(file.component_at);
  joined.dependency_at = reference.reading.dependency_at;
  joined.warnings = std::move(file.warnings);
  return out;
}

std::vector<AttributeId> uncovered_ids(const Graded& graded) {
  const Schema& schema = graded.reading.schema;
  std::vector<bool> covered(schema.names.size(), false);
  for (AttributeId id : schema.components.ids) covered[id] = true;
  std::vector<AttributeId> uncovered;
  for (AttributeId id : graded.relation)
    if (!covered[id]) uncovered.push_back(id);
  return uncovered;
}

Grading grading_of(const Graded& graded, const std::vector<AttributeId>& uncovered) {
  Grading out;
  const Schema& schema = graded.reading.schema;
  out.uncovered = names_of(schema.names, uncovered);
  out.outside_relation = graded.outside_relation;
  const auto reason = [&](std::string_view kind) {
    if (std::find(out.reasons.begin(), out.reasons.end(), kind) == out.reasons.end()) out.reasons.emplace_back(kind);
  };
  for (const Warning& w : graded.reading.warnings)
    if (changes_reading(w.kind)) reason(w.kind);
  if (size(schema.components) == 0 && std::find(out.reasons.begin(), out.reasons.end(), name_of(WarningKind::empty)) == out.reasons.end())
    reason("no-components");
  if (!out.outside_relation.empty()) reason(name_of(WarningKind::not_in_relation));
  out.status = out.reasons.empty() ? FileStatus::graded : FileStatus::check_by_hand;
  out.dependencies = graded.comparison;
  out.read_as = graded.read_as;
  return out;
}

}  // namespace fdpreserve
