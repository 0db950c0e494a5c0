/*
 * Runs the tool database dialog with no window, one frame at a time, and checks both what it draws
 * and what it leaves in its state. The `Dialog` fixture hands its state, app and input snapshot to
 * show_tool_database, then keeps the returned result and the rectangles of the recorded controls.
 * Tests find a control by name in those rectangles and move a simulated pointer to it, so a frame
 * has to run before anything can be clicked. Typed text is not simulated: tests write it straight
 * into the state's fields. The last test needs no dialog and draws the tool-number cell by itself.
 */
#include "app/ui/tool_library/tool_database_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/shell/testing/windowless_app.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::tool_library_ui {
namespace tool_database_window_tests {

using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;

// The dialog over a 1200 x 800 headless screen, with a library that is
// never written (no data directory) and the controls of the last frame.
struct Dialog : model_testing::WindowlessApp {
  // The first argument is the light flag, so the dialog is drawn in the dark theme here.
  HeadlessUi ui{false, Vec2{1200.0f, 800.0f}};
  tool_library::ToolDatabaseDialog state{std::nullopt};
  // Refilled after each frame, so a control that was not drawn in the latest frame is missing
  // here. If two controls share a name, the later one's rectangle wins.
  std::map<std::string, test_state::Rect> controls;
  ToolLibraryDialog::Result last = ToolLibraryDialog::StillOpen{};

  Dialog() {
    // Recording is shared by the whole test program, not held by this fixture. Taking the controls
    // once and dropping them keeps leftovers of an earlier test out of the first frame.
    test_state::set_recording(true);
    (void)test_state::take_controls();
  }
  // Switches the shared recording off again, so two of these fixtures must not overlap: the end of
  // one would stop recording for the other.
  ~Dialog() { test_state::set_recording(false); }

