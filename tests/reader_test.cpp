#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "core/interner.hpp"
#include "fdpreserve.hpp"
#include "format/reader.hpp"
#include "support.hpp"

namespace fdpreserve {
namespace {

using testing::show;
using namespace std::string_literals;

// Components as [names][names]..., dependencies as [left]->[right] ...
std::string render_components(const Schema& schema) {
  std::string text;
  for (const AttributeSet& set : component_sets(schema)) text += "[" + show(set) + "]";
  return text;
}

std::string render_dependencies(const Schema& schema) {
  const AttributeSetList sets = dependency_sets(schema);
  std::string text;
  for (std::size_t i = 0; i + 1 < sets.size(); i += 2) {
    if (!text.empty()) text += ' ';
    text += "[" + show(sets[i]) + "]->[" + show(sets[i + 1]) + "]";
  }
  return text;
}

struct ReaderCase {
  std::string input;
  std::string components;
  std::string dependencies;
};

const ReaderCase kCases[] = {
    {"A,B\nB,C\n\nA->B\nB->C\n", "[A,B][B,C]", "[A]->[B] [B]->[C]"},
    {"A,B\nB,C\n\nA->B\nB->C", "[A,B][B,C]", "[A]->[B] [B]->[C]"},
    {"", "", ""},
    // Names keep every byte; repeats count once; lines may repeat.
    {"A, B\n\n", "[ B,A]", ""},
    {"A,,B\n\n", "['',A,B]", ""},
    {"A,A,B\nB,A\nA,B\n\nA,A->B,B\n", "[A,B][A,B][A,B]", "[A]->[B]"},
    {"a\tb,\xff,\x01\n\n", "[\x01,a\tb,\xff]", ""},
    {"A\0B,C\n\n\0->C\n"s, "[A\0B,C]"s, "[\0]->[C]"s},
    // Carriage returns are name bytes, so CR LF files have no dependencies.
    {"A,B\r\n\r\nA->B\r\n", "[A,B\r][\r][A->B\r]", ""},
    // An empty first line: no components.
    {"\nA->B\n", "", "[A]->[B]"},
    // The end of the input right after a component line's line end.
    {"A,B\n", "[A,B]", ""},
    // The end of the input inside a component line ends it like a line end.
    {"A,B", "[A,B]", ""},
    {"A,B\nC", "[A,B][C]", ""},
    {"A,", "", ""},
    {"A,B\nC,", "[A,B]", ""},
    // A line ended by "," ends the components, and is dropped.
    {"A,B,\nC->D\n", "", "[C]->[D]"},
    {"X\nA,B,\nC->D\n", "[X]", "[C]->[D]"},
    // "-" ends a left name; ">" closes the side only where a name begins.
    {"A\n\nA-B->C\n", "[A]", "[A,B]->[C]"},
    {"A\n\nA>B->C\n", "[A]", "[A>B]->[C]"},
    {"A\n\nA->B->C\n", "[A]", "[A]->[B->C]"},
    {"A\n\n>B\n", "[A]", "[{}]->[B]"},
    {"A\n\n->B\n", "[A]", "['']->[B]"},
    {"A\n\n>\n", "[A]", "[{}]->[{}]"},
    // A component line may look like a dependency.
    {"A->B\n\n", "[A->B]", ""},
    // Right sides: empty, a trailing ",", an empty name inside.
    {"A\n\nA->\n", "[A]", "[A]->[{}]"},
    {"A\n\nA->", "[A]", "[A]->[{}]"},
    {"A\n\nA->B,\n", "[A]", "[A]->[B]"},
    {"A\n\nA->B,", "[A]", "[A]->[B]"},
    {"A\n\nA->,B\n", "[A]", "[A]->['',B]"},
    {"A\n\nA->B,,C\n", "[A]", "[A]->['',B,C]"},
    // Without an arrow a left side runs on into the next lines.
    {"A,B\n\nA,B\nC->D\n", "[A,B]", "[A,B\nC]->[D]"},
    // An empty line between dependencies starts the next left name.
    {"A\n\nA->B\n\nC->D\n", "[A]", "[A]->[B] [\nC]->[D]"},
    // An unfinished left side at the end of the input is dropped.
    {"A,B\n\nA->B\n\n", "[A,B]", "[A]->[B]"},
    {"A,B\n\nA->B\nA-", "[A,B]", "[A]->[B]"},
    {"A,B\n\nA->B\nA,B", "[A,B]", "[A]->[B]"},
    {"A,B\n\n-", "[A,B]", ""},
};

TEST(Reader, Table) {
  for (const ReaderCase& c : kCases) {
    SCOPED_TRACE("input: " + c.input);
    const Schema schema = read_schema(c.input);
    EXPECT_EQ(render_components(schema), c.components);
    EXPECT_EQ(render_dependencies(schema), c.dependencies);
  }
}

// Chunk boundaries may fall anywhere: inside names, between "-" and ">",
// between a line end and what follows.
TEST(Reader, ChunkBoundariesChangeNothing) {
  for (const ReaderCase& c : kCases) {
    SCOPED_TRACE("input: " + c.input);
    const Schema whole = read_schema(c.input);
    for (std::size_t step : {1, 2, 3, 5}) {
      Reader reader;
      for (std::size_t i = 0; i < c.input.size(); i += step)
        feed(reader, std::string_view(c.input).substr(i, step));
      const Schema pieces = finish(reader);
      EXPECT_EQ(component_sets(pieces), component_sets(whole)) << "step " << step;
      EXPECT_EQ(dependency_sets(pieces), dependency_sets(whole)) << "step " << step;
    }
    std::istringstream stream(c.input);
    EXPECT_EQ(dependency_sets(read_schema(stream)), dependency_sets(whole));
  }
}

TEST(Reader, NamesAreInternedOnce) {
  const Schema schema = read_schema("A,B\nB,C\n\nA->C\nC,B->A\n");
  std::vector<std::string> names;
  for (std::size_t id = 0; id < schema.names.size(); ++id) names.emplace_back(schema.names[id]);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(schema.dependencies.count, 2u);
}

// Names of 16 * bits bytes that the fast hash sends to one slot whatever
// its start: flipping the top bit of one eight-byte block flips bits 63 and
// 34 of the state after it, which the next block flips back.
std::vector<std::string> colliding_names(int bits) {
  std::vector<std::string> names;
  for (int i = 0; i < (1 << bits); ++i) {
    std::string name(16 * bits, 'a');
    for (int b = 0; b < bits; ++b)
      if ((i >> b) & 1) {
        name[16 * b + 7] ^= '\x80';
        name[16 * b + 15] ^= '\x80';
        name[16 * b + 12] ^= 0x04;
      }
    names.push_back(name);
  }
  return names;
}

TEST(NameTable, NamesMadeToCollideTurnTheTableKeyedAndKeepTheirIds) {
  const std::vector<std::string> names = colliding_names(8);
  ASSERT_EQ(detail::hash_name(names[0]), detail::hash_name(names[255]));
  Interner interner;
  for (std::size_t id = 0; id < names.size(); ++id) {
    ASSERT_EQ(intern(interner, names[id]), id);
    // The fast hash is given up once a probe runs long, and not before.
    ASSERT_EQ(interner.keyed, id > kLongestProbe);
  }
  for (std::size_t id = names.size(); id-- > 0;) EXPECT_EQ(intern(interner, names[id]), id);
  EXPECT_EQ(intern(interner, "A"), names.size());
  EXPECT_EQ(interner.names.size(), names.size() + 1);
}

TEST(NameTable, FewNamesStayWithTheFastHash) {
  Interner interner;
  for (int i = 0; i < 100000; ++i) intern(interner, "col_" + std::to_string(i));
  EXPECT_FALSE(interner.keyed);
  EXPECT_EQ(intern(interner, "col_777"), 777u);
}

// What a reader tells its observer, and when: the order the verdict and
// the explanation's positions rest on (see reader.hpp).
class Events : public ReadObserver {
 public:
  explicit Events(const Reader& reader) : reader_(reader) {}
  void name(NamePlace place, AttributeId id, std::string_view text, std::size_t offset) override {
    // Interned before it is told: the id is the name's own, and new ids
    // come in order of first appearance.
    ASSERT_LT(id, reader_.interner.names.size());
    EXPECT_EQ(reader_.interner.names[id], text);
    log += "name " + std::string(1, "clr"[static_cast<int>(place)]) + std::to_string(id) + "@" +
           std::to_string(offset) + " ";
  }
  void component_closed() override { log += "component "; }
  void components_ended(std::size_t offset, bool dropped) override {
    log += "end@" + std::to_string(offset) + (dropped ? " dropped " : " ");
  }
  void dependency_begun(std::size_t offset) override { log += "dep@" + std::to_string(offset) + " "; }
  void dependency_closed() override {
    log += "closed" + std::to_string(reader_.schema.dependencies.count) + " ";
    EXPECT_TRUE(told_before_) << "on_dependency comes first";
    told_before_ = false;
  }
  void ended(ReadPhase phase, std::string_view pending, std::size_t offset, bool open) override {
    log += "ended" + std::to_string(static_cast<int>(phase)) + " '" + std::string(pending) + "'@" +
           std::to_string(offset) + (open ? " open" : "");
  }
  std::string log;
  bool told_before_ = false;

