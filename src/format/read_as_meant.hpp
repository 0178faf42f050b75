#pragma once
// Reading a file as its writer surely meant it, for graders who ask
// (--read-as-meant): the slips that change what the exact format reads are
// mended in a copy of the text, and each kind of mending is listed, so
// that the report says what was read differently. Without the option
// nothing here runs: the format stays byte for byte exact.
//
// The mendings, line by line (a line ends at "\n"):
//   crlf         a carriage return just before a line end (or the end of
//                the input) is dropped;
//   header       a first line shaped as a schema's heading, R(A,B,C), is
//                dropped, and its names are taken as the relation;
//   arrow        "-->", "=>" and "→" are read as "->" ("->>" is left as it
//                is: it is not a functional dependency);
//   space        spaces and tabs around each name are dropped;
//   blank-line   empty lines among the dependencies are skipped.
// A line keeps its number in the report: lines map back to the file's
// own (columns count in the mended line).
//
// Cost: one pass over the text, and a copy of it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "explain.hpp"

namespace fdpreserve {

struct MeantText {
  std::string text;
  std::vector<ReadingAs> readings;  // one per kind of mending, at its first line
  Names relation;  // from a heading line, each once; empty when there is none
  // The file's line of each line of `text`, counted from 1 (index 0 unused).
  std::vector<std::size_t> line_of;
};

MeantText read_as_meant(std::string_view text);

}  // namespace fdpreserve
