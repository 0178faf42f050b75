#pragma once
// A chase's answer checked against the definitions alone, with the
// textbook chase on a whole tableau: the answer is the textbook's, the
// steps of a lossless answer replay, and a lossy answer's tableau
// satisfies every dependency, is distinguished on component i in row i and
// has no row distinguished on every name of the components. Slow by design:
// for small inputs: past 2^16 cells the check passes unexamined.

#include <string>

#include "join.hpp"
#include "schema.hpp"

namespace fdpreserve {

// What is wrong with `result` for `schema`, or empty when nothing is. A
// lossy tableau of more than `shown_cells` cells may be counted only.
std::string join_fault(const Schema& schema, const JoinResult& result,
                       std::size_t shown_cells = std::size_t{1} << 20);

// The textbook chase's answer: whether some row ends distinguished on every
// name of the components.
bool lossless_by_textbook(const Schema& schema);

// What is wrong with a join's replay (ChaseReplay), by the textbook: its
// starting tableau, each step's changes, and the tableau after; "" if
// nothing, or if none is given.
std::string replay_fault(const Schema& schema, const JoinResult& result);

}  // namespace fdpreserve
