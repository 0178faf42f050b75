#pragma once
// The explanation of a verdict, written for people (a text report) and for
// programs (one JSON object per file, JSON Lines).

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "design.hpp"
#include "explain.hpp"

namespace fdpreserve {

// The version of the JSON object's layout, written as "format".
inline constexpr int kJsonFormat = 7;

std::string text_report(std::string_view file, const Explanation& explanation);

// One line, with its line end.
std::string json_report(std::string_view file, const Explanation& explanation);

// Explains an input and writes the report (JSON or text) to a stream as it
// is made, never holding the whole explanation. Returns whether the input
// preserves its dependencies.
// `progress`, when given, is told after each dependency how many are
// decided, of how many.
// `read` says how the input is read (see ReadOptions).
// `extras`: a sink also told every event (a Scorer, say), the members the
// JSON object ends with, asked for once everything else is out (each with
// its leading comma), and what to call once the input is read, before it
// is explained: `input` is not read past that, so its text may go then
// (a large file's text would otherwise sit beside everything the
// explanation makes).
struct ReportExtras {
  ExplanationSink* also = nullptr;
  std::function<std::string()> json_members;
  std::function<void()> read;
};
bool write_report(std::ostream& out, std::string_view file, std::string_view input, bool json,
                  const std::function<void(std::size_t decided, std::size_t total)>& progress = {},
                  const ReadOptions& read = {}, const ReportExtras& extras = {});

// The same for a file graded against an assignment (see explain.hpp),
// read as the assignment's reference was: the report names
// `reference_file` as where the dependencies come from (JSON: "against"
// after "read_as").
bool write_report(std::ostream& out, std::string_view file, std::string_view input, bool json,
                  const Assignment& reference, const std::string& reference_file,
                  const std::function<void(std::size_t decided, std::size_t total)>& progress = {},
                  const ReportExtras& extras = {});
std::string json_error(std::string_view file, std::string_view error);

// A JSON string for any bytes. Valid UTF-8 stays as it is (control
// characters, quotes and backslashes escaped); each byte that is not part
// of valid UTF-8 becomes the lone surrogate U+DC80 + byte, written \udcXX,
// which no valid UTF-8 text can hold: names never collide, and the bytes
// come back by the same rule (Python's "surrogateescape").
std::string json_string(std::string_view bytes);

// The pieces of the JSON report, for other layouts of the same objects: a
// list of names, and one dependency as the report writes it. `piece`, when
// given, is called now and then while a long proof is appended, for `out`
// to be written away (a proof can be as long as the input).
std::string json_names(const Names& names);
void append_json_dependency(std::string& out, const DependencyExplanation& dependency,
                            const std::function<void()>& piece = {});
// The same with the derivation's steps given apart, as a sink is given them.
void append_json_dependency(std::string& out, const DependencyExplanation& dependency, const StepList& steps,
                            const std::function<void()>& piece = {});
void append_json_lemma(std::string& out, const Lemma& lemma, const std::function<void()>& piece = {});
// The warnings as a JSON array of {line, column, kind, message}.
std::string json_warnings(const std::vector<Warning>& warnings);
// One component's grade, an element of "normal_forms"; `piece` after each
// dependency of what holds (given apart, as a sink is given it).
void append_json_grade(std::string& out, const ComponentNormalForms& grade);
void append_json_grade(std::string& out, const ComponentNormalForms& grade, const HeldList& holding,
                       const std::function<void()>& piece = {});
// The members "lossless" and "join", without braces.
std::string json_join(const JoinResult& join, const Names& columns);

// The design half's reports (design.hpp): text for people, and one JSON
// object a line (with its line end) for programs, in the format above.
std::string design_text(std::string_view file, const Design& design);
std::string design_json(std::string_view file, const Design& design);
std::string closure_text(std::string_view file, const ClosureAnswer& closure);
std::string closure_json(std::string_view file, const ClosureAnswer& closure);
std::string cover_judgement_text(std::string_view file, const CoverJudgement& judgement,
                                 std::string_view reference_file);
std::string cover_judgement_json(std::string_view file, const CoverJudgement& judgement,
                                 std::string_view reference_file);
std::string keys_text(std::string_view file, const KeyAnswer& keys);
std::string keys_json(std::string_view file, const KeyAnswer& keys);
std::string key_judgement_text(std::string_view file, const KeyJudgement& judgement, std::string_view reference_file);
std::string key_judgement_json(std::string_view file, const KeyJudgement& judgement, std::string_view reference_file);

}  // namespace fdpreserve
