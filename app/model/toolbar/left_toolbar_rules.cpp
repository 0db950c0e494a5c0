/*
 * Decides what the drawing screen's left toolbar shows and what a click on it does. A click enters
 * through press, which may first park the tool until a toolpath panel with unsaved changes has
 * closed. Most tools then copy the selection they need, close all other tools and panels with
 * close_all_menus_and_clear_state, and set up their own state from the copies. That state lives
 * partly in the frame's ui and partly in the memory slots, and the two are written together.
 * Layout tables, tooltips and the choice of the right column's view sit beside this and only read
 * state.
 */
#include "app/model/toolbar/left_toolbar_rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/canvas/canvas_overlays.hpp"
#include "app/model/canvas/transform_tool.hpp"
#include "app/model/drawing_ops/join_panel.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "core/shapes/font_type.hpp"

namespace app::toolbar {

namespace ps = project_screen;
using core_types::machine::MachineType;
using core_types::units::Unit;
using ui_memory::UiMemory;

namespace {

using IndexListId = ui_memory::TypedId<IndexList>;

// A slot that was never set reads as an empty list. The result is a copy, so it outlives the
// removal of the slot.
IndexList read_list(const UiMemory& memory, const IndexListId& list) { return memory.get_or(list, {}); }

void write_list(UiMemory& memory, const IndexListId& list, IndexList value) { memory.set(list, std::move(value)); }

state::ShapeIndexSet to_set(const IndexList& list) { return state::ShapeIndexSet(list.begin(), list.end()); }

IndexList to_list(const state::ShapeIndexSet& set) { return IndexList(set.begin(), set.end()); }

// std::unique drops only neighbours that are equal, hence the sort first: 3, 1, 3 becomes 1, 3.
IndexList sorted_unique(IndexList list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

IndexList selected_alone(const std::optional<std::size_t>& selected) {
  return selected ? IndexList{*selected} : IndexList{};
}

// The first list that is not empty, else the selected shape alone.
IndexList first_filled(std::initializer_list<const IndexList*> lists, const std::optional<std::size_t>& selected) {
  for (const IndexList* list : lists) {
    if (!list->empty()) return *list;
  }
  // Reached when each list is empty; with no selected shape either, the result is empty and the
  // panel opens with no picks.
  return selected_alone(selected);
}

bool is_laser(const FrameState& frame) {
  return frame.store.project.machine_type == MachineType::LaserCutter;
}

// A grid repeat, circular repeat or mirror click: the panel opens on the
// source's shapes.
void open_copy_panel(FrameState& frame, const IndexListId& source_list, std::optional<state::ShapeIndexSet>& picks,
                     const IndexListId& own_list) {
  // Selection and lists are copied before the close, which resets the selected shape and removes
  // the copy panels' lists.
  const std::optional<std::size_t> selected = frame.ui.selected_shape;
  const IndexList source = read_list(frame.memory, source_list);
  const IndexList canvas = read_list(frame.memory, slots::canvas_selected_indices);
  const IndexList chosen = first_filled({&source, &canvas}, selected);
  close_all_menus_and_clear_state(frame, true);
  state::ShapeIndexSet set = to_set(chosen);
  // Written after the close, which would otherwise remove the list again. The panel's picks and
  // its slot start with the same shapes.
  write_list(frame.memory, own_list, to_list(set));
  picks = std::move(set);
}

// Expects that the other tools have been closed. Filling in one draft is what makes its tool
// current, and the form texts are reset with it so that nothing of the last edited shape shows.
void start_draw_tool(Tool tool, FrameState& frame) {
  state::UiState& ui = frame.ui;
  state::ShapeEditForm& form = ui.shape_form;
  // Formatted for the project's unit, so an untouched field looks like one that was filled in.
  const std::string zero = ps::format_to_n_decimals("0", ps::length_decimals(frame.store.project.unit));
  switch (tool) {
    case Tool::square:
      form.x_text = zero;
      form.y_text = zero;
      form.width_text = zero;
      form.height_text = zero;
      form.corner_radius_texts.fill(zero);
      form.internal_corners.fill(false);
      form.rotation_text = zero;
      ui.square_draft = state::SquareDraft{};
      break;
    case Tool::circle:
      form.x_text = zero;
      form.y_text = zero;
      form.radius_text = zero;
      form.use_diameter = false;
      ui.circle_draft = state::CircleDraft{};
      break;
    case Tool::ellipse:
      form.x_text = zero;
      form.y_text = zero;
      form.width_text = zero;
      form.height_text = zero;
      form.rotation_text = zero;
      ui.ellipse_draft = state::EllipseDraft{};
      break;
    case Tool::polygon: {
      form.x_text = zero;
      form.y_text = zero;
      form.radius_text = zero;
      form.use_diameter = false;
      // The text and the draft's sides state the same number and must be changed together.
      form.count_text = "6";
      form.rotation_text = zero;
      state::PolygonDraft draft;
      draft.sides = 6;
      ui.polygon_draft = draft;
      break;
    }
    case Tool::star: {
      form.x_text = zero;
      form.y_text = zero;
      form.radius_text = zero;
      form.count_text = "5";
      form.rotation_text = zero;
      // The text is a percentage and the draft holds the same share as a fraction, 50 against 0.5.
      form.inner_percent_text = "50";
      state::StarDraft draft;
      draft.points = 5;
      draft.inner_radius = 0.5f;  // a share of the outer radius
      ui.star_draft = draft;
      break;
    }
    case Tool::polyline:
      // An empty list of points, not an empty optional: its presence alone opens the polyline
      // view.
      ui.polyline_points = std::vector<state::PointF32>{};
      break;
    case Tool::arc: {
      using Mode = state::ArcDraftState::Mode;
      // Centre-start-end is kept from the last arc; anything else becomes start-end-bulge, so the
      // tool begins in one of these two modes.
      const Mode mode = ui.arc_creation_mode == Mode::CenterStartEnd ? Mode::CenterStartEnd : Mode::StartEndBulge;
      ui.arc_creation_mode = mode;
      state::ArcDraftState draft;
      draft.mode = mode;
      ui.arc_draft = draft;
      break;
    }
    case Tool::text: {
      state::TextDraftState draft;
      draft.font = core::fonts::default_text_font();
      // The size is in the project's unit, so an inch project needs a far smaller number.
      draft.size = frame.store.project.unit == Unit::Inch ? 0.75f : 20.0f;
      draft.letter_spacing = 0.0f;
      draft.line_height = 1.0f;
      ui.text_draft = std::move(draft);
      break;
    }
    case Tool::qr_code:
      // The same defaults as the Generate QR Code dialog's.
      ui.qr_code_draft = drawing_ops::new_qr_code_draft(frame.store.project);
      break;
    // The remaining tools have no draft and nothing to prepare.
    default:
      break;
  }
}

void press_fillet(FrameState& frame) {
  UiMemory& memory = frame.memory;
  const std::optional<std::size_t> selected = frame.ui.selected_shape;
  // Picked corners are read here because the close removes their slot.
  const auto corners = memory.get_or<canvas::SelectedCorners>(slots::selected_corners, {});
  const IndexList repeat = read_list(memory, slots::repeat_selected_indices);
  const IndexList circular = read_list(memory, slots::circular_repeat_selected_indices);
  const IndexList mirror = read_list(memory, slots::mirror_selected_indices);
  const IndexList canvas = read_list(memory, slots::canvas_selected_indices);
  close_all_menus_and_clear_state(frame, true);
  state::ShapeIndexSet set;
  if (!corners.empty()) {
    // Several corners of one shape collapse into one entry in the set.
    for (const auto& entry : corners) set.insert(entry.first);
  } else {
    // Without corners, the first filled list wins in the order grid repeat, circular repeat,
    // mirror, canvas.
    set = to_set(first_filled({&repeat, &circular, &mirror, &canvas}, selected));
  }
  write_list(memory, slots::fillet_selected_indices, to_list(set));
  frame.ui.fillet.picks = std::move(set);
}

void press_boolean(FrameState& frame) {
  UiMemory& memory = frame.memory;
  // Read before the close, which clears the selected shape and removes the repeat list.
  const std::optional<std::size_t> selected = frame.ui.selected_shape;
  const IndexList repeat = read_list(memory, slots::repeat_selected_indices);
  const IndexList canvas = read_list(memory, slots::canvas_selected_indices);
  close_all_menus_and_clear_state(frame, true);
  // With both lists filled the panel's set follows the repeat list while
  // the shared lists follow the canvas.
  frame.ui.boolean_op.picks = to_set(first_filled({&repeat, &canvas}, selected));
  // With 1 and 2 in the repeat list and 3 on the canvas, the picks are 1 and 2 while both lists
  // become 3. If only one list is filled, both sides agree.
  const IndexList list = first_filled({&canvas, &repeat}, selected);
  write_list(memory, slots::boolean_selected_indices, list);
  write_list(memory, slots::canvas_selected_indices, list);
}

void press_offset(FrameState& frame) {
  const IndexList canvas = read_list(frame.memory, slots::canvas_selected_indices);
  // The canvas list wins over the selected shape, which is read now because the close resets it.
  IndexList list = canvas.empty() ? selected_alone(frame.ui.selected_shape) : canvas;
  if (list.size() >= 2) list = sorted_unique(std::move(list));
  close_all_menus_and_clear_state(frame, true);
  frame.ui.offset.picks = to_set(list);
  write_list(frame.memory, slots::offset_selected_indices, list);
  // Writing the list back puts a lone selected shape into the canvas list, and a longer list goes
  // back sorted and without duplicates.
  write_list(frame.memory, slots::canvas_selected_indices, list);
}

void press_nest(FrameState& frame, ToolbarServices& services) {
  IndexList list = read_list(frame.memory, slots::canvas_selected_indices);
  // Here the selected shape joins the canvas list instead of only standing in for an empty one.
  // With 4, 2 on the canvas and 2 selected, the list is 4, 2, 2 and then 2, 4.
  if (frame.ui.selected_shape) list.push_back(*frame.ui.selected_shape);
  if (list.size() >= 2) list = sorted_unique(std::move(list));
  close_all_menus_and_clear_state(frame, true);
  write_list(frame.memory, slots::canvas_selected_indices, list);
  // Must follow the close, which cancels a running nest and removes the panel's draft.
  services.open_nest_panel(frame, list);
}

void press_transform(FrameState& frame) {
  // Read first, because the close switches the tool off and would make each press look like a
  // switch on.
  const bool was_on = read_transform_state(frame.memory).active;
  // Switching on keeps the selected shape, so there is something to transform; switching off
  // clears it.
  close_all_menus_and_clear_state(frame, was_on);
  // Read again, since the close has stored a changed state.
  TransformState state = read_transform_state(frame.memory);
  state.active = !was_on;
  state.auto_activated = false;
  canvas::transform_tool::abort_transform_drag(state, frame.project().drawing());
  frame.memory.set(slots::transform_tool_state, state);
}

void press_open_ends(FrameState& frame) {
  const IndexList targets = join_targets(frame);
  // Without targets the press does nothing at all: open panels stay open. closes_toolpath_panel
  // relies on this.
  if (targets.empty()) return;
  close_all_menus_and_clear_state(frame, true);
  state::JoinPanel& join = frame.ui.join;
  join.picks = to_set(targets);
  const std::string_view blanks = " \t\n\r\f\v";
  // A tolerance the user typed is kept; only an empty or blank text gets the default for the unit.
  if (join.tolerance_text.find_first_not_of(blanks) == std::string::npos) {
    join.tolerance_text = frame.store.project.unit == Unit::Inch ? "0.005" : "0.100";
  }
  write_list(frame.memory, slots::join_selected_indices, targets);
  write_list(frame.memory, slots::canvas_selected_indices, targets);
  // The close asks for the join state to be cleared. Left standing, that request would hit the
  // panel opened here.
  frame.memory.remove(slots::clear_join_state);
  // join_targets returns lists in rising order, so this is the highest index.
  frame.ui.selected_shape = targets.back();
}

// Joins at once without opening a panel, so nothing is closed and the other tools keep their
// state.
void press_quick_join(FrameState& frame, ToolbarServices& services, JoinMode mode) {
  const IndexList targets = join_targets(frame);
  // Three or more shapes, or none, are ignored without a message.
  if (targets.size() != 1 && targets.size() != 2) return;
  const float tolerance = join_tolerance(frame.ui.join.tolerance_text, frame.store.project.unit);
  const QuickJoinOutcome outcome = services.apply_quick_join(frame, targets, mode, tolerance);
  // An unchanged drawing must not be finished as an edit, and the selection stays as it was.
  if (!outcome.changed) return;
  project_screen::finish_edit(frame, project_screen::Changed::toolpaths);
  // A join that yields one shape selects that shape; otherwise the shapes that were joined stay
  // selected.
  write_list(frame.memory, slots::canvas_selected_indices,
             outcome.joined_shape ? IndexList{*outcome.joined_shape} : targets);
}

// The views point at string literals, so they stay valid for the whole run.
struct ToolText {
  std::string_view name;
  std::string_view key;
  std::string_view text;
};

// Looked up by the numeric value of Tool, so the rows must stand in the order of that enum; a row
// out of place gives a button another tool's name. The two empty texts belong to tools whose
// tooltip is built in tooltip_lines.
constexpr std::array<ToolText, kToolCount> kToolTexts{{
    {"Square", "square_tooltip", "Square"},
    {"Circle", "circle_tooltip", "Circle"},
    {"Ellipse", "ellipse_tooltip", "Ellipse"},
    {"Polygon", "polygon_tooltip", "Polygon"},
    {"Star", "star_tooltip", "Star"},
    {"Polyline", "polyline_tooltip", "Polyline"},
    {"Arc", "arc_tooltip", "Arc"},
    {"Text", "text_tooltip", "Text"},
    {"QR_Code", "qr_code_tooltip", "QR Code"},
    {"Fillet", "fillet_tooltip", "Fillet"},
    {"Vector_Library", "vector_library_tooltip", "Vector Library"},
    {"Import_Artwork", "import_artwork_tooltip", ""},
    {"Repeat_Grid", "repeat_tooltip", "Repeat (Grid)"},
    {"Repeat_Circular", "circular_repeat_tooltip", "Repeat (Circular)"},
    {"Mirror", "mirror_tooltip", "Mirror"},
    {"Offset", "offset_tooltip", "Offset (inflate / deflate selected shapes)"},
    {"Nest", "nest_tooltip", "Nest"},
    {"Transform", "transform_tooltip", "Transform (Move / Resize / Rotate)"},
    {"Node_Edit", "node_edit_tooltip", "Node Edit"},
    {"Boolean", "boolean_tooltip", "Boolean (union / subtract / intersect)"},
    {"Trim", "trim_tooltip", ""},
    {"Measure", "measure_tooltip", "Measure"},
    {"Guideline", "guideline_tooltip", "Guideline (Construction Line)"},
    {"Join_Open_Ends", "join_open_ends_tooltip", "Join- Close selected vectors"},
    {"Join_Line", "join_line_tooltip", "Join- Close vectors with a line"},
    {"Join_Snap", "join_snap_tooltip", "Join - Snap to closest end points of 2 vectors"},
    {"Join_Deform", "join_deform_tooltip", "Join- Transform and snap ends of 2 vectors"},
}};

const ToolText& texts_of(Tool tool) { return kToolTexts[static_cast<std::size_t>(tool)]; }

}  // namespace

// --- services -------------------------------------------------------------------

TransformState read_transform_state(const UiMemory& memory) {
  // Without a stored state this is a default one, so callers need no check.
  return memory.get_or<TransformState>(slots::transform_tool_state, {});
}

void ToolbarServices::open_nest_panel(FrameState& frame, const IndexList& shapes) {
  drawing_ops::open_nest_panel(frame.memory, frame.project(), shapes);
}

QuickJoinOutcome ToolbarServices::apply_quick_join(FrameState&, const IndexList&, JoinMode, float) { return {}; }

void ToolbarServices::run_artwork_import_file_dialog(FrameState&, bool) {}

// --- layouts ------------------------------------------------------------------------

float round_to_32nd(float points) { return std::round(points * 32.0f) / 32.0f; }

// Fields that a layout does not set keep the defaults of LayoutMetrics: only the horizontal layout
// limits the row, and only the two-column one sets a column width.
LayoutMetrics layout_metrics(ToolbarLayout layout) {
  LayoutMetrics m;
  if (layout == ToolbarLayout::horizontal) {
    m.margin = {10, 10, 10, 10};
    // Both spaces passed to the rounding, 8 and 1.5, are already multiples of 1/32 and come out
    // unchanged.
    m.space_before_first = round_to_32nd(8.0f);
    m.space_between = 20.0f;
    m.spacing_x = 8.0f;
    m.spacing_y = 8.0f;
    m.row_limit = kFourButtonRowWidth;
    return m;
  }
  m.margin = {3, 3, 5, 5};
  m.space_before_first = round_to_32nd(1.5f);
  m.space_between = 8.0f;
  m.group_item_spacing_y = 10.0f;
  if (layout == ToolbarLayout::vertical_two_columns) {
    m.spacing_x = 6.0f;
    m.spacing_y = 6.0f;
    m.column_width = kTwoColumnWidth;
  } else {
    m.spacing_x = 0.0f;
    m.spacing_y = 6.0f;
  }
  return m;
}

ToolbarColors toolbar_colors(bool dark) {
  ToolbarColors c;
  c.icon = dark ? Color32{173, 216, 230, 255} : Color32{50, 52, 56, 255};
  // The active colour is the same in both themes, unlike the icon and accent.
  c.active = Color32{255, 165, 0, 255};
  c.accent = dark ? Color32{59, 130, 246, 255} : Color32{0, 149, 255, 255};
  c.muted = theme::sidebar_tool_accent_muted_on_well(dark);
  return c;
}

// --- buttons ------------------------------------------------------------------------

std::string_view tool_name(Tool tool) { return texts_of(tool).name; }
std::string_view tooltip_key(Tool tool) { return texts_of(tool).key; }

// The machine type matters only for artwork import, where a laser cutter also takes raster images.
std::vector<std::string> tooltip_lines(Tool tool, MachineType machine) {
  switch (tool) {
    case Tool::import_artwork:
      if (machine == MachineType::LaserCutter) {
        return {"Import vector or raster artwork. Allowed file types: .svg, .dxf, .pdf, .ai, .png, .jpg, .jpeg, "
                ".tif, .tiff, .webp, .gif"};
      }
      return {"Import vector artwork (.svg, .dxf, .ai). Paths are added as polylines on the canvas."};
    case Tool::trim:
      // Built here because the shortcut's label comes from a call and cannot stand in the constant
      // table.
      return {"Trim (" + input::shortcut_label("\u2318K") + ")"};
    case Tool::transform:
      // The second entry is a line of its own, telling how to use the tool and how to leave it.
      return {std::string(texts_of(tool).text),
              "Ctrl+click a vector to transform; click empty canvas to leave."};
    default:
      return {std::string(texts_of(tool).text)};
  }
}

GroupPlan draw_group(ToolbarLayout layout, MachineType machine) {
  GroupPlan plan;
  plan.body = {Tool::square, Tool::circle, Tool::ellipse, Tool::polygon,
               Tool::star,   Tool::polyline, Tool::arc,   Tool::text};
  const bool laser = machine == MachineType::LaserCutter;
  if (laser) plan.body.push_back(Tool::qr_code);
  const std::vector<Tool> extra{Tool::fillet, Tool::vector_library, Tool::import_artwork};
  // In the horizontal layout the three extra tools get a row of their own after the eight draw
  // tools. With the QR code a laser machine has twelve buttons, and these stay together in the
  // body, as do the buttons of the vertical layouts.
  if (layout == ToolbarLayout::horizontal && !laser) {
    plan.rows.push_back(extra);
  } else {
    plan.body.insert(plan.body.end(), extra.begin(), extra.end());
  }
  return plan;
}

// The layout is ignored: these five buttons stay in one body in each of them.
GroupPlan copy_repeat_group(ToolbarLayout) {
  return {{Tool::repeat_grid, Tool::repeat_circular, Tool::mirror, Tool::offset, Tool::nest}, {}};
}

// Each layout holds the same ten buttons and only the breaks differ: 4, 4 and 2 when horizontal, 6
// and 4 in one column, all 10 together in two columns. A new tool has to be added to each case.
GroupPlan tools_group(ToolbarLayout layout) {
  const std::vector<Tool> joins{Tool::join_open_ends, Tool::join_line, Tool::join_snap, Tool::join_deform};
  GroupPlan plan;
  plan.body = {Tool::transform, Tool::node_edit, Tool::boolean_op, Tool::trim};
  switch (layout) {
    case ToolbarLayout::horizontal:
      plan.rows = {joins, {Tool::measure, Tool::guideline}};
      break;
    case ToolbarLayout::vertical_one_column:
      plan.body.push_back(Tool::measure);
      plan.body.push_back(Tool::guideline);
      plan.rows = {joins};
      break;
    case ToolbarLayout::vertical_two_columns:
      plan.body.push_back(Tool::measure);
      plan.body.push_back(Tool::guideline);
      plan.body.insert(plan.body.end(), joins.begin(), joins.end());
      break;
  }
  return plan;
}

// Covers the tools that show as switched on. The draw tools, fillet, the copy panels, boolean and
// the joins fall to the default and never do, even while their draft or panel is open.
bool tool_is_on(Tool tool, const FrameState& frame) {
  const state::UiState& ui = frame.ui;
  switch (tool) {
    case Tool::transform:
      return read_transform_state(frame.memory).active;
    case Tool::node_edit:
      return ui.node_edit.has_value();
    case Tool::trim:
      return ui.trim.has_value();
    case Tool::offset:
      return ui.offset.picks.has_value();
    case Tool::nest:
      // The draft exists exactly as long as the panel counts as open, so no separate flag is kept.
      return frame.memory.get<NestDraft>(slots::nest_panel_draft).has_value();
    case Tool::measure:
      // Compared with a default state, so the test follows if the idle mode's value changes.
      return ui.measure.mode != state::MeasureState{}.mode;
    case Tool::guideline:
      return ui.guideline_placing;
    default:
      return false;
  }
}

// --- clicks -------------------------------------------------------------------------

void close_all_menus_and_clear_state(FrameState& frame, bool clear_selected_shape) {
  // The common first step of most presses. It does not touch the canvas selection or the primary
  // shape, so a caller that wants those gone must clear them itself. Anything else the caller
  // still needs has to be copied before the call.
  state::UiState& ui = frame.ui;
  UiMemory& memory = frame.memory;
  // Has to be read before the reset below, which drops the draft.
  const bool had_qr_draft = ui.qr_code_draft.has_value();
  // The drafts, the operation panels but the fillet one, node editing (and
  // the trim tool and guideline placing, which the requests below end in
  // this frame anyway).
  ui.reset_draft_state();
  memory.remove(slots::star_edit_overlay);
  // The preview belongs to the draft, so it goes only when there was one.
  if (had_qr_draft) memory.remove(slots::qr_code_preview_rects);
  // The draft reset leaves the fillet panel alone, so its picks are dropped here.
  ui.fillet.picks.reset();
  ui.measure = state::MeasureState{};
  if (clear_selected_shape) ui.selected_shape.reset();
  memory.remove(slots::draft_canvas_place_active);
  memory.remove(slots::draft_canvas_place_anchor);
  // The run is cancelled before the panel's draft is removed.
  drawing_ops::cancel_nest_run(memory);
  memory.remove(slots::nest_panel_draft);
  memory.remove(slots::outline_lines_panel_open);
  frame.toolpath_panel_open = false;
  // Stored as an empty optional, not removed: the slot stays present and says that no guideline is
  // selected.
  memory.set(slots::selected_guideline_index, std::optional<std::size_t>{});
  memory.set(slots::clear_guideline_state, true);
  TransformState transform = read_transform_state(memory);
  transform.active = false;
  transform.auto_activated = false;
  // A drag that is under way is broken off before the inactive state is stored.
  canvas::transform_tool::abort_transform_drag(transform, frame.project().drawing());
  memory.set(slots::transform_tool_state, transform);
  // These lists feed the panels just closed. The canvas list is left out on purpose for callers
  // such as press_nest, which may read it before or write it after.
  memory.remove(slots::repeat_selected_indices);
  memory.remove(slots::circular_repeat_selected_indices);
  memory.remove(slots::mirror_selected_indices);
  memory.remove(slots::offset_selected_indices);
  memory.remove(slots::join_selected_indices);
  memory.remove(slots::fillet_selected_indices);
  memory.remove(slots::selected_corners);
  memory.remove(slots::show_toolpath_panel);
  memory.remove(slots::selected_indices);
  memory.remove(slots::fillet_mode_active);
  // These are requests that are acted on later. A press that starts the same tool must remove its
  // request afterwards, as the trim, guideline and open-ends presses do.
  memory.set(slots::clear_join_state, true);
  memory.set(slots::clear_trim_state, true);
}

namespace {

// Whether pressing the tool ends the toolpath panel.
bool closes_toolpath_panel(Tool tool, const FrameState& frame) {
  // Must agree with press: a tool is listed as false when its press would not reach the close.
  // Otherwise the user would be asked about unsaved changes for a click that leaves the panel
  // open.
  switch (tool) {
    case Tool::vector_library:
    case Tool::import_artwork:
    case Tool::join_line:
    case Tool::join_snap:
    case Tool::join_deform:
      return false;
    case Tool::qr_code:
      // On other machines the press returns at once, so the panel stays.
      return is_laser(frame);
    case Tool::join_open_ends:
      // Without targets this press does nothing either.
      return !join_targets(frame).empty();
    default:
      return true;
  }
}

}  // namespace

void press(Tool tool, FrameState& frame, ToolbarServices& services) {
  // With unsaved changes the click is not carried out now. The tool is remembered, the panel is
  // asked to leave, and press_waiting_tool finishes the job. A panel without unsaved changes is
  // simply closed by the tool's own press.
  if (frame.toolpath_panel_open && frame.memory.get_or(slots::toolpath_panel_unsaved_changes, false) &&
      closes_toolpath_panel(tool, frame)) {
    frame.memory.set(slots::tool_after_toolpath_panel, tool);
    frame.memory.set(slots::leave_toolpath_panel, true);
    return;
  }
  state::UiState& ui = frame.ui;
  switch (tool) {
    case Tool::qr_code:
      // Only a laser project has this button, but the press checks again before it starts a draft.
      if (!is_laser(frame)) return;
      [[fallthrough]];
    case Tool::square:
    case Tool::circle:
    case Tool::ellipse:
    case Tool::polygon:
    case Tool::star:
    case Tool::polyline:
    case Tool::arc:
    case Tool::text:
      close_all_menus_and_clear_state(frame, true);
      // A draw tool starts a new shape: nothing stays selected, so the edit
      // form is the new shape's and a drag on the canvas draws it.
      ui.primary_shape.reset();
      frame.memory.remove(slots::canvas_selected_indices);
      start_draw_tool(tool, frame);
      return;
    case Tool::fillet:
      press_fillet(frame);
      return;
    case Tool::vector_library:
      // Opens over whatever is active; nothing is closed.
      frame.memory.set(slots::show_vector_library_dialog, true);
      return;
    case Tool::import_artwork:
      services.run_artwork_import_file_dialog(frame, is_laser(frame));
      return;
    case Tool::repeat_grid:
      // The grid starts from the circular repeat's shapes, while circular repeat and mirror start
      // from the grid's. That lets a selection carry over from one copy panel to the next.
      open_copy_panel(frame, slots::circular_repeat_selected_indices, ui.repeat_picks,
                      slots::repeat_selected_indices);
      return;
    case Tool::repeat_circular:
      open_copy_panel(frame, slots::repeat_selected_indices, ui.circular_repeat_picks,
                      slots::circular_repeat_selected_indices);
      return;
    case Tool::mirror:
      open_copy_panel(frame, slots::repeat_selected_indices, ui.mirror.picks,
                      slots::mirror_selected_indices);
      return;
    case Tool::offset:
      press_offset(frame);
      return;
    case Tool::nest:
      press_nest(frame, services);
      return;
    case Tool::transform:
      press_transform(frame);
      return;
    case Tool::node_edit: {
      // Taken before the close, which ends node editing; without it a second press would start the
      // tool again instead of ending it.
      const bool was_on = ui.node_edit.has_value();
      // The selected shape is kept when node editing starts and cleared when it ends.
      close_all_menus_and_clear_state(frame, was_on);
      if (!was_on) ui.node_edit = state::NodeEditDraftState{};
      return;
    }
    case Tool::boolean_op:
      press_boolean(frame);
      return;
    case Tool::trim: {
      const bool was_on = ui.trim.has_value();
      close_all_menus_and_clear_state(frame, true);
      // The close has asked for the trim state to be cleared, which would end the tool started
      // here.
      frame.memory.remove(slots::clear_trim_state);
      if (was_on) ui.trim.reset();
      else ui.trim = state::TrimDraftState{};
      return;
    }
    case Tool::measure: {
      // No toggle: a second press starts measuring afresh, with snapping on.
      close_all_menus_and_clear_state(frame, true);
      state::MeasureState measure;
      measure.mode = 0;
      measure.snap_to_points = true;
      ui.measure = measure;
      return;
    }
    case Tool::guideline: {
      const bool was_on = ui.guideline_placing;
      close_all_menus_and_clear_state(frame, true);
      // As with trim, the pending clear request would otherwise end the placing that starts now.
      frame.memory.remove(slots::clear_guideline_state);
      // Uses the value from before the close, so a second press switches placing off.
      ui.guideline_placing = !was_on;
      return;
    }
    case Tool::join_open_ends:
      press_open_ends(frame);
      return;
    case Tool::join_line:
      press_quick_join(frame, services, JoinMode::line);
      return;
    case Tool::join_snap:
      press_quick_join(frame, services, JoinMode::snap);
      return;
    case Tool::join_deform:
      press_quick_join(frame, services, JoinMode::deform);
      return;
  }
}

// Finishes a click that press has parked, and does nothing when none is waiting. It can be called
// again and again: while the panel is open and its request or question is pending, the tool simply
// stays parked.
void press_waiting_tool(FrameState& frame, ToolbarServices& services) {
  const std::optional<Tool> waiting = frame.memory.get(slots::tool_after_toolpath_panel);
  if (!waiting) return;
  // The panel has not taken the request yet, or its question is unanswered.
  if (frame.toolpath_panel_open && (frame.memory.get_or(slots::leave_toolpath_panel, false) ||
                                    frame.memory.get_or(slots::toolpath_panel_leave_question, false))) {
    return;
  }
  // Both slots go before the press, so the click runs at most once.
  frame.memory.remove(slots::tool_after_toolpath_panel);
  frame.memory.remove(slots::leave_toolpath_panel);
  // If the panel is still open by now, the user chose to stay and the click is dropped. If it has
  // closed, the check at the top of press no longer holds and the tool runs.
  if (!frame.toolpath_panel_open) press(*waiting, frame, services);
}

IndexList join_targets(const FrameState& frame) {
  // The order sets the priority: the canvas list first, then grid, circular and mirror. Only the
  // first filled list counts; they are never merged.
  for (const IndexListId* slot : {&slots::canvas_selected_indices, &slots::repeat_selected_indices,
                                  &slots::circular_repeat_selected_indices, &slots::mirror_selected_indices}) {
    IndexList list = read_list(frame.memory, *slot);
    // Duplicates must go, since press_quick_join counts the targets: 5, 2, 5 is two shapes.
    if (!list.empty()) return sorted_unique(std::move(list));
  }
  return selected_alone(frame.ui.selected_shape);
}

float join_tolerance(std::string_view text, Unit unit) { return drawing_ops::tolerance_from_text(text, unit); }

// Several states can be set at once, so the order of the tests decides. The toolpath panel comes
// before all else, then the tools with a view of their own, and only then the shared edit view.
std::string right_column_view(const state::UiState& ui, const UiMemory& memory, bool toolpath_panel_open) {
  if (toolpath_panel_open) return "toolpath_settings";
  // Tests that the points exist, not that there are any, so the view opens before the first click.
  if (ui.polyline_points) return "polyline";
  if (ui.fillet.picks) return "fillet";
  if (ui.join.picks) return "join";
  if (ui.trim) return "trim";
  if (ui.guideline_placing) return "guidelines";
  const bool nest_open = memory.contains(slots::nest_panel_draft);
  const bool outline_open = memory.get_or<bool>(slots::outline_lines_panel_open, false);
  const bool drafting = ui.square_draft || ui.circle_draft || ui.ellipse_draft || ui.polygon_draft ||
                        ui.star_draft || ui.arc_draft || ui.text_draft || ui.qr_code_draft || ui.node_edit ||
                        ui.measure.mode != state::MeasureState{}.mode || ui.repeat_picks ||
                        ui.circular_repeat_picks || ui.mirror.picks || ui.boolean_op.picks || ui.offset.picks;
  // A selected shape alone is enough for the edit view, so the tabs show only when nothing is
  // selected, drafted or open.
  if (ui.selected_shape || nest_open || outline_open || drafting) return "edit";
  return "tabs";
}

}  // namespace app::toolbar
