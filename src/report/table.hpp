#pragma once
// The gradebook: one tab-separated line per file (fdpreserve --table).

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "explain.hpp"

namespace fdpreserve {

// The header line, without its line end.
std::string_view table_header();

// One file's line, without its line end, from its text.
// With a reference, the file is graded against it.
std::string table_line(std::string_view file, std::string_view input, const Assignment* reference,
                       const ReadOptions& read, bool& preserved);

// The line of a file that could not be read.
std::string table_error_line(std::string_view file, std::string_view why);

}  // namespace fdpreserve
