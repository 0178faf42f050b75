#include "check.hpp"

#include <utility>

namespace fdpreserve {

Checker::Checker() {
  reader_.on_dependency = [this](const Schema& schema, std::span<const AttributeId> left,
                                 std::span<const AttributeId> right) {
    screen_.observe(schema, left, right);
  };
}

void Checker::feed(std::string_view chunk) { fdpreserve::feed(reader_, chunk); }

Checked Checker::finish(const EngineLimits& limits) {
  Checked checked{fdpreserve::finish(reader_), {}};
  checked.verdict.first_unpreserved = first_unpreserved(checked.schema, limits, std::move(screen_));
  return checked;
}

Verdict Checker::decide(const EngineLimits& limits) {
  return {first_unpreserved(fdpreserve::finish(reader_), limits, std::move(screen_))};
}

Verdict check(const Schema& schema, const EngineLimits& limits) {
  return {first_unpreserved(schema, limits)};
}

}  // namespace fdpreserve
