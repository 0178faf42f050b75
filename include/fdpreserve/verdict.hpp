#pragma once
// The verdict's words and the command-line tool's exit statuses, in one
// place for the tool, the reports and programs that read what it writes.
// Stable: these words are the tool's output format.

#include <string_view>

namespace fdpreserve {

// The last line the tool writes.
inline constexpr std::string_view kPreserved = "fuggosegorzo";
inline constexpr std::string_view kNotPreserved = "nem fuggosegorzo";

inline constexpr std::string_view verdict_text(bool preserved) { return preserved ? kPreserved : kNotPreserved; }

// What the verdict's words say, for readers who do not read Hungarian.
inline constexpr std::string_view verdict_meaning(bool preserved) {
  return preserved ? "the decomposition preserves the dependencies"
                   : "the decomposition does not preserve the dependencies";
}

// `fdpreserve INPUT OUTPUT`: 0 whichever the verdict, once it is written.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the input could not be read or the output not written
inline constexpr int kExitUsage = 2;    // the command line is wrong

// `--explain`, `--json`: as diff and cmp.
inline constexpr int kAllPreserved = 0;  // every file preserves its dependencies
inline constexpr int kSomeLost = 1;      // some file does not
inline constexpr int kTrouble = 2;       // a file could not be read, or the command line is wrong

}  // namespace fdpreserve
