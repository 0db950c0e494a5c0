/*
 * Checks the toolbar rules by clicking buttons on a project screen without a window and reading
 * back what changed. A click or a reset borrows the state of one fixture, so a test prepares
 * drafts, selections and memory keys, presses a tool and then inspects the same fixture.
 * Operations the toolbar merely starts go to recording services, which note the call and give a
 * prepared answer. Much of the checking concerns order: selections have to be read before the
 * reset removes them, and a tool that has just started must not be ended by the reset's own
 * request. The last test works on a real drawing to follow shapes through an interrupted drag.
 */
#include "app/model/toolbar/left_toolbar_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/canvas/canvas_overlays.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/slots/transform_state.hpp"
#include "app/model/toolbar/testing/recording_toolbar_services.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace app::toolbar {
namespace left_toolbar_rules_tests {

namespace ps = project_screen;
using core_types::machine::MachineType;
using core_types::units::ReferencePoint;
using core_types::units::Unit;
using ui_memory::Id;

// A project screen without a window and the toolbar's recording services.
struct Bench {
  // Owns the interface state, memory and project that the frames below borrow, so changes made
  // through a frame can be read here afterwards.
  ps::testing::Frame f;
  testing::RecordingToolbarServices services;

  // Borrows the state anew for the click, so fields a test has changed since the last press are
  // seen. The call is qualified because this member hides the free function of the same name.
  void press(Tool tool) {
    FrameState frame = f.state();
    toolbar::press(tool, frame, services);
  }
  // Runs the reset without starting a tool afterwards. What is left can then be put down to the
  // reset alone, for instance the three end requests that a starting tool may withdraw.
  void reset(bool clear_selected_shape) {
    FrameState frame = f.state();
    close_all_menus_and_clear_state(frame, clear_selected_shape);
  }
  // Writes under the id made from the slot's key, the same id the tools read. The value has to be
  // stored as an IndexList, since the readers ask for that type.
  void set_list(std::string_view key, IndexList list) { f.memory.set<IndexList>(Id(key), std::move(list)); }
  // A missing key and an empty list both come back as an empty list. Tests that must tell a
  // removed list from an emptied one ask `contains` instead.
  IndexList list(std::string_view key) const { return f.memory.get_or<IndexList>(Id(key), {}); }
  // A missing key reads as false, so a request that was withdrawn and one that was never made look
  // alike here.
  bool flag(std::string_view key) const { return f.memory.get_or<bool>(Id(key), false); }
  // The frame's handling of the tool-state requests, after the left panel.
  void take_requests() {
    // A click merely leaves requests in memory; this step acts on them. Calling it after a press
    // shows whether the tool just started survives the rest of its frame.
    FrameState frame = f.state();
    ps::take_tool_state_requests(frame);
  }
  // Takes the panel's open flag from the fixture rather than from memory, because the view depends
  // on that flag as well as on the drafts and keys.
  std::string view() const { return right_column_view(f.ui, f.memory, f.toolpath_panel_open); }
};

// An absent set and an empty one both become an empty set. Where an open but empty panel has to
// differ from a closed one, the tests check `has_value()` separately.
std::set<std::size_t> as_set(const std::optional<state::ShapeIndexSet>& set) {
  return set ? std::set<std::size_t>(set->begin(), set->end()) : std::set<std::size_t>{};
}
// Drops order and duplicates. Where the tools promise a sorted list without repeats, the tests
// compare the IndexList directly.
std::set<std::size_t> as_set(const IndexList& list) { return {list.begin(), list.end()}; }

// --- layouts ------------------------------------------------------------------------

TEST(ToolbarLayouts, MarginsSpacesAndLimitsFollowTheLayout) {
  // One row for each layout, with the fields in the order of LayoutMetrics; the optional fields at
  // the end use nullopt where the layout sets no value of its own.
  struct Case {
    ToolbarLayout layout;
    GroupMargin margin;
    float before, between, spacing_x, spacing_y;
    std::optional<float> group_spacing_y, row_limit, column;
  };
  // The horizontal row limit of 144 is four buttons of 30 plus three gaps of 8. The two-column
  // width of 66 is two buttons of 30 plus one gap of 6. Changing the button size or a gap
  // therefore means changing these numbers too.
  const Case cases[] = {
      {ToolbarLayout::horizontal, {10, 10, 10, 10}, 8.0f, 20.0f, 8.0f, 8.0f, std::nullopt, 144.0f, std::nullopt},
      {ToolbarLayout::vertical_one_column, {3, 3, 5, 5}, 1.5f, 8.0f, 0.0f, 6.0f, 10.0f, std::nullopt, std::nullopt},
      {ToolbarLayout::vertical_two_columns, {3, 3, 5, 5}, 1.5f, 8.0f, 6.0f, 6.0f, 10.0f, std::nullopt, 66.0f},
  };
  for (const Case& c : cases) {
    const LayoutMetrics m = layout_metrics(c.layout);
    // The layout goes into the failure messages as a number, which tells the three rows apart.
    const int n = static_cast<int>(c.layout);
    EXPECT_EQ(m.margin.left, c.margin.left) << n;
    EXPECT_EQ(m.margin.right, c.margin.right) << n;
    EXPECT_EQ(m.margin.top, c.margin.top) << n;
    EXPECT_EQ(m.margin.bottom, c.margin.bottom) << n;
    // Exact comparison works for these floats because every measure in the table is a whole or
    // half number, which binary floating point holds without error.
    EXPECT_EQ(m.space_before_first, c.before) << n;
    EXPECT_EQ(m.space_between, c.between) << n;
    EXPECT_EQ(m.spacing_x, c.spacing_x) << n;
    EXPECT_EQ(m.spacing_y, c.spacing_y) << n;
    EXPECT_EQ(m.group_item_spacing_y, c.group_spacing_y) << n;
    EXPECT_EQ(m.row_limit, c.row_limit) << n;
    EXPECT_EQ(m.column_width, c.column) << n;
  }
}

TEST(ToolbarLayouts, TheFirstSpaceIsRoundedToTheNearestThirtySecondOfAPoint) {
  // Worked through: 1.51 × 32 = 48.32 rounds to 48 and gives 1.5, while 1.52 × 32 = 48.64 rounds
  // to 49 and gives 1.53125. Two thirds becomes 21.33, then 21, then 0.65625; 0.01 becomes 0.32
  // and rounds down to nothing.
  const std::pair<float, float> cases[] = {
      {1.5f, 1.5f}, {8.0f, 8.0f}, {1.51f, 1.5f}, {1.52f, 1.53125f}, {0.01f, 0.0f}, {2.0f / 3.0f, 0.65625f}};
  // Results can be compared exactly, since a multiple of 1/32 of this size is a float without
  // rounding error.
  for (const auto& [in, out] : cases) EXPECT_EQ(round_to_32nd(in), out) << in;
}

TEST(ToolbarLayouts, GroupsListTheirButtonsPerLayoutAndMachine) {
  using T = Tool;
  // The order matters as much as the content: these vectors are compared element by element, and
  // the order is the one in which buttons are laid out.
  const std::vector<T> joins{T::join_open_ends, T::join_line, T::join_snap, T::join_deform};
  const std::vector<T> extra{T::fillet, T::vector_library, T::import_artwork};
  const std::vector<T> shapes{T::square, T::circle, T::ellipse, T::polygon, T::star, T::polyline, T::arc, T::text};

  // Draw: a router project has no QR button; the extra row follows the body
  // only in "Horizontal".
  GroupPlan router_h = draw_group(ToolbarLayout::horizontal, MachineType::CNCRouter);
  EXPECT_EQ(router_h.body, shapes);
  // Stops the test here if the row is missing, because the next line indexes it.
  ASSERT_EQ(router_h.rows.size(), 1u);
  EXPECT_EQ(router_h.rows[0], extra);
  GroupPlan laser_h = draw_group(ToolbarLayout::horizontal, MachineType::LaserCutter);
  ASSERT_GE(laser_h.body.size(), 9u);
  // The QR button comes straight after the eight shape buttons, at index 8, and before the extra
  // three.
  EXPECT_EQ(laser_h.body[8], T::qr_code);
  // Eight shapes, the QR button and the three extras make 12, which is three full rows of four.
  // The extras are therefore in the body here and no separate row follows.
  EXPECT_EQ(laser_h.body.size(), 12u);
  EXPECT_TRUE(laser_h.rows.empty());
  for (ToolbarLayout l : {ToolbarLayout::vertical_one_column, ToolbarLayout::vertical_two_columns}) {
    GroupPlan router_v = draw_group(l, MachineType::CNCRouter);
    // Both vertical layouts put the extras directly behind the shapes, giving a body of 11 buttons
    // for a router project.
    std::vector<T> expected = shapes;
    expected.insert(expected.end(), extra.begin(), extra.end());
    EXPECT_EQ(router_v.body, expected);
    EXPECT_TRUE(router_v.rows.empty());
  }

  // Tools: three rows in "Horizontal", the joins under a separator in
  // "Vertical", everything in the body in two columns.
  GroupPlan h = tools_group(ToolbarLayout::horizontal);
  EXPECT_EQ(h.body, (std::vector<T>{T::transform, T::node_edit, T::boolean_op, T::trim}));
  ASSERT_EQ(h.rows.size(), 2u);
  EXPECT_EQ(h.rows[0], joins);
  EXPECT_EQ(h.rows[1], (std::vector<T>{T::measure, T::guideline}));
  GroupPlan v = tools_group(ToolbarLayout::vertical_one_column);
  // The four buttons of the horizontal body plus measure and guideline; only the joins stay
  // outside, in the region below the separator.
  EXPECT_EQ(v.body.size(), 6u);
  EXPECT_EQ(v.body.back(), T::guideline);
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0], joins);
  GroupPlan two = tools_group(ToolbarLayout::vertical_two_columns);
  // The same six buttons followed by the four joins, so the last one is the deform join and no row
  // is left over.
  EXPECT_EQ(two.body.size(), 10u);
  EXPECT_EQ(two.body.back(), T::join_deform);
  EXPECT_TRUE(two.rows.empty());
}

