// Whole runs on hostile files, made by the tests: huge names, huge lines,
// millions of separators, random bytes. Each run must end with status 0,
// the exact copy and a verdict line.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support.hpp"

namespace fdpreserve {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::ScratchDir;
using testing::write_file;

// A captureless lambda converts to the plain pointer `make`, so the table holds only recipes: each
// input is built when its turn comes and freed before the next, and the huge strings never sit in
// memory together.
struct HostileCase {
  const char* name;
  std::string (*make)();
  const char* verdict;  // nullptr: either verdict
};

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// An empty alphabet means all 256 byte values. Otherwise a character written twice is picked twice
// as often: in ",,-->\n\nAB" a comma has 2 chances in 9 and A has 1.
std::string random_bytes(unsigned seed, std::size_t size, const std::string& alphabet) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.empty() ? 255 : alphabet.size() - 1);
  std::string text(size, '\0');
  for (char& c : text) c = alphabet.empty() ? static_cast<char>(pick(random)) : alphabet[pick(random)];
  return text;
}

const HostileCase kCases[] = {
    {"a 20 MB name",
     [] {
       const std::string huge(20u << 20, 'x');
       return huge + ",B\n\n" + huge + "->B\n";
     },
     "fuggosegorzo"},
    {"300,000 component lines and a ring over them",
     [] {
       std::string text;
       const int n = 300000;
       for (int i = 0; i + 1 < n; ++i) text += "c" + std::to_string(i) + ",c" + std::to_string(i + 1) + "\n";
       text += "\n";
       // The remainder closes the ring: the last line is c299999->c0.
       for (int i = 0; i < n; ++i) text += "c" + std::to_string(i) + "->c" + std::to_string((i + 1) % n) + "\n";
       return text;
     },
     "fuggosegorzo"},
    {"10 MB of line ends", [] { return std::string(10u << 20, '\n'); }, "fuggosegorzo"},
    {"10 MB of commas", [] { return std::string(10u << 20, ','); }, "fuggosegorzo"},
    {"10 MB of dashes in a left side", [] { return "A\n\n" + std::string(10u << 20, '-'); },
     "fuggosegorzo"},
    {"10 MB of arrows", [] { return "A\n\n" + repeated("->", 5u << 20); }, nullptr},
    {"a left side of 200,000 names",
     [] {
       std::string text = "A,B\n\nA->B\n";
       for (int i = 0; i < 200000; ++i) text += "n" + std::to_string(i) + ",";
       // The list ends in a comma, so the A that follows is its last name, and the whole list is
       // one left side giving B.
       return text + "A->B\n";
     },
     "fuggosegorzo"},
    {"a right side of 200,000 names",
     [] {
       std::string text = "A,B\n\nA->B,";
       for (int i = 0; i < 200000; ++i) text += "n" + std::to_string(i) + ",";
       // None of the n names is in a component, so what A gives them cannot be preserved.
       return text + "\n";
     },
     "nem fuggosegorzo"},
    {"8 MB of random bytes", [] { return random_bytes(1, 8u << 20, ""); }, nullptr},
    {"4 MB of separators and a few names", [] { return random_bytes(2, 4u << 20, ",,-->\n\nAB"); },
     nullptr},
    {"bytes 0 and 255 everywhere",
     [] {
       using namespace std::string_literals;
       // The s suffix keeps the literal's full length. As a plain C string it would end at its
       // first byte 0, here at once, leaving nothing to repeat.
       return repeated("\0\xff,\xff\0\n"s, 100000) + "\n" +
              repeated("\0\xff->\xff\0\n\xff\0,\0->\0\xff\n"s, 100000);
     },
     nullptr},
};

TEST(Hostile, EveryFileGetsItsCopyAndAVerdict) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string input = c.make();
    write_file(dir / "in", input);
    const auto result = run_tool({(dir / "in").string(), (dir / "out").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string output = read_file(dir / "out");
    // This must stop the test before the tail is cut: substr throws when its start lies past the
    // end.
    ASSERT_GE(output.size(), input.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of both strings.
    EXPECT_TRUE(output.compare(0, input.size(), input) == 0) << "the copy differs";
    const std::string tail = output.substr(input.size());
    if (c.verdict != nullptr) {
      // The tail is compared whole, so anything written after the verdict's line end fails too.
      EXPECT_EQ(tail, std::string("\n\n") + c.verdict + "\n");
    } else {
      EXPECT_TRUE(tail == "\n\nfuggosegorzo\n" || tail == "\n\nnem fuggosegorzo\n") << tail;
    }
  }
}

}  // namespace
}  // namespace fdpreserve
