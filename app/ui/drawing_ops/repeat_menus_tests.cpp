/*
 * Runs the two repeat panels through simulated frames, clicks and typing, and checks what they
 * paint, store and do to the drawing. The Sidebar fixture owns the drawing, the undo history, the
 * interface memory and the pick set, so its state carries over from frame to frame as in the
 * application. Tests that need particular settings store them in memory before drawing, because
 * that is where the panels load them from. Results are read back through the same model functions.
 * Controls are found by recorded name and clicked at the centre of their rectangle.
 */
#include "app/ui/drawing_ops/repeat_menus.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/repeat_panels.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace repeat_menus_tests {

using core::drawing::Shape;
using ui_memory::Id;
using widgets::Color32;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::Region;
using widgets::Vec2;
using IndexList = std::vector<std::size_t>;

// Makes a text shape whose wording decides whether the Variable Text group appears; fields not set
// here keep their defaults.
Shape text_shape(std::string text, std::string name) {
  core::drawing::Text g;
  g.text = std::move(text);
  g.font_size = 10.0f;
  g.center_x = 10.0f;
  return Shape(std::move(name), 0, g);
}

enum class Which { grid, circle };

// The right sidebar with one of the two panels open on shape 0.
struct Sidebar {
  HeadlessUi ui;
  Which which;
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  ui_memory::UiMemory memory;
  // A present set is what opens the panel; an Apply that succeeds, or a Cancel, resets it.
  std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{0};
  bool changed = false;
  std::map<std::string, Rect> controls;

  explicit Sidebar(Which panel, std::vector<Shape> shapes = {text_shape("Tag {n}", "Label")}, bool light = false)
      : ui(light, {800.0f, 2000.0f}), which(panel) {
    test_state::set_recording(true);
    // The starting shapes are recorded in a throwaway history, so `undo` begins empty and a later
    // stack size of 1 counts the Apply alone.
    core::undo_manager::UndoManager scratch;
    for (Shape& s : shapes) drawing.add_shape_as_built(std::move(s), scratch);
  }
  ~Sidebar() { test_state::set_recording(false); }
  void frame() {
    ui.frame([&](Region& r) {
      // Narrow like the real sidebar, so long hints and warnings wrap and have to be looked up
      // with painted_wrapped().
      r.set_max_width(300.0f);
      const bool edited = which == Which::grid ? show_repeat_inputs(r, memory, picks, drawing, undo)
                                               : show_circular_repeat_inputs(r, memory, picks, drawing, undo);
      // A click takes several frames and the panel reports the change in just one of them, so the
      // result is accumulated.
      changed = edited || changed;
    });
    // Rebuilt for each frame, so a missing name means that the last frame did not draw that
    // control.
    controls.clear();
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  void click(const std::string& control) {
    // Draws once first, so the rectangle is up to date even when the test has just changed the
    // memory.
    frame();
    // In GoogleTest an ASSERT leaves only the function it stands in, so after a failure here the
    // calling test still goes on.
    ASSERT_TRUE(controls.contains(control)) << control;
    const Vec2 at = controls[control].center();
    ui.pointer_at(at);
    // Hover, press and release each get a frame of their own, since widgets recognise a click from
    // how the pointer changes between frames. The last frame, with the pointer away, draws the
    // outcome.
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
    frame();
  }
  void type(const std::string& control, const std::string& text) {
    // The click gives the field the focus and puts the caret at the pointer, here behind a short
    // text. Typing therefore adds to the text and does not replace it.
    click(control);
    // Each byte is sent as one character, so `text` has to be plain ASCII. The characters wait in
    // the input queue until the next frame.
    for (char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
    frame();
  }
  std::optional<widgets::Shape> painted(std::string_view text) {
    // Gives the whole painted shape, not a flag, so that a test can also look at its colour. Only
    // a text painted in one piece matches.
    for (const widgets::Shape& s : ui.painter().of_kind(widgets::Shape::Kind::text))
      if (s.text == text) return s;
    return std::nullopt;
  }
  // Whether `text` was painted, also when wrapping split it over lines.
  bool painted_wrapped(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Tries each painted text as a beginning and appends the following ones, joined by a space,
      // until the length is reached. "The grid has" and "6 places." would together match "The grid
      // has 6 places."
      std::string joined = texts[i];
      for (std::size_t j = i + 1; j < texts.size() && joined.size() < text.size(); ++j) joined += " " + texts[j];
      if (joined == text) return true;
    }
    return false;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Shape& s : drawing.shapes()) out.push_back(s.name);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    // Shapes that are not texts are skipped, so the result can be shorter than names().
    for (const Shape& s : drawing.shapes())
      if (const auto* t = std::get_if<core::drawing::Text>(&s.geometry)) out.push_back(t->text);
    return out;
  }
};