TEST(ToolbarColours, OffActiveAccentAndMutedFollowTheTheme) {
  // The active colour is the same in both themes. In the light theme accent and muted also share
  // one value, while the dark theme keeps them apart.
  const ToolbarColors dark = toolbar_colors(true);
  const ToolbarColors light = toolbar_colors(false);
  EXPECT_EQ(dark.icon, (Color32{173, 216, 230, 255}));
  EXPECT_EQ(light.icon, (Color32{50, 52, 56, 255}));
  EXPECT_EQ(dark.active, (Color32{255, 165, 0, 255}));
  EXPECT_EQ(light.active, (Color32{255, 165, 0, 255}));
  EXPECT_EQ(dark.accent, (Color32{59, 130, 246, 255}));
  EXPECT_EQ(light.accent, (Color32{0, 149, 255, 255}));
  EXPECT_EQ(dark.muted, (Color32{96, 165, 250, 255}));
  EXPECT_EQ(light.muted, (Color32{0, 149, 255, 255}));
}

// --- tooltips -----------------------------------------------------------------------

TEST(ToolbarTooltips, EveryButtonHasItsKeyAndText) {
  // The machine is part of the row because the import text depends on it, which is why import has
  // two rows with the same key and different lines.
  struct Case {
    Tool tool;
    MachineType machine;
    const char* key;
    std::vector<std::string> lines;
  };
  const MachineType cnc = MachineType::CNCRouter;
  const Case cases[] = {
      {Tool::square, cnc, "square_tooltip", {"Square"}},
      {Tool::circle, cnc, "circle_tooltip", {"Circle"}},
      {Tool::ellipse, cnc, "ellipse_tooltip", {"Ellipse"}},
      {Tool::polygon, cnc, "polygon_tooltip", {"Polygon"}},
      {Tool::star, cnc, "star_tooltip", {"Star"}},
      {Tool::polyline, cnc, "polyline_tooltip", {"Polyline"}},
      {Tool::arc, cnc, "arc_tooltip", {"Arc"}},
      {Tool::text, cnc, "text_tooltip", {"Text"}},
      {Tool::qr_code, MachineType::LaserCutter, "qr_code_tooltip", {"QR Code"}},
      {Tool::fillet, cnc, "fillet_tooltip", {"Fillet"}},
      {Tool::vector_library, cnc, "vector_library_tooltip", {"Vector Library"}},
      {Tool::import_artwork, cnc, "import_artwork_tooltip",
       {"Import vector artwork (.svg, .dxf, .ai). Paths are added as polylines on the canvas."}},
      {Tool::import_artwork, MachineType::LaserCutter, "import_artwork_tooltip",
       {"Import vector or raster artwork. Allowed file types: .svg, .dxf, .pdf, .ai, .png, .jpg, .jpeg, .tif, "
        ".tiff, .webp, .gif"}},
      {Tool::repeat_grid, cnc, "repeat_tooltip", {"Repeat (Grid)"}},
      {Tool::repeat_circular, cnc, "circular_repeat_tooltip", {"Repeat (Circular)"}},
      {Tool::mirror, cnc, "mirror_tooltip", {"Mirror"}},
      {Tool::offset, cnc, "offset_tooltip", {"Offset (inflate / deflate selected shapes)"}},
      {Tool::nest, cnc, "nest_tooltip", {"Nest"}},
      {Tool::transform, cnc, "transform_tooltip",
       {"Transform (Move / Resize / Rotate)", "Ctrl+click a vector to transform; click empty canvas to leave."}},
      {Tool::node_edit, cnc, "node_edit_tooltip", {"Node Edit"}},
      {Tool::boolean_op, cnc, "boolean_tooltip", {"Boolean (union / subtract / intersect)"}},
      {Tool::trim, cnc, "trim_tooltip", {"Trim (Ctrl+K)"}},
      {Tool::measure, cnc, "measure_tooltip", {"Measure"}},
      {Tool::guideline, cnc, "guideline_tooltip", {"Guideline (Construction Line)"}},
      {Tool::join_open_ends, cnc, "join_open_ends_tooltip", {"Join- Close selected vectors"}},
      {Tool::join_line, cnc, "join_line_tooltip", {"Join- Close vectors with a line"}},
      {Tool::join_snap, cnc, "join_snap_tooltip", {"Join - Snap to closest end points of 2 vectors"}},
      {Tool::join_deform, cnc, "join_deform_tooltip", {"Join- Transform and snap ends of 2 vectors"}},
  };
  // A set, so the two import rows count once. Comparing its size with kToolCount makes the test
  // fail when a tool is added to the enum without a row in the table.
  std::set<Tool> covered;
  for (const Case& c : cases) {
    // The key comes back as a string_view, so this compares characters and not pointers.
    EXPECT_EQ(tooltip_key(c.tool), c.key);
    EXPECT_EQ(tooltip_lines(c.tool, c.machine), c.lines) << c.key;
    covered.insert(c.tool);
  }
  EXPECT_EQ(covered.size(), kToolCount);
  // Control names are unique and free of spaces.
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kToolCount; ++i) {
    // Walking the tools by number relies on the enumerators running from 0 to kToolCount - 1
    // without gaps. The loops over all buttons further down rely on it too.
    const std::string_view name = tool_name(static_cast<Tool>(i));
    EXPECT_EQ(name.find(' '), std::string_view::npos) << name;
    names.insert(name);
  }
  // Two tools sharing a name would shrink the set. Names must differ because they form the control
  // ids.
  EXPECT_EQ(names.size(), kToolCount);
}

// --- the reset -------------------------------------------------------------------------