 private:
  const Reader& reader_;
};

TEST(ReaderOrder, ObserversAreToldInInputOrderWhateverTheChunks) {
  // A component line ended by "," ends the components; an empty name
  // between "," and "-"; "->" with nothing before it; an unfinished left side.
  const std::string input = "a,b\nb,\nx,-y->q,\n->r\nz";
  const std::string expected =
      "name c0@0 name c1@2 component name c1@4 end@6 dropped dep@7 name l2@7 name l3@9 name l4@10 "
      "name r5@13 closed1 dep@16 name l3@16 name r6@18 closed2 dep@20 ended3 'z'@20 open";
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{5}, input.size()}) {
    SCOPED_TRACE(chunk);
    Reader reader;
    Events events(reader);
    reader.observer = &events;
    reader.on_dependency = [&](const Schema&, std::span<const AttributeId>, std::span<const AttributeId>) {
      events.told_before_ = true;
    };
    for (std::size_t at = 0; at < input.size(); at += chunk) feed(reader, std::string_view(input).substr(at, chunk));
    const Schema schema = finish(reader);
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(schema.dependencies.count, 2u);
  }
}

// The library's dependency(schema, k) past the last dependency is an
// error, not two empty sides that look like a dependency of nothing.
TEST(Api, DependencyPastTheLastIsAnError) {
  const Schema schema = parse("A,B\n\nA->B\n");
  EXPECT_EQ(dependency(schema, 0).second, AttributeSet{"B"});
  EXPECT_THROW(dependency(schema, 1), std::out_of_range);
  EXPECT_THROW(dependency(parse(""), 0), std::out_of_range);
}

}  // namespace
}  // namespace fdpreserve
