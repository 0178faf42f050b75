/*
 * Interns names in an open-addressing hash table and packs dependencies as varints into a log of
 * large blocks. The inline intern calls grow and add_name here, and hands over to intern_slow,
 * which switches the table to a keyed hash if that has not happened yet. append writes a
 * dependency whole into one block; begin and next, or unpack, read the log back in the order it
 * was written. component_sets and dependency_sets turn ids back into sets of names.
 */
#include "schema.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "core/interner.hpp"
#include "core/varint.hpp"

namespace fdpreserve {
namespace detail {

namespace {

// Every name placed anew by its tag in a table of `capacity` slots.
void place_all(Interner& interner, std::size_t capacity) {
  std::vector<std::uint32_t> slots(capacity, 0);
  const std::size_t mask = capacity - 1;
  for (std::size_t id = 0; id < interner.names.size(); ++id) {
    std::size_t slot = interner.tags[id] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(id + 1);
  }
  interner.slots = std::move(slots);
}

}  // namespace

// Sizes stay powers of two, as the masks require, and the table at most half full: 64 slots take
// 32 names, and the 33rd asks for 2 * 33 = 66, which doubles the table.
void grow(Interner& interner) { place_all(interner, interner.slots.empty() ? 64 : interner.slots.size() * 2); }

// slot must be the free slot where the probe for this name ended, found after any growth. names
// and tags grow together, since an id indexes both.
AttributeId add_name(Interner& interner, std::string_view name, std::uint32_t tag,
                     std::size_t slot) {
  const auto id = static_cast<AttributeId>(interner.names.size());
  interner.names.push_back(name);
  interner.tags.push_back(tag);
  interner.slots[slot] = id + 1;
  return id;
}

}  // namespace detail

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  }
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// A key no input can know: the system's random source, and should it
// fail, the clock and where the table lives.
void draw_key(Interner& interner) {
  // Whatever was drawn before a failure is kept, and the clock and the address are mixed in by XOR
  // either way.
  std::uint64_t a = 0, b = 0;
  try {
    std::random_device source;
    a = (std::uint64_t{source()} << 32) ^ source();
    b = (std::uint64_t{source()} << 32) ^ source();
  } catch (...) {
  }
  a ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  b ^= reinterpret_cast<std::uintptr_t>(&interner) * 0x9e3779b97f4a7c15ull;
  interner.key[0] = a;
  interner.key[1] = b;
}

}  // namespace

namespace detail {

std::uint64_t keyed_hash(std::string_view name, const std::uint64_t key[2]) {
  SipState s{key[0] ^ 0x736f6d6570736575ull, key[1] ^ 0x646f72616e646f6dull, key[0] ^ 0x6c7967656e657261ull,
             key[1] ^ 0x7465646279746573ull};
  const char* p = name.data();
  const std::size_t n = name.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) s.absorb(load8(p + i));
  // The last word carries the low byte of the length on top and up to seven leftover bytes below
  // it: "abc" gives 0x0300000000636261. It is absorbed even when no bytes are left over.
  std::uint64_t last = std::uint64_t{n & 0xff} << 56;
  for (std::size_t j = 0; i + j < n; ++j) last |= std::uint64_t{static_cast<unsigned char>(p[i + j])} << (8 * j);
  s.absorb(last);
  s.v2 ^= 0xff;
  s.round(), s.round(), s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

void turn_keyed(Interner& interner) {
  interner.keyed = true;
  draw_key(interner);
  for (std::size_t id = 0; id < interner.names.size(); ++id)
    interner.tags[id] = static_cast<std::uint32_t>(keyed_hash(interner.names[id], interner.key));
  // The tags changed, so every slot is stale; the capacity can stay, as the number of names did.
  place_all(interner, interner.slots.size());
}

AttributeId intern_slow(Interner& interner, std::string_view name) {
  if (!interner.keyed) turn_keyed(interner);
  if (2 * (interner.names.size() + 1) > interner.slots.size()) grow(interner);
  // A tag from the fast hash, or a slot from the old layout, means nothing here, so the probe
  // starts afresh. It ends because at least half the slots are free.
  const auto tag = static_cast<std::uint32_t>(keyed_hash(name, interner.key));
  const std::size_t mask = interner.slots.size() - 1;
  std::size_t slot = tag & mask;
  while (const std::uint32_t entry = interner.slots[slot]) {
    const std::size_t id = entry - 1;
    if (interner.tags[id] == tag && same_name(interner.names[id], name)) return static_cast<AttributeId>(id);
    slot = (slot + 1) & mask;
  }
  return add_name(interner, name, tag, slot);
}

}  // namespace detail

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Room for `bytes` more bytes at the end of the log: in the last block, or
// in a new one (large enough for one dependency of any size).
std::uint8_t* reserve_bytes(DependencyLog& log, std::size_t bytes) {
  // Only room is provided here; append raises used once it knows how many bytes were written. A
  // block too full for the request keeps its unused tail.
  if (log.blocks.empty() || log.blocks.back().capacity - log.blocks.back().used < bytes) {
    const std::size_t capacity = std::max(kBlockBytes, bytes);
    // Left uninitialized (what make_unique_for_overwrite does, which not
    // every standard library has yet): every byte is written before it is read.
    log.blocks.push_back({std::unique_ptr<std::uint8_t[]>(new std::uint8_t[capacity]), 0, capacity});
  }
  DependencyLog::Block& block = log.blocks.back();
  return block.bytes.get() + block.used;
}

