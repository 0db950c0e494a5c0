/*
 * Checks the two promises callers of the interface memory rely on: a slot answers only to the
 * exact type it was stored with, and ids formed in different ways stay apart. The memory tests
 * store a value, access it with a matching and a different type, and then confirm what is left in
 * the slot. The id tests compare hashed values directly.
 */
#include "app/model/ui_memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace app::ui_memory {
namespace ui_memory_tests {

// Types are matched exactly, with no numeric conversion, so even a stored int cannot be read as a
// size_t.
TEST(UiMemory, AValueReadAsAnotherTypeGivesTheDefault) {
  UiMemory memory;
  memory.set<bool>(Id("flag"), true);
  memory.set<int>(Id("count"), 7);
  // The type is spelled out because a bare literal would be stored as a const char* and could not
  // be read back as a string.
  memory.set<std::string>(Id("name"), "Pocket 1");
  memory.set<double>(Id("started"), 2.5);

  EXPECT_EQ(memory.get_or<int>(Id("flag"), -1), -1);
  EXPECT_EQ(memory.get_or<std::size_t>(Id("count"), 99u), 99u);  // int is not size_t
  EXPECT_EQ(memory.get_or<bool>(Id("name"), false), false);
  EXPECT_EQ(memory.get_or<float>(Id("started"), 0.5f), 0.5f);  // double is not float
  EXPECT_FALSE(memory.get<std::string>(Id("count")).has_value());

  // The stored values are untouched by the mismatched reads.
  EXPECT_EQ(memory.get_or<bool>(Id("flag"), false), true);
  EXPECT_EQ(memory.get_or<int>(Id("count"), -1), 7);
  EXPECT_EQ(memory.get_or<std::string>(Id("name"), ""), "Pocket 1");
}

TEST(UiMemory, SettingReplacesAValueOfAnotherType) {
  UiMemory memory;
  memory.set<int>(Id("slot"), 3);
  // An id has one slot, not one per type, so storing the bool discards the int.
  memory.set<bool>(Id("slot"), true);
  EXPECT_EQ(memory.get_or<int>(Id("slot"), -1), -1);
  EXPECT_EQ(memory.get_or<bool>(Id("slot"), false), true);
}

TEST(UiMemory, TakeRemovesOnlyAValueOfItsOwnType) {
  UiMemory memory;
  memory.set<std::string>(Id("request"), "Profile 2");

  EXPECT_FALSE(memory.take<bool>(Id("request")).has_value());
  EXPECT_TRUE(memory.contains(Id("request")));  // someone else's value stays

  EXPECT_EQ(memory.take<std::string>(Id("request")), std::optional<std::string>("Profile 2"));
  EXPECT_FALSE(memory.contains(Id("request")));
  // The successful take above emptied the slot, so a request can be consumed only once.
  EXPECT_FALSE(memory.take<std::string>(Id("request")).has_value());
}

TEST(UiMemory, RemoveClearsAnyTypeAndIgnoresEmptyIds) {
  UiMemory memory;
  memory.set<std::vector<std::size_t>>(Id("shapes"), {1, 4});
  memory.remove(Id("shapes"));
  memory.remove(Id("never set"));
  EXPECT_FALSE(memory.contains(Id("shapes")));
  EXPECT_TRUE(memory.get_or<std::vector<std::size_t>>(Id("shapes"), {}).empty());
}

TEST(UiMemory, ReadsReturnCopies) {
  UiMemory memory;
  memory.set<std::vector<int>>(Id("list"), {1, 2});
  std::vector<int> copy = memory.get_or<std::vector<int>>(Id("list"), {});
  copy.push_back(3);
  EXPECT_EQ(memory.get_or<std::vector<int>>(Id("list"), {}), (std::vector<int>{1, 2}));
}

TEST(UiMemory, UpdateChangesOnlyAValueOfItsType) {
  UiMemory memory;
  memory.set<int>(Id("n"), 4);
  // The callable works on a copy, and its return value is what gets stored: 4 becomes 40.
  EXPECT_TRUE(memory.update<int>(Id("n"), [](int v) { return v * 10; }));
  EXPECT_EQ(memory.get_or<int>(Id("n"), 0), 40);
  EXPECT_FALSE(memory.update<bool>(Id("n"), [](bool) { return true; }));
  EXPECT_FALSE(memory.update<int>(Id("absent"), [](int) { return 1; }));
  // Unlike set, update never creates an entry for an id that was empty.
  EXPECT_FALSE(memory.contains(Id("absent")));
}

TEST(UiMemoryId, CompositeIdsDifferPerIndexAndFromThePlainText) {
  std::set<std::uint64_t> seen;
  // The plain text goes in first, so each indexed id is compared with it as well as with the other
  // indices.
  seen.insert(Id("row").value());
  for (std::uint64_t index = 0; index < 2000; ++index) {
    EXPECT_TRUE(seen.insert(Id("row", index).value()).second) << "index " << index;
  }
  // The index is not simply appended to the text.
  EXPECT_NE(Id("row1").value(), Id("row", 1).value());
}

TEST(UiMemoryId, ChildIdsDependOnParentAndText) {
  const Id a("toolpaths_tab_material_popup");
  const Id b("edit_material_popup");
  struct Case {
    Id left, right;
    const char* what;
  };
  // Each pair would collide under a simpler scheme. Swapping parent and child, for instance, would
  // give equal ids if the two hashes were merely added or XORed.
  const Case cases[] = {
      {a.with("popup_struct"), b.with("popup_struct"), "same child text under two parents"},
      {a.with("popup_struct"), a.with("popup_state"), "two child texts under one parent"},
      {a.with("popup_struct"), a, "a child and its parent"},
      {a.with("popup_struct"), Id("popup_struct"), "a child and the plain text"},
      {Id("x").with("y"), Id("y").with("x"), "parent and child swapped"},
      {Id("", 0), Id(""), "index 0 and the plain text"},
  };
  for (const Case& c : cases) EXPECT_NE(c.left.value(), c.right.value()) << c.what;

  // A child id formed again reaches the same value.
  UiMemory memory;
  memory.set<int>(a.with("popup_struct"), 5);
  EXPECT_EQ(memory.get_or<int>(Id("toolpaths_tab_material_popup").with("popup_struct"), 0), 5);
}

}  // namespace ui_memory_tests
}  // namespace app::ui_memory
