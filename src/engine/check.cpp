#include "check.hpp"

#include <utility>

#include "engine/prover.hpp"
#include "format/reader.hpp"

namespace fdpreserve {

struct Checker::State {
  Reader reader;
  Screen screen;
};

Checker::Checker() : state_(std::make_unique<State>()) {
  state_->reader.on_dependency = [this](const Schema& schema, std::span<const AttributeId> left,
                                        std::span<const AttributeId> right) {
    state_->screen.observe(schema, left, right);
  };
}

Checker::~Checker() = default;

void Checker::feed(std::string_view chunk) { fdpreserve::feed(state_->reader, chunk); }

Checked Checker::finish(const EngineLimits& limits) {
  Checked checked{fdpreserve::finish(state_->reader), {}};
  checked.verdict.first_unpreserved = first_unpreserved(checked.schema, limits, std::move(state_->screen));
  return checked;
}

Verdict Checker::decide(const EngineLimits& limits) {
  return {first_unpreserved(fdpreserve::finish(state_->reader), limits, std::move(state_->screen))};
}

Verdict check(const Schema& schema, const EngineLimits& limits) {
  return {first_unpreserved(schema, limits)};
}

}  // namespace fdpreserve