// Every one of the twenty states present, and the keys the reset removes.
void fill_everything(Bench& b) {
  state::UiState& ui = b.f.ui;
  ui.square_draft = state::SquareDraft{};
  ui.circle_draft = state::CircleDraft{};
  ui.ellipse_draft = state::EllipseDraft{};
  ui.polygon_draft = state::PolygonDraft{};
  ui.star_draft = state::StarDraft{};
  ui.polyline_points = std::vector<state::PointF32>{{1, 2}};
  ui.repeat_picks = state::ShapeIndexSet{1};
  ui.circular_repeat_picks = state::ShapeIndexSet{1};
  ui.mirror.picks = state::ShapeIndexSet{1};
  ui.boolean_op.picks = state::ShapeIndexSet{1};
  ui.offset.picks = state::ShapeIndexSet{1};
  ui.join.picks = state::ShapeIndexSet{1};
  ui.fillet.picks = state::ShapeIndexSet{1};
  ui.arc_draft = state::ArcDraftState{};
  ui.text_draft = state::TextDraftState{};
  ui.qr_code_draft = core::qr_code::StoredQrCode{};
  // Set to 1 so that the change is visible: the reset leaves mode 2, and a click on the measure
  // button leaves 0.
  ui.measure.mode = 1;
  ui.node_edit = state::NodeEditDraftState{};
  // Removed or kept according to the reset's argument, which is why the test runs once with each
  // value.
  ui.selected_shape = 4;
  b.f.toolpath_panel_open = true;
  for (std::string_view key :
       {slots::star_edit_overlay.key(), slots::qr_code_preview_rects.key(), slots::draft_canvas_place_active.key(),
        slots::draft_canvas_place_anchor.key(), slots::outline_lines_panel_open.key(), slots::show_toolpath_panel.key(),
        slots::fillet_mode_active.key()}) {
    // A plain true is stored under these keys whatever their slots normally hold. That is enough,
    // because the reset test asks only whether the key still exists.
    b.f.memory.set(Id(key), true);
  }
  for (std::string_view key :
       {slots::repeat_selected_indices.key(), slots::circular_repeat_selected_indices.key(),
        slots::mirror_selected_indices.key(), slots::offset_selected_indices.key(), slots::join_selected_indices.key(),
        slots::fillet_selected_indices.key(), slots::selected_indices.key(), slots::canvas_selected_indices.key()}) {
    b.set_list(key, {1, 2});
  }
  // Shape 1 with its corner 0 picked. The value has its real type because the fillet tool reads
  // this slot.
  b.f.memory.set(slots::selected_corners, canvas::SelectedCorners{{1, {0}}});
  // The stored value is itself an optional. The reset empties that inner value and leaves the key
  // in place, unlike the keys above, which it removes.
  b.f.memory.set(slots::selected_guideline_index, std::optional<std::size_t>{2});
  TransformState transform;
  transform.active = true;
  transform.auto_activated = true;
  transform.active_handle = app::canvas::transform_tool::TransformHandle::BottomRight;
  // Active, switched on automatically and holding a handle, so that the reset has to clear three
  // fields and not just the active flag.
  b.f.memory.set(slots::transform_tool_state, transform);
}

TEST(ToolbarReset, ClearsTheTwentyStatesAndAsksTheFrameToEndTheTools) {
  // Everything except the selected shape has to end up the same for both arguments.
  for (const bool clear_selected : {false, true}) {
    Bench b;
    fill_everything(b);
    b.reset(clear_selected);
    const state::UiState& ui = b.f.ui;
    EXPECT_FALSE(ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft || ui.star_draft);
    EXPECT_FALSE(ui.polyline_points);
    EXPECT_FALSE(ui.repeat_picks || ui.circular_repeat_picks || ui.mirror.picks || ui.boolean_op.picks);
    EXPECT_FALSE(ui.offset.picks || ui.join.picks || ui.fillet.picks);
    EXPECT_FALSE(ui.arc_draft || ui.text_draft || ui.qr_code_draft || ui.node_edit);
    // The measure tool has no draft to drop; its mode returning to 2 is how it ends.
    EXPECT_EQ(ui.measure.mode, 2);
    // The selected shape survives exactly when the caller asked to keep it, as the transform and
    // node edit tools do when they are switched on.
    EXPECT_EQ(ui.selected_shape.has_value(), !clear_selected);
    EXPECT_FALSE(b.f.toolpath_panel_open);
    for (std::string_view key :
         {slots::star_edit_overlay.key(), slots::qr_code_preview_rects.key(), slots::draft_canvas_place_active.key(),
          slots::draft_canvas_place_anchor.key(), slots::outline_lines_panel_open.key(),
          slots::show_toolpath_panel.key(), slots::fillet_mode_active.key(), slots::repeat_selected_indices.key(),
          slots::circular_repeat_selected_indices.key(), slots::mirror_selected_indices.key(),
          slots::offset_selected_indices.key(), slots::join_selected_indices.key(),
          slots::fillet_selected_indices.key(), slots::selected_indices.key(), slots::selected_corners.key(),
          slots::nest_panel_draft.key()}) {
      EXPECT_FALSE(b.f.memory.contains(Id(key))) << key;
    }
    // For these tools the reset leaves requests in memory, and `take_tool_state_requests` carries
    // them out later. A tool among them that starts in the same click must withdraw its own
    // request, or it would be ended in that frame.
    EXPECT_TRUE(b.flag(slots::clear_join_state.key()));
    EXPECT_TRUE(b.flag(slots::clear_trim_state.key()));
    EXPECT_TRUE(b.flag(slots::clear_guideline_state.key()));
    // Two optionals are nested here: the outer one says whether the key exists, the inner one
    // whether a guideline is selected. The expected result is a present key with no guideline.
    const auto guideline = b.f.memory.get<std::optional<std::size_t>>(slots::selected_guideline_index);
    ASSERT_TRUE(guideline.has_value());
    EXPECT_FALSE(guideline->has_value());
    const TransformState transform = read_transform_state(b.f.memory);
    EXPECT_FALSE(transform.active || transform.auto_activated);
    EXPECT_EQ(transform.active_handle, app::canvas::transform_tool::TransformHandle::None);
    // The canvas selection is the canvas's.
    EXPECT_EQ(b.list(slots::canvas_selected_indices.key()), (IndexList{1, 2}));
  }
}

TEST(ToolbarReset, QrPreviewRectanglesStayWithoutAQrDraft) {
  Bench b;
  // No QR draft exists on this bench, so the reset does not touch the rectangles. In the full
  // reset above a draft is present and the same key is removed.
  b.f.memory.set(slots::qr_code_preview_rects.id(), true);
  b.reset(true);
  EXPECT_TRUE(b.f.memory.contains(slots::qr_code_preview_rects));
}

TEST(ToolbarReset, ARunningNestJobIsCancelledAndAFinishedOneIsLeftAlone) {
  for (const bool finished : {false, true}) {
    Bench b;
    // A finished run has left the record; a running one is cancelled.
    NestDraft draft;
    // The flag is shared, so the test can still read it after the reset has removed the draft that
    // pointed to it.
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    if (!finished) {
      draft.running.emplace();
      draft.running->cancel = cancel;
    }
    b.f.memory.set(slots::nest_panel_draft, draft);
    b.reset(true);
    EXPECT_EQ(cancel->load(), !finished) << finished;
    // The record goes away in both cases; only the cancelling depends on a job still running.
    EXPECT_FALSE(b.f.memory.contains(slots::nest_panel_draft));
  }
}

TEST(ToolbarReset, EveryButtonThatResetsClosesTheToolpathPanel) {
  for (std::size_t i = 0; i < kToolCount; ++i) {
    const Tool tool = static_cast<Tool>(i);
    Bench b;
    // In a router project the QR button does nothing at all, so a laser project is needed for it
    // to reset like the others.
    b.f.project().machine_type = MachineType::LaserCutter;
    // Gives the join buttons a target. Without one the open-ends button returns before its reset
    // and would fail the check below.
    b.set_list(slots::canvas_selected_indices.key(), {1});
    b.f.toolpath_panel_open = true;
    b.f.memory.set(slots::show_toolpath_panel, true);
    // Serves as a trace of the reset: the list disappears when the reset ran and stays when it did
    // not.
    b.set_list(slots::selected_indices.key(), {0});
    b.press(tool);
    // Five buttons leave the active tool alone: the library and import buttons only start
    // something beside it, and the three quick joins act on the selection at once. The same list
    // is repeated in the next test, so both need the same change when a tool moves from one side
    // to the other.
    const bool resets = !(tool == Tool::vector_library || tool == Tool::import_artwork || tool == Tool::join_line ||
                          tool == Tool::join_snap || tool == Tool::join_deform);
    EXPECT_EQ(b.f.toolpath_panel_open, !resets) << tool_name(tool);
    EXPECT_EQ(b.f.memory.contains(slots::show_toolpath_panel), !resets) << tool_name(tool);
    EXPECT_EQ(b.f.memory.contains(slots::selected_indices), !resets) << tool_name(tool);
  }
}

