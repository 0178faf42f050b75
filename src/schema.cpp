#include "schema.hpp"

#include <functional>

namespace fdpreserve {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::size_t slot_of(std::size_t hash, std::size_t mask) { return hash & mask; }

void grow(Interner& interner) {
  const std::size_t capacity = interner.slots.empty() ? 64 : interner.slots.size() * 2;
  std::vector<std::uint32_t> slots(capacity, 0);
  const std::size_t mask = capacity - 1;
  for (std::size_t id = 0; id < interner.names.size(); ++id) {
    std::size_t slot = slot_of(interner.hashes[id], mask);
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(id + 1);
  }
  interner.slots = std::move(slots);
}

void put_byte(DependencyLog& log, std::uint8_t byte) {
  if (log.blocks.empty() || log.blocks.back().size() == kBlockBytes) {
    log.blocks.emplace_back();
    log.blocks.back().reserve(kBlockBytes);
  }
  log.blocks.back().push_back(byte);
}

void put_number(DependencyLog& log, std::uint64_t value) {
  while (value >= 0x80) {
    put_byte(log, static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  put_byte(log, static_cast<std::uint8_t>(value));
}

void put_set(DependencyLog& log, std::span<const AttributeId> set) {
  put_number(log, set.size());
  AttributeId previous = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    put_number(log, i == 0 ? set[i] : set[i] - previous);
    previous = set[i];
  }
}

std::uint8_t get_byte(DependencyCursor& cursor) {
  const std::vector<std::uint8_t>* block = &cursor.log->blocks[cursor.block];
  if (cursor.offset == block->size()) {
    ++cursor.block;
    cursor.offset = 0;
    block = &cursor.log->blocks[cursor.block];
  }
  return (*block)[cursor.offset++];
}

std::uint64_t get_number(DependencyCursor& cursor) {
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t byte = get_byte(cursor);
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) return value;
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

}  // namespace

AttributeId intern(Interner& interner, std::string_view name) {
  if (2 * (interner.names.size() + 1) > interner.slots.size()) grow(interner);
  const std::size_t hash = std::hash<std::string_view>{}(name);
  const std::size_t mask = interner.slots.size() - 1;
  std::size_t slot = slot_of(hash, mask);
  while (const std::uint32_t entry = interner.slots[slot]) {
    const std::size_t id = entry - 1;
    if (interner.hashes[id] == hash && interner.names[id] == name)
      return static_cast<AttributeId>(id);
    slot = (slot + 1) & mask;
  }
  const auto id = static_cast<AttributeId>(interner.names.size());
  interner.names.emplace_back(name);
  interner.hashes.push_back(hash);
  interner.slots[slot] = id + 1;
  return id;
}

void append(IdSetList& list, std::span<const AttributeId> set) {
  list.ids.insert(list.ids.end(), set.begin(), set.end());
  list.starts.push_back(list.ids.size());
}

void append(DependencyLog& log, std::span<const AttributeId> left,
            std::span<const AttributeId> right) {
  put_set(log, left);
  put_set(log, right);
  ++log.count;
}

bool next(DependencyCursor& cursor, std::vector<AttributeId>& left,
          std::vector<AttributeId>& right) {
  const DependencyLog& log = *cursor.log;
  if (cursor.block >= log.blocks.size() ||
      (cursor.block + 1 == log.blocks.size() &&
       cursor.offset == log.blocks.back().size()))
    return false;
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
