#pragma once
// fdpreserve as a library: read an input in the tool's format, decide
// whether its decomposition preserves its dependencies, and learn which
// dependency is the first one that is not preserved.
//
//   #include <fdpreserve/fdpreserve.hpp>
//
//   const fdpreserve::Schema schema = fdpreserve::parse("A,B\nA,C\n\nA->B\nB->C\n");
//   const fdpreserve::Verdict verdict = fdpreserve::check(schema);
//   if (!verdict.preserved()) {
//     auto [left, right] = fdpreserve::dependency(schema, *verdict.first_unpreserved);
//     ...
//   }
//
// explain(text) tells why: every dependency's status with a certificate,
// warnings about likely mistakes, and a repair (see explain.hpp);
// text_report() and json_report() render it.
//
// design(text) gives a minimal cover, a 3NF synthesis and a BCNF
// decomposition with their steps and grades, closure_of(text, names) a
// closure step by step, and judge_cover(text, assignment) a student's cover
// judged (see design.hpp); design_text() and design_json() render them.
//
// component_sets() and dependency_sets() give the parsed input as sets of
// names. The set algebra (unio, inters, partof, print), the closure (lez)
// and the pass-by-pass test (first_unpreserved_by_passes) are there too, on
// the value types AttributeSet and AttributeSetList.
//
// What is stable (kept across minor versions, changed only with the major
// one): the functions declared in this header; check() and Verdict
// (check.hpp); explain(), Explanation and its parts, text_report() and
// json_report() (explain.hpp, report.hpp); design(), closure_of(),
// judge_cover() and their results and reports (design.hpp, report.hpp);
// chase() and JoinResult
// (join.hpp); the verdict words and exit
// statuses (verdict.hpp); the set algebra, lez and the pass-by-pass test
// (set_ops.hpp, closure.hpp, preservation.hpp); and Schema as a value to
// pass to them. The rest that these headers show is the library's working
// parts, public only because the stable API is built on them: the name
// table and dependency log inside Schema (schema.hpp), and the engine's
// limits and mechanism switches (engine.hpp). They may change in any
// version; the reader, its name table and the prover are not installed.
// Needs C++20 or later; the pkg-config file adds no -std flag, so a
// consumer's own choice stands.

#if defined(__cplusplus) && __cplusplus < 202002L && !defined(_MSVC_LANG)
#error "fdpreserve needs C++20 or later: compile with -std=c++20 or a later standard"
#endif

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <utility>

#include "attribute_set.hpp"
#include "check.hpp"
#include "closure.hpp"
#include "design.hpp"
#include "engine.hpp"
#include "explain.hpp"
#include "join.hpp"
#include "preservation.hpp"
#include "report.hpp"
#include "schema.hpp"
#include "set_ops.hpp"
#include "verdict.hpp"

namespace fdpreserve {

// An input in the tool's format, read with every rule of the command-line
// tool (see fdpreserve(1)): components and dependencies, names interned.
Schema parse(std::string_view text);
Schema parse(std::istream& in);

// Dependency k (0-based, in input order): its left side and right side.
// Throws std::out_of_range when the schema has no dependency k.
std::pair<AttributeSet, AttributeSet> dependency(const Schema& schema, std::size_t k);

// What the command-line tool writes for an input: the input itself, two
// line ends, and the verdict line with its line end.
std::string tool_output(std::string_view input);

// The version of the library, as `fdpreserve --version` shows it.
std::string_view version();

}  // namespace fdpreserve