TEST(ToolbarReset, WithUnsavedToolpathChangesAButtonWaitsForThePanelsAnswer) {
  for (std::size_t i = 0; i < kToolCount; ++i) {
    const Tool tool = static_cast<Tool>(i);
    SCOPED_TRACE(tool_name(tool));
    Bench b;
    b.f.project().machine_type = MachineType::LaserCutter;
    b.set_list(slots::canvas_selected_indices.key(), {1});
    b.f.toolpath_panel_open = true;
    b.f.memory.set(slots::show_toolpath_panel, true);
    // This flag together with the open panel is what turns a click into a waiting one; the test
    // above makes the same clicks without it and the panel closes at once.
    b.f.memory.set(slots::toolpath_panel_unsaved_changes, true);
    b.press(tool);
    const bool resets = !(tool == Tool::vector_library || tool == Tool::import_artwork || tool == Tool::join_line ||
                          tool == Tool::join_snap || tool == Tool::join_deform);
    // The five buttons that do not reset would not close the panel, so they have no reason to wait
    // and nothing is checked for them here.
    if (!resets) continue;
    EXPECT_TRUE(b.f.toolpath_panel_open) << "the panel has not answered yet";
    // The click is remembered as the tool itself, so it can be pressed again later without the
    // button.
    EXPECT_EQ(b.f.memory.get(slots::tool_after_toolpath_panel), tool);
    // The request to the panel. The waiting tool is kept for as long as this is pending.
    EXPECT_TRUE(b.flag(slots::leave_toolpath_panel.key()));
    EXPECT_EQ(b.view(), "toolpath_settings");
  }
}

TEST(ToolbarReset, TheWaitingToolIsPressedOnceThePanelClosedAndDroppedWhenItStayed) {
  // Leaves the bench with three things set: the open panel, the waiting square and the leave
  // request. The scenarios below change these in the ways the panel would.
  const auto waiting_square = [](Bench& b) {
    b.f.toolpath_panel_open = true;
    b.f.memory.set(slots::toolpath_panel_unsaved_changes, true);
    b.press(Tool::square);
    EXPECT_FALSE(b.f.ui.square_draft.has_value());
  };
  // Makes the call the frame makes ahead of the buttons. It borrows the state anew, so the
  // scenario's edits are seen.
  const auto press_waiting = [](Bench& b) {
    FrameState frame = b.f.state();
    press_waiting_tool(frame, b.services);
  };

  // The leave request is still in memory, so the panel has not looked at it yet and the square has
  // to go on waiting.
  Bench asked;  // the question is still open
  waiting_square(asked);
  press_waiting(asked);
  EXPECT_FALSE(asked.f.ui.square_draft.has_value());
  EXPECT_TRUE(asked.f.memory.contains(slots::tool_after_toolpath_panel));

  // The request is gone, but the question flag has taken its place. Looking at the request alone
  // would drop the tool while the user is still being asked.
  Bench question;  // the panel took the request; its question waits for the blocking step
  waiting_square(question);
  question.f.memory.remove(slots::leave_toolpath_panel);
  question.f.memory.set(slots::toolpath_panel_leave_question, true);
  press_waiting(question);
  EXPECT_FALSE(question.f.ui.square_draft.has_value());
  EXPECT_TRUE(question.f.memory.contains(slots::tool_after_toolpath_panel)) << "kept until the answer";

  // With neither request nor question left and the panel closed, the square is pressed and
  // forgotten. The unsaved-changes key is still true here; with the panel closed it holds nothing
  // back, otherwise the tool would wait again.
  Bench closed;  // answered No, or saved
  waiting_square(closed);
  closed.f.memory.remove(slots::leave_toolpath_panel);
  closed.f.toolpath_panel_open = false;
  press_waiting(closed);
  EXPECT_TRUE(closed.f.ui.square_draft.has_value());
  EXPECT_FALSE(closed.f.memory.contains(slots::tool_after_toolpath_panel));

  // Neither request nor question is left, yet the panel is still open, which means the user
  // stayed. The tool is dropped, so that it does not start by surprise when the panel is closed
  // later.
  Bench stayed;  // answered Cancel
  waiting_square(stayed);
  stayed.f.memory.remove(slots::leave_toolpath_panel);
  press_waiting(stayed);
  EXPECT_FALSE(stayed.f.ui.square_draft.has_value());
  EXPECT_TRUE(stayed.f.toolpath_panel_open);
  EXPECT_FALSE(stayed.f.memory.contains(slots::tool_after_toolpath_panel));
}

// --- draw tools ---------------------------------------------------------------------------

TEST(DrawTools, ShapeButtonsWriteZeroTextsInTheProjectsDecimals) {
  for (const Unit unit : {Unit::Millimeter, Unit::Inch}) {
    // Four decimals in inch projects and three in millimetre ones. The texts are compared as
    // strings, so the number of zeros counts.
    const std::string zero = unit == Unit::Inch ? "0.0000" : "0.000";
    Bench b;
    b.f.project().unit = unit;
    // Leftovers from an earlier shape, which the square button has to overwrite; otherwise a new
    // square would start with old corners and an old position.
    b.f.ui.shape_form.internal_corners = {true, true, false, true};
    b.f.ui.shape_form.x_text = "12";
    b.press(Tool::square);
    // A reference into the bench, so after the polygon and star clicks the same name shows the new
    // texts.
    const state::ShapeEditForm& form = b.f.ui.shape_form;
    EXPECT_EQ(form.x_text, zero);
    EXPECT_EQ(form.y_text, zero);
    EXPECT_EQ(form.width_text, zero);
    EXPECT_EQ(form.height_text, zero);
    for (const std::string& r : form.corner_radius_texts) EXPECT_EQ(r, zero);
    EXPECT_EQ(form.internal_corners, (std::array<bool, 4>{}));
    EXPECT_TRUE(b.f.ui.square_draft.has_value());

    // Set by hand between the clicks to show that the polygon button switches it back to radius
    // entry.
    b.f.ui.shape_form.use_diameter = true;
    b.press(Tool::polygon);
    EXPECT_EQ(form.count_text, "6");
    EXPECT_EQ(form.radius_text, zero);
    EXPECT_FALSE(form.use_diameter);
    ASSERT_TRUE(b.f.ui.polygon_draft.has_value());
    // The draft and its text field are written separately and must agree, here 6 sides and the
    // text 6; the star below does the same with 5 points.
    EXPECT_EQ(b.f.ui.polygon_draft->sides, 6u);
    // The reset inside the polygon click ended the square, so two shape drafts are not open
    // together.
    EXPECT_FALSE(b.f.ui.square_draft.has_value());

    b.press(Tool::star);
    EXPECT_EQ(form.count_text, "5");
    EXPECT_EQ(form.inner_percent_text, "50");
    EXPECT_EQ(form.rotation_text, zero);
    ASSERT_TRUE(b.f.ui.star_draft.has_value());
    EXPECT_EQ(b.f.ui.star_draft->points, 5u);
    // The text holds a percentage and the draft a fraction: 50 in the field stands for 0.5 here.
    EXPECT_EQ(b.f.ui.star_draft->inner_radius, 0.5f);
  }
}

TEST(DrawTools, CircleLeavesTheBuffersItDoesNotOwn) {
  Bench b;
  // Two fields the circle form does not use. They have to keep their text, so the button writes
  // its own fields and does not clear the whole form.
  b.f.ui.shape_form.width_text = "7";
  b.f.ui.shape_form.count_text = "9";
  b.press(Tool::circle);
  EXPECT_EQ(b.f.ui.shape_form.width_text, "7");
  EXPECT_EQ(b.f.ui.shape_form.count_text, "9");
  EXPECT_EQ(b.f.ui.shape_form.radius_text, "0.000");
  EXPECT_TRUE(b.f.ui.circle_draft.has_value());
}