TEST(RepeatInputs, ShowsItsGroupsAndNothingWhileClosed) {
  Sidebar s(Which::grid);
  s.frame();
  for (const char* wanted : {"Repeat Vectors", "Selection", "Selected: 1 shape(s)", "Grid Configuration", "Rows:",
                             "Columns:", "Spacing", "Between Centers", "Between Vectors", "X Spacing:", "Y Spacing:",
                             "Direction", "X Direction:", "Left (-)", "Right (+)", "Y Direction:", "Up (+)", "Down (-)",
                             "Variable Text", "Start:", "Step:", "Digits:", "Order:", "Across rows", "Down columns",
                             "Values from a list", "Apply Repeat", "Cancel"}) {
    EXPECT_TRUE(s.painted(wanted)) << wanted;
  }
  // Drawing the panel has copied the picks into its list slot.
  EXPECT_EQ(s.memory.get<IndexList>(slots::repeat_selected_indices), (IndexList{0}));

  // Resetting the picks closes the panel, after which the frame must paint nothing at all.
  s.picks.reset();
  s.frame();
  EXPECT_TRUE(s.ui.painter().shapes().empty());
  EXPECT_FALSE(s.changed);
}

TEST(RepeatInputs, EmptyListOffersOnlyCancel) {
  for (const Which which : {Which::grid, Which::circle}) {
    Sidebar s(which);
    const std::string_view key =
        which == Which::grid ? slots::repeat_selected_indices.key() : slots::circular_repeat_selected_indices.key();
    // An empty list is put into the slot while the picks still hold shape 0. The panel must go by
    // the list and not fill it again from the picks.
    s.memory.set<IndexList>(Id(key), IndexList{});
    s.frame();
    EXPECT_TRUE(s.painted(which == Which::grid ? "\u26a0 Please select at least one shape to repeat."
                                               : "\u26a0 Please select at least one vector to repeat."));
    EXPECT_FALSE(s.painted("Apply Repeat") || s.painted("Apply"));
    EXPECT_FALSE(s.painted("Variable Text"));
    s.click(which == Which::grid ? "repeat_cancel" : "circular_repeat_cancel");
    // Cancel resets the picks, and the drawing does not count as changed.
    EXPECT_FALSE(s.picks.has_value());
    EXPECT_FALSE(s.changed);
  }
}

TEST(RepeatInputs, RadiosSetModeAndDirectionsAndTheModeKeepsItsOwnPair) {
  Sidebar s(Which::grid);
  struct Case {
    const char* control;
    bool between_centers;
    bool right;
    bool up;
  };
  // The cases share one sidebar, so each expects the sum of the clicks before it: "repeat_down"
  // still has `right` false from "repeat_left", and "repeat_right" still has `up` false from
  // "repeat_down".
  const Case cases[] = {
      {"repeat_between_vectors", false, true, true}, {"repeat_left", false, false, true},
      {"repeat_down", false, false, false},          {"repeat_right", false, true, false},
      {"repeat_up", false, true, true},              {"repeat_between_centers", true, true, true},
  };
  for (const Case& c : cases) {
    s.click(c.control);
    const GridRepeatSettings settings = grid_settings(s.memory);
    EXPECT_EQ(settings.between_centers, c.between_centers) << c.control;
    EXPECT_EQ(settings.right, c.right) << c.control;
    EXPECT_EQ(settings.up, c.up) << c.control;
  }
  // Typing in "Between Vectors" changes its pair only.
  s.click("repeat_between_vectors");
  s.type("repeat_x_spacing", "7");
  const GridRepeatSettings settings = grid_settings(s.memory);
  // The 7 lands behind the "5.0" already in the field, while the pair of the other mode keeps its
  // "10.0".
  EXPECT_EQ(settings.vector_x_spacing, "5.07");
  EXPECT_EQ(settings.centre_x_spacing, "10.0");
}

