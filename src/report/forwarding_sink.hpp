#pragma once
// A sink that passes every event on to another: a decorator (the progress
// shown on a terminal, say) overrides the events it watches and calls the
// base for them, and every other event reaches the inner sink untouched.
// An event added to ExplanationSink is added here, once, for every
// decorator.

#include "explain.hpp"

namespace fdpreserve {

class ForwardingSink : public ExplanationSink {
 public:
  explicit ForwardingSink(ExplanationSink& inner) : inner_(inner) {}
  void graded(const Grading& grading, const NameList& relation) override { inner_.graded(grading, relation); }
  void begin(const ComponentList& components, std::size_t dependencies,
             const std::vector<Warning>& warnings) override {
    inner_.begin(components, dependencies, warnings);
  }
  void dependency(const DependencyExplanation& dependency, const StepList& steps) override {
    inner_.dependency(dependency, steps);
  }
  void lemma(std::size_t index, const Lemma& lemma) override { inner_.lemma(index, lemma); }
  void decided(bool preserved, const std::vector<Names>& repair) override { inner_.decided(preserved, repair); }
  void repair_normal_form(std::size_t component, const ComponentNormalForms& grade,
                          const HeldList& holding) override {
    inner_.repair_normal_form(component, grade, holding);
  }
  void join(const JoinResult& join, const Names& columns) override { inner_.join(join, columns); }
  void normal_form(std::size_t component, const ComponentNormalForms& grade, const HeldList& holding) override {
    inner_.normal_form(component, grade, holding);
  }
  void end(bool preserved, const std::vector<Names>& repair) override { inner_.end(preserved, repair); }

 private:
  ExplanationSink& inner_;
};

// Every event to a second sink as well, before the first: one reading of
// a file feeds a report and a score.
class TeeSink final : public ExplanationSink {
 public:
  TeeSink(ExplanationSink& first, ExplanationSink* second) : first_(first), second_(second) {}
  void graded(const Grading& grading, const NameList& relation) override {
    if (second_) second_->graded(grading, relation);
    first_.graded(grading, relation);
  }
  void begin(const ComponentList& components, std::size_t dependencies,
             const std::vector<Warning>& warnings) override {
    if (second_) second_->begin(components, dependencies, warnings);
    first_.begin(components, dependencies, warnings);
  }
  void dependency(const DependencyExplanation& dependency, const StepList& steps) override {
    if (second_) second_->dependency(dependency, steps);
    first_.dependency(dependency, steps);
  }
  void lemma(std::size_t index, const Lemma& lemma) override {
    if (second_) second_->lemma(index, lemma);
    first_.lemma(index, lemma);
  }
  void decided(bool preserved, const std::vector<Names>& repair) override {
    if (second_) second_->decided(preserved, repair);
    first_.decided(preserved, repair);
  }
  void repair_normal_form(std::size_t component, const ComponentNormalForms& grade,
                          const HeldList& holding) override {
    if (second_) second_->repair_normal_form(component, grade, holding);
    first_.repair_normal_form(component, grade, holding);
  }
  void join(const JoinResult& join, const Names& columns) override {
    if (second_) second_->join(join, columns);
    first_.join(join, columns);
  }
  void normal_form(std::size_t component, const ComponentNormalForms& grade, const HeldList& holding) override {
    if (second_) second_->normal_form(component, grade, holding);
    first_.normal_form(component, grade, holding);
  }
  void end(bool preserved, const std::vector<Names>& repair) override {
    if (second_) second_->end(preserved, repair);
    first_.end(preserved, repair);
  }

 private:
  ExplanationSink& first_;
  ExplanationSink* second_;
};

}  // namespace fdpreserve
