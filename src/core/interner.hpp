#pragma once
// The name table the reader fills: each distinct name of the input once,
// numbered in order of first appearance. Not installed: a Schema holds
// the names it made (NameTable), not the table.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

// Maps names to dense ids 0, 1, 2, ... in order of first appearance.
//
// Invariant: no lookup probes more than kLongestProbe slots. The table
// starts with a fast hash; a probe that runs longer (which random names
// make about never: the table is at most half full) means the names were
// made to collide, and every tag is recomputed once with a keyed hash
// (SipHash-1-3 under a key drawn for this table), which no one who reads
// this code can aim at. Ids depend only on the order of first appearance,
// so the output is the same whichever hash placed the names.
struct Interner {
  NameTable names;
  // The low half of each name's hash, by id: it places the name in the
  // table and spares most name comparisons, and growing never rehashes text.
  std::vector<std::uint32_t> tags;
  std::vector<std::uint32_t> slots;  // open addressing: id + 1, or 0 when free
  bool keyed = false;                 // tags come from the keyed hash
  std::uint64_t key[2] = {0, 0};      // drawn when the table turns keyed
};

// Past this many probes one lookup turns the table keyed. A bound on
// every lookup, whatever the input: each costs at most this many slot reads
// and tag comparisons before the switch, and the switch costs one pass over
// the names, once.
inline constexpr std::size_t kLongestProbe = 48;

namespace detail {

inline std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

inline std::uint64_t load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Eight bytes at a time (short names in one or two overlapping loads), then
// a full avalanche (MurmurHash3's finalizer): names that differ only in
// their last bytes, like col_0001 and col_0002, still land in different
// slots.
inline std::uint64_t hash_name(std::string_view name) {
  const char* p = name.data();
  const std::size_t n = name.size();
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      h = (h ^ load8(p + i)) * 0x100000001b3ull;
      h ^= h >> 29;
    }
    if (i < n) h ^= load8(p + n - 8) * 0x9e3779b97f4a7c15ull;
  } else if (n >= 4) {
    h ^= load4(p) | (load4(p + n - 4) << 32);
  } else if (n > 0) {
    h ^= static_cast<unsigned char>(p[0]) | std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
         std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// Byte-wise equality, eight bytes at a time, without a library call: most
// names are short and most comparisons succeed.
inline bool same_name(std::string_view stored, std::string_view name) {
  if (stored.size() != name.size()) return false;
  const char* a = stored.data();
  const char* b = name.data();
  std::size_t left = name.size();
  for (; left >= 8; left -= 8, a += 8, b += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; left > 0; --left, ++a, ++b)
    if (*a != *b) return false;
  return true;
}

// SipHash-1-3 of a name under a 128-bit key.
std::uint64_t keyed_hash(std::string_view name, const std::uint64_t key[2]);

void grow(Interner& interner);
AttributeId add_name(Interner& interner, std::string_view name, std::uint32_t tag,
                     std::size_t slot);
// Draws a key and places every name again by the keyed hash.
void turn_keyed(Interner& interner);
// The lookup once the table is keyed, or after a long probe: out of line,
// since the reader's loop needs only the fast path.
AttributeId intern_slow(Interner& interner, std::string_view name);

}  // namespace detail

// The id of a name, a new one the first time the name is seen. Inline: the
// reader calls it for every name of the input.
inline AttributeId intern(Interner& interner, std::string_view name) {
  using namespace detail;
  if (interner.keyed) return intern_slow(interner, name);
  if (2 * (interner.names.size() + 1) > interner.slots.size()) grow(interner);
  const auto tag = static_cast<std::uint32_t>(hash_name(name));
  const std::size_t mask = interner.slots.size() - 1;
  std::size_t slot = tag & mask;
  for (std::size_t probes = 0; const std::uint32_t entry = interner.slots[slot]; ++probes) {
    if (probes == kLongestProbe) return intern_slow(interner, name);
    const std::size_t id = entry - 1;
    if (interner.tags[id] == tag && same_name(interner.names[id], name))
      return static_cast<AttributeId>(id);
    slot = (slot + 1) & mask;
  }
  return add_name(interner, name, tag, slot);
}

// A table that gives the names of `table` their ids there, and numbers a
// name it lacks past them: a lookup by name, as bounded as the reader's
// whatever the names (a std::unordered_map of chosen names is not).
Interner interner_of(const NameTable& table);

}  // namespace fdpreserve
