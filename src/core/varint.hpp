#pragma once
// Numbers in as few bytes as they need (LEB128: seven bits a byte, low
// bits first, the top bit set on every byte but the last), for lists that
// are written once and read from their start: the dependency log and the
// engine's kept proofs. Small numbers, and the gaps between close ones,
// take a byte or two where a word takes four or eight.

#include <cstddef>
#include <cstdint>

namespace fdpreserve {

// At most ten bytes a number.
inline constexpr std::size_t kMostVarintBytes = 10;

inline std::uint8_t* put_varint(std::uint8_t* out, std::uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<std::uint8_t>(value);
  return out;
}

inline std::uint64_t get_varint(const std::uint8_t*& p) {
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t byte = *p++;
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return value;
  }
}

// A signed gap as an unsigned number, small either way: 0, -1, 1, -2, ...
// become 0, 1, 2, 3, ...
inline std::uint64_t zigzag(std::int64_t gap) {
  return (static_cast<std::uint64_t>(gap) << 1) ^ static_cast<std::uint64_t>(gap >> 63);
}
inline std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

}  // namespace fdpreserve