  // Sets the slots that describe an opening from a toolpath. Only `memory` changes here; `state`
  // shows the preselected tool after frames have run, which is why tests draw two frames before
  // they look at it.
  void open_for(bool drill, std::string_view preselect) {
    memory.set(slots::tool_dialog_from_toolpath, true);
    memory.set(slots::tool_dialog_for_drill, drill);
    memory.set(slots::tool_dialog_preselect, tool_library::ToolPreselect{std::string(preselect), false});
  }
  input::InputSnapshot input;
  // The Escape bookkeeping starts before the dialog is drawn, so a claim on the key made while
  // drawing is still there for escape_consumed() afterwards. The controls are taken last, once the
  // whole dialog has recorded them.
  void frame() {
    keyboard_shortcuts::begin_escape_frame(memory);
    ui.frame([&](Region&) { last = show_tool_database(state, app, &input); });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  bool has(const std::string& control) const { return controls.contains(control); }
  // A recorded rectangle holds a corner and a size, not two corners: x 10 with width 20 gives a
  // centre at 20. An unknown name makes at() throw, so callers check has() first.
  Vec2 centre(const std::string& control) const {
    const test_state::Rect r = controls.at(control);
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
  }
  // A failed ASSERT in this helper, as in the click helpers below, returns from the helper alone;
  // the test is marked as failed but carries on with its next line.
  void hover(const std::string& control) {
    ASSERT_TRUE(has(control)) << control;
    ui.pointer_at(centre(control));
    for (int i = 0; i < 40; ++i) frame();  // past the tooltip delay
  }
  // Clicks a control; the result of the frame of the release is in `last`.
  void click(const std::string& control) {
    ASSERT_TRUE(has(control)) << control;
    // The position comes from the frame before and is kept for all three frames: one to hover, one
    // with the button down, one with it up. A control that is still moving would be missed, so
    // tests let new windows and lists settle first.
    ui.pointer_at(centre(control));
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
  // One frame with the Escape key pressed.
  void press_escape() {
    input::KeyEvent escape;
    escape.key = input::Key::escape;
    input.keys.push_back(escape);
    frame();
    // Without this reset the key event would stay in the snapshot, and the next frame would see a
    // second Escape.
    input = {};
  }
  // Opens the row's context menu with a secondary click.
  void right_click(const std::string& control) {
    ASSERT_TRUE(has(control)) << control;
    ui.pointer_at(centre(control));
    frame();
    // Index 1 is ImGui's right mouse button. It has to be down in one frame and up in the next for
    // ImGui to see a full click.
    ImGui::GetIO().MouseDown[1] = true;
    frame();
    ImGui::GetIO().MouseDown[1] = false;
    frame();
  }
  // A slot that was never set reads as false, that is, as an Escape nobody claimed.
  bool escape_consumed() const { return memory.get_or(slots::escape_consumed, false); }
  bool tooltip_shown(std::string_view text) {
    // The whole text must match; part of a tooltip is not enough.
    const std::vector<std::string>& shown = ui.context().tooltips();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  }
};

// No slot is set before the first frame, so the dialog opens for browsing and not for a toolpath.
// While open it keeps its own slot true, and closing removes the slot instead of setting it to
// false, hence the check with contains().
TEST(ToolDatabaseWindow, BrowsingOffersOnlyDoneAndNeverPicks) {
  Dialog d;
  d.frame();
  EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::StillOpen>(d.last));
  EXPECT_TRUE(d.memory.get_or(slots::tool_database_dialog_open, false));
  EXPECT_TRUE(d.has("tool_db_done"));
  EXPECT_FALSE(d.has("tool_db_select"));
  EXPECT_TRUE(d.has("tool_db_search"));
  EXPECT_FALSE(d.has("tool_db_row_0")) << "sections start collapsed";
  d.click("tool_db_done");
  EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::Closed>(d.last));
  EXPECT_FALSE(d.memory.contains(slots::tool_database_dialog_open));
}

// A preselected tool is selected even when the toolpath can't use it. The refusal comes later, at
// the select button and at the rows, each with its own tooltip.
TEST(ToolDatabaseWindow, ADrillRoleGreysOtherKindsAndRefusesThem) {
  Dialog d;
  d.open_for(true, "End Mill 6mm");
  d.frame();
  d.frame();
  ASSERT_TRUE(d.state.selected_tool);
  EXPECT_EQ(d.state.selected_tool->name, "End Mill 6mm");
  ASSERT_TRUE(d.has("tool_db_row_0")) << "the preselected tool's section opens";
  d.hover("tool_db_select");
  EXPECT_TRUE(d.tooltip_shown("This tool can't be used for this toolpath."));
  d.hover("tool_db_row_0");
  EXPECT_TRUE(d.tooltip_shown("Drill toolpaths can only use drill bits"));
  d.click("tool_db_row_0");
  EXPECT_EQ(d.state.selected_tool->name, "End Mill 6mm") << "a greyed row can't be selected";
  // The refused button is still drawn and can be clicked, but the click must leave the dialog open
  // and hand back no tool.
  d.click("tool_db_select");
  EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::StillOpen>(d.last));
}

TEST(ToolDatabaseWindow, SelectHandsBackACopyOfAFittingTool) {
  Dialog d;
  d.open_for(true, "Drill 3mm");
  d.frame();
  d.frame();
  d.click("tool_db_select");
  // The pointer leads into `last`, which the next frame overwrites, so the tool is read before
  // another frame is drawn.
  const auto* picked = std::get_if<core::project_store::ToolInfo>(&d.last);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->name, "Drill 3mm");
  EXPECT_EQ(picked->diameter, 3.0f);
  EXPECT_FALSE(d.memory.contains(slots::tool_database_dialog_open));
}

