// The table of warning kinds is what the documents follow: every kind is
// described in docs/json.md, the man page and the public header, and the
// kinds docs/json.md says make a file one to check by hand are exactly
// those the table marks so (a kind added to the table and not to the
// documents, or the other way round, fails here).

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "format/warning_kinds.hpp"

namespace fdpreserve {
namespace {

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WarningKinds, TheDocumentsFollowTheTable) {
  const std::string json = text_of(FDPRESERVE_DOCS_DIR "/json.md");
  const std::string manual = text_of(FDPRESERVE_DOCS_DIR "/fdpreserve.1");
  const std::string header = text_of(FDPRESERVE_INCLUDE_DIR "/explain.hpp");
  ASSERT_FALSE(json.empty());
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(header.empty());
  for (const WarningKindInfo& info : kWarningKinds) {
    const std::string name(info.name);
    EXPECT_NE(json.find("`" + name + "`"), std::string::npos) << name << " in docs/json.md";
    std::string roff;  // the man page writes a hyphen as "\-"
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(".BR " + roff), std::string::npos) << name << " in the man page";
    EXPECT_NE(header.find(" " + name + ","), std::string::npos) << name << " in explain.hpp's list";
  }
  // The paragraph of kinds that make a file one to check by hand.
  const std::size_t from = json.find("The kinds that make a file one to check by hand");
  const std::size_t to = json.find("do not:", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::size_t others = json.rfind(".\n", to);
  std::set<std::string> listed, expected;
  for (std::size_t at = json.find('`', from); at < others; at = json.find('`', at + 1)) {
    const std::size_t end = json.find('`', at + 1);
    listed.insert(json.substr(at + 1, end - at - 1));
    at = end;
  }
  for (const WarningKindInfo& info : kWarningKinds)
    if (info.changes_reading) expected.emplace(info.name);
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace fdpreserve
