#include "grade/unmade_names.hpp"

#include <algorithm>
#include <vector>

#include "core/ids.hpp"

namespace fdpreserve {

std::uint32_t row_that_may_be_whole(const IdSetList& components, std::size_t names, const IdSetList& lefts,
                                    const IdSetList& rights) {
  if (size(components) == 0) return kNone;
  // Per name: given by a dependency, or not given and counted once.
  enum : unsigned char { kUnseen, kGiven, kCounted };
  std::vector<unsigned char> state(names, kUnseen);
  for (std::size_t d = 0; d < size(rights); ++d) {
    const auto left = at(lefts, d);
    for (AttributeId a : at(rights, d))
      if (!std::binary_search(left.begin(), left.end(), a)) state[a] = kGiven;
  }
  std::size_t unmade = 0;
  for (AttributeId a : components.ids)
    if (state[a] == kUnseen) state[a] = kCounted, ++unmade;
  if (unmade == 0) return 0;
  // A component holding every one of them could become the full row. (A
  // name listed twice in a component would count twice: that can only
  // take a component for one that holds them all, never the reverse.)
  for (std::size_t c = 0; c < size(components); ++c) {
    const auto members = at(components, c);
    const auto held = std::count_if(members.begin(), members.end(), [&](AttributeId a) { return state[a] == kCounted; });
    if (static_cast<std::size_t>(held) >= unmade) return static_cast<std::uint32_t>(c);
  }
  return kNone;
}

bool unmade_names_apart(const IdSetList& components, std::size_t names, const IdSetList& lefts,
                        const IdSetList& rights) {
  return size(components) != 0 && row_that_may_be_whole(components, names, lefts, rights) == kNone;
}

}  // namespace fdpreserve
