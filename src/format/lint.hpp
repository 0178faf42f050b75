#pragma once
// Reading an input with positions: the reader that decides the verdict,
// and beside it a watcher that keeps where each component and dependency
// begins and notices the likely mistakes (the warnings). A warning never
// changes what was read; the kinds that mean what was read may not be what
// was meant are listed by changes_reading(), and make a graded file one to
// check by hand.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain.hpp"
#include "format/positions.hpp"
#include "schema.hpp"

namespace fdpreserve {

struct Reading {
  Schema schema;
  Positions component_at;
  Positions dependency_at;
  std::vector<Warning> warnings;
};

struct LintOptions {
  // The file is graded against a reference, whose dependencies are checked:
  // a file of components alone has nothing missing.
  bool against = false;
  // The relation's names, when a reference gives it: a component name
  // outside it is told (not-in-relation), with a name of it that looks
  // like what was meant.
  const std::vector<std::string_view>* relation = nullptr;
};

Reading read_with_positions(std::string_view text, const LintOptions& options = {});

// Whether a warning of this kind means the file may not have been read as
// its writer meant it (CR LF line ends, a heading line, spaces in names,
// an arrow that is not "->", ...).
bool changes_reading(std::string_view kind);

// A name as the warnings quote it: line ends, carriage returns and tabs
// made visible.
std::string shown(std::string_view name);

// Among `candidates`, a name that `name` may have been meant as: the same
// but for case, else one byte or one swap of neighbours apart (for names of
// three bytes or more). Names that begin or end with a space or tab are
// never proposed.
std::optional<std::string_view> looks_like(std::string_view name, const std::vector<std::string_view>& candidates);

// Whether a name begins or ends with a space or tab.
bool spaced(std::string_view name);

}  // namespace fdpreserve
