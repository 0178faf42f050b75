#pragma once
// Output held back until it is known to be whole: a JSON report's line
// reaches its stream only once the file has been explained to the end, so
// that a run that fails midway leaves no cut-off object, only its error
// object. Invariant: nothing reaches the destination before commit(); what
// was written goes there whole and in order at commit(), or nowhere.
//
// The cost. A report is a few to a few tens of bytes per input byte, so
// held in memory it could outgrow the input by far: past kInMemory bytes
// it moves to an unnamed temporary file (gone when the holder is), and
// memory stays at kInMemory (256 KB) whatever the report's size. Most
// reports of class files are a few KB and never touch the file; a large
// one is written to the file and read back once, which costs far less
// than making it did.

#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace fdpreserve {

class HeldOutput : private std::streambuf, public std::ostream {
 public:
  static constexpr std::size_t kInMemory = std::size_t{1} << 18;

  HeldOutput();
  // Sends everything held to `destination`; false if the temporary file
  // failed (when written, or when rewound, before anything is sent; a
  // read that fails midway, which a disk error alone causes, is reported
  // too, after part is sent).
  bool commit(std::ostream& destination);

 private:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int overflow(int c) override;
  bool spill_to_file();

  std::string held_;
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file_;
  bool failed_ = false;
};

}  // namespace fdpreserve
