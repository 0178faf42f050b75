#pragma once
// The autograder modes of a run: --gradescope and --prairielearn, each
// FILE scored by a rubric (--rubric RUBRIC) and written as that system's
// results object, one a line. A FILE that cannot be read still gets its
// object (nothing scored, and why), since an autograder shows the student
// only what the object says.
//
// Exit statuses, as the report modes': 0 every FILE preserves its
// dependencies, 1 some FILE does not, 2 a FILE could not be read.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/files.hpp"
#include "rubric.hpp"

namespace fdpreserve::cli {

enum class Autograder { gradescope, prairielearn };

int score_files(const std::vector<std::string>& files, Autograder format, const Rubric& rubric,
                const Assigned& assignment, std::ostream& out, std::ostream& err);

// The rubric named by --rubric, read and checked against the run: nothing,
// said on `err`, when it cannot be used.
std::optional<Rubric> rubric_for(const std::string& path, bool against, std::ostream& err);

}  // namespace fdpreserve::cli