TEST(DrawTools, TextDraftSizeFollowsTheUnit) {
  // The sizes are chosen for each unit and are not conversions of one another: 0.75 inch is 19.05
  // mm, not 20.
  for (const auto& [unit, size] : {std::pair{Unit::Millimeter, 20.0f}, std::pair{Unit::Inch, 0.75f}}) {
    Bench b;
    b.f.project().unit = unit;
    b.press(Tool::text);
    ASSERT_TRUE(b.f.ui.text_draft.has_value());
    EXPECT_EQ(b.f.ui.text_draft->size, size);
    EXPECT_EQ(b.f.ui.text_draft->line_height, 1.0f);
    EXPECT_TRUE(b.f.ui.text_draft->text.empty());
    EXPECT_EQ(b.f.ui.text_draft->font, core::fonts::default_text_font());
  }
}

TEST(DrawTools, QrCodeStartsADraftOnlyInLaserProjects) {
  Bench b;
  b.f.project().width() = 300;
  b.f.project().height() = 200;
  b.f.project().reference_point = ReferencePoint::BottomLeft;
  b.f.ui.selected_shape = 1;
  b.press(Tool::qr_code);
  // In a router project the click ends before the reset, which the surviving selected shape on the
  // next line proves.
  EXPECT_FALSE(b.f.ui.qr_code_draft.has_value());
  EXPECT_EQ(b.f.ui.selected_shape, 1u);

  b.f.project().machine_type = MachineType::LaserCutter;
  b.press(Tool::qr_code);
  ASSERT_TRUE(b.f.ui.qr_code_draft.has_value());
  EXPECT_EQ(b.f.ui.qr_code_draft->total_size_mm, 50.0f);
  // Half the width and half the height, 300 / 2 and 200 / 2, with the reference point at the
  // bottom left.
  EXPECT_EQ(b.f.ui.qr_code_draft->center_x, 150.0f);
  EXPECT_EQ(b.f.ui.qr_code_draft->center_y, 100.0f);
  EXPECT_TRUE(b.f.ui.qr_code_draft->payload.empty());

  // An inch project's smallest code is 10 mm, not 10 inches.
  b.f.ui.qr_code_draft.reset();
  b.f.project().unit = core_types::units::Unit::Inch;
  b.f.project().width() = 1;
  b.f.project().height() = 1;
  b.press(Tool::qr_code);
  ASSERT_TRUE(b.f.ui.qr_code_draft.has_value());
  // The size is held in the project's unit, whatever the field's name says: 10 / 25.4 is about
  // 0.394 inch. A small tolerance allows for a conversion that rounds differently.
  EXPECT_NEAR(b.f.ui.qr_code_draft->total_size_mm, 10.0f / 25.4f, 1e-6);
}

TEST(DrawTools, ArcStartsInTheRememberedMode) {
  using Mode = state::ArcDraftState::Mode;
  for (const Mode remembered : {Mode::StartEndBulge, Mode::CenterStartEnd}) {
    Bench b;
    b.f.ui.arc_creation_mode = remembered;
    // An arc already under way with its first point set. Pressing the button again has to begin a
    // new one instead of carrying on with that point.
    state::ArcDraftState begun;
    begun.start = state::PointF32{1, 1};
    b.f.ui.arc_draft = begun;
    b.press(Tool::arc);
    ASSERT_TRUE(b.f.ui.arc_draft.has_value());
    EXPECT_EQ(b.f.ui.arc_draft->mode, remembered);
    EXPECT_FALSE(b.f.ui.arc_draft->start || b.f.ui.arc_draft->end || b.f.ui.arc_draft->center);
    // The remembered mode is only read by the click, so the next arc starts in it as well.
    EXPECT_EQ(b.f.ui.arc_creation_mode, remembered);
  }
}

TEST(DrawTools, EveryDrawButtonClearsTheSelectedShapeAndShowsTheEditView) {
  for (Tool tool : {Tool::square, Tool::circle, Tool::ellipse, Tool::polygon, Tool::star, Tool::polyline, Tool::arc,
                    Tool::text, Tool::qr_code}) {
    Bench b;
    b.f.project().machine_type = MachineType::LaserCutter;
    b.f.ui.selected_shape = 3;
    // An open draft of another shape. It makes the view "edit" before the click and shows
    // afterwards that the reset ended it.
    b.f.ui.circle_draft = state::CircleDraft{};
    EXPECT_EQ(b.view(), "edit");
    b.press(tool);
    EXPECT_FALSE(b.f.ui.selected_shape) << tool_name(tool);
    // A circle draft is still there after the circle button because that click opens a new one;
    // for the other tools the old one has to be gone.
    EXPECT_EQ(b.f.ui.circle_draft.has_value(), tool == Tool::circle) << tool_name(tool);
    // The polyline has a full-column panel of its own, so it is the one drawing tool whose view is
    // not the edit form.
    EXPECT_EQ(b.view(), tool == Tool::polyline ? "polyline" : "edit") << tool_name(tool);
  }
  Bench empty;
  EXPECT_EQ(empty.view(), "tabs");
}

TEST(DrawTools, EveryDrawButtonLeavesNoShapeChosenOnTheCanvas) {
  // A shape picked on the canvas would keep its edit form open and keep the
  // canvas from drawing the new shape.
  for (Tool tool : {Tool::square, Tool::circle, Tool::ellipse, Tool::polygon, Tool::star, Tool::polyline, Tool::arc,
                    Tool::text, Tool::qr_code}) {
    Bench b;
    b.f.project().machine_type = MachineType::LaserCutter;
    // The choice is held in three places, the canvas list, the primary shape and the selected
    // shape. The reset alone leaves the canvas list, so the draw buttons must clear it in
    // addition.
    b.set_list(slots::canvas_selected_indices.key(), {1});
    b.f.ui.primary_shape = 1;
    b.f.ui.selected_shape = 1;
    b.press(tool);
    EXPECT_TRUE(b.list(slots::canvas_selected_indices.key()).empty()) << tool_name(tool);
    EXPECT_FALSE(b.f.ui.primary_shape) << tool_name(tool);
    EXPECT_FALSE(b.f.ui.selected_shape) << tool_name(tool);
  }
}

// --- editing tools ------------------------------------------------------------------------------

TEST(EditingTools, TransformKeepsTheSelectionWhenSwitchedOnAndClearsItWhenSwitchedOff) {
  Bench b;
  b.f.ui.selected_shape = 2;
  // Switched on by itself but not active. The button treats this as off, so the first click turns
  // the tool on and takes it over from the automatic state.
  TransformState automatic;
  automatic.auto_activated = true;
  b.f.memory.set(slots::transform_tool_state, automatic);
  b.press(Tool::transform);
  EXPECT_TRUE(read_transform_state(b.f.memory).active);
  EXPECT_FALSE(read_transform_state(b.f.memory).auto_activated);
  // Switching on keeps the selected shape, since that is what the user wants to transform;
  // switching off clears it.
  EXPECT_EQ(b.f.ui.selected_shape, 2u);
  b.press(Tool::transform);
  EXPECT_FALSE(read_transform_state(b.f.memory).active);
  EXPECT_FALSE(b.f.ui.selected_shape);
}

TEST(EditingTools, NodeEditTogglesAndEndsTheTransformTool) {
  Bench b;
  b.press(Tool::transform);
  // Selected after the transform click, so the value seen further down is what the node edit click
  // left.
  b.f.ui.selected_shape = 5;
  b.press(Tool::node_edit);
  // Both tools edit the same shapes. Starting node edit runs the reset, and that is what switches
  // the transform tool off.
  EXPECT_FALSE(read_transform_state(b.f.memory).active);
  ASSERT_TRUE(b.f.ui.node_edit.has_value());
  EXPECT_FALSE(b.f.ui.node_edit->session);  // waiting for a shape
  EXPECT_EQ(b.f.ui.selected_shape, 5u);   // switching on keeps it
  b.press(Tool::node_edit);
  EXPECT_FALSE(b.f.ui.node_edit);
  EXPECT_FALSE(b.f.ui.selected_shape);
}

