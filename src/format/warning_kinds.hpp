#pragma once
// The kinds of warning, in one table: what the reader's lint tells, what
// makes a file one to check by hand, what is told once as a habit, and
// the words a report gives a reason in. The public header's list, the man
// page and docs/json.md follow this table (a test holds them to it).

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace fdpreserve {

enum class WarningKind : std::uint8_t {
  crlf,
  space,
  space_inside,
  arrow_lookalike,
  long_arrow,
  multivalued,
  blank_line,
  no_dependencies,
  dependencies_first,
  outside,
  not_in_relation,
  letters,
  letter_case,
  empty_name,
  duplicate_component,
  trailing_comma,
  unfinished,
  empty,
  nothing_to_check,
  header,
};

struct WarningKindInfo {
  WarningKind kind;
  std::string_view name;  // as the reports write it
  // What was read may not be what was meant: the file is to be checked by
  // hand (reason names the kind, in these words).
  bool changes_reading;
  // Told once, at its first name, with how many more names it covers.
  bool habit;
  std::string_view reason;
};

// In the order of the enumeration.
inline constexpr WarningKindInfo kWarningKinds[] = {
    {WarningKind::crlf, "crlf", true, false, "CR LF line ends"},
    {WarningKind::space, "space", true, true, "spaces around names"},
    {WarningKind::space_inside, "space-inside", true, true, "spaces inside names"},
    {WarningKind::arrow_lookalike, "arrow-lookalike", true, false, "an arrow that is not \"->\""},
    {WarningKind::long_arrow, "long-arrow", true, false, "\"-->\" for the arrow"},
    {WarningKind::multivalued, "multivalued", true, false, "a multivalued dependency (\"->>\")"},
    {WarningKind::blank_line, "blank-line", true, false, "a line that ran into the next dependency"},
    {WarningKind::no_dependencies, "no-dependencies", true, false, "dependencies read as components"},
    {WarningKind::dependencies_first, "dependencies-first", true, false, "dependencies before the components"},
    {WarningKind::outside, "outside", false, false, ""},
    {WarningKind::not_in_relation, "not-in-relation", true, false, "component attributes outside the relation"},
    {WarningKind::letters, "letters", true, false, "run-together one-letter names"},
    {WarningKind::letter_case, "case", true, false, "names that differ only in case"},
    {WarningKind::empty_name, "empty-name", true, true, "empty names"},
    {WarningKind::duplicate_component, "duplicate-component", false, false, ""},
    {WarningKind::trailing_comma, "trailing-comma", true, false, "a component line dropped"},
    {WarningKind::unfinished, "unfinished", true, false, "a dependency dropped at the end"},
    {WarningKind::empty, "empty", true, false, "an empty file"},
    {WarningKind::nothing_to_check, "nothing-to-check", true, false, "no dependencies"},
    {WarningKind::header, "header", true, false, "a heading line read as a component"},
};

constexpr bool kinds_in_order() {
  for (std::size_t i = 0; i < std::size(kWarningKinds); ++i)
    if (static_cast<std::size_t>(kWarningKinds[i].kind) != i) return false;
  return true;
}
static_assert(kinds_in_order(), "the table lists the kinds in the order of the enumeration");

inline const WarningKindInfo& info_of(WarningKind kind) { return kWarningKinds[static_cast<std::size_t>(kind)]; }
inline std::string_view name_of(WarningKind kind) { return info_of(kind).name; }

// The kind a report names, or nothing for a name no warning has.
inline const WarningKindInfo* info_named(std::string_view name) {
  for (const WarningKindInfo& info : kWarningKinds)
    if (info.name == name) return &info;
  return nullptr;
}

}  // namespace fdpreserve
