#pragma once
// The input format, read as a stream of chunks of any size.
//
//   component lines   names separated by ","; each line is a component
//   an empty line     ends the components
//   dependency lines  left side "->" right side, each side names
//                     separated by ","
//
// Every byte that is not a separator where it stands belongs to a name:
// spaces, tabs and carriage returns included. In a left side "-" ends a name
// like ",", and a ">" where a name would begin closes the side; a line end is
// then an ordinary name byte. A right side ends at a line end or at the end
// of the input. A component line whose last name is followed by "," and a
// line end ends the components and is itself dropped.
//
// The end of the input ends an unfinished component line as a line end at
// that point would, and drops a dependency whose left side is unfinished.
//
// The order of the reader's steps, which the verdict and the positions of
// the explanation both rest on (ReaderOrder tests hold it):
//   1. a name's bytes are gathered up to the separator that ends it, across
//      chunks;
//   2. the name is interned (ids follow first appearance), then an observer
//      is told of it;
//   3. a side or a component line is made a set (sorted, each name once)
//      when its separator or line end is read;
//   4. a dependency is appended, then on_dependency and an observer are
//      told of it, before the next byte is read;
//   5. the components are complete before the first dependency begins, so
//      on_dependency always sees them all.

#include <cstdint>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/interner.hpp"
#include "schema.hpp"

namespace fdpreserve {

// Where the reader is: what the next byte may be.
enum class ReadPhase : std::uint8_t {
  ComponentStart,  // where a line end closes the components
  ComponentName,
  LeftStart,  // where ">" closes the left side
  LeftName,
  RightStart,  // where a line end closes the right side, adding no name
  RightName,
};

// Where a name stands.
enum class NamePlace : std::uint8_t { component, left, right };

// Watches a reader at work, for whoever wants positions and likely
// mistakes: told of every name, component line and dependency as the
// reader takes it, in input order, with the byte offset (from the start of
// the whole input) where each begins. Offsets never go back.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual void name(NamePlace place, AttributeId id, std::string_view text, std::size_t offset) = 0;
  virtual void component_closed() = 0;
  // The empty line at `offset`; `dropped`: a component line ended by ","
  // before it was dropped.
  virtual void components_ended(std::size_t offset, bool dropped) = 0;
  virtual void dependency_begun(std::size_t offset) = 0;
  virtual void dependency_closed() = 0;
  // The input ended in `phase`; `pending` holds the bytes of a name it
  // left open (beginning at `pending_offset`), which is dropped there in a
  // left side; `dependency_open`: a dependency had begun and is dropped.
  virtual void ended(ReadPhase phase, std::string_view pending, std::size_t pending_offset, bool dependency_open) = 0;
};

struct Reader {
  using Phase = ReadPhase;
  Phase phase = Phase::ComponentStart;
  std::string pending;  // the part of a name that earlier chunks held
  std::vector<AttributeId> set;  // names of the side or line being read
  std::vector<AttributeId> left;  // finished left side while its right is read
  Interner interner;
  Schema schema;
  // Called for every dependency as soon as it is read, with its sides
  // sorted and free of repeats; the components are complete by then.
  std::function<void(const Schema&, std::span<const AttributeId> left,
                     std::span<const AttributeId> right)>
      on_dependency;
  ReadObserver* observer = nullptr;
  std::size_t fed = 0;           // bytes of the chunks before this one
  std::size_t name_offset = 0;   // where the name being read began
  bool dependency_open = false;  // a byte of the next dependency was read
};

// Consumes the next bytes of the input.
void feed(Reader& reader, std::string_view chunk);

// Ends the input and hands over what was read. The reader is spent.
Schema finish(Reader& reader);

// The whole input at once.
Schema read_schema(std::string_view text);
Schema read_schema(std::istream& in);

}  // namespace fdpreserve
