// The design half's JSON objects: a file's design (--design --json), a
// closure (--closure --json), and a file's cover judged against a
// reference (--design --against --json). One object a line, as the report.

#include <optional>

#include "report.hpp"
#include "report/design_input.hpp"
#include "report/json_parts.hpp"

namespace fdpreserve {

using namespace reporting;

namespace {

// Writes the comma itself, so it must follow a member already in the object; begin_object provides
// the opening for that. The name goes in unescaped, which suits the plain literals passed here.
// Nested objects spell out their keys by hand because their first member takes no comma.
void append_member(std::string& out, const char* member) {
  out += ",\"";
  out += member;
  out += "\":";
}

// An empty optional becomes null, which keeps "not decided" apart from a decided false.
void append_answer(std::string& out, const std::optional<bool>& answer) {
  out += answer ? (*answer ? "true" : "false") : "null";
}

void append_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

void append_lists(std::string& out, const std::vector<Names>& lists) {
  append_json_array(out, lists, append_json_names);
}

// Leaves the object open; append_dependencies adds the closing brace.
void append_sides(std::string& out, const Names& left, const Names& right) {
  out += "{\"left\":";
  append_json_names(out, left);
  out += ",\"right\":";
  append_json_names(out, right);
}

void append_dependencies(std::string& out, const std::vector<NamedDependency>& dependencies) {
  append_json_array(out, dependencies, [](std::string& to, const NamedDependency& d) {
    append_sides(to, d.left, d.right);
    to += '}';
  });
}

// Returns an unclosed object. Each builder below appends its members and then ends with the brace
// and the line break.
std::string begin_object(std::string_view file) {
  std::string out;
  append_json_opening(out, file);
  return out;
}

}  // namespace

// Writes the cover first, then the synthesis and the BCNF decomposition, since synthesis_from
// refers to the cover by index and both input texts are made with it.
std::string design_json(std::string_view file, const Design& d) {
  std::string out = begin_object(file);
  append_member(out, "relation");
  append_json_names(out, d.relation);
  append_member(out, "warnings");
  out += json_warnings(d.warnings);

  append_member(out, "cover");
  append_dependencies(out, d.cover);
  append_member(out, "cover_steps");
  append_json_array(out, d.cover_steps, [](std::string& to, const NamedCoverStep& step) {
    to += "{\"step\":";
    append_json_string(to, kind_name(step.kind));
    to += ",\"left\":";
    append_json_names(to, step.left);
    to += ",\"right\":";
    append_json_string(to, step.right);
    // An extraneous step takes one name off the left side and tells which; for the other kind the
    // whole dependency goes, so there is no name to give.
    if (step.kind == NamedCoverStep::Kind::extraneous) {
      to += ",\"removed\":";
      append_json_string(to, step.removed);
    }
    to += ",\"closure\":";
    append_json_names(to, step.closure);
    to += '}';
  });
  // Counts the steps left out of the array above, so 0 means that the list is whole.
  append_member(out, "cover_steps_unlisted");
  append_number(out, d.cover_steps_unlisted);
  append_member(out, "cover_complete");
  append_bool(out, d.cover_complete);
  append_member(out, "cover_equivalent");
  // May be null, unlike cover_complete, which is a plain boolean.
  append_answer(out, d.cover_equivalent);

  append_member(out, "synthesis");
  append_lists(out, d.synthesis);
  append_member(out, "synthesis_from");
  // Runs parallel to synthesis: entry i is the zero-based index in cover of the dependency that
  // component i came from, or null when it came from none. Two components, one from the first
  // dependency and one an added key, give [0,null].
  append_json_array(out, d.synthesis_from, [](std::string& to, const auto& from) {
    if (from) append_number(to, *from);
    else to += "null";
  });
  append_member(out, "key_added");
  // Null says that no key had to be added, which an empty array would not make clear.
  if (d.key_added) append_json_names(out, *d.key_added);
  else out += "null";
  append_member(out, "synthesis_dropped");
  append_lists(out, d.synthesis_dropped);
  append_member(out, "synthesis_complete");
  append_bool(out, d.synthesis_complete);
  append_member(out, "synthesis_grade");
  out += "{\"preserves\":";
  append_answer(out, d.synthesis_grade.preserves);
  out += ",\"lossless\":";
  append_answer(out, d.synthesis_grade.lossless);
  // The same normal_form field is written as "third" for the synthesis and as "bcnf" for the
  // decomposition, as each is graded against its own normal form.
  out += ",\"third\":";
  append_answer(out, d.synthesis_grade.normal_form);
  out += '}';
  append_member(out, "synthesis_input");
  // The multi-line input text is carried as one JSON string, so its line breaks must be escaped
  // for the object to stay on one line. The cover stands in it for the file's own dependencies.
  append_json_string(out, as_input(d.synthesis, d.cover));

  append_member(out, "bcnf");
  append_lists(out, d.bcnf);
  append_member(out, "bcnf_splits");
  append_json_array(out, d.bcnf_splits, [](std::string& to, const NamedSplit& split) {
    to += "{\"component\":";
    append_json_names(to, split.component);
    to += ",\"left\":";
    append_json_names(to, split.violation.left);
    to += ",\"right\":";
    append_json_names(to, split.violation.right);
    to += ",\"into\":";
    // Builds a temporary list of the two parts, so "into" has two elements for each split.
    append_lists(to, {split.first, split.second});
    to += '}';
  });
  append_member(out, "bcnf_splits_unlisted");
  append_number(out, d.bcnf_splits_unlisted);
  append_member(out, "bcnf_dropped");
  append_lists(out, d.bcnf_dropped);
  append_member(out, "bcnf_complete");
  append_bool(out, d.bcnf_complete);
  append_member(out, "bcnf_grade");
  // Has no "preserves" member, unlike the synthesis grade; the dependencies that the decomposition
  // loses are listed in bcnf_lost instead.
  out += "{\"lossless\":";
  append_answer(out, d.bcnf_grade.lossless);
  out += ",\"bcnf\":";
  append_answer(out, d.bcnf_grade.normal_form);
  out += '}';
  append_member(out, "bcnf_lost");
  append_dependencies(out, d.bcnf_lost);
  append_member(out, "bcnf_input");
  append_json_string(out, as_input(d.bcnf, d.cover));
  out += "}\n";
  return out;
}

// The steps stay in the order given, each with the dependency used, its place in the file and the
// names it added. Names asked for that the file doesn't mention go to "unknown".
std::string closure_json(std::string_view file, const ClosureAnswer& c) {
  std::string out = begin_object(file);
  append_member(out, "start");
  append_json_names(out, c.start);
  append_member(out, "unknown");
  append_json_names(out, c.unknown);
  append_member(out, "closure");
  append_json_names(out, c.closure);
  append_member(out, "steps");
  append_json_array(out, c.steps, [](std::string& to, const NamedClosureStep& step) {
    // Leaves the object open, so that the lambda can add its own member and close it.
    append_json_placed(to, step.dependency, step.at, step.left, step.right);
    to += ",\"added\":";
    append_json_names(to, step.added);
    to += '}';
  });
  append_member(out, "complete");
  append_bool(out, c.complete);
  out += "}\n";
  return out;
}

std::string cover_judgement_json(std::string_view file, const CoverJudgement& j, std::string_view reference_file) {
  std::string out = begin_object(file);
  append_member(out, "against");
  append_json_string(out, reference_file);
  append_member(out, "warnings");
  out += json_warnings(j.warnings);
  const DependencyComparison& c = j.comparison;
  append_member(out, "dependencies");
  // Says more than the boolean after it: the answer can be same, equivalent, changed, none or
  // undecided.
  append_json_string(out, answer_name(c.answer));
  append_member(out, "equivalent");
  append_bool(out, j.equivalent());
  // The pairs hold pointers so that the lists aren't copied; they stay valid because c refers into
  // j, which outlives the loop. Both pairs get the same type, as the literals decay to character
  // pointers.
  for (const auto& [member, list] : {std::pair{"file_only", &c.file_only}, std::pair{"reference_only", &c.reference_only}}) {
    append_member(out, member);
    append_json_array(out, *list, append_json_difference);
  }
  append_member(out, "unlisted");
  append_number(out, c.unlisted);
  append_member(out, "minimal");
  append_bool(out, j.minimal());
  append_member(out, "findings");
  append_json_array(out, j.findings, [](std::string& to, const CoverJudgement::Finding& f) {
    append_json_placed(to, f.index, f.at, f.left, f.right);
    to += ",\"kind\":";
    append_json_string(to, kind_name(f.kind));
    // A redundant finding concerns the whole dependency; the two extraneous kinds concern one name
    // on a side.
    if (f.kind != CoverJudgement::Finding::Kind::redundant) {
      to += ",\"name\":";
      append_json_string(to, f.name);
    }
    to += ",\"closure\":";
    append_json_names(to, f.closure);
    to += '}';
  });
  append_member(out, "findings_unlisted");
  append_number(out, j.unlisted_findings);
  append_member(out, "complete");
  // The comparison and the search for findings can each be cut short, so both have to be complete.
  append_bool(out, j.complete && c.complete);
  out += "}\n";
  return out;
}

std::string keys_json(std::string_view file, const KeyAnswer& k) {
  std::string out = begin_object(file);
  append_member(out, "relation");
  append_json_names(out, k.relation);
  append_member(out, "keys");
  append_lists(out, k.keys);
  append_member(out, "complete");
  // When false, the relation may have more keys than those listed.
  append_bool(out, k.complete);
  out += "}\n";
  return out;
}

// Takes the components of the file as its claimed keys and gives each a verdict, then lists the
// keys found that the file lacks.
std::string key_judgement_json(std::string_view file, const KeyJudgement& j, std::string_view reference_file) {
  std::string out = begin_object(file);
  append_member(out, "against");
  append_json_string(out, reference_file);
  append_member(out, "warnings");
  out += json_warnings(j.warnings);
  append_member(out, "relation");
  append_json_names(out, j.relation);
  append_member(out, "listed");
  append_json_array(out, j.listed, [](std::string& to, const KeyJudgement::Listed& l) {
    to += "{\"index\":";
    append_number(to, l.index);
    to += ",\"line\":";
    append_number(to, l.at.line);
    to += ",\"column\":";
    append_number(to, l.at.column);
    to += ",\"key\":";
    append_json_names(to, l.key);
    to += ",\"verdict\":";
    append_json_string(to, verdict_name(l.verdict));
    to += ",\"closure\":";
    append_json_names(to, l.closure);
    to += ",\"lacking\":";
    append_json_names(to, l.lacking);
    to += ",\"name\":";
    // Neither verdict blames a single attribute, so the name is null; the member is still written
    // to give each entry the same shape. Otherwise it is the attribute that can go or the one
    // outside the relation.
    if (l.verdict == KeyJudgement::Listed::Verdict::key || l.verdict == KeyJudgement::Listed::Verdict::not_superkey)
      to += "null";
    else append_json_string(to, l.name);
    to += '}';
  });
  append_member(out, "missing");
  append_lists(out, j.missing);
  append_member(out, "complete");
  append_bool(out, j.complete);
  append_member(out, "right");
  // Stands apart from "complete": one judges the file's list, the other tells whether the search
  // for keys was finished.
  append_bool(out, j.right());
  out += "}\n";
  return out;
}

}  // namespace fdpreserve