TEST(RepeatInputs, ApplyNumbersTheCopiesAsOneStepAndCloses) {
  Sidebar s(Which::grid);
  s.click("repeat_apply");
  EXPECT_TRUE(s.changed);
  // The default grid is 2 by 2 and the source takes the place r0_c0, so three copies are added,
  // named after their row and column.
  EXPECT_EQ(s.names(), (std::vector<std::string>{"Label", "Label_r0_c1", "Label_r1_c0", "Label_r1_c1"}));
  // Numbers run across the rows, so r0_c1 gets 2 and r1_c0 gets 3. The source's own {n} becomes 1.
  EXPECT_EQ(s.texts(), (std::vector<std::string>{"Tag 1", "Tag 2", "Tag 3", "Tag 4"}));
  EXPECT_FALSE(s.picks.has_value());
  // Closing also removes the list, so the next opening starts from new picks.
  EXPECT_FALSE(s.memory.contains(slots::repeat_selected_indices));
  // The source's own number and the three copies are one step.
  ASSERT_EQ(s.undo.undo_stack.size(), 1u);
  ASSERT_TRUE(s.drawing.undo_last_action(s.undo));
  EXPECT_EQ(s.names(), (std::vector<std::string>{"Label"}));
  // Undo restores the placeholder too, which Apply had replaced by a number in the source itself.
  EXPECT_EQ(s.texts(), (std::vector<std::string>{"Tag {n}"}));
}

TEST(RepeatInputs, TooManyCopiesShowsTheMessageInRedAndAddsNothing) {
  Sidebar s(Which::grid, {core::drawing::testing::square(0, 0, 4)});
  GridRepeatSettings settings;
  // 10000 rows of 10000 columns ask for 100,000,000 places, far above the limit named in the
  // message.
  settings.rows = "10000";
  settings.columns = "10000";
  store_grid_settings(s.memory, settings);
  s.click("repeat_apply");
  EXPECT_FALSE(s.changed);
  EXPECT_EQ(s.drawing.shapes().size(), 1u);
  const std::optional<widgets::Shape> message = s.painted("Too many copies (at most 10000).");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->color, (Color32{255, 0, 0, 255}));
  // A refused Apply keeps the panel open, so the counts can be corrected.
  EXPECT_TRUE(s.picks.has_value());
}

TEST(RepeatVariableText, OfferedOnlyForPlaceholders) {
  struct Case {
    const char* name;
    Shape shape;
    bool section;
    bool hint;
  };
  // A plain text gets the hint because a placeholder could be typed into it; a rectangle has no
  // text, so it gets neither.
  const Case cases[] = {
      {"numbered text", text_shape("Tag {n}", "A"), true, false},
      {"plain text", text_shape("Tag", "A"), false, true},
      {"rectangle", core::drawing::testing::square(0, 0, 4), false, false},
  };
  for (const Case& c : cases) {
    // A new sidebar per case keeps the list and settings of one from reaching the next.
    Sidebar s(Which::grid, {c.shape});
    s.frame();
    EXPECT_EQ(s.painted("Variable Text").has_value(), c.section) << c.name;
    EXPECT_EQ(s.painted_wrapped("Type {n} in the text for numbered copies, or {1} for names from a list."), c.hint)
        << c.name;
  }
}

