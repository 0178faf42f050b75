#include "schema.hpp"

#include <algorithm>
#include <cstring>

namespace fdpreserve {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::size_t slot_of(std::uint64_t hash, std::size_t mask) { return static_cast<std::size_t>(hash) & mask; }

std::uint64_t slot_entry(std::uint64_t hash, std::size_t id) {
  return (hash & 0xffffffff00000000ull) | (id + 1);
}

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

void put_bytes(DependencyLog& log, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    if (log.blocks.empty() || log.blocks.back().size() == kBlockBytes) {
      log.blocks.emplace_back();
      log.blocks.back().reserve(kBlockBytes);
    }
    std::vector<std::uint8_t>& block = log.blocks.back();
    const std::size_t take = std::min(count, kBlockBytes - block.size());
    block.insert(block.end(), data, data + take);
    data += take;
    count -= take;
  }
}

// Encodes into a small buffer that is flushed to the log when nearly full.
struct Encoder {
  explicit Encoder(DependencyLog& target) : log(target) {}
  DependencyLog& log;
  std::uint8_t buffer[256];  // written before read: left uninitialized
  std::size_t used = 0;

  void number(std::uint64_t value) {
    if (used > sizeof buffer - 10) flush();
    while (value >= 0x80) {
      buffer[used++] = static_cast<std::uint8_t>(value | 0x80);
      value >>= 7;
    }
    buffer[used++] = static_cast<std::uint8_t>(value);
  }
  void set(std::span<const AttributeId> ids) {
    number(ids.size());
    AttributeId previous = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      number(i == 0 ? ids[i] : ids[i] - previous);
      previous = ids[i];
    }
  }
  void flush() {
    put_bytes(log, buffer, used);
    used = 0;
  }
};

std::uint8_t get_byte(DependencyCursor& cursor) {
  if (cursor.p == cursor.end) {
    const std::vector<std::uint8_t>& block = cursor.log->blocks[++cursor.block];
    cursor.p = block.data();
    cursor.end = block.data() + block.size();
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

// Eight bytes at a time, then a full avalanche (MurmurHash3's finalizer):
// names that differ only in their last bytes, like col_0001 and col_0002,
// still land in different slots.
std::uint64_t hash_name(std::string_view name) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ name.size();
  const char* p = name.data();
  std::size_t left = name.size();
  for (; left >= 8; left -= 8, p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < left; ++i) tail |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  h ^= tail;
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

void append(IdSetList& list, std::span<const AttributeId> set) {
  list.ids.insert(list.ids.end(), set.begin(), set.end());
  list.starts.push_back(list.ids.size());
}

void append(DependencyLog& log, std::span<const AttributeId> left,
            std::span<const AttributeId> right) {
  Encoder encoder(log);
  encoder.set(left);
  encoder.set(right);
  encoder.flush();
  ++log.count;
}

DependencyCursor begin(const DependencyLog& log) {
  DependencyCursor cursor{&log, 0, nullptr, nullptr};
  if (!log.blocks.empty()) {
    cursor.p = log.blocks[0].data();
    cursor.end = cursor.p + log.blocks[0].size();
  }
  return cursor;
}

bool next(DependencyCursor& cursor, std::vector<AttributeId>& left,
          std::vector<AttributeId>& right) {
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