TEST(EditingTools, TrimTogglesDropsPickedPointsAndWithdrawsItsOwnEndRequest) {
  Bench b;
  state::TrimDraftState picking;
  // Two points already picked, to show that they do not come back when the tool is switched on
  // again.
  picking.picked = {{1, 1}, {2, 2}};
  b.f.ui.trim = picking;
  b.press(Tool::trim);
  EXPECT_FALSE(b.f.ui.trim);
  b.press(Tool::trim);
  ASSERT_TRUE(b.f.ui.trim.has_value());
  EXPECT_TRUE(b.f.ui.trim->picked.empty());
  // The reset inside this very click asks the frame to end trimming. The button has to take that
  // request back after starting, or the frame would switch the tool off again at once.
  EXPECT_FALSE(b.f.memory.contains(slots::clear_trim_state));
  // The frame's request handling then leaves the new trim tool on.
  b.take_requests();
  EXPECT_TRUE(b.f.ui.trim.has_value());
  // Another button ends it through the request.
  b.press(Tool::measure);
  b.take_requests();
  EXPECT_FALSE(b.f.ui.trim.has_value());
}

// --- copy and repeat ----------------------------------------------------------------------------

TEST(CopyRepeatTools, RepeatGridTakesTheCircularPanelsShapesAndClosesIt) {
  Bench b;
  // The circular panel keeps its shapes twice, as the set in the interface state and as the list
  // in memory. Both are filled here as an open panel would have them.
  b.f.ui.circular_repeat_picks = state::ShapeIndexSet{3, 5};
  b.set_list(slots::circular_repeat_selected_indices.key(), {3, 5});
  // A different shape on the canvas, which must lose against the open panel's shapes.
  b.set_list(slots::canvas_selected_indices.key(), {7});
  b.press(Tool::repeat_grid);
  EXPECT_EQ(as_set(b.f.ui.repeat_picks), (std::set<std::size_t>{3, 5}));
  EXPECT_EQ(as_set(b.list(slots::repeat_selected_indices.key())), (std::set<std::size_t>{3, 5}));
  EXPECT_FALSE(b.f.ui.circular_repeat_picks);
  // The reset removes this list, although the grid just took its shapes from the same panel. They
  // must therefore be read before the reset runs.
  EXPECT_FALSE(b.f.memory.contains(slots::circular_repeat_selected_indices));
  EXPECT_EQ(b.list(slots::canvas_selected_indices.key()), (IndexList{7}));
}

TEST(CopyRepeatTools, MirrorTakesTheGridSetElseTheCanvasSelection) {
  Bench grid;
  // Shape 2 from the grid wins over shape 8 from the canvas, and the two lists are not merged.
  grid.set_list(slots::repeat_selected_indices.key(), {2});
  grid.set_list(slots::canvas_selected_indices.key(), {8});
  grid.press(Tool::mirror);
  EXPECT_EQ(as_set(grid.f.ui.mirror.picks), (std::set<std::size_t>{2}));
  EXPECT_EQ(grid.list(slots::mirror_selected_indices.key()), (IndexList{2}));

  Bench circular;
  // The mirror button does not look at the circular list: shape 4 is passed over and the canvas's
  // 8 is taken, with its duplicate removed.
  circular.set_list(slots::circular_repeat_selected_indices.key(), {4});
  circular.set_list(slots::canvas_selected_indices.key(), {8, 8});
  circular.press(Tool::mirror);
  EXPECT_EQ(as_set(circular.f.ui.mirror.picks), (std::set<std::size_t>{8}));
  EXPECT_EQ(circular.list(slots::mirror_selected_indices.key()), (IndexList{8}));
}

TEST(CopyRepeatTools, WithNothingSelectedThePanelsOpenEmptyAndTheSelectedShapeIsTheFallback) {
  for (const std::optional<std::size_t> selected : {std::optional<std::size_t>{}, std::optional<std::size_t>{6}}) {
    const std::set<std::size_t> expected = selected ? std::set<std::size_t>{*selected} : std::set<std::size_t>{};
    Bench b;
    // Set again ahead of each click, because these buttons clear the selected shape and the next
    // one would find no fallback.
    b.f.ui.selected_shape = selected;
    b.press(Tool::repeat_grid);
    // An empty set means an open panel without shapes, a missing one a closed panel. The
    // comparison on the next line cannot tell them apart.
    EXPECT_TRUE(b.f.ui.repeat_picks.has_value());
    EXPECT_EQ(as_set(b.f.ui.repeat_picks), expected);
    b.f.ui.selected_shape = selected;
    b.press(Tool::repeat_circular);
    EXPECT_TRUE(b.f.ui.circular_repeat_picks.has_value());
    EXPECT_EQ(as_set(b.f.ui.circular_repeat_picks), expected);
    // The grid panel's own list was just removed by the reset.
    b.f.ui.selected_shape = selected;
    b.press(Tool::mirror);
    EXPECT_TRUE(b.f.ui.mirror.picks.has_value());
    EXPECT_EQ(as_set(b.f.ui.mirror.picks), expected);
    b.f.ui.selected_shape = selected;
    b.press(Tool::offset);
    EXPECT_TRUE(b.f.ui.offset.picks.has_value());
    EXPECT_EQ(as_set(b.f.ui.offset.picks), expected);
    EXPECT_FALSE(b.f.ui.selected_shape);
  }
}

TEST(CopyRepeatTools, OffsetSortsTheCanvasSelectionAndWritesItBack) {
  Bench b;
  b.set_list(slots::canvas_selected_indices.key(), {4, 2, 4});
  b.press(Tool::offset);
  EXPECT_EQ(as_set(b.f.ui.offset.picks), (std::set<std::size_t>{2, 4}));
  EXPECT_EQ(b.list(slots::offset_selected_indices.key()), (IndexList{2, 4}));
  // The sorted list also replaces the canvas's own, so the panel and the canvas hold the same
  // indices: 4, 2, 4 becomes 2, 4 in both.
  EXPECT_EQ(b.list(slots::canvas_selected_indices.key()), (IndexList{2, 4}));
  EXPECT_EQ(b.view(), "edit");
}

TEST(CopyRepeatTools, NestAddsTheSelectedShapeAndCancelsARunningJobFirst) {
  Bench b;
  NestDraft running;
  running.running.emplace();
  running.running->cancel = std::make_shared<std::atomic<bool>>(false);
  // Keeps a hold on the job's flag, because the click throws away the draft that contains it.
  const auto cancel = running.running->cancel;
  b.f.memory.set(slots::nest_panel_draft, running);
  b.set_list(slots::canvas_selected_indices.key(), {5});
  // Not part of the canvas selection, so it is added: {5} and 2 become {2, 5}, on the canvas as
  // well as in the call to the panel.
  b.f.ui.selected_shape = 2;
  b.press(Tool::nest);
  EXPECT_TRUE(cancel->load());
  EXPECT_EQ(b.list(slots::canvas_selected_indices.key()), (IndexList{2, 5}));
  ASSERT_EQ(b.services.nests.size(), 1u);
  EXPECT_EQ(b.services.nests[0], (IndexList{2, 5}));
  const auto draft = b.f.memory.get<NestDraft>(slots::nest_panel_draft);
  ASSERT_TRUE(draft.has_value());
  // The record found now is the new one. A job still listed in it would mean the old draft had
  // been kept.
  EXPECT_FALSE(draft->running);
  FrameState frame = b.f.state();
  EXPECT_TRUE(tool_is_on(Tool::nest, frame));
}

// --- join quick actions ----------------------------------------------------------------------------