TEST(RepeatVariableText, ListSummaryWarningAndFitInBothThemes) {
  for (const bool light : {false, true}) {
    Sidebar s(Which::grid, {text_shape("Tag {n}", "Label")}, light);
    GridRepeatSettings grid;
    // 2 rows of 3 columns are 6 places for the 8 list rows below, so 2 rows have no place.
    grid.rows = "2";
    grid.columns = "3";
    store_grid_settings(s.memory, grid);
    VariableTextUi settings;
    settings.values_from_list = true;
    // The line break at the end does not add an empty ninth row.
    settings.list_text = "a\nb\nc\nd\ne\nf\ng\nh\n";
    store_variable_text_ui(s.memory, settings);
    s.frame();
    EXPECT_TRUE(s.painted_wrapped("8 rows in the list. Placeholders {1}"));
    std::optional<widgets::Shape> warning;
    // The warning wraps, so its colour is taken from the painted piece that begins it.
    for (const widgets::Shape& t : s.ui.painter().of_kind(widgets::Shape::Kind::text))
      if (t.text.starts_with("The grid has 6 places.")) warning = t;
    ASSERT_TRUE(warning.has_value()) << light;
    EXPECT_TRUE(s.painted_wrapped("The grid has 6 places. The last 2 rows are left out."));
    EXPECT_EQ(warning->color, light ? (Color32{146, 64, 14, 255}) : (Color32{255, 255, 0, 255}));
    s.click("variable_text_fit");
    // 8 rows in 3 columns need 8 / 3, rounded up to 3 grid rows, which makes 9 places.
    EXPECT_EQ(grid_settings(s.memory).rows, "3");
    s.frame();
    EXPECT_FALSE(s.painted_wrapped("The grid has 6 places. The last 2 rows are left out."));
    // Three rows are already the fewest that hold the list, so the button goes although one place
    // stays free.
    EXPECT_FALSE(s.controls.contains("variable_text_fit"));
  }
}

TEST(RepeatVariableText, FewerRowsThanPlacesAndNoButtonWhenTheRowsAlreadyFit) {
  Sidebar s(Which::grid);
  GridRepeatSettings grid;
  grid.rows = "2";
  grid.columns = "3";
  store_grid_settings(s.memory, grid);
  VariableTextUi settings;
  settings.values_from_list = true;
  settings.first_row_has_names = true;
  // The first line gives the names, which leaves five rows. Row A has a third value without a
  // name, so its placeholder is the column number, {3}.
  settings.list_text = "Name,Size\nA,1,x\nB\nC\nD\nE\n";
  store_variable_text_ui(s.memory, settings);
  s.frame();
  EXPECT_TRUE(s.painted_wrapped("5 rows in the list. Placeholders {Name} {Size} {3}"));
  EXPECT_TRUE(s.painted_wrapped("The grid has 6 places. Only 5 copies are made."));
  // Five rows in three columns need two grid rows, which the grid already has, so only the warning
  // appears.
  EXPECT_FALSE(s.controls.contains("variable_text_fit"));
}

TEST(RepeatVariableText, SwitchHidesTheListKeepingItsTextAndLoadLeavesARequest) {
  Sidebar s(Which::circle);
  s.click("variable_text_from_list");
  // The list is off by default, so the first click turns it on.
  ASSERT_TRUE(variable_text_ui(s.memory).values_from_list);
  EXPECT_TRUE(s.controls.contains("variable_text_list"));
  s.click("variable_text_load_csv");
  // The click leaves just a flag in memory; the panel itself opens no file.
  EXPECT_EQ(s.memory.get<bool>(slots::repeat_list_file_request), true);
  s.click("variable_text_first_row");
  EXPECT_TRUE(variable_text_ui(s.memory).first_row_has_names);

  VariableTextUi settings = variable_text_ui(s.memory);
  // The text is put in through memory, as the panel loads it from there in the next frame.
  settings.list_text = "only";
  store_variable_text_ui(s.memory, settings);
  s.frame();
  s.click("variable_text_from_list");
  EXPECT_FALSE(s.controls.contains("variable_text_list"));
  EXPECT_FALSE(s.painted_wrapped("1 row in the list. Placeholders {1}"));
  // Turning the switch off hides the field and the summary, but the stored text has to survive.
  EXPECT_EQ(variable_text_ui(s.memory).list_text, "only");
}

TEST(CircularRepeatInputs, ShowsItsGroupsAndTheCentreOfTheSelection) {
  Sidebar s(Which::circle, {core::drawing::testing::square(10, -4, 2), core::drawing::testing::square(20, 0, 2)});
  // Set before the first frame, so that both shapes enter the list when the panel is first drawn.
  s.picks = state::ShapeIndexSet{0, 1};
  s.frame();
  for (const char* wanted : {"Circular Repeat", "Selection", "Selected: 2 vector(s)", "Rotation Center", "X:", "Y:",
                             "Items", "Number of Items:", "Rotate copies", "Angle", "Total Angle", "Incremental",
                             "Total Angle (\u00b0):", "Apply", "Cancel"}) {
    EXPECT_TRUE(s.painted(wanted)) << wanted;
  }
  EXPECT_FALSE(s.painted("Variable Text"));
  const CircularRepeatPanel panel = circular_panel(s.memory, s.drawing.shapes(), IndexList{0, 1});
  // The centre lies midway between the squares: (10 + 20) / 2 = 15 and (-4 + 0) / 2 = -2, written
  // with two decimals.
  EXPECT_EQ(panel.texts.centre_x, "15.00");
  EXPECT_EQ(panel.texts.centre_y, "-2.00");
  EXPECT_EQ(panel.texts.items, "12");

  s.click("circular_repeat_incremental");
  EXPECT_TRUE(s.painted("Increment Angle (\u00b0):"));
  // Read back from memory, which shows that the panel stored the choice and did not just repaint.
  EXPECT_FALSE(circular_panel(s.memory, s.drawing.shapes(), IndexList{0, 1}).choices.total_mode);
}

