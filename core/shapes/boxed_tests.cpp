/*
 * Checks that the three boxes behave as plain values although they keep their contents behind a
 * pointer. The cases centre on the null pointer, which has to read, compare and accept writes like
 * an ordinary empty or default value, and on copies, which must not share what they point to.
 * Iterator comparisons and moved-from boxes are covered because both depend on how that null state
 * is handled.
 */
#include "core/shapes/boxed.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "core/shapes/font_type.hpp"
#include "core/shapes/shape.hpp"

namespace core::drawing {
namespace boxed_tests {

using Map = CompactMap<std::uint64_t, float>;

TEST(CompactMap, CopiesAreDeep) {
  Map original{{1, 0.5f}};
  Map copy = original;
  copy[1] = 2.0f;
  copy[4] = 3.0f;
  EXPECT_EQ(original.size(), 1u);
  EXPECT_EQ(original.at(1), 0.5f);

  Map assigned;
  // Assignment has its own code path beside the copy constructor, so it is checked separately.
  assigned = original;
  assigned.erase(1);
  EXPECT_TRUE(original.contains(1));
}

TEST(CompactMap, AnEmptiedMapEqualsOneNeverFilled) {
  Map emptied{{2, 1.0f}};
  // Erasing the last entry keeps the map allocated, while clear() frees it. Equality has to look
  // at the contents, not at the pointer.
  emptied.erase(2);
  EXPECT_EQ(emptied, Map{});
  EXPECT_EQ(Map{}, emptied);
  Map cleared{{2, 1.0f}, {3, 1.0f}};
  cleared.clear();
  EXPECT_EQ(cleared, emptied);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_NE((Map{{2, 1.0f}}), emptied);
  EXPECT_NE((Map{{2, 1.0f}}), (Map{{2, 1.5f}}));

  Polyline with_emptied{.points = {{0, 0}, {1, 0}, {1, 1}}};
  with_emptied.corner_fillets[1] = 0.5f;
  with_emptied.corner_fillets.erase(1);
  Polyline plain{.points = {{0, 0}, {1, 0}, {1, 1}}};
  // The same rule one level up: a fillet set and then erased must not make two shapes differ.
  EXPECT_EQ(Shape("p", 0, with_emptied), Shape("p", 0, plain));
}

TEST(CompactMap, LookupsInAnEmptyMapFindNothing) {
  Map empty;
  const Map& read_only = empty;
  // find() and end() must give iterators of the same map for this comparison to be valid. With
  // nothing allocated, non-const calls share one static empty map and const calls another.
  EXPECT_TRUE(empty.find(7) == empty.end());
  EXPECT_TRUE(read_only.find(7) == read_only.end());
  EXPECT_TRUE(empty.begin() == empty.end());
  EXPECT_TRUE(read_only.begin() == read_only.end());
  EXPECT_EQ(empty.count(7), 0u);
  EXPECT_EQ(empty.erase(7), 0u);
  EXPECT_THROW((void)empty.at(7), std::out_of_range);
  EXPECT_THROW((void)read_only.at(7), std::out_of_range);
  EXPECT_TRUE(empty.empty());

  // Writing after the lookups fills this map only.
  empty[7] = 1.0f;
  EXPECT_EQ(empty.size(), 1u);
  const Map other;
  EXPECT_TRUE(other.empty());
  EXPECT_TRUE(other.find(7) == other.end());
}

TEST(CompactMap, AMovedFromMapIsEmptyAndUsable) {
  Map source{{1, 0.5f}, {2, 0.25f}};
  Map target = std::move(source);
  EXPECT_EQ(target.size(), 2u);
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): the state after a move is the point
  // The move left a null pointer, so this write allocates a new map and brings back neither old
  // entry.
  source[3] = 1.0f;
  EXPECT_EQ(source, (Map{{3, 1.0f}}));
}

TEST(Boxed, CopiesAreDeepAndCompareByValue) {
  Boxed<fonts::FontType> original = fonts::SystemFont{.family = "Arial", .path = std::nullopt};
  Boxed<fonts::FontType> copy = original;
  // Edits through the non-const dereference, which would show in the original if the two shared a
  // pointer.
  std::get<fonts::SystemFont>(*copy).family = "Futura";
  EXPECT_EQ(std::get<fonts::SystemFont>(*original).family, "Arial");
  EXPECT_NE(original, copy);
  copy = original;
  EXPECT_EQ(original, copy);
}

TEST(Boxed, UnsetAndMovedFromHoldTheDefaultValue) {
  const Boxed<fonts::FontType> unset;
  // A const box cannot allocate on reading, so this refers to the shared default value.
  EXPECT_EQ(*unset, fonts::FontType{});
  EXPECT_EQ(unset, Boxed<fonts::FontType>(fonts::FontType{}));
  EXPECT_NE(unset, Boxed<fonts::FontType>(fonts::OpenSansBold{}));

  Boxed<fonts::FontType> source = fonts::OpenSansBold{};
  Boxed<fonts::FontType> target = std::move(source);
  EXPECT_EQ(*target, fonts::FontType(fonts::OpenSansBold{}));
  // The source is not const, so dereferencing it allocates a fresh default value.
  EXPECT_EQ(*source, fonts::FontType{});  // NOLINT(bugprone-use-after-move)
}

TEST(OptionalBox, BehavesAsAnOptionalValue) {
  const TextCurvePath path{.points = {{0, 0}, {3, 4}}, .closed = true};
  OptionalBox<TextCurvePath> none;
  OptionalBox<TextCurvePath> some = path;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none, std::nullopt);
  // An empty std::optional must end up as no value, not as a box around a default path.
  EXPECT_EQ(none, OptionalBox<TextCurvePath>(std::optional<TextCurvePath>{}));
  EXPECT_NE(none, some);
  EXPECT_EQ(some.to_optional(), std::optional<TextCurvePath>(path));
  EXPECT_EQ(none.to_optional(), std::nullopt);

  OptionalBox<TextCurvePath> copy = some;
  copy->closed = false;
  EXPECT_TRUE(some->closed);
  EXPECT_NE(copy, some);

  OptionalBox<TextCurvePath> moved = std::move(copy);
  EXPECT_FALSE(copy.has_value());  // NOLINT(bugprone-use-after-move)
  // Assigning nullopt goes through a temporary empty box, whose null pointer replaces the held
  // path.
  moved = std::nullopt;
  EXPECT_EQ(moved, none);
}

}  // namespace boxed_tests
}  // namespace core::drawing
