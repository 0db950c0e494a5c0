/*
 * Checks the text editor's decisions with GoogleTest, without widgets: keystrokes are imitated by
 * writing straight into the buffers in UiMemory. The Editing fixture adds one text to a project
 * and reloads the editor from it, so each test starts with buffers that match the shape. Tests
 * then disturb a buffer, the shape or the surrounding state, call one of the editor's functions
 * and compare the shape, the fields or the undo stack. The number conversions and the following of
 * outside edits are run from tables of cases.
 */
#include "app/model/shape_panels/text_update.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/model/drawing_ops/text_panels.hpp"
#include "app/model/drawing_ops/wrap_text.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/shapes/shape.hpp"

namespace app::shape_panels {
namespace text_update_tests {

using core::drawing::Shape;
using core::drawing::Text;
using ui_memory::Id;

// The base values that later expectations count from. The rotation of 30 and the centre at 50, 20
// are not zero, so a kept value can be told from one that was reset.
Text hello() {
  Text t;
  t.text = "Hello";
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 10.0f;
  t.line_height = 1.0f;
  t.center_x = 50.0f;
  t.center_y = 20.0f;
  t.rotation = 30.0f;
  return t;
}

// A project with one text, its editor's buffers filled as a selection does.
struct Editing {
  project_screen::testing::Frame f;
  Editing(Text text = hello()) {
    // Layer 2 and group 9 are looked for again after an update, which has to carry both over from
    // the old shape.
    Shape shape("Greeting", 2, std::move(text));
    shape.vector_group_id = 9;
    f.project().drawing().add_shape(std::move(shape), f.project().undo_manager());
    // Cleared after the shape is added, so a flag found set later comes from the call under test.
    f.project().has_unsaved_changes = false;
    // Fills the buffers of index 0 at three decimals, and leaves behind the tracked values that
    // follow_outside_text_edits compares against.
    reload_text_edit(f.memory, 0, f.project().drawing().shapes()[0], 3);
  }
  void type(const ui_memory::Slot<std::string>& field, std::string text) {
    f.memory.set(field.at(0), std::move(text));
  }
  // A buffer that was never set reads as "?", which keeps it apart from one that is set but empty.
  std::string field(const ui_memory::Slot<std::string>& field) { return f.memory.get_or(field.at(0), "?"); }
  // Builds the shape from the buffers without writing it to the project, so it can be called again
  // after more typing.
  Text updated() { return std::get<Text>(updated_text_shape(f.memory, f.project(), 0).geometry); }
};

TEST(UpdateText, TypedFieldsAsTheyReadOrTheShapesValues) {
  struct Case {
    const char* name;
    const ui_memory::Slot<std::string>* field;
    std::string typed;
    float Text::*member;
    float expected;
  };
  // Each row types one text and names the member it ends in. 725.5 less two turns of 360 leaves
  // 5.5; -90 plus one turn gives 270; 12.34567 rounds to 12.346; and a size of 0.01 is raised to
  // 0.1. "abc" and an empty text do not read as numbers, so the shape's 30 and 50 stay.
  const Case cases[] = {
      {"a whole turn", &slots::text_rotation, "360", &Text::rotation, 0.0f},
      {"a quarter turn back", &slots::text_rotation, "-90", &Text::rotation, 270.0f},
      {"two turns and a bit", &slots::text_rotation, "725.5", &Text::rotation, 5.5f},
      {"letters keep the rotation", &slots::text_rotation, "abc", &Text::rotation, 30.0f},
      {"an empty X keeps the centre", &slots::text_center_x, "", &Text::center_x, 50.0f},
      {"a typed Y", &slots::text_center_y, "-4.5", &Text::center_y, -4.5f},
      {"size to thousandths", &slots::text_font_size, "12.34567", &Text::font_size, 12.346f},
      {"size at least 0.1", &slots::text_font_size, "0.01", &Text::font_size, 0.1f},
      {"line height at least 0.1", &slots::text_line_height, "0", &Text::line_height, 0.1f},
      {"letter spacing", &slots::text_letter_spacing, "0.25", &Text::letter_spacing, 0.25f},
  };
  for (const Case& c : cases) {
    // A fresh editor for each row, so text typed for one case cannot affect the next.
    Editing e;
    e.type(*c.field, c.typed);
    // Compared exactly, so the rounding has to land on the same float as the literal.
    EXPECT_EQ(e.updated().*c.member, c.expected) << c.name;
  }
}

TEST(UpdateText, CurvedTextIsOneLineAndKeepsItsPathWithThePanelsSide) {
  Text on_path = hello();
  on_path.text = "One\nTwo";
  // The stored path starts unflipped and the start at 4, so the flipped side and the 7.5 expected
  // below can only come from the panel's buffers.
  on_path.curve_path = core::drawing::TextCurvePath{{{0, 0}, {30, 0}, {30, 30}}, false, false};
  on_path.curve_path_start = 4.0f;
  Editing e(on_path);
  // Both line breaks are dropped with nothing put in their place, hence "Upandover".
  e.type(slots::text_content, "Up\nand\nover");
  e.f.memory.set<bool>(slots::text_curved.at(0), true);
  e.f.memory.set<bool>(slots::text_curve_path_flipped.at(0), true);
  e.f.memory.set<float>(slots::text_curve_path_start.at(0), 7.5f);
  const Text text = e.updated();
  EXPECT_EQ(text.text, "Upandover");
  EXPECT_TRUE(text.curved);
  ASSERT_TRUE(text.curve_path);
  EXPECT_TRUE(text.curve_path->flipped);
  EXPECT_EQ(text.curve_path_start, 7.5f);

  // Straight, the lines stay; without a path the start is the stored one.
  Editing straight;
  straight.type(slots::text_content, "Up\nand");
  straight.f.memory.set<float>(slots::text_curve_path_start.at(0), 7.5f);
  EXPECT_EQ(straight.updated().text, "Up\nand");
  EXPECT_FALSE(straight.updated().curve_path);
  // The panel holds 7.5, but this text has no path, so its stored start of 0 is kept.
  EXPECT_EQ(straight.updated().curve_path_start, 0.0f);
}

TEST(UpdateText, ACurvedTextIsWrittenAsOneLineWithoutTheFontOnlyPreviewed) {
  Editing e(hello());
  e.type(slots::text_content, "A\nB");
  drawing_ops::set_edit_text_curved(e.f.memory, 0, true);
  // The bold font is only hovered in the picker. The update reads the chosen font's buffer and not
  // the hover, so the regular font must be the one written.
  drawing_ops::set_published_hover(e.f.memory, drawing_ops::FontPickerTarget::edit_shape(0),
                                   core::fonts::FontType(core::fonts::OpenSansBold{}));
  const ui_memory::TypedId<bool> edit_mode(Id("edit_mode_flag"));
  // Counted after the fixture has added its shape, so only the steps made by the update are
  // measured.
  const std::size_t before = e.f.project().undo_manager().undo_stack.size();
  project_screen::FrameState frame = e.f.state();
  ASSERT_TRUE(update_text(frame, 0, edit_mode));
  const Text& text = std::get<Text>(e.f.project().drawing().shapes()[0].geometry);
  EXPECT_EQ(text.text, "AB");
  EXPECT_TRUE(text.curved);
  EXPECT_EQ(text.font_type, core::fonts::FontType(core::fonts::OpenSansRegular{}));
  EXPECT_EQ(e.f.project().undo_manager().undo_stack.size(), before + 1);
  EXPECT_FALSE(e.f.memory.contains(slots::edit_text_font_hover_preview)) << "the preview ends with the editing";
}

TEST(UpdateText, WritesOnceAndClosesTheEditor) {
  Editing e;
  e.type(slots::text_name, "Sign");
  e.type(slots::text_content, "World");
  e.type(slots::text_rotation, "-90");
  // From here the test sets up state that the update has to clear: a selection, a wrap picking, a
  // live edit and the edit-mode flag. Without it the checks for their absence would pass even if
  // nothing were cleared.
  e.f.ui.selected_shape = 0;
  e.f.memory.set<std::uint64_t>(slots::text_wrap_picking, 3);
  drawing_ops::edit_text_live::set_text(e.f.memory, 0, "World");
  const ui_memory::TypedId<bool> edit_mode(Id("edit_mode_flag"));
  e.f.memory.set<bool>(edit_mode, true);
  const std::size_t before = e.f.project().undo_manager().undo_stack.size();

  project_screen::FrameState frame = e.f.state();
  ASSERT_TRUE(update_text(frame, 0, edit_mode));
  const Shape& shape = e.f.project().drawing().shapes()[0];
  EXPECT_EQ(shape.name, "Sign");
  EXPECT_EQ(shape.layer_index, 2u);
  EXPECT_EQ(shape.vector_group_id, 9u);
  EXPECT_EQ(std::get<Text>(shape.geometry).text, "World");
  EXPECT_EQ(std::get<Text>(shape.geometry).rotation, 270.0f);
  EXPECT_EQ(e.f.project().undo_manager().undo_stack.size(), before + 1);
  EXPECT_TRUE(e.f.project().has_unsaved_changes);
  EXPECT_TRUE(e.f.memory.get_or(slots::toolpaths_updated, false)) << "the text's cut changed";
  // The typed "-90" is replaced by the stored turn, at the three decimals used when the unit is
  // not inches.
  EXPECT_EQ(e.field(slots::text_rotation), "270.000");
  EXPECT_EQ(e.f.canvas_selection(), std::vector<std::size_t>{0});
  EXPECT_FALSE(drawing_ops::edit_text_live::pending(e.f.memory));
  EXPECT_FALSE(e.f.memory.contains(slots::text_wrap_picking));
  EXPECT_FALSE(e.f.ui.selected_shape);
  EXPECT_EQ(e.f.memory.get<bool>(edit_mode), false);

  // Nothing typed since: no further step.
  ASSERT_TRUE(update_text(frame, 0, edit_mode));
  // The buffers still hold what was written, so the shape built from them equals the stored one,
  // its geometry revision included, and the undo stack does not grow.
  EXPECT_EQ(e.f.project().undo_manager().undo_stack.size(), before + 1);
}

TEST(TextEditor, EditsElsewhereRewriteTheFieldsBeyondATolerance) {
  struct Case {
    const char* name;
    float Text::*member;
    float moved_by;
    const ui_memory::Slot<std::string>* field;
    std::string typed;  // the field's text before the frame
    std::string shown;  // after it
  };
  // The centre rows type "7" to show that a real move overwrites any text, while a move of 0.0005
  // stays within the tolerance. For the size, 10 plus 2 gives 12: "10.000" is rewritten, but
  // "12.0004" is only 0.0004 away and stays. A rotation is rewritten with one decimal, and a lone
  // "-" is left for the user to finish.
  const Case cases[] = {
      {"a drag moves X", &Text::center_x, 0.002f, &slots::text_center_x, "7", "50.002"},
      {"a drag moves Y", &Text::center_y, -1.0f, &slots::text_center_y, "7", "19.000"},
      {"a tiny drag does not", &Text::center_x, 0.0005f, &slots::text_center_x, "7", "7"},
      {"a size changed elsewhere", &Text::font_size, 2.0f, &slots::text_font_size, "10.000", "12.000"},
      {"a size the field reads", &Text::font_size, 2.0f, &slots::text_font_size, "12.0004", "12.0004"},
      {"a tiny size change", &Text::font_size, 0.0005f, &slots::text_font_size, "10.000", "10.000"},
      {"a rotation changed elsewhere", &Text::rotation, 15.0f, &slots::text_rotation, "30.0", "45.0"},
      {"an unreadable field stays", &Text::rotation, 15.0f, &slots::text_rotation, "-", "-"},
  };
  for (const Case& c : cases) {
    Editing e;
    e.type(*c.field, c.typed);
    // The change is made on a copy handed straight to the function; the project's own shape stays
    // as it was.
    Text moved = hello();
    moved.*c.member += c.moved_by;
    follow_outside_text_edits(e.f.memory, 0, moved, 3);
    EXPECT_EQ(e.field(*c.field), c.shown) << c.name;
  }
}

TEST(TextEditor, ASelectionReloadsOnlyThatTextsFields) {
  Editing e;
  e.f.project().drawing().add_shape(Shape("Other", 0, hello()), e.f.project().undo_manager());
  e.type(slots::text_name, "typed");
  // A buffer of the second text, which reloading the first must not touch.
  e.f.memory.set<std::string>(slots::text_name.at(1), "typed for the other");
  set_font_size_run(e.f.memory, 0, true);
  reload_text_edit(e.f.memory, 0, e.f.project().drawing().shapes()[0], 3);
  EXPECT_EQ(e.field(slots::text_name), "Greeting");
  EXPECT_EQ(e.field(slots::text_font_size), "10.000");
  EXPECT_EQ(e.field(slots::text_rotation), "30.0");
  EXPECT_FALSE(font_size_run_going_on(e.f.memory, 0));
  EXPECT_EQ(e.f.memory.get<std::string>(slots::text_name.at(1)), "typed for the other");

  Text on_path = hello();
  on_path.curve_path = core::drawing::TextCurvePath{{{0, 0}, {30, 0}}, false, false};
  // This shape is a temporary and not the one stored at index 1: the reload takes its values from
  // the argument and uses the index only to choose the buffers.
  reload_text_edit(e.f.memory, 1, Shape("Other", 0, on_path), 3);
  EXPECT_EQ(e.f.memory.get<bool>(slots::text_curve_tab.at(1)), true);
  EXPECT_EQ(e.f.memory.get<bool>(slots::text_curve_tab.at(0)), false);
}

TEST(TextEditor, DeleteGoesThroughTheServicesAndCloses) {
  Editing e;
  e.f.ui.selected_shape = 0;
  const ui_memory::TypedId<bool> edit_mode(Id("edit_mode_flag"));
  project_screen::FrameState frame = e.f.state();
  delete_text(frame, 0, edit_mode);
  // The fixture's services log their calls, which shows that the removal went through them and
  // happened once.
  EXPECT_EQ(e.f.services.calls, std::vector<std::string>{"delete 0"});
  EXPECT_TRUE(e.f.project().drawing().shapes().empty());
  EXPECT_TRUE(e.f.project().has_unsaved_changes);
  EXPECT_FALSE(e.f.ui.selected_shape);
  EXPECT_EQ(e.f.memory.get<bool>(edit_mode), false);
}

}  // namespace text_update_tests
}  // namespace app::shape_panels
