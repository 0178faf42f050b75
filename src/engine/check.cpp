#include "check.hpp"

#include <utility>

#include "engine/prover.hpp"
#include "format/reader.hpp"

namespace fdpreserve {

// Dependencies are not tested as they are read: the index of components
// that a test needs would then sit beside the name table's hash, which the
// end of reading frees, at the moment memory is fullest.
struct Checker::State {
  Reader reader;
};

Checker::Checker() : state_(std::make_unique<State>()) {}

Checker::~Checker() = default;

void Checker::feed(std::string_view chunk) { fdpreserve::feed(state_->reader, chunk); }

Checked Checker::finish(const EngineLimits& limits) {
  Checked checked{fdpreserve::finish(state_->reader), {}};
  checked.verdict.first_unpreserved = first_unpreserved(checked.schema, limits);
  return checked;
}

Verdict Checker::decide(const EngineLimits& limits) {
  return {first_unpreserved(fdpreserve::finish(state_->reader), limits)};
}

Verdict check(const Schema& schema, const EngineLimits& limits) {
  return {first_unpreserved(schema, limits)};
}

}  // namespace fdpreserve
