/*
 * Passes text or a stream on to the schema reader, picks one dependency out of a schema by
 * position, and rebuilds in memory what the tool writes for an input.
 */
#include "fdpreserve.hpp"

#include "format/reader.hpp"

#ifndef FDPRESERVE_VERSION
#define FDPRESERVE_VERSION "unknown"
#endif

#include <stdexcept>
#include <string>

namespace fdpreserve {

Schema parse(std::string_view text) { return read_schema(text); }

Schema parse(std::istream& in) { return read_schema(in); }

std::pair<AttributeSet, AttributeSet> dependency(const Schema& schema, std::size_t k) {
  std::vector<AttributeId> left, right;
  // The walk starts from the first dependency on each call, so asking for every k in turn takes
  // quadratic time.
  DependencyCursor cursor = begin(schema.dependencies);
  for (std::size_t i = 0; next(cursor, left, right); ++i) {
    if (i != k) continue;
    std::pair<AttributeSet, AttributeSet> sides;
    for (AttributeId id : left) sides.first.emplace(schema.names[id]);
    for (AttributeId id : right) sides.second.emplace(schema.names[id]);
    return sides;
  }
  // Reached when k is the count or more: with 3 dependencies and k = 3, the loop ends after i = 2.
  throw std::out_of_range("fdpreserve::dependency: no dependency " + std::to_string(k) + " (the schema has " +
                          std::to_string(schema.dependencies.count) + ")");
}

std::string tool_output(std::string_view input) {
  Checker checker;
  checker.feed(input);
  std::string output(input);
  output += "\n\n";
  output += verdict_text(checker.decide().preserved());
  output += '\n';
  return output;
}

std::string_view version() { return FDPRESERVE_VERSION; }

}  // namespace fdpreserve
