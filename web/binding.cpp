// The playground's way into the library: plain C functions over bytes in
// the module's memory, called from a Web Worker. A result stays valid until
// the next call.
//
// The page shows a summary of the explanation, not the whole of it: a file
// of a million dependencies has a report of hundreds of megabytes, which a
// page can neither parse nor show. What is kept is capped (kShown objects
// of each list, kShownNames names of a closure or a step list); the counts
// say how much there is.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include "fdpreserve.hpp"

namespace {

using fdpreserve::Names;

constexpr std::size_t kShown = 300;
constexpr std::size_t kShownSteps = 200;
constexpr std::size_t kShownNames = 500;

std::string result;

void append_count(std::string& out, std::string_view name, std::size_t value) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(value);
}

Names capped(const Names& names) {
  return Names(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(names.size(), kShownNames)));
}

class PageSink : public fdpreserve::ExplanationSink {
 public:
  // The status and the relation's names in no component; the relation
  // itself is counted, not shown.
  void graded(const fdpreserve::Grading& grading, const fdpreserve::NameList& relation) override {
    grading_ = ",\"status\":" + fdpreserve::json_string(fdpreserve::status_name(grading.status)) + ",\"reasons\":[";
    for (std::size_t r = 0; r < grading.reasons.size(); ++r)
      grading_ += (r ? "," : "") + fdpreserve::json_string(grading.reasons[r]);
    grading_ += "]";
    append_count(grading_, "relationCount", relation.size());
    grading_ += ",\"uncovered\":" + fdpreserve::json_names(capped(grading.uncovered));
  }

  void begin(const fdpreserve::ComponentList& components, std::size_t,
             const std::vector<fdpreserve::Warning>& warnings) override {
    warnings_ = fdpreserve::json_warnings(warnings);
    append_count(out_, "componentCount", components.size());
    out_ += ",\"components\":[";
    for (std::size_t c = 0; c < std::min(components.size(), kShown); ++c)
      out_ += (c ? "," : "") + fdpreserve::json_names(capped(components[c]));
    out_ += "]";
  }

  void dependency(const fdpreserve::DependencyExplanation& d, const fdpreserve::StepList& steps) override {
    ++count_;
    ++by_status_[static_cast<std::size_t>(d.status)];
    const bool first = d.index < kShown;
    const bool lost = d.status == fdpreserve::Status::lost && lost_shown_ < kShown;
    if (!first && !lost) return;
    fdpreserve::DependencyExplanation shown = d;
    // A closure given as another's is shown whole again: the page shows
    // each lost dependency on its own. That other one is among the first
    // lost, which are the ones kept.
    std::size_t closure_count = d.closure.size();
    if (d.closure_of) {
      if (const auto kept = closures_.find(*d.closure_of); kept != closures_.end()) {
        shown.closure = kept->second.first;
        closure_count = kept->second.second;
        shown.closure_of.reset();
      }
    } else if (lost) {
      closures_[d.index] = {capped(d.closure), d.closure.size()};
    }
    std::string object = "{\"stepCount\":" + std::to_string(steps.size()) +
                         ",\"closureCount\":" + std::to_string(closure_count) + ",\"dependency\":";
    for (std::size_t s = 0; s < steps.size() && s < kShownSteps; ++s) {
      shown.steps.push_back(steps[s]);
      shown.steps.back().added = capped(shown.steps.back().added);
    }
    shown.closure = capped(shown.closure);
    fdpreserve::append_json_dependency(object, shown);
    object += '}';
    if (first) dependencies_ += (dependencies_.empty() ? "" : ",") + object;
    if (lost) lost_ += (lost_shown_++ ? "," : "") + object;
  }

  void lemma(std::size_t index, const fdpreserve::Lemma& lemma) override {
    ++lemma_count_;
    if (index >= kShown) return;
    fdpreserve::Lemma shown = lemma;
    shown.left = capped(shown.left);
    if (shown.steps.size() > kShownSteps) shown.steps.resize(kShownSteps);
    for (fdpreserve::DerivationStep& step : shown.steps) step.added = capped(step.added);
    std::string object = "{\"stepCount\":" + std::to_string(lemma.steps.size()) + ",\"lemma\":";
    fdpreserve::append_json_lemma(object, shown);
    object += '}';
    lemmas_ += (lemmas_.empty() ? "" : ",") + object;
  }

  // A small tableau is shown whole, the steps up to kShownSteps.
  void join(const fdpreserve::JoinResult& join, const Names& columns) override {
    fdpreserve::JoinResult shown = join;
    append_count(join_, "joinStepCount", join.steps.size());
    if (shown.steps.size() > kShownSteps) shown.steps.resize(kShownSteps);
    if (shown.replay.changes.size() > kShownSteps) shown.replay.changes.resize(kShownSteps);
    constexpr std::size_t kShownCells = 40 * 40;
    const bool whole = (!join.tableau.empty() || join.replay.given) && columns.size() * join.replay.start.size() <= kShownCells &&
                       join.cells <= kShownCells;
    if (!whole) shown.tableau.clear(), shown.replay = {};
    if (!join.uncovered.empty()) join_ += ",\"lossless\":false,\"join\":{\"uncovered\":true}";
    else join_ += "," + fdpreserve::json_join(shown, whole ? columns : Names());
  }

