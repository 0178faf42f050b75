#pragma once
// What every mode of a run shares: the one way a message is written
// ("fdpreserve: <what failed>: <why>"), a path as messages quote it,
// reading a whole file (or standard input for "-"), the loop over the
// FILEs of a report mode, and the reference given with --against.

#include <sys/types.h>

#include <cstring>
#include <exception>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain.hpp"
#include "verdict.hpp"

namespace fdpreserve::cli {

std::string quoted(std::string_view path);
void complain(std::ostream& err, std::string_view what, std::string_view why);
ssize_t read_some(int fd, char* data, std::size_t size);
int standard_stream(std::string_view path);
int open_input(const std::string& path);
std::string why_it_failed(const std::exception& e);
// The whole of a file, or standard input for "-"; an errno value on failure.
int read_whole(const std::string& path, std::string& text);

// A mode's status once its output is all out: trouble, said on `err`, when
// writing `what` failed (a full disk, a closed pipe), else `status`.
int written(std::ostream& out, std::ostream& err, int status, std::string_view what);

// --against REFERENCE: the reference's name and what was read of it, or
// none.
struct Assigned {
  const std::string* file = nullptr;
  std::optional<Assignment> reference;
  ReadOptions read;  // how every file (and the reference) is read
};

// Every file, in order, whatever happens to the others: `grade(file,
// text)` reports a file read whole and says whether it preserves its
// dependencies (it may let the text go once it has read it); `failed(file,
// what, why, error)` reports one that could not be read (`error` the errno
// value) or explained (0; `doing` says what failed). The status follows
// diff and cmp: `grade` says false for a file that fails what the mode
// asks.
template <class Grade, class Failed>
int each_file(const std::vector<std::string>& files, Grade grade, Failed failed,
              std::string_view doing = "cannot explain") {
  int status = kAllPreserved;
  for (const std::string& file : files) {
    std::string text;
    if (const int error = read_whole(file, text); error != 0) {
      failed(file, "cannot read", std::strerror(error), error);
      status = kTrouble;
      continue;
    }
    bool preserved = true;
    try {
      preserved = grade(file, text);
    } catch (const std::exception& e) {
      failed(file, std::string(doing), why_it_failed(e), 0);
      status = kTrouble;
      continue;
    }
    if (!preserved && status == kAllPreserved) status = kSomeLost;
  }
  return status;
}

}  // namespace fdpreserve::cli