TEST(CircularRepeatInputs, PictureFollowsTheRotateChoice) {
  for (const bool rotate : {true, false}) {
    Sidebar s(Which::circle, {core::drawing::testing::square(0, 0, 2)});
    CircularRepeatPanel panel;
    panel.choices.rotate_copies = rotate;
    // Stored before the first frame, so the picture is drawn with the chosen flag from the start.
    store_circular_panel(s.memory, panel);
    s.frame();
    // Upright copies are outlined rectangles 6 wide and 12 high; turned
    // ones are drawn as lines.
    std::size_t upright = 0;
    // The sizes are floats worked out by the layout, hence the small tolerance.
    for (const widgets::Shape& r : s.ui.painter().of_kind(widgets::Shape::Kind::rect_stroke))
      if (std::abs(r.rect.width() - 6.0f) < 0.01f && std::abs(r.rect.height() - 12.0f) < 0.01f) ++upright;
    EXPECT_EQ(upright, rotate ? 0u : 8u) << rotate;
  }
}

TEST(CircularRepeatInputs, TypedCentreIsFiltered) {
  Sidebar s(Which::circle, {core::drawing::testing::square(0, 0, 2)});
  CircularRepeatPanel panel;
  panel.texts.centre_x = "1";
  panel.texts.centre_y = "2";
  store_circular_panel(s.memory, panel);
  s.type("circular_repeat_centre_x", "x.5678-");
  // "1" followed by the typed "x.5678-" loses the x and the minus sign, and the decimals are cut
  // after the third.
  EXPECT_EQ(circular_panel(s.memory, s.drawing.shapes(), IndexList{0}).texts.centre_x, "1.567");
}

TEST(CircularRepeatInputs, ApplyWithFourItemsAndTheFitButtonForACircle) {
  Sidebar s(Which::circle);
  CircularRepeatPanel panel;
  panel.texts.items = "6";
  store_circular_panel(s.memory, panel);
  VariableTextUi settings;
  settings.values_from_list = true;
  // One row against six places, so the warning is about unused places and not about rows left out.
  settings.list_text = "one\n";
  store_variable_text_ui(s.memory, settings);
  s.frame();
  EXPECT_TRUE(s.painted_wrapped("The circle has 6 places. Only 1 copies are made."));
  s.click("variable_text_fit");
  // The button asks for 2 items although the list has a single row.
  EXPECT_EQ(circular_panel(s.memory, s.drawing.shapes(), IndexList{0}).texts.items, "2");

  // With the list off the copies are numbered through {n} again, so the texts below do not depend
  // on "one".
  settings.values_from_list = false;
  store_variable_text_ui(s.memory, settings);
  // Loaded again and not built anew, so the centre and angles the panel holds are kept while the
  // items change.
  panel = circular_panel(s.memory, s.drawing.shapes(), IndexList{0});
  panel.texts.items = "4";
  store_circular_panel(s.memory, panel);
  s.click("circular_repeat_apply");
  EXPECT_TRUE(s.changed);
  // The source counts as one of the four items, so three copies are added, numbered from 1.
  EXPECT_EQ(s.names(), (std::vector<std::string>{"Label", "Label_rot1", "Label_rot2", "Label_rot3"}));
  EXPECT_EQ(s.texts(), (std::vector<std::string>{"Tag 1", "Tag 2", "Tag 3", "Tag 4"}));
  EXPECT_FALSE(s.picks.has_value());
}

}  // namespace repeat_menus_tests
}  // namespace app::drawing_ops
