#pragma once
// One run of the command-line tool: the two files, the copy of the input,
// the verdict, and every way that can fail.
//
// Exit statuses:
//   0  a verdict was written (whichever it is), or --help / --version
//   1  the input could not be read or the output not written; the input and
//      output are the same file
//   2  the command line is wrong

#include <iosfwd>
#include <optional>

#include "verdict.hpp"  // the exit statuses

namespace fdpreserve {


int run_command_line(int argc, const char* const* argv, std::ostream& out,
                     std::ostream& err);

struct TransferFailure {
  bool reading;  // else writing
  int error;     // an errno value
};

// The heart of a run, on open descriptors: copies everything `in` holds to
// `out` while reading and deciding it, then writes two line ends and the
// verdict line.
std::optional<TransferFailure> copy_and_check(int in, int out);

}  // namespace fdpreserve
