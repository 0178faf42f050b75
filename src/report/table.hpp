#pragma once
// The gradebook: one tab-separated line per file (fdpreserve --table).

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "explain.hpp"
#include "rubric.hpp"

namespace fdpreserve {

// The header line, without its line end. With a rubric, the score, its
// maximum and each criterion's points follow the columns of every table.
std::string table_header(const Rubric* rubric = nullptr);

// One file's line, without its line end, from its text.
// With a reference, the file is graded against it. `text_read`, when
// given, is called once the text has been read: the caller may let it go
// then.
std::string table_line(std::string_view file, std::string_view input, const Assignment* reference,
                       const ReadOptions& read, bool& preserved, const Rubric* rubric = nullptr,
                       const std::function<void()>& text_read = {});

// The line of a file that could not be read.
std::string table_error_line(std::string_view file, std::string_view why, const Rubric* rubric = nullptr);

}  // namespace fdpreserve
