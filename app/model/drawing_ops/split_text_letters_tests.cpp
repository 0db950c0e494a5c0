/*
 * Checks which shapes qualify for splitting and what a split leaves in the drawing, the toolpaths
 * and the undo history. The tests build a project with text shapes, split by index, and compare
 * the result with literal indices or with a copy of the project taken beforehand.
 */
#include "app/model/drawing_ops/split_text_letters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/edits/edit_test_support.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace split_text_letters_tests {

using core::drawing::Shape;
using core::drawing::Text;
using core::project_store::Project;
namespace shapes = core::drawing::testing;

// Uses layer 1 and center (50, 50), values that the tests look for again in the resulting letters.
Shape text_shape(std::string content, std::string name = "Word") {
  Text t;
  t.text = std::move(content);
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 10.0f;
  t.line_height = 1.0f;
  t.center_x = 50.0f;
  t.center_y = 50.0f;
  return Shape(std::move(name), 1, t);
}

// The font fixture is the base because splitting needs real glyph outlines.
class SplitText : public core::fonts::test::FontFixture {};

// Covers the count of visible characters, including white space and letters that take several
// bytes in UTF-8.
TEST_F(SplitText, WhichShapesCanBeSplit) {
  Project project;
  auto& undo = project.undo_manager();
  const std::pair<std::string, bool> texts[] = {
      {"A", false},         {" A \t\n", false},       {"", false},
      {"A B", true},        {"AB", true},             {"A\xC2\xA0", false},  // no-break space
      {"A\xE3\x80\x80", false},  // ideographic space
      {"\xC3\xA9\xC3\xA9", true},
  };
  // Added in table order, so a shape's index equals its row in `texts`.
  for (const auto& [content, expected] : texts) project.drawing().add_shape(text_shape(content), undo);
  project.drawing().add_shape(shapes::square(0, 0, 10), undo);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(can_split_into_letters(project, i), texts[i].second) << "\"" << texts[i].first << "\"";
  }
  // The square was added right after the texts, so its index is the table's size.
  EXPECT_FALSE(can_split_into_letters(project, std::size(texts))) << "a square";
  EXPECT_FALSE(can_split_into_letters(project, 99)) << "outside";
}

TEST_F(SplitText, LettersAreNamedRegionsAndSpacesGiveNone) {
  Project project;
  project.drawing().add_shape(text_shape("A B"), project.undo_manager());
  const auto indices = split_text_into_letters(project, 0);
  ASSERT_TRUE(indices.has_value());
  // Three characters give two shapes: the space has no outline and takes no index.
  EXPECT_EQ(*indices, (std::vector<std::size_t>{0, 1}));
  const auto& shapes_after = project.drawing().shapes();
  ASSERT_EQ(shapes_after.size(), 2u);
  EXPECT_EQ(shapes_after[0].name, "Word A");
  EXPECT_EQ(shapes_after[1].name, "Word B");
  for (const Shape& s : shapes_after) {
    const auto* region = std::get_if<core::drawing::Region>(&s.geometry);
    ASSERT_NE(region, nullptr) << s.name;
    EXPECT_FALSE(region->components.empty()) << s.name;
    EXPECT_EQ(region->rotation, 0.0f);
    // The layer comes from the text, not from a default.
    EXPECT_EQ(s.layer_index, 1u);
  }
  // The letters stay where the text put them: A left of B, around x = 50.
  const auto a = shapes_after[0].bounding_box();
  const auto b = shapes_after[1].bounding_box();
  EXPECT_LT(a.max_x, b.min_x);
  EXPECT_GT(a.min_x, 40.0f);
}

// Places the text after four squares, so that its index 4 differs from its position in any
// toolpath list and the appended letters get 5 and 6.
TEST_F(SplitText, ToolpathsOnTheTextTakeEveryLetterAndOneUndoRestores) {
  Project project;
  auto& undo = project.undo_manager();
  for (int i = 0; i < 4; ++i) project.drawing().add_shape(shapes::square(10.0f * i, 0, 5), undo);
  project.drawing().add_shape(text_shape("ABC"), undo);
  project.toolpaths()["profile"] = core::edits::test::on_shapes("profile", {4});
  project.toolpaths()["other"] = core::edits::test::on_shapes("other", {0, 1});
  // The text is listed first here and a square second, which shows that new letters go to the end
  // of the list and not next to the text's index.
  project.toolpaths()["both"] = core::edits::test::on_shapes("both", {4, 2});
  // A full copy, used to compare shapes and toolpaths after the undo.
  const Project before = project;
  // Adding the shapes already recorded steps, so the test measures the increase and not the total.
  const std::size_t steps = undo.undo_stack.size();

  const auto indices = split_text_into_letters(project, 4);
  ASSERT_TRUE(indices.has_value());
  EXPECT_EQ(*indices, (std::vector<std::size_t>{4, 5, 6}));
  EXPECT_EQ(project.toolpaths().at("profile").shape_indices, (std::vector<std::uint64_t>{4, 5, 6}));
  EXPECT_EQ(project.toolpaths().at("both").shape_indices, (std::vector<std::uint64_t>{4, 2, 5, 6}));
  EXPECT_EQ(project.toolpaths().at("other"), before.toolpaths().at("other"));
  EXPECT_EQ(project.toolpaths().begin()->first, "profile") << "order kept";
  ASSERT_EQ(undo.undo_stack.size(), steps + 1) << "one step";

  ASSERT_TRUE(core::edits::test::undo_step(project));
  EXPECT_EQ(project.drawing().shapes(), before.drawing().shapes());
  EXPECT_EQ(project.toolpaths(), before.toolpaths());
}

// can_split_into_letters gives false for such a text, yet the split still works: the letter
// replaces the text at index 0 and the toolpath needs no change.
TEST_F(SplitText, OneVisibleLetterStillBecomesARegion) {
  Project project;
  project.drawing().add_shape(text_shape(" A "), project.undo_manager());
  project.toolpaths()["profile"] = core::edits::test::on_shapes("profile", {0});
  const auto indices = split_text_into_letters(project, 0);
  ASSERT_TRUE(indices.has_value());
  EXPECT_EQ(*indices, std::vector<std::size_t>{0});
  EXPECT_TRUE(std::holds_alternative<core::drawing::Region>(project.drawing().shapes()[0].geometry));
  EXPECT_EQ(project.toolpaths().at("profile").shape_indices, std::vector<std::uint64_t>{0});
}

// Three ways to get no result: a shape that is not text, a text of spaces without outlines, and an
// index past the end.
TEST_F(SplitText, NothingToSplit) {
  Project project;
  project.drawing().add_shape(shapes::square(0, 0, 5), project.undo_manager());
  project.drawing().add_shape(text_shape("   "), project.undo_manager());
  const Project before = project;
  for (std::size_t index : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    EXPECT_EQ(split_text_into_letters(project, index), std::nullopt) << index;
  }
  EXPECT_EQ(project.drawing().shapes(), before.drawing().shapes());
  // Equal step counts show that a refused split does not leave an empty batch in the history.
  EXPECT_EQ(project.undo_manager().undo_stack.size(), before.undo_manager().undo_stack.size());
}

}  // namespace split_text_letters_tests
}  // namespace app::drawing_ops
