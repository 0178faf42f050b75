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

#include <cstdint>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

struct Reader {
  enum class Phase : std::uint8_t {
    ComponentStart,  // where a line end closes the components
    ComponentName,
    LeftStart,  // where ">" closes the left side
    LeftName,
    RightStart,  // where a line end closes the right side, adding no name
    RightName,
  };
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
};

// Consumes the next bytes of the input.
void feed(Reader& reader, std::string_view chunk);

// Ends the input and hands over what was read. The reader is spent.
Schema finish(Reader& reader);

// The whole input at once.
Schema read_schema(std::string_view text);
Schema read_schema(std::istream& in);

}  // namespace fdpreserve
