// The reports: an explanation replayed into the sink of its format, or a
// file explained straight into it, with the progress told on the way.

#include "report.hpp"

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>

#include "report/forwarding_sink.hpp"
#include "report/report_parts.hpp"

namespace fdpreserve {

using namespace reporting;

namespace {

void replay(const Explanation& e, ExplanationSink& sink) {
  sink.graded(e.grading, ListedNames(e.relation));
  sink.begin(ListedComponents(e.components), e.dependencies.size(), e.warnings);
  for (const DependencyExplanation& d : e.dependencies) sink.dependency(d, ListedSteps(d.steps));
  for (std::size_t l = 0; l < e.lemmas.size(); ++l) sink.lemma(l, e.lemmas[l]);
  sink.decided(e.preserved(), e.repair);
  for (std::size_t r = 0; r < e.repair_normal_forms.size(); ++r)
    sink.repair_normal_form(r, e.repair_normal_forms[r], ListedHeld(e.repair_normal_forms[r].holding));
  sink.join(e.join, e.join_columns);
  for (std::size_t c = 0; c < e.normal_forms.size(); ++c)
    sink.normal_form(c, e.normal_forms[c], ListedHeld(e.normal_forms[c].holding));
  sink.end(e.preserved(), e.repair);
}

// The formats, text first: --json chooses the second.
constexpr MakeSink kFormats[] = {make_text_sink, make_json_sink};

std::string report_of(std::string_view file, const Explanation& e, bool json) {
  std::ostringstream out;
  replay(e, *kFormats[json ? 1 : 0](out, file, nullptr));
  return out.str();
}

}  // namespace

std::string json_report(std::string_view file, const Explanation& e) { return report_of(file, e, true); }

std::string text_report(std::string_view file, const Explanation& e) { return report_of(file, e, false); }

namespace {

// Tells how far the dependencies have got; everything else passes on.
class Progressing : public ForwardingSink {
 public:
  Progressing(ExplanationSink& inner, ExplanationSink* also,
              const std::function<void(std::size_t, std::size_t)>& progress)
      : ForwardingSink(inner, also), progress_(progress) {}
  void begin(const ComponentList& components, std::size_t dependencies,
             const std::vector<Warning>& warnings) override {
    total_ = dependencies;
    ForwardingSink::begin(components, dependencies, warnings);
  }
  void dependency(const DependencyExplanation& d, const StepList& steps) override {
    ForwardingSink::dependency(d, steps);
    progress_(d.index + 1, total_);
  }

 private:
  const std::function<void(std::size_t, std::size_t)>& progress_;
  std::size_t total_ = 0;
};

// Tells when the input has been read: the first event comes once it is.
class Reading : public ForwardingSink {
 public:
  Reading(ExplanationSink& inner, const std::function<void()>& read) : ForwardingSink(inner), read_(read) {}
  void graded(const Grading& grading, const NameList& relation) override {
    read_();
    ForwardingSink::graded(grading, relation);
  }

 private:
  const std::function<void()>& read_;
};

bool report_with(MakeSink make, std::ostream& out, std::string_view file, std::string_view input,
                 const std::function<void(std::size_t, std::size_t)>& progress, const Assignment* reference,
                 const std::string* reference_file, const ReadOptions& read, const ReportExtras& extras) {
  const std::unique_ptr<Spilling> sink = make(out, file, reference_file);
  sink->end_with(extras.json_members);
  // The extra sink hears each event first, so that what it makes of the
  // end is ready when the report asks for its closing members.
  ForwardingSink both(*sink, extras.also);
  Progressing progressing(*sink, extras.also, progress);
  ExplanationSink& told = progress ? static_cast<ExplanationSink&>(progressing) : both;
  Reading reading(told, extras.read);
  ExplanationSink& to = extras.read ? static_cast<ExplanationSink&>(reading) : told;
  if (reference) explain(input, *reference, to);
  else explain(input, to, read);
  return sink->preserved();
}

}  // namespace

bool write_report(std::ostream& out, std::string_view file, std::string_view input, bool json,
                  const std::function<void(std::size_t, std::size_t)>& progress, const ReadOptions& read,
                  const ReportExtras& extras) {
  return report_with(kFormats[json ? 1 : 0], out, file, input, progress, nullptr, nullptr, read, extras);
}

bool write_report(std::ostream& out, std::string_view file, std::string_view input, bool json,
                  const Assignment& reference, const std::string& reference_file,
                  const std::function<void(std::size_t, std::size_t)>& progress, const ReportExtras& extras) {
  return report_with(kFormats[json ? 1 : 0], out, file, input, progress, &reference, &reference_file, {}, extras);
}

}  // namespace fdpreserve
