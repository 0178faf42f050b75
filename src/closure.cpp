#include "closure.hpp"

#include <utility>

#include "set_ops.hpp"

namespace fdpreserve {

AttributeSet lez(AttributeSetList list, AttributeSet start) {
  // Pass by pass: a pair fires when its left side lies in the result as it
  // stood at the start of the pass, and each pair fires at most once, so the
  // loop ends after at most one pass more than the number of pairs.
  const std::size_t pairs = list.size() / 2;
  std::vector<bool> applied(pairs, false);
  AttributeSet result = std::move(start);
  for (;;) {
    AttributeSet grown = result;
    for (std::size_t k = 0; k < pairs; ++k) {
      if (applied[k] || !partof(list[2 * k], result)) continue;
      grown = unio(grown, list[2 * k + 1]);
      applied[k] = true;
    }
    if (grown == result) return result;
    result = std::move(grown);
  }
}

}  // namespace fdpreserve
