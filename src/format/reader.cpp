/*
 * Runs a state machine over the bytes, whose whole state lives in Reader, so a chunk may end
 * anywhere, even inside a name. Finished names gather in reader.set, which becomes a component or
 * one side of a dependency when its separator arrives. Callbacks must be in place before the first
 * feed to see everything, and finish comes last, settling whatever the final phase left open and
 * moving the schema out.
 */
#include "format/reader.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace fdpreserve {
namespace {

using Phase = Reader::Phase;

// The first byte equal to a or b, sixteen bytes at a time where SSE2 is
// there (every x86-64), else eight at a time: a byte of w ^ a is zero where w
// holds a, and (v - 0x01..) & ~v & 0x80.. marks the lowest zero byte of v
// exactly (bits above it may be marked falsely, which the lowest mark
// ignores).
const char* find_either(const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
  const __m128i spread_a = _mm_set1_epi8(a), spread_b = _mm_set1_epi8(b);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, spread_a), _mm_cmpeq_epi8(bytes, spread_b)));
    // Bit i of the mask stands for byte i, so the count of trailing zeros is the offset of the
    // first match.
    if (hits != 0) return p + std::countr_zero(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t spread_a8 = kOnes * static_cast<unsigned char>(a);
  const std::uint64_t spread_b8 = kOnes * static_cast<unsigned char>(b);
  // The lowest byte of the word must be the first in memory for the lowest mark to be the first
  // match.
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t xa = word ^ spread_a8, xb = word ^ spread_b8;
      // Each half is exact at its lowest mark, so the lowest mark of both together is a true
      // match. A match in the fourth byte sets bit 31, and 31 / 8 gives offset 3.
      const std::uint64_t hits = ((xa - kOnes) & ~xa & kHighs) | ((xb - kOnes) & ~xb & kHighs);
      if (hits != 0) return p + std::countr_zero(hits) / 8;
      p += 8;
    }
  }
  while (p != end && *p != a && *p != b) ++p;
  return p;
}

// Meant for the three name phases only; whatever is neither a component nor a left name counts as
// right.
NamePlace place_of(Phase phase) {
  if (phase == Phase::ComponentName) return NamePlace::component;
  return phase == Phase::LeftName ? NamePlace::left : NamePlace::right;
}

// A name lying within one chunk is viewed in place without copying; one begun earlier is completed
// in pending first. The tail may be empty, when the separator opens a chunk or the input ends.
void take_name(Reader& reader, std::string_view tail) {
  std::string_view name = tail;
  if (!reader.pending.empty()) {
    reader.pending.append(tail);
    name = reader.pending;
  }
  reader.set.push_back(intern(reader.interner, name));
  if (reader.observer)
    reader.observer->name(place_of(reader.phase), reader.set.back(), name, reader.name_offset);
  // Cleared only now, because name may be a view of pending that the observer was just given.
  reader.pending.clear();
}

void close_component(Reader& reader) {
  make_set(reader.set);
  append(reader.schema.components, reader.set);
  reader.set.clear();
  if (reader.observer) reader.observer->component_closed();
}

// The swap hands the finished side to left and leaves set free to gather the right side.
void close_left(Reader& reader) {
  make_set(reader.set);
  std::swap(reader.left, reader.set);
  reader.set.clear();
}

void close_dependency(Reader& reader) {
  make_set(reader.set);
  append(reader.schema.dependencies, reader.left, reader.set);
  // The callback gets spans over left and set, so both are cleared only after it returns, and it
  // must not keep them.
  if (reader.on_dependency) reader.on_dependency(reader.schema, reader.left, reader.set);
  if (reader.observer) reader.observer->dependency_closed();
  reader.set.clear();
  reader.left.clear();
  reader.dependency_open = false;
}

// Collects name bytes up to the first of two separators. Returns the
// separator's position, or end when the name goes on past this chunk.
const char* collect(Reader& reader, const char* p, const char* end, char a, char b) {
  const char* stop = find_either(p, end, a, b);
  if (stop == end) {
    // The phase stays a name phase, so the next chunk goes on with the same name.
    reader.pending.append(p, end);
  } else {
    take_name(reader, std::string_view(p, static_cast<std::size_t>(stop - p)));
  }
  return stop;
}