// One Escape may close one layer only: the first takes the menu and is marked as consumed, the
// second ends the dialog.
TEST(ToolDatabaseWindow, EscapeClosesAnOpenRowMenuBeforeTheDialog) {
  Dialog d;
  d.open_for(false, "End Mill 6mm");
  d.frame();
  d.frame();
  d.right_click("tool_db_row_0");
  // The popup stack is internal to ImGui and is the reason for the imgui_internal.h include. A
  // size of 1 means that the row's menu is the one open popup.
  ASSERT_EQ(d.ui.imgui()->OpenPopupStack.Size, 1);
  d.frame();
  ASSERT_EQ(d.ui.imgui()->OpenPopupStack.Size, 1) << "the menu stays open over the dialog";
  d.press_escape();
  EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::StillOpen>(d.last));
  EXPECT_TRUE(d.escape_consumed());
  // The stack is checked one frame after the key press, when the menu has had a frame to go away.
  d.frame();
  EXPECT_EQ(d.ui.imgui()->OpenPopupStack.Size, 0);
  d.press_escape();
  EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::Closed>(d.last));
}

// The same rule for the windows the dialog draws itself: Escape first closes the inner window and
// leaves the dialog open, and only a second press closes the dialog.
TEST(ToolDatabaseWindow, EscapeAnswersTheDialogsOwnWindowFirst) {
  struct Case {
    const char* name;
    void (*open)(tool_library::ToolDatabaseDialog&);
    bool (*still_open)(const tool_library::ToolDatabaseDialog&);
  };
  // The lambdas capture nothing, so they convert to the plain function pointers of `Case`. The
  // delete confirmation has no flag of its own: it is open for as long as `pending_delete` holds a
  // key.
  const Case cases[] = {
      {"delete confirmation",
       [](tool_library::ToolDatabaseDialog& s) { s.pending_delete = tool_library::ToolKey{"Metric", "End Mills", "End Mill 6mm"}; },
       [](const tool_library::ToolDatabaseDialog& s) { return s.pending_delete.has_value(); }},
      {"add tool", [](tool_library::ToolDatabaseDialog& s) { tool_library::open_add_tool_form(s); },
       [](const tool_library::ToolDatabaseDialog& s) { return s.add_tool_open; }},
      {"add section", [](tool_library::ToolDatabaseDialog& s) { s.add_section_open = true; },
       [](const tool_library::ToolDatabaseDialog& s) { return s.add_section_open; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog for each case, so that no open window or closed result carries over to the
    // next.
    Dialog d;
    c.open(d.state);
    d.frame();
    ASSERT_TRUE(c.still_open(d.state));
    d.press_escape();
    EXPECT_FALSE(c.still_open(d.state));
    EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::StillOpen>(d.last));
    EXPECT_TRUE(d.escape_consumed());
    const std::size_t tools = d.state.groups.front().sections.front().tools.size();
    d.press_escape();
    EXPECT_TRUE(std::holds_alternative<ToolLibraryDialog::Closed>(d.last));
    EXPECT_EQ(d.state.groups.front().sections.front().tools.size(), tools) << "nothing deleted or added";
  }
}

// Covers the three outcomes of the entry row: a blank entry is ignored, a new name is taken, and a
// known name in other letter case picks the existing spelling.
TEST(ToolDatabaseWindow, TheManufacturerPickerTakesANewName) {
  Dialog d;
  d.open_for(false, "End Mill 6mm");
  d.frame();
  d.frame();
  d.click("tool_db_manufacturer");
  d.frame();  // a list is placed in the frame after it opens
  ASSERT_TRUE(d.has("tool_db_manufacturer_add")) << "the list opens with its entry row";
  d.hover("tool_db_manufacturer_add");
  EXPECT_TRUE(d.tooltip_shown("Add this manufacturer"));

  // Only white space: "+" does nothing and the list stays open.
  d.state.edit_manufacturer_entry = "   ";
  d.click("tool_db_manufacturer_add");
  EXPECT_TRUE(d.has("tool_db_manufacturer_add"));
  // Kept to prove that the tool did not already carry the new name, which would let the check
  // after the click pass for nothing.
  const std::string before = d.state.selected_tool->manufacturer;

  // The blanks around the name must be gone in the stored manufacturer, two in front and one
  // behind in this case.
  d.state.edit_manufacturer_entry = "  Onsrud ";
  d.click("tool_db_manufacturer_add");
  EXPECT_EQ(d.state.selected_tool->manufacturer, "Onsrud");
  EXPECT_NE(before, "Onsrud");
  EXPECT_TRUE(d.state.edit_manufacturer_entry.empty());
  d.frame();
  EXPECT_FALSE(d.has("tool_db_manufacturer_add")) << "taking the entry closes the list";

  // The new name is offered from now on, and a differently cased entry
  // picks it rather than making a second one.
  d.click("tool_db_manufacturer");
  d.frame();
  d.state.edit_manufacturer_entry = "generic";
  d.click("tool_db_manufacturer_add");
  EXPECT_EQ(d.state.selected_tool->manufacturer, "Generic");
}

// A section the user opened stays open while its tools come and go, though
// its header's count changes.
TEST(ToolDatabaseWindow, AnOpenSectionStaysOpenWhenItsCountChanges) {
  Dialog d;
  d.open_for(false, "End Mill 6mm");
  d.frame();
  d.frame();
  // With no scroll target left, a pending scroll can't be what keeps the section open in the
  // frames that follow.
  ASSERT_FALSE(d.state.scroll_target) << "the list has scrolled to the preselected tool";
  ASSERT_TRUE(d.has("tool_db_row_0"));
  const std::size_t before = d.state.groups.front().sections.front().tools.size();

  // add_new_tool takes its values from the form fields in the state, so the form is opened first
  // and then filled in without drawing it.
  tool_library::open_add_tool_form(d.state);
  d.state.new_tool_name = "Extra cutter";
  d.state.new_tool_diameter = 4.0;
  d.state.new_tool_feed_rate = d.state.new_tool_plunge_rate = 500.0;
  d.state.new_tool_step_over = d.state.new_tool_step_down = 1.0;
  d.state.new_tool_spindle_speed = 18000.0;
  ASSERT_TRUE(tool_library::add_new_tool(d.state));
  ASSERT_EQ(d.state.groups.front().sections.front().tools.size(), before + 1);
  d.frame();
  d.frame();
  // Rows are numbered from 0, so the old count is the index of the added last row: after 5 tools
  // in rows 0 to 4, the new one is tool_db_row_5.
  EXPECT_TRUE(d.has("tool_db_row_" + std::to_string(before))) << "the added tool is listed in the open section";

  ASSERT_TRUE(tool_library::delete_tool(d.state, {"Metric", "End Mills", "Extra cutter"}));
  d.frame();
  d.frame();
  EXPECT_TRUE(d.has("tool_db_row_0")) << "a deletion leaves the section open";
}

// The add-tool form picks its section, unit and kind from its own lists,
// and the fields it shows follow the kind.
TEST(ToolDatabaseWindow, TheAddToolFormPicksSectionUnitAndKind) {
  Dialog d;
  d.frame();
  d.click("tool_db_add_tool");
  ASSERT_TRUE(d.state.add_tool_open);
  // The state joins category and section with a bar, while the list shows them as "Imperial / Ball
  // Nose". The two forms must not be mixed up in checks.
  EXPECT_EQ(d.state.add_tool_section, "Metric|End Mills");
  d.frame();  // the window sizes itself to the form over its first frames
  d.frame();
  // A list line is recorded under the combo's name, "_item_" and its text, for example
  // add_tool_units_combo_item_Metric. Changing the visible text of a line therefore changes its
  // control name too.
  const auto pick = [&](const std::string& combo, const std::string& line) {
    d.click(combo);
    d.frame();  // a list is placed in the frame after it opens
    d.click(combo + "_item_" + line);
  };
  // Picking a section also sets the unit and the kind that go with it. Ball nose has no tip field,
  // so that control is not drawn.
  pick("add_tool_category_combo", "Imperial / Ball Nose");
  EXPECT_EQ(d.state.add_tool_section, "Imperial|Ball Nose");
  EXPECT_TRUE(d.state.new_tool_is_imperial);
  EXPECT_EQ(d.state.new_tool_type, tool_library::ToolType::ball_nose);
  EXPECT_FALSE(d.has("add_tool_tip"));

  // Picking a kind fills in its starting angle and tip as text and shows the tip field, while the
  // section stays within the chosen category.
  pick("add_tool_type_combo", "Tapered Ball Nose");
  EXPECT_EQ(d.state.new_tool_type, tool_library::ToolType::tapered_ball_nose);
  EXPECT_EQ(d.state.new_tool_angle_text, "7.2");
  EXPECT_EQ(d.state.new_tool_tip_text, "0.02");
  EXPECT_TRUE(d.has("add_tool_tip"));
  EXPECT_TRUE(d.state.add_tool_section.starts_with("Imperial|"));

  // Changing the unit moves the section to the matching category but leaves the numbers as they
  // are: 0.02 stays 0.02.
  pick("add_tool_units_combo", "Metric");
  EXPECT_FALSE(d.state.new_tool_is_imperial);
  EXPECT_TRUE(d.state.add_tool_section.starts_with("Metric|"));
  EXPECT_EQ(d.state.new_tool_tip_text, "0.02") << "typed values are not converted";

  d.click("add_tool_cancel");
  EXPECT_FALSE(d.state.add_tool_open);
}

// The add-section form adds to the category picked in it.
TEST(ToolDatabaseWindow, TheAddSectionFormPicksItsCategory) {
  Dialog d;
  d.frame();
  d.click("tool_db_add_group");
  ASSERT_TRUE(d.state.add_section_open);
  d.frame();
  d.frame();
  d.click("add_group_category_combo");
  d.frame();
  d.click("add_group_category_combo_item_Imperial");
  // The form has no category field of its own; the choice goes into the dialog's current category.
  EXPECT_EQ(d.state.current_category, "Imperial");
  d.state.new_section_name = "Engraving";
  d.click("add_group_add");
  EXPECT_FALSE(d.state.add_section_open);
  EXPECT_NE(tool_library::find_section(d.state.groups, "Imperial", "Engraving"), nullptr);
}

// The cell must keep its size whatever it holds, so that tool names line up. A short number, a
// long one and an empty text are tried in both themes.
TEST(ToolDatabaseWindow, TheToolNumberCellIsTwentySixByEighteen) {
  for (const bool light : {false, true}) {
    HeadlessUi ui{light};
    for (const std::string text : {"T7", "T1234", ""}) {
      SCOPED_TRACE(text);
      ImVec2 size, next;
      ImVec2 start;
      ui.frame([&](Region&) {
        start = ImGui::GetCursorScreenPos();
        tool_number_label(text);
        // This asks about the last item drawn, so it must directly follow the label. SameLine with
        // no spacing then puts the cursor at the cell's right edge, which makes `next` minus
        // `start` the width the cell really takes up.
        size = ImGui::GetItemRectSize();
        ImGui::SameLine(0, 0);
        next = ImGui::GetCursorScreenPos();
      });
      EXPECT_EQ(size.x, 26.0f);
      EXPECT_EQ(size.y, 18.0f);
      EXPECT_EQ(next.x - start.x, 26.0f) << "the name follows the cell";
      const auto texts = ui.painter().of_kind(widgets::Shape::Kind::text);
      // An empty number paints no text, yet the size checks above have already shown that it takes
      // the full cell.
      if (text.empty()) {
        EXPECT_TRUE(texts.empty());
        continue;
      }
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].text, text);
      EXPECT_EQ(texts[0].points, 11.0f);
      // The theme function takes a dark flag, the opposite of `light`.
      EXPECT_EQ(texts[0].color, theme::weak_text_color(!light));
    }
  }
}

}  // namespace tool_database_window_tests
}  // namespace app::tool_library_ui
