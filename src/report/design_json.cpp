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

void append_member(std::string& out, const char* member) {
  out += ",\"";
  out += member;
  out += "\":";
}

void append_answer(std::string& out, const std::optional<bool>& answer) {
  out += answer ? (*answer ? "true" : "false") : "null";
}

void append_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

void append_lists(std::string& out, const std::vector<Names>& lists) {
  out += '[';
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (i) out += ',';
    append_json_names(out, lists[i]);
  }
  out += ']';
}

void append_dependencies(std::string& out, const std::vector<NamedDependency>& dependencies) {
  out += '[';
  for (std::size_t i = 0; i < dependencies.size(); ++i) {
    out += i ? ",{\"left\":" : "{\"left\":";
    append_json_names(out, dependencies[i].left);
    out += ",\"right\":";
    append_json_names(out, dependencies[i].right);
    out += '}';
  }
  out += ']';
}

std::string begin_object(std::string_view file) {
  std::string out = "{\"format\":" + std::to_string(kJsonFormat) + ",\"file\":";
  append_json_string(out, file);
  return out;
}

}  // namespace

std::string design_json(std::string_view file, const Design& d) {
  std::string out = begin_object(file);
  append_member(out, "relation");
  append_json_names(out, d.relation);
  append_member(out, "warnings");
  out += json_warnings(d.warnings);

  append_member(out, "cover");
  append_dependencies(out, d.cover);
  append_member(out, "cover_steps");
  out += '[';
  for (std::size_t i = 0; i < d.cover_steps.size(); ++i) {
    const NamedCoverStep& step = d.cover_steps[i];
    out += i ? ",{\"step\":" : "{\"step\":";
    append_json_string(out, kind_name(step.kind));
    out += ",\"left\":";
    append_json_names(out, step.left);
    out += ",\"right\":";
    append_json_string(out, step.right);
    if (step.kind == NamedCoverStep::Kind::extraneous) {
      out += ",\"removed\":";
      append_json_string(out, step.removed);
    }
    out += ",\"closure\":";
    append_json_names(out, step.closure);
    out += '}';
  }
  out += ']';
  append_member(out, "cover_steps_unlisted");
  append_number(out, d.cover_steps_unlisted);
  append_member(out, "cover_complete");
  append_bool(out, d.cover_complete);
  append_member(out, "cover_equivalent");
  append_answer(out, d.cover_equivalent);

  append_member(out, "synthesis");
  append_lists(out, d.synthesis);
  append_member(out, "synthesis_from");
  out += '[';
  for (std::size_t i = 0; i < d.synthesis_from.size(); ++i) {
    if (i) out += ',';
    if (d.synthesis_from[i]) append_number(out, *d.synthesis_from[i]);
    else out += "null";
  }
  out += ']';
  append_member(out, "key_added");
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
  out += ",\"third\":";
  append_answer(out, d.synthesis_grade.normal_form);
  out += '}';
  append_member(out, "synthesis_input");
  append_json_string(out, as_input(d.synthesis, d.cover));

  append_member(out, "bcnf");
  append_lists(out, d.bcnf);
  append_member(out, "bcnf_splits");
  out += '[';
  for (std::size_t i = 0; i < d.bcnf_splits.size(); ++i) {
    const NamedSplit& split = d.bcnf_splits[i];
    out += i ? ",{\"component\":" : "{\"component\":";
    append_json_names(out, split.component);
    out += ",\"left\":";
    append_json_names(out, split.violation.left);
    out += ",\"right\":";
    append_json_names(out, split.violation.right);
    out += ",\"into\":";
    append_lists(out, {split.first, split.second});
    out += '}';
  }
  out += ']';
  append_member(out, "bcnf_splits_unlisted");
  append_number(out, d.bcnf_splits_unlisted);
  append_member(out, "bcnf_dropped");
  append_lists(out, d.bcnf_dropped);
  append_member(out, "bcnf_complete");
  append_bool(out, d.bcnf_complete);
  append_member(out, "bcnf_grade");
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

std::string closure_json(std::string_view file, const ClosureAnswer& c) {
  std::string out = begin_object(file);
  append_member(out, "start");
  append_json_names(out, c.start);
  append_member(out, "unknown");
  append_json_names(out, c.unknown);
  append_member(out, "closure");
  append_json_names(out, c.closure);
  append_member(out, "steps");
  out += '[';
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const NamedClosureStep& step = c.steps[i];
    if (i) out += ',';
    append_json_placed(out, step.dependency, step.at, step.left, step.right);
    out += ",\"added\":";
    append_json_names(out, step.added);
    out += '}';
  }
  out += ']';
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
  append_json_string(out, answer_name(c.answer));
  append_member(out, "equivalent");
  append_bool(out, j.equivalent());
  for (const auto& [member, list] : {std::pair{"file_only", &c.file_only}, std::pair{"reference_only", &c.reference_only}}) {
    append_member(out, member);
    out += '[';
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (i) out += ',';
      append_json_difference(out, (*list)[i]);
    }
    out += ']';
  }
  append_member(out, "unlisted");
  append_number(out, c.unlisted);
  append_member(out, "minimal");
  append_bool(out, j.minimal());
  append_member(out, "findings");
  out += '[';
  for (std::size_t i = 0; i < j.findings.size(); ++i) {
    const CoverJudgement::Finding& f = j.findings[i];
    if (i) out += ',';
    append_json_placed(out, f.index, f.at, f.left, f.right);
    out += ",\"kind\":";
    append_json_string(out, kind_name(f.kind));
    if (f.kind != CoverJudgement::Finding::Kind::redundant) {
      out += ",\"name\":";
      append_json_string(out, f.name);
    }
    out += ",\"closure\":";
    append_json_names(out, f.closure);
    out += '}';
  }
  out += ']';
  append_member(out, "findings_unlisted");
  append_number(out, j.unlisted_findings);
  append_member(out, "complete");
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
  append_bool(out, k.complete);
  out += "}\n";
  return out;
}

std::string key_judgement_json(std::string_view file, const KeyJudgement& j, std::string_view reference_file) {
  std::string out = begin_object(file);
  append_member(out, "against");
  append_json_string(out, reference_file);
  append_member(out, "warnings");
  out += json_warnings(j.warnings);
  append_member(out, "relation");
  append_json_names(out, j.relation);
  append_member(out, "listed");
  out += '[';
  for (std::size_t i = 0; i < j.listed.size(); ++i) {
    const KeyJudgement::Listed& l = j.listed[i];
    out += i ? ",{\"index\":" : "{\"index\":";
    append_number(out, l.index);
    out += ",\"line\":";
    append_number(out, l.at.line);
    out += ",\"column\":";
    append_number(out, l.at.column);
    out += ",\"key\":";
    append_json_names(out, l.key);
    out += ",\"verdict\":";
    append_json_string(out, verdict_name(l.verdict));
    out += ",\"closure\":";
    append_json_names(out, l.closure);
    out += ",\"lacking\":";
    append_json_names(out, l.lacking);
    out += ",\"name\":";
    if (l.verdict == KeyJudgement::Listed::Verdict::key || l.verdict == KeyJudgement::Listed::Verdict::not_superkey)
      out += "null";
    else append_json_string(out, l.name);
    out += '}';
  }
  out += ']';
  append_member(out, "missing");
  append_lists(out, j.missing);
  append_member(out, "complete");
  append_bool(out, j.complete);
  append_member(out, "right");
  append_bool(out, j.right());
  out += "}\n";
  return out;
}

}  // namespace fdpreserve
