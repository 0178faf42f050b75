#include "closure.hpp"

#include <utility>

#include "set_ops.hpp"

namespace fdpreserve {

AttributeSet lez(AttributeSetList list, AttributeSet start) {
  // Pass by pass over the list (our own copy): a pair fires when its left
  // side lies in the result as it stood at the start of the pass, and is
  // then removed, so no pair fires twice and the loop ends after at most one
  // pass more than the number of pairs.
  if (list.size() % 2 != 0) list.pop_back();
  AttributeSet result = std::move(start);
  for (;;) {
    AttributeSet grown = result;
    for (std::size_t i = 0; i < list.size();) {
      if (!partof(list[i], result)) {
        i += 2;
        continue;
      }
      grown = unio(grown, list[i + 1]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i),
                 list.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    std::swap(grown, result);
    if (grown == result) return result;
  }
}

}  // namespace fdpreserve
