/*
 * Stores names and dependencies compactly and turns them back into sets of strings. Interning
 * hands a new name the next dense id through an open-addressing table, and appending a dependency
 * encodes its two id sets into the last block of a log. A cursor decodes that log in the same
 * order, and the conversions at the end look the ids up in the schema's names. Encoder and decoder
 * share a format that carries no markers, so put_set and get_set must change together.
 */
#include "schema.hpp"

#include <algorithm>
#include <cstring>

namespace fdpreserve {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// The mask is the slot count less one, so the count must be a power of two. The low bits pick the
// slot while the high half serves as the tag.
std::size_t slot_of(std::uint64_t hash, std::size_t mask) { return static_cast<std::size_t>(hash) & mask; }

// Storing id + 1 keeps the entry for id 0 from being zero, which means a free slot. It must fit in
// 32 bits or it would run into the tag.
std::uint64_t slot_entry(std::uint64_t hash, std::size_t id) {
  return (hash & 0xffffffff00000000ull) | (id + 1);
}

// Doubling from 64 keeps the size a power of two. The stored names are distinct, so reinsertion
// looks for a free slot without comparing text.
void grow(Interner& interner) {
  const std::size_t capacity = interner.slots.empty() ? 64 : interner.slots.size() * 2;
  std::vector<std::uint64_t> slots(capacity, 0);
  const std::size_t mask = capacity - 1;
  for (std::size_t id = 0; id < interner.names.size(); ++id) {
    std::size_t slot = slot_of(interner.hashes[id], mask);
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = slot_entry(interner.hashes[id], id);
  }
  interner.slots = std::move(slots);
}

// Room for `bytes` more bytes at the end of the log: in the last block, or
// in a new one (large enough for one dependency of any size).
std::uint8_t* reserve_bytes(DependencyLog& log, std::size_t bytes) {
  if (log.blocks.empty() || log.blocks.back().capacity - log.blocks.back().used < bytes) {
    const std::size_t capacity = std::max(kBlockBytes, bytes);
    log.blocks.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(capacity), 0, capacity});
  }
  // The space is not yet counted as used; append does that once it knows how many bytes were
  // written.
  DependencyLog::Block& block = log.blocks.back();
  return block.bytes.get() + block.used;
}

// Seven bits go into a byte, lowest first, and the high bit says that more follow: 300 becomes
// 0xAC 0x02.
std::uint8_t* put_number(std::uint8_t* out, std::uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<std::uint8_t>(value);
  return out;
}

// Ascending ids keep the gaps small: {3, 7, 8} is written as 3, 3, 4, 1, one byte apiece.
std::uint8_t* put_set(std::uint8_t* out, std::span<const AttributeId> ids) {
  out = put_number(out, ids.size());
  AttributeId previous = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    out = put_number(out, i == 0 ? ids[i] : ids[i] - previous);
    previous = ids[i];
  }
  return out;
}

// Moves on to the following block without checking that there is one: next does that before a
// dependency is read. A block is never empty, since even two empty sets write two counts.
std::uint8_t get_byte(DependencyCursor& cursor) {
  if (cursor.p == cursor.end) {
    const DependencyLog::Block& block = cursor.log->blocks[++cursor.block];
    cursor.p = block.bytes.get();
    cursor.end = cursor.p + block.used;
  }
  return *cursor.p++;
}

std::uint64_t get_number(DependencyCursor& cursor) {
  std::uint8_t byte = get_byte(cursor);
  if (byte < 0x80) return byte;
  std::uint64_t value = byte & 0x7fu;
  for (unsigned shift = 7;; shift += 7) {
    byte = get_byte(cursor);
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return value;
  }
}

void get_set(DependencyCursor& cursor, std::vector<AttributeId>& set) {
  const std::uint64_t count = get_number(cursor);
  // Resizing the caller's vector reuses its memory from one dependency to the next.
  set.resize(count);
  AttributeId previous = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto value = static_cast<AttributeId>(get_number(cursor));
    previous = i == 0 ? value : previous + value;
    set[i] = previous;
  }
}

AttributeSet named(const Schema& schema, std::span<const AttributeId> ids) {
  AttributeSet set;
  for (AttributeId id : ids) set.insert(schema.names[id]);
  return set;
}

// memcpy allows a load from an address that is not aligned.
std::uint64_t load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