  void normal_form(std::size_t c, const fdpreserve::ComponentNormalForms& grade,
                   const fdpreserve::HeldList& holding) override {
    if (c == 0) grades_ = ",\"normal_forms\":[";
    if (c >= kShown) return;
    fdpreserve::ComponentNormalForms shown = grade;
    if (shown.keys.size() > kShown) shown.keys.resize(kShown);
    for (Names& key : shown.keys) key = capped(key);
    shown.prime = capped(shown.prime);
    for (std::size_t h = 0; h < holding.size() && h < kShown; ++h) {
      fdpreserve::NamedViolation held = holding[h];
      shown.holding.push_back({capped(held.left), capped(held.right)});
    }
    if (c) grades_ += ',';
    fdpreserve::append_json_grade(grades_, shown);
  }

  // A shown repair component that breaks BCNF: its violation, else null.
  void repair_normal_form(std::size_t r, const fdpreserve::ComponentNormalForms& grade,
                          const fdpreserve::HeldList&) override {
    if (r >= kShown) return;
    if (r) repair_breaks_ += ',';
    if (grade.bcnf == false && grade.bcnf_violation)
      repair_breaks_ += "{\"left\":" + fdpreserve::json_names(capped(grade.bcnf_violation->left)) +
                        ",\"right\":" + fdpreserve::json_names(capped(grade.bcnf_violation->right)) + "}";
    else
      repair_breaks_ += "null";
  }

  void end(bool preserved, const std::vector<fdpreserve::Names>& repair) override {
    std::string head = "{\"preserved\":";
    head += preserved ? "true" : "false";
    head += ",\"verdict\":" + fdpreserve::json_string(fdpreserve::verdict_text(preserved));
    head += ",\"verdictMeaning\":" + fdpreserve::json_string(fdpreserve::verdict_meaning(preserved));
    out_ = head + grading_ + out_;
    append_count(out_, "dependencyCount", count_);
    constexpr std::array<std::string_view, 4> kStatuses = {"trivial", "inside", "derived", "lost"};
    out_ += ",\"counts\":{";
    for (std::size_t s = 0; s < kStatuses.size(); ++s)
      out_ += std::string(s ? "," : "") + "\"" + std::string(kStatuses[s]) + "\":" + std::to_string(by_status_[s]);
    out_ += "},\"dependencies\":[" + dependencies_ + "],\"lost\":[" + lost_ + "]";
    append_count(out_, "lemmaCount", lemma_count_);
    out_ += ",\"lemmas\":[" + lemmas_ + "]";
    append_count(out_, "repairCount", repair.size());
    out_ += ",\"repair\":[";
    for (std::size_t r = 0; r < std::min(repair.size(), kShown); ++r)
      out_ += (r ? "," : "") + fdpreserve::json_names(capped(repair[r]));
    out_ += "],\"repairBreaks\":[" + repair_breaks_;
    out_ += "]" + join_ + (grades_.empty() ? ",\"normal_forms\":[" : grades_) + "],\"warnings\":" + warnings_ + "}";
  }

  std::string take() { return std::move(out_); }

 private:
  std::string out_, dependencies_, lost_, lemmas_, warnings_, join_, grades_, grading_, repair_breaks_;
  std::size_t count_ = 0, lost_shown_ = 0, lemma_count_ = 0;
  std::array<std::size_t, 4> by_status_{};
  std::map<std::size_t, std::pair<Names, std::size_t>> closures_;  // kept closures, and their sizes
};

// The result of `make`, or, when it fails, nothing: the reason is left
// where the result would be.
template <class Make>
const char* answer(Make make) {
  try {
    result = make();
    return result.data();
  } catch (const std::bad_alloc&) {
    result = "not enough memory";
  } catch (const std::exception& e) {
    result = e.what();
  }
  return nullptr;
}

}  // namespace

extern "C" {

// The summary of the explanation of `size` bytes at `input`, as JSON; null
// when the input could not be explained (the reason is the result).
EMSCRIPTEN_KEEPALIVE const char* fdp_explain(const char* input, std::size_t size) {
  return answer([&] {
    PageSink sink;
    fdpreserve::explain(std::string_view(input, size), sink);
    return sink.take();
  });
}

// What the command-line tool writes for the input: the input, two line
// ends and the verdict line; null as above.
EMSCRIPTEN_KEEPALIVE const char* fdp_tool_output(const char* input, std::size_t size) {
  return answer([&] { return fdpreserve::tool_output(std::string_view(input, size)); });
}

// The design of the input (a minimal cover, a 3NF synthesis and a BCNF
// decomposition, each graded) as the JSON object of --design --json; null
// as above.
EMSCRIPTEN_KEEPALIVE const char* fdp_design(const char* input, std::size_t size) {
  return answer([&] { return fdpreserve::design_json("input", fdpreserve::design(std::string_view(input, size))); });
}

// The closure of `names` (a list such as "A,B") under the input's
// dependencies, with its steps, as the JSON object of --closure --json.
EMSCRIPTEN_KEEPALIVE const char* fdp_closure(const char* input, std::size_t size, const char* names,
                                             std::size_t names_size) {
  return answer([&] {
    const fdpreserve::Names start = fdpreserve::names_of_list(std::string_view(names, names_size));
    return fdpreserve::closure_json("input", fdpreserve::closure_of(std::string_view(input, size), start));
  });
}

// The last result, or the reason for the last failure, and its length in
// bytes (it may hold bytes 0).
EMSCRIPTEN_KEEPALIVE const char* fdp_result() { return result.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t fdp_result_size() { return result.size(); }

}  // extern "C"
