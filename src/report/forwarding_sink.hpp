#pragma once
// A sink that passes every event on to another, and to a second one
// before it when given (one reading of a file feeds a report and a score):
// a decorator (the progress shown on a terminal, say) overrides the events
// it watches and calls the base for them, and every other event reaches
// the inner sinks untouched. An event added to ExplanationSink is added
// here, once, for every decorator.

#include "explain.hpp"

namespace fdpreserve {

class ForwardingSink : public ExplanationSink {
 public:
  explicit ForwardingSink(ExplanationSink& inner, ExplanationSink* also = nullptr) : inner_(inner), also_(also) {}
  bool wants_derivations() const override {
    return inner_.wants_derivations() || (also_ && also_->wants_derivations());
  }
  void graded(const Grading& grading, const NameList& relation) override {
    if (also_) also_->graded(grading, relation);
    inner_.graded(grading, relation);
  }
  void begin(const ComponentList& components, std::size_t dependencies,
             const std::vector<Warning>& warnings) override {
    if (also_) also_->begin(components, dependencies, warnings);
    inner_.begin(components, dependencies, warnings);
  }
  void dependency(const DependencyExplanation& dependency, const StepList& steps) override {
    if (also_) also_->dependency(dependency, steps);
    inner_.dependency(dependency, steps);
  }
  void lemma(std::size_t index, const Lemma& lemma) override {
    if (also_) also_->lemma(index, lemma);
    inner_.lemma(index, lemma);
  }
  void decided(bool preserved, const std::vector<Names>& repair) override {
    if (also_) also_->decided(preserved, repair);
    inner_.decided(preserved, repair);
  }
  void repair_normal_form(std::size_t component, const ComponentNormalForms& grade,
                          const HeldList& holding) override {
    if (also_) also_->repair_normal_form(component, grade, holding);
    inner_.repair_normal_form(component, grade, holding);
  }
  void join(const JoinResult& join, const Names& columns) override {
    if (also_) also_->join(join, columns);
    inner_.join(join, columns);
  }
  void normal_form(std::size_t component, const ComponentNormalForms& grade, const HeldList& holding) override {
    if (also_) also_->normal_form(component, grade, holding);
    inner_.normal_form(component, grade, holding);
  }
  void end(bool preserved, const std::vector<Names>& repair) override {
    if (also_) also_->end(preserved, repair);
    inner_.end(preserved, repair);
  }

 private:
  ExplanationSink& inner_;
  ExplanationSink* also_;  // told first, so that what it makes of an event is ready for the inner one
};

}  // namespace fdpreserve
