#pragma once
// The design modes of a run: --design FILE... (a file's minimal cover, 3NF
// synthesis and BCNF decomposition; with --against REFERENCE, the file's
// own dependencies judged as a cover of the reference's) and --closure
// NAMES FILE... (the closure of NAMES under each file's dependencies),
// each as text or, with --json, one JSON object a line.
//
// Exit statuses, as the report modes': 0 done (with --against: every
// file's cover is equivalent and minimal), 1 with --against some file's is
// not, 2 a file could not be read or designed.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/files.hpp"

namespace fdpreserve::cli {

int design_files(const std::vector<std::string>& files, bool json, const Assigned& assignment, std::ostream& out,
                 std::ostream& err);

// --keys FILE...: the keys of each file's relation; with --against
// REFERENCE, each FILE's component lines judged as the keys of the
// reference's relation (status 1 when some file's are not right).
int keys_files(const std::vector<std::string>& files, bool json, const Assigned& assignment, std::ostream& out,
               std::ostream& err);

int closure_files(const std::vector<std::string>& files, const Names& start, bool json, const ReadOptions& read,
                  std::ostream& out, std::ostream& err);

}  // namespace fdpreserve::cli
