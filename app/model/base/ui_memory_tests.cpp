#include "app/model/base/ui_memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace app::ui_memory {
namespace ui_memory_tests {

TEST(UiMemory, AValueReadAsAnotherTypeGivesTheDefault) {
  UiMemory memory;
  memory.set<bool>(Id("flag"), true);
  memory.set<int>(Id("count"), 7);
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
  EXPECT_TRUE(memory.update<int>(Id("n"), [](int v) { return v * 10; }));
  EXPECT_EQ(memory.get_or<int>(Id("n"), 0), 40);
  EXPECT_FALSE(memory.update<bool>(Id("n"), [](bool) { return true; }));
  EXPECT_FALSE(memory.update<int>(Id("absent"), [](int) { return 1; }));
  EXPECT_FALSE(memory.contains(Id("absent")));
}

TEST(UiMemoryId, CompositeIdsDifferPerIndexAndFromThePlainText) {
  std::set<std::uint64_t> seen;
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

// Whether memory can be read or written as U through `slot`.
template <class U, class S>
concept ReadableAs = requires(const UiMemory& memory, const S& slot) { memory.template get<U>(slot); };
template <class U, class S>
concept TakeableAs = requires(UiMemory& memory, const S& slot) { memory.template take<U>(slot); };
template <class U, class S>
concept WritableAs = requires(UiMemory& memory, const S& slot, U value) { memory.template set<U>(slot, value); };

inline constexpr Slot<std::size_t> kCentralTab{"central_tab"};

// A slot holds one type: every other one is refused when the program is
// built, the near ones above all (the same width, a flag for a number).
static_assert(ReadableAs<std::size_t, Slot<std::size_t>>);
static_assert(!ReadableAs<std::uint32_t, Slot<std::size_t>>);
static_assert(!ReadableAs<int, Slot<std::size_t>>);
static_assert(!ReadableAs<bool, Slot<std::size_t>>);
static_assert(!ReadableAs<bool, TypedId<std::size_t>>);
static_assert(!TakeableAs<std::string, Slot<bool>>);
static_assert(WritableAs<std::string, Slot<std::string>>);
static_assert(!WritableAs<bool, Slot<std::string>>);
static_assert(!WritableAs<std::int64_t, Slot<std::size_t>>);
static_assert(requires(UiMemory& memory) { memory.get(kCentralTab); });
static_assert(std::is_same_v<decltype(std::declval<UiMemory&>().get(kCentralTab)), std::optional<std::size_t>>);
static_assert(std::is_same_v<decltype(std::declval<UiMemory&>().get_or(kCentralTab, 0)), std::size_t>);
// A slot is not an Id: it cannot slip into the untyped calls.
static_assert(!std::is_convertible_v<Slot<bool>, Id>);

TEST(UiMemorySlot, ReachesTheValueUnderItsKeyText) {
  // Slots and plain ids of the same text meet, so a slot can replace the
  // text it was declared from without moving any value.
  UiMemory memory;
  constexpr Slot<bool> flag{"toolpaths_updated"};
  memory.set<bool>(Id("toolpaths_updated"), true);
  EXPECT_EQ(memory.get(flag), std::optional<bool>(true));

  memory.set(kCentralTab, 3);
  EXPECT_EQ(memory.get_or<std::size_t>(Id("central_tab"), 0), 3u);
  EXPECT_EQ(memory.get_or(kCentralTab, 0), 3u);
  EXPECT_TRUE(memory.update(kCentralTab, [](std::size_t tab) { return tab + 1; }));
  EXPECT_EQ(memory.take(kCentralTab), std::optional<std::size_t>(4));
  EXPECT_FALSE(memory.contains(kCentralTab));
  EXPECT_EQ(memory.get_or(kCentralTab, 9), 9u);

  // A value of another type stored under the text by untyped code still
  // reads as absent through the slot.
  memory.set<int>(Id("central_tab"), 2);
  EXPECT_FALSE(memory.get(kCentralTab).has_value());
  EXPECT_TRUE(memory.contains(kCentralTab));
  memory.remove(kCentralTab);
  EXPECT_FALSE(memory.contains(Id("central_tab")));
}

TEST(UiMemorySlot, ItemsOfAFamilyAreTheIndexedIdsOfItsText) {
  constexpr Slot<std::uint64_t> start{"start_of_shape"};
  UiMemory memory;
  memory.set(start.at(2), 7);
  memory.set(start.at(3), 8);
  EXPECT_EQ(memory.get_or<std::uint64_t>(Id("start_of_shape", 2), 0), 7u);
  EXPECT_EQ(memory.get_or(start.at(3), 0), 8u);
  EXPECT_FALSE(memory.contains(start)) << "the family's items are not the plain slot";
  static_assert(Id("start_of_shape", 5) == start.at(5).id(), "items are formed when the program is built");
}

}  // namespace ui_memory_tests
}  // namespace app::ui_memory
