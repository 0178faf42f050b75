#pragma once
// What a file is graded as: the relation R, the file's status, and, against
// an assignment, the file's components with the reference's dependencies.
//
// A file graded against a reference reaches the engine as what was read
// from each file, never as a text made of both: the components are the
// file's as its reader took them, the dependencies the reference's as its
// reader took them, their names interned anew in one table (the file's
// component names first, in their order, then the reference's). Positions
// of components count in the file, positions of dependencies in the
// reference.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "explain.hpp"
#include "format/lint.hpp"
#include "format/read_as_meant.hpp"

namespace fdpreserve {

// A file as read: exactly, or as meant (ReadOptions), with the mended
// text's positions mapped back to the file's lines.
struct ReadFile {
  Reading reading;
  Names heading;                  // the relation a heading line gave, when read as meant
  std::vector<ReadingAs> read_as;
};

ReadFile read_file(std::string_view text, const ReadOptions& read, const LintOptions& lint = {});

struct Assignment::Data {
  ReadOptions read;  // how the reference was read, and each file is
  Reading reading;   // the reference as read
  std::vector<std::string> problems;
  // A heading line's names, as the reference has them (read as meant).
  Names heading;
  // The relation: each name once, in the order the reference names them,
  // a heading's first; views into `heading` and into the reference's name
  // table, which stay where they are while the assignment lives (a string
  // a name, for a class's whole run, took twice the table).
  std::vector<std::string_view> relation;
};

// A file ready for the engine: what is checked, the relation's ids, and
// what grading against a reference found.
struct Graded {
  Reading reading;
  std::vector<AttributeId> relation;  // ids of the reading's names, each once
  Names outside_relation;             // component names not in R, in the order met
  std::optional<DependencyComparison> comparison;
  std::vector<ReadingAs> read_as;
};

// A file on its own: R is every attribute it names, and those of a heading
// line read as meant.
Graded graded_alone(ReadFile&& file);

// A file's text read to be graded against an assignment: its warnings
// know the reference's relation, and, when `against`, that its own
// dependencies are not the ones checked. Throws invalid_argument when the
// assignment has problems().
ReadFile read_against(const Assignment& assignment, std::string_view text, bool against = true);

// A file's text against an assignment whose problems() are none.
Graded graded_against(const Assignment& assignment, std::string_view text);

// The attributes of R that no component holds, in R's order: no join of
// the components gives R back.
std::vector<AttributeId> uncovered_ids(const Graded& graded);

// The relation's names, the attributes no component holds (`uncovered`,
// from uncovered_ids), and the status, from what was read.
Grading grading_of(const Graded& graded, const std::vector<AttributeId>& uncovered);

}  // namespace fdpreserve