// Each start phase looks at one byte, notes name_offset and falls into its name phase. A name
// resumed in a later chunk enters at the name phase directly, so its offset still points to its
// first byte.
void feed_bytes(Reader& reader, std::string_view chunk) {
  const char* p = chunk.data();
  const char* const end = p + chunk.size();
  const auto here = [&] { return reader.fed + static_cast<std::size_t>(p - chunk.data()); };
  while (p != end) {
    switch (reader.phase) {
      case Phase::ComponentStart:
        if (*p == '\n') {  // the empty line: a set left open by "," is dropped
          if (reader.observer) reader.observer->components_ended(here(), !reader.set.empty());
          reader.set.clear();
          reader.phase = Phase::LeftStart;
          ++p;
          break;
        }
        reader.phase = Phase::ComponentName;
        reader.name_offset = here();
        [[fallthrough]];
      case Phase::ComponentName: {
        const char* stop = collect(reader, p, end, ',', '\n');
        if (stop == end) return;
        if (*stop == '\n') close_component(reader);
        // After "," the set stays open for the next name; after a line end it was just emptied.
        reader.phase = Phase::ComponentStart;
        p = stop + 1;
        break;
      }
      case Phase::LeftStart:
        // This phase returns after every left name, so the flag makes the observer hear of a
        // dependency once, at its first byte.
        if (!reader.dependency_open) {
          reader.dependency_open = true;
          if (reader.observer) reader.observer->dependency_begun(here());
        }
        // In "A->B" the "-" has ended A and this ">" closes {A}. A line starting with ">" has an
        // empty left side, and "A-B->C" has {A,B}.
        if (*p == '>') {
          close_left(reader);
          reader.phase = Phase::RightStart;
          ++p;
          break;
        }
        reader.phase = Phase::LeftName;
        reader.name_offset = here();
        [[fallthrough]];
      case Phase::LeftName: {
        const char* stop = collect(reader, p, end, ',', '-');
        if (stop == end) return;
        reader.phase = Phase::LeftStart;
        p = stop + 1;
        break;
      }
      case Phase::RightStart:
        // "A->" gives an empty right side here, and "A->B," gives {B}: no empty name is added.
        if (*p == '\n') {
          close_dependency(reader);
          reader.phase = Phase::LeftStart;
          ++p;
          break;
        }
        reader.phase = Phase::RightName;
        reader.name_offset = here();
        [[fallthrough]];
      case Phase::RightName: {
        const char* stop = collect(reader, p, end, ',', '\n');
        if (stop == end) return;
        if (*stop == '\n') {
          close_dependency(reader);
          reader.phase = Phase::LeftStart;
        } else {
          reader.phase = Phase::RightStart;
        }
        p = stop + 1;
        break;
      }
    }
  }
}

}  // namespace

void feed(Reader& reader, std::string_view chunk) {
  feed_bytes(reader, chunk);
  // Added after the chunk is read, since offsets inside it are counted from the old value.
  reader.fed += chunk.size();
}

Schema finish(Reader& reader) {
  const Phase phase = reader.phase;
  switch (reader.phase) {
    case Phase::ComponentName:
      // The name's bytes are all in pending by now, so an empty tail completes it.
      take_name(reader, {});
      close_component(reader);
      break;
    case Phase::RightName:
      take_name(reader, {});
      close_dependency(reader);
      break;
    case Phase::RightStart:
      close_dependency(reader);
      break;
    case Phase::ComponentStart:  // nothing open, or a line ended by ","
    case Phase::LeftStart:  // an unfinished dependency is dropped
    case Phase::LeftName:
      break;
  }
  // Told before the names are moved out. Pending is nonempty here only for an unfinished left
  // name, as the other name phases have just taken theirs.
  if (reader.observer)
    reader.observer->ended(phase, reader.pending, reader.name_offset, reader.dependency_open);
  // The names must leave before the interner is replaced below.
  reader.schema.names = std::move(reader.interner.names);
  // The hash table is needed no more, and whatever decides the schema next
  // should have its room.
  std::exchange(reader.interner, Interner{});
  return std::move(reader.schema);
}

Schema read_schema(std::string_view text) {
  Reader reader;
  feed(reader, text);
  return finish(reader);
}

Schema read_schema(std::istream& in) {
  Reader reader;
  std::string buffer(std::size_t{1} << 16, '\0');
  // A short last read fails but still delivers bytes, hence gcount: 70,000 bytes arrive as 65,536
  // and then 4,464.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
         in.gcount() > 0) {
    feed(reader, std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  return finish(reader);
}

}  // namespace fdpreserve