TEST(JoinActions, TargetsComeFromTheFirstFilledListSortedWithoutDuplicates) {
  struct Case {
    const char* name;
    IndexList canvas, repeat, circular, mirror;
    std::optional<std::size_t> selected;
    IndexList expected;
  };
  // The first list with an entry is taken whole and the later ones are ignored, so {5, 2, 5} gives
  // {2, 5} without the 9 of the repeat list. The selected shape counts only when the four lists
  // are empty.
  const Case cases[] = {
      {"canvas", {5, 2, 5}, {9}, {}, {}, 1, {2, 5}},
      {"repeat", {}, {9, 3}, {1}, {}, 1, {3, 9}},
      {"circular", {}, {}, {4}, {6}, 1, {4}},
      {"mirror", {}, {}, {}, {6, 6}, 1, {6}},
      {"selected shape alone", {}, {}, {}, {}, 7, {7}},
      {"nothing", {}, {}, {}, {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    Bench b;
    b.set_list(slots::canvas_selected_indices.key(), c.canvas);
    b.set_list(slots::repeat_selected_indices.key(), c.repeat);
    b.set_list(slots::circular_repeat_selected_indices.key(), c.circular);
    b.set_list(slots::mirror_selected_indices.key(), c.mirror);
    b.f.ui.selected_shape = c.selected;
    FrameState frame = b.f.state();
    EXPECT_EQ(join_targets(frame), c.expected) << c.name;
  }
}

TEST(JoinActions, AnUnreadableOrNonPositiveToleranceFallsBackToTheUnitsDefault) {
  struct Case {
    const char* text;
    float mm, in;
  };
  // The whole text has to be a finite number above 0. Spaces around it are accepted, but "0.2mm"
  // is refused entirely instead of being read as 0.2. A valid number is used as typed in either
  // unit, so 0.25 stays 0.25.
  const Case cases[] = {
      {"0", 0.1f, 0.005f},   {"-1", 0.1f, 0.005f}, {"x", 0.1f, 0.005f},     {"", 0.1f, 0.005f},
      {"nan", 0.1f, 0.005f}, {"inf", 0.1f, 0.005f}, {"0.2mm", 0.1f, 0.005f}, {" 0.25 ", 0.25f, 0.25f},
      {"0.02", 0.02f, 0.02f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_tolerance(c.text, Unit::Millimeter), c.mm) << c.text;
    EXPECT_EQ(join_tolerance(c.text, Unit::Inch), c.in) << c.text;
  }
}

TEST(JoinActions, QuickJoinsNeedOneOrTwoTargetsAndSelectTheJoinedShape) {
  // The three buttons share one path and differ in the mode they pass on, so each is run through
  // the same checks.
  const std::pair<Tool, JoinMode> modes[] = {
      {Tool::join_line, JoinMode::line}, {Tool::join_snap, JoinMode::snap}, {Tool::join_deform, JoinMode::deform}};
  for (const auto& [tool, mode] : modes) {
    // With three targets the click stops before the join service is called.
    Bench three;
    three.set_list(slots::canvas_selected_indices.key(), {1, 2, 3});
    three.press(tool);
    EXPECT_TRUE(three.services.joins.empty()) << tool_name(tool);

    Bench b;
    b.f.project().unit = Unit::Inch;
    // Not a usable tolerance, so the inch default of 0.005 must reach the service.
    b.f.ui.join.tolerance_text = "-1";
    b.f.ui.selected_shape = 9;
    b.set_list(slots::canvas_selected_indices.key(), {4, 1});
    // The answer the service will give: the drawing changed and the targets became shape 3.
    b.services.join_answer = {true, 3};
    b.press(tool);
    ASSERT_EQ(b.services.joins.size(), 1u) << tool_name(tool);
    EXPECT_EQ(b.services.joins[0].targets, (IndexList{1, 4}));
    EXPECT_EQ(b.services.joins[0].mode, mode);
    EXPECT_EQ(b.services.joins[0].tolerance, 0.005f);
    // The targets 1 and 4 may no longer exist under those indices after a join, so the canvas
    // selection moves to the shape the service named.
    EXPECT_EQ(b.list(slots::canvas_selected_indices.key()), (IndexList{3}));
    EXPECT_TRUE(b.f.project().has_unsaved_changes);
    EXPECT_TRUE(b.flag(slots::toolpaths_updated.key()));
    // Quick joins act at once and leave open tools alone, so a selected shape outside the join is
    // still selected.
    EXPECT_EQ(b.f.ui.selected_shape, 9u);  // no reset
  }
}

TEST(JoinActions, AQuickJoinThatChangesNothingLeavesEverythingAndOneWithoutAShapeSelectsTheTargets) {
  Bench unchanged;
  unchanged.set_list(slots::canvas_selected_indices.key(), {2, 1});
  unchanged.press(Tool::join_snap);
  EXPECT_FALSE(unchanged.f.project().has_unsaved_changes);
  // Still in the original order. The sorted targets are written back only after a join that
  // changed something.
  EXPECT_EQ(unchanged.list(slots::canvas_selected_indices.key()), (IndexList{2, 1}));
  EXPECT_FALSE(unchanged.f.memory.contains(slots::toolpaths_updated));

  Bench changed;
  changed.set_list(slots::canvas_selected_indices.key(), {2, 1});
  // The drawing changed but no single shape came out of it. The selection then becomes the sorted
  // targets.
  changed.services.join_answer = {true, std::nullopt};
  changed.press(Tool::join_line);
  EXPECT_EQ(changed.list(slots::canvas_selected_indices.key()), (IndexList{1, 2}));
}

TEST(JoinActions, OpenEndsOpensThePanelForAllTargetsAndFillsAnEmptyTolerance) {
  for (const Unit unit : {Unit::Millimeter, Unit::Inch}) {
    Bench b;
    b.f.project().unit = unit;
    // Spaces alone count as no entry, so the button fills in the unit's default, written with
    // three decimals: 0.005 or 0.100.
    b.f.ui.join.tolerance_text = "  ";
    // Three different shapes after sorting. The limit of two targets belongs to the quick joins
    // and does not apply to this panel.
    b.set_list(slots::canvas_selected_indices.key(), {8, 3, 5, 3});
    b.press(Tool::join_open_ends);
    EXPECT_EQ(as_set(b.f.ui.join.picks), (std::set<std::size_t>{3, 5, 8}));
    EXPECT_EQ(b.f.ui.join.tolerance_text, unit == Unit::Inch ? "0.005" : "0.100");
    EXPECT_EQ(b.list(slots::join_selected_indices.key()), (IndexList{3, 5, 8}));
    EXPECT_EQ(b.list(slots::canvas_selected_indices.key()), (IndexList{3, 5, 8}));
    // The click runs the reset, which requests the end of the join tool, and then opens that same
    // tool. The request has to be withdrawn or the panel would close in the same frame.
    EXPECT_FALSE(b.f.memory.contains(slots::clear_join_state));
    // Nothing was selected before the click; the button makes one of its targets the selected
    // shape.
    EXPECT_EQ(b.f.ui.selected_shape, 8u);
    // Opening the panel joins nothing yet, so the service must not have been called.
    EXPECT_TRUE(b.services.joins.empty());
    // The frame's request handling leaves the panel open.
    b.take_requests();
    EXPECT_TRUE(b.f.ui.join.picks.has_value());
    EXPECT_EQ(b.view(), "join");
  }
  Bench typed;
  // A tolerance the user has typed is kept; only a blank field is filled.
  typed.f.ui.join.tolerance_text = "0.3";
  typed.f.ui.selected_shape = 4;
  typed.press(Tool::join_open_ends);
  EXPECT_EQ(typed.f.ui.join.tolerance_text, "0.3");
  EXPECT_EQ(as_set(typed.f.ui.join.picks), (std::set<std::size_t>{4}));

  // Without a target the click ends before the reset, so even the toolpath panel stays open.
  Bench nothing;
  nothing.f.toolpath_panel_open = true;
  nothing.press(Tool::join_open_ends);
  EXPECT_FALSE(nothing.f.ui.join.picks);
  EXPECT_TRUE(nothing.f.toolpath_panel_open);
}

// --- tool buttons ----------------------------------------------------------------------------------

TEST(ToolButtons, BooleanSetFollowsTheRepeatListAndTheKeysTheCanvas) {
  // The panel's set and the memory keys are worked out separately, so each has its own expected
  // column.
  struct Case {
    const char* name;
    IndexList repeat, canvas;
    std::optional<std::size_t> selected;
    std::set<std::size_t> set;
    IndexList keys;
  };
  // The set prefers the repeat list and the keys prefer the canvas. With 7 in the repeat list and
  // 1, 2 on the canvas, the set is {7} but the keys are {1, 2}. With one list filled both agree,
  // and the selected shape is used when neither has an entry.
  const Case cases[] = {
      {"canvas", {}, {1, 2}, std::nullopt, {1, 2}, {1, 2}},
      {"repeat and canvas", {7}, {1, 2}, std::nullopt, {7}, {1, 2}},
      {"repeat alone", {7}, {}, 3, {7}, {7}},
      {"selected shape", {}, {}, 4, {4}, {4}},
      {"nothing", {}, {}, std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    Bench b;
    b.set_list(slots::repeat_selected_indices.key(), c.repeat);
    b.set_list(slots::canvas_selected_indices.key(), c.canvas);
    b.f.ui.selected_shape = c.selected;
    b.press(Tool::boolean_op);
    ASSERT_TRUE(b.f.ui.boolean_op.picks.has_value()) << c.name;
    EXPECT_EQ(as_set(b.f.ui.boolean_op.picks), c.set) << c.name;
    EXPECT_EQ(b.list(slots::boolean_selected_indices.key()), c.keys) << c.name;
    // The canvas list is written too, so with the repeat list alone its shape 7 also becomes the
    // canvas selection.
    EXPECT_EQ(b.list(slots::canvas_selected_indices.key()), c.keys) << c.name;
    EXPECT_FALSE(b.f.ui.selected_shape) << c.name;
  }
}

TEST(ToolButtons, FilletUsesTheShapesOwningPickedCornersBeforeAnyList) {
  Bench b;
  // Corners 0 and 2 of shape 6 and corner 1 of shape 2. Their owners, {2, 6}, are taken ahead of
  // the repeat list, the canvas and the selected shape, which are all filled here.
  b.f.memory.set(slots::selected_corners, canvas::SelectedCorners{{6, {0, 2}}, {2, {1}}});
  b.set_list(slots::repeat_selected_indices.key(), {9});
  b.set_list(slots::canvas_selected_indices.key(), {1});
  b.f.ui.selected_shape = 3;
  b.press(Tool::fillet);
  EXPECT_EQ(as_set(b.f.ui.fillet.picks), (std::set<std::size_t>{2, 6}));
  EXPECT_EQ(as_set(b.list(slots::fillet_selected_indices.key())), (std::set<std::size_t>{2, 6}));
  // The reset removes the picked corners, so the button has to collect their shapes before it.
  EXPECT_FALSE(b.f.memory.contains(slots::selected_corners));
  EXPECT_EQ(b.view(), "fillet");

  struct Case {
    const char* name;
    IndexList repeat, circular, mirror, canvas;
    std::optional<std::size_t> selected;
    std::set<std::size_t> expected;
  };
  // The lists of open panels come before the canvas here, the reverse of the join targets, where
  // the canvas is asked first. The last row shows that the panel opens even when no shape is
  // found.
  const Case cases[] = {
      {"mirror before canvas", {}, {}, {4}, {1}, 3, {4}},
      {"circular before mirror", {}, {5, 5}, {4}, {1}, 3, {5}},
      {"selected shape alone", {}, {}, {}, {}, 3, {3}},
      {"nothing: the panel opens empty", {}, {}, {}, {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    Bench l;
    l.set_list(slots::repeat_selected_indices.key(), c.repeat);
    l.set_list(slots::circular_repeat_selected_indices.key(), c.circular);
    l.set_list(slots::mirror_selected_indices.key(), c.mirror);
    l.set_list(slots::canvas_selected_indices.key(), c.canvas);
    l.f.ui.selected_shape = c.selected;
    l.press(Tool::fillet);
    ASSERT_TRUE(l.f.ui.fillet.picks.has_value()) << c.name;
    EXPECT_EQ(as_set(l.f.ui.fillet.picks), c.expected) << c.name;
  }
}

TEST(ToolButtons, GuidelineTogglesAndResetsEachTime) {
  Bench b;
  b.f.ui.circle_draft = state::CircleDraft{};
  b.press(Tool::guideline);
  EXPECT_TRUE(b.f.ui.guideline_placing);
  EXPECT_FALSE(b.f.ui.circle_draft);
  // Placing is started after the reset has asked for its end, so the button withdraws the request;
  // the frame's handling two lines down would stop it otherwise.
  EXPECT_FALSE(b.f.memory.contains(slots::clear_guideline_state));
  b.take_requests();
  EXPECT_TRUE(b.f.ui.guideline_placing);

  // A draft opened while placing is on. Switching the guideline tool off must end it too, which
  // shows that the reset runs on both clicks.
  b.f.ui.square_draft = state::SquareDraft{};
  b.press(Tool::guideline);
  EXPECT_FALSE(b.f.ui.guideline_placing);
  EXPECT_FALSE(b.f.ui.square_draft);
}

TEST(ToolButtons, MeasureStartsAFreshMeasurementWithSnapOn) {
  Bench b;
  // A measurement in progress, with a second point, a live point and snapping turned off. None of
  // it may carry over into the new one.
  b.f.ui.measure.mode = 1;
  b.f.ui.measure.second = state::PointF32{3, 4};
  b.f.ui.measure.live = state::PointF32{5, 6};
  b.f.ui.measure.snap_to_points = false;
  b.press(Tool::measure);
  // Mode 0 is a started measurement. The reset inside the click leaves 2, so the button has to set
  // the mode after it.
  EXPECT_EQ(b.f.ui.measure.mode, 0);
  EXPECT_FALSE(b.f.ui.measure.second || b.f.ui.measure.live);
  EXPECT_TRUE(b.f.ui.measure.snap_to_points);
  FrameState frame = b.f.state();
  EXPECT_TRUE(tool_is_on(Tool::measure, frame));
}

TEST(ToolButtons, VectorLibraryAndImportRunNoReset) {
  for (const MachineType machine : {MachineType::CNCRouter, MachineType::LaserCutter}) {
    Bench b;
    b.f.project().machine_type = machine;
    // An open draft that a reset would remove; finding it after both clicks shows that neither
    // button ran one.
    b.f.ui.circle_draft = state::CircleDraft{};
    b.press(Tool::vector_library);
    b.press(Tool::import_artwork);
    EXPECT_TRUE(b.flag(slots::show_vector_library_dialog.key()));
    EXPECT_TRUE(b.f.ui.circle_draft.has_value());
    // Only the import goes through the services. The library button just raises a flag for its
    // dialog, so a single call is recorded for the two clicks.
    ASSERT_EQ(b.services.calls.size(), 1u);
    // The machine kind decides whether raster files are offered: a laser project can take them, a
    // router project gets vector files only.
    EXPECT_EQ(b.services.calls[0],
              machine == MachineType::LaserCutter ? "import vector and raster" : "import vector");
  }
}

}  // namespace left_toolbar_rules_tests
}  // namespace app::toolbar

namespace app::toolbar {
namespace left_toolbar_rules_tests {

TEST(EditingTools, SwitchingTheTransformToolOffMidDragPutsTheShapesBack) {
  Bench b;
  // Takes the undo steps of the test's own edits.
  core::undo_manager::UndoManager scratch;
  core::drawing::Drawing& drawing = b.f.store.project.drawing();
  core::drawing::Square square;
  square.width = 10;
  square.height = 10;
  drawing.add_shape(core::drawing::Shape("sq", 0, square), scratch);
  // A copy taken before the drag, used both as the tool's snapshot and as the expected result at
  // the end.
  const core::drawing::Shape before = drawing.shapes()[0];
  // A drag that has widened the square: the drawing holds the live shape.
  core::drawing::Shape live = before;
  std::get<core::drawing::Square>(live.geometry).width = 30;
  // Puts the widened square, 30 instead of 10, into the drawing itself. Switching the tool off
  // therefore has to change the drawing back, and clearing the tool's state would not be enough.
  drawing.modify_shape(0, live, scratch);
  TransformState dragging;
  dragging.active = true;
  dragging.active_handle = app::canvas::transform_tool::TransformHandle::Right;
  // Pairs the shape's index with its form before the drag; this is what the drawing is restored
  // from.
  dragging.snapshots = std::vector<std::pair<std::size_t, core::drawing::Shape>>{{0, before}};
  // Read after the shape was modified, so it is the revision of the live shape and not that of the
  // snapshot.
  dragging.live_revisions = {drawing.shapes()[0].geometry_revision};
  b.f.memory.set(slots::transform_tool_state, dragging);
  b.press(Tool::transform);
  EXPECT_FALSE(read_transform_state(b.f.memory).active);
  // Compares the whole shape with the copy, so the width must be 10 again and the other compared
  // fields unchanged too.
  EXPECT_EQ(drawing.shapes()[0], before);
}

}  // namespace left_toolbar_rules_tests
}  // namespace app::toolbar
