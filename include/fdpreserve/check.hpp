#pragma once
// Reading an input and deciding it in one streaming pass: the reader, then
// the engine.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "engine.hpp"
#include "schema.hpp"

namespace fdpreserve {

struct Verdict {
  // Index (0-based, counting dependencies in input order) of the first
  // dependency that the decomposition does not preserve; nothing when it
  // preserves them all.
  std::optional<std::size_t> first_unpreserved;
  bool preserved() const { return !first_unpreserved; }
};

struct Checked {
  Schema schema;
  Verdict verdict;
};

class Checker {
 public:
  Checker();
  ~Checker();
  Checker(const Checker&) = delete;  // the reader calls back into this object
  Checker& operator=(const Checker&) = delete;

  // The next bytes of the input.
  void feed(std::string_view chunk);

  // Ends the input: what was read, and the verdict. The checker is spent.
  Checked finish(const EngineLimits& limits = {});

  // Ends the input: only the verdict, so that what was read can be
  // released while the engine works. The checker is spent.
  Verdict decide(const EngineLimits& limits = {});

 private:
  struct State;  // the reader
  std::unique_ptr<State> state_;
};

// The verdict for an input read already.
Verdict check(const Schema& schema, const EngineLimits& limits = {});

}  // namespace fdpreserve
