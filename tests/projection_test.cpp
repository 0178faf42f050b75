// Leaving out the names that no dependency holds: what the engine is given
// instead of the whole components. (That the verdicts stay the same is
// what the cross-checks show, with the projection on and off.)

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/projection.hpp"
#include "format/reader.hpp"

namespace fdpreserve {
namespace {

std::vector<std::vector<AttributeId>> sets_of(const IdSetList& list) {
  std::vector<std::vector<AttributeId>> sets;
  for (std::size_t i = 0; i < size(list); ++i) sets.emplace_back(at(list, i).begin(), at(list, i).end());
  return sets;
}

TEST(Projection, KeepsEachComponentsPlaceAndTheOrderOfTheNamesKept) {
  // Names by first appearance: a0 x1 b2 y3 z4 c5. The dependencies hold
  // a, b and c, which become 0, 1 and 2; the second component holds none
  // of them and stays, empty, at its place.
  const Schema schema = read_schema("a,x,b\ny,z\nz,c,b\n\na->b\nb,c->a\n");
  IdSetList lefts, rights;
  unpack(schema.dependencies, lefts, rights);
  Renaming renaming = rename_held(schema.names.size(), schema.components, lefts, rights);
  ASSERT_EQ(renaming.kept, 3u);
  EXPECT_TRUE(projection_pays(schema.components, renaming));
  const Projection projected = project(schema.components, std::move(renaming), lefts, rights);
  EXPECT_EQ(projected.names, 3u);
  using Sets = std::vector<std::vector<AttributeId>>;
  EXPECT_EQ(sets_of(projected.components), (Sets{{0, 1}, {}, {1, 2}}));
  EXPECT_EQ(sets_of(lefts), (Sets{{0}, {1, 2}}));
  EXPECT_EQ(sets_of(rights), (Sets{{1}, {0}}));
}

TEST(Projection, NothingToLeaveOutOrNotWorthACopy) {
  // Every name is held: no renaming at all.
  const Schema held = read_schema("a,b\nb,c\n\na->c\nb->a\n");
  IdSetList lefts, rights;
  unpack(held.dependencies, lefts, rights);
  EXPECT_TRUE(rename_held(held.names.size(), held.components, lefts, rights).new_id.empty());
  EXPECT_FALSE(projection_pays(held.components, rename_held(held.names.size(), held.components, lefts, rights)));
  // One name left out of wide components: a copy of them all beside the
  // originals would cost more than that name spares.
  std::string wide;
  for (int c = 0; c < 40; ++c) {
    for (int a = 0; a < 20; ++a) wide += (a ? "," : "") + std::string("n") + std::to_string(a + c);
    wide += "\n";
  }
  wide += "lone\n\n";
  for (int a = 0; a < 60; ++a) wide += "n" + std::to_string(a) + "->n" + std::to_string(a + 1) + "\n";
  const Schema mostly_held = read_schema(wide);
  IdSetList wide_lefts, wide_rights;
  unpack(mostly_held.dependencies, wide_lefts, wide_rights);
  const Renaming renaming = rename_held(mostly_held.names.size(), mostly_held.components, wide_lefts, wide_rights);
  EXPECT_EQ(renaming.kept, mostly_held.names.size() - 1);
  EXPECT_FALSE(projection_pays(mostly_held.components, renaming));
}

}  // namespace
}  // namespace fdpreserve