std::uint64_t load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Eight bytes at a time (short names in one or two overlapping loads), then
// a full avalanche (MurmurHash3's finalizer): names that differ only in
// their last bytes, like col_0001 and col_0002, still land in different
// slots.
std::uint64_t hash_name(std::string_view name) {
  const char* p = name.data();
  const std::size_t n = name.size();
  // The length is part of the seed: "a" and "aa" load the same three bytes below and would
  // otherwise collide.
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      h = (h ^ load8(p + i)) * 0x100000001b3ull;
      h ^= h >> 29;
    }
    // The tail is covered by the last eight bytes, overlapping what was read: for n = 11 the loop
    // takes bytes 0 to 7 and this takes 3 to 10.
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
bool same_name(const std::string& stored, std::string_view name) {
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

}  // namespace

AttributeId intern(Interner& interner, std::string_view name) {
  // Growing first keeps the table at most half full, so the probe below always meets a free slot;
  // with 64 slots, it happens when 32 names are stored. It must precede the mask, which depends on
  // the size.
  if (2 * (interner.names.size() + 1) > interner.slots.size()) grow(interner);
  const std::uint64_t hash = hash_name(name);
  const std::size_t mask = interner.slots.size() - 1;
  const std::uint64_t tag = hash & 0xffffffff00000000ull;
  std::size_t slot = slot_of(hash, mask);
  while (const std::uint64_t entry = interner.slots[slot]) {
    const std::size_t id = (entry & 0xffffffffull) - 1;
    if ((entry & 0xffffffff00000000ull) == tag && same_name(interner.names[id], name))
      return static_cast<AttributeId>(id);
    slot = (slot + 1) & mask;
  }
  const auto id = static_cast<AttributeId>(interner.names.size());
  interner.names.emplace_back(name);
  interner.hashes.push_back(hash);
  interner.slots[slot] = slot_entry(hash, id);
  return id;
}

// An empty set repeats the last start, so it still has its own index.
void append(IdSetList& list, std::span<const AttributeId> set) {
  list.ids.insert(list.ids.end(), set.begin(), set.end());
  list.starts.push_back(list.ids.size());
}

void append(DependencyLog& log, std::span<const AttributeId> left,
            std::span<const AttributeId> right) {
  // A number takes at most 10 bytes.
  std::uint8_t* const start = reserve_bytes(log, 10 * (2 + left.size() + right.size()));
  const std::uint8_t* const end = put_set(put_set(start, left), right);
  // The reservation is a worst case, and this counts the bytes really written: sides of 2 and 1
  // ids reserve 50 bytes but use 5 when the numbers are below 128. A dependency thus lies wholly
  // in one block.
  log.blocks.back().used += static_cast<std::size_t>(end - start);
  ++log.count;
}

// For an empty log both pointers stay null and equal, which next takes as the end.
DependencyCursor begin(const DependencyLog& log) {
  DependencyCursor cursor{&log, 0, nullptr, nullptr};
  if (!log.blocks.empty()) {
    cursor.p = log.blocks[0].bytes.get();
    cursor.end = cursor.p + log.blocks[0].used;
  }
  return cursor;
}

bool next(DependencyCursor& cursor, std::vector<AttributeId>& left,
          std::vector<AttributeId>& right) {
  // An exhausted block ends the walk only if none follows; otherwise get_byte steps into the next
  // one.
  if (cursor.p == cursor.end && cursor.block + 1 >= cursor.log->blocks.size()) return false;
  get_set(cursor, left);
  get_set(cursor, right);
  return true;
}

AttributeSetList component_sets(const Schema& schema) {
  AttributeSetList sets;
  sets.reserve(size(schema.components));
  for (std::size_t i = 0; i < size(schema.components); ++i)
    sets.push_back(named(schema, at(schema.components, i)));
  return sets;
}

// Dependency k ends up at 2k (left) and 2k + 1 (right), a layout that callers index by.
AttributeSetList dependency_sets(const Schema& schema) {
  AttributeSetList sets;
  sets.reserve(2 * schema.dependencies.count);
  std::vector<AttributeId> left, right;
  for (DependencyCursor cursor = begin(schema.dependencies);
       next(cursor, left, right);) {
    sets.push_back(named(schema, left));
    sets.push_back(named(schema, right));
  }
  return sets;
}

}  // namespace fdpreserve