// Writes the count, the first id, then the gaps: {3, 7, 300} becomes the numbers 3, 3, 4, 293, in
// the bytes 03 03 04 A5 02. Ascending ids, as make_set leaves them, keep the gaps small.
std::uint8_t* put_set(std::uint8_t* out, std::span<const AttributeId> ids) {
  out = put_varint(out, ids.size());
  AttributeId previous = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    out = put_varint(out, i == 0 ? ids[i] : ids[i] - previous);
    previous = ids[i];
  }
  return out;
}

// A dependency is written whole into one block (reserve_bytes), so no
// number runs across two: the cursor moves to the next block only between
// numbers.
std::uint64_t get_number(DependencyCursor& cursor) {
  // Call this only while a number remains: after the last one, the step to the next block would
  // run past the list of blocks.
  if (cursor.p == cursor.end) {
    const DependencyLog::Block& block = cursor.log->blocks[++cursor.block];
    cursor.p = block.bytes.get();
    cursor.end = cursor.p + block.used;
  }
  return get_varint(cursor.p);
}

void get_set(DependencyCursor& cursor, std::vector<AttributeId>& set) {
  const std::uint64_t count = get_number(cursor);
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
  for (AttributeId id : ids) set.emplace(schema.names[id]);
  return set;
}

}  // namespace

void make_set(std::vector<AttributeId>& ids) {
  const auto order = [](AttributeId& a, AttributeId& b) {
    if (b < a) std::swap(a, b);
  };
  switch (ids.size()) {  // the usual side: one to three names
    case 0:
    case 1:
      return;
    case 2:
      order(ids[0], ids[1]);
      if (ids[0] == ids[1]) ids.pop_back();
      return;
    case 3:
      // Three compare-and-swaps sort three ids: 5, 9, 5 becomes 5, 5, 9, and the erase below
      // leaves 5, 9.
      order(ids[0], ids[1]);
      order(ids[1], ids[2]);
      order(ids[0], ids[1]);
      break;
    default:
      std::sort(ids.begin(), ids.end());
  }
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void append(IdSetList& list, std::span<const AttributeId> set) {
  list.ids.insert(list.ids.end(), set.begin(), set.end());
  list.starts.push_back(offset_of(list.ids.size()));
}

void append(DependencyLog& log, std::span<const AttributeId> left,
            std::span<const AttributeId> right) {
  // Room for the worst case, ten bytes for each of the two counts and for each id: sides of one
  // and two ids ask for 50 bytes, though {3} and {7, 300} use only 6.
  std::uint8_t* const start = reserve_bytes(log, kMostVarintBytes * (2 + left.size() + right.size()));
  const std::uint8_t* const end = put_set(put_set(start, left), right);
  log.blocks.back().used += static_cast<std::size_t>(end - start);
  ++log.count;
}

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
  // Between dependencies, the end of the last block is the end of the log; an empty log stops here
  // too, with both pointers null. The two vectors then keep what they held.
  if (cursor.p == cursor.end && cursor.block + 1 >= cursor.log->blocks.size()) return false;
  get_set(cursor, left);
  get_set(cursor, right);
  return true;
}

// Adds the sets behind whatever the lists already hold. Each dependency gives one set to each
// list, so the two stay aligned only if they held equally many sets before.
void unpack(const DependencyLog& log, IdSetList& lefts, IdSetList& rights) {
  // Every id takes at least a byte of the log, so the log's size bounds
  // each list: reserving it spares the copies of a growing vector, and
  // pages that are reserved but never written cost no memory.
  std::size_t bytes = 0;
  for (const DependencyLog::Block& block : log.blocks) bytes += block.used;
  for (IdSetList* list : {&lefts, &rights}) {
    list->starts.reserve(list->starts.size() + log.count);
    list->ids.reserve(list->ids.size() + bytes);
  }
  DependencyCursor cursor = begin(log);
  const auto unpack_set = [&](IdSetList& list) {
    const std::uint64_t count = get_number(cursor);
    AttributeId previous = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto value = static_cast<AttributeId>(get_number(cursor));
      previous = i == 0 ? value : previous + value;
      list.ids.push_back(previous);
    }
    list.starts.push_back(offset_of(list.ids.size()));
  };
  for (std::size_t k = 0; k < log.count; ++k) {
    unpack_set(lefts);
    unpack_set(rights);
  }
}

AttributeSetList component_sets(const Schema& schema) {
  AttributeSetList sets;
  sets.reserve(size(schema.components));
  for (std::size_t i = 0; i < size(schema.components); ++i)
    sets.push_back(named(schema, at(schema.components, i)));
  return sets;
}

AttributeSetList dependency_sets(const Schema& schema) {
  AttributeSetList sets;
  sets.reserve(2 * schema.dependencies.count);
  std::vector<AttributeId> left, right;
  for (DependencyCursor cursor = begin(schema.dependencies);
       next(cursor, left, right);) {
    // Left sides land at even places and right sides at odd ones, the layout
    // first_unpreserved_by_passes reads.
    sets.push_back(named(schema, left));
    sets.push_back(named(schema, right));
  }
  return sets;
}

Interner interner_of(const NameTable& table) {
  Interner out;
  for (std::size_t id = 0; id < table.size(); ++id) intern(out, table[id]);
  return out;
}

}  // namespace fdpreserve
