#pragma once
// Interface-memory slots of the canvas.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/shapes/font_type.hpp"

namespace core::gcode::fillet {
enum class FilletType : unsigned char;
}  // namespace core::gcode::fillet

namespace core::drawing {
struct Shape;
}  // namespace core::drawing

namespace core::project_store {
struct Guideline;
}  // namespace core::project_store

namespace app::canvas::shape_selection {
class ShapeHitIndex;
}

namespace app::canvas {
struct DragAlignmentGuides;

// The corner the fillet tool hovers, and the side of a corner's edge for
// T-bones.
struct HoveredFilletCorner {
  std::size_t shape_index = 0;
  std::size_t corner_index = 0;
  bool operator==(const HoveredFilletCorner&) const = default;
};
enum class TBoneSide : std::uint8_t { Entry, Exit };
struct HoveredTBoneSide {
  std::size_t shape_index = 0;
  std::size_t corner_index = 0;
  TBoneSide side = TBoneSide::Entry;
  bool operator==(const HoveredTBoneSide&) const = default;
};

}  // namespace app::canvas

namespace app::canvas::shape_drag {
struct ShapeLines;
}  // namespace app::canvas::shape_drag

namespace app::start_point_selection {
struct HoveredAnchor;
}  // namespace app::start_point_selection

namespace app::canvas::text_curve_handle {
struct TextCurveHandleState;
}  // namespace app::canvas::text_curve_handle

namespace app::canvas::transform_tool {
struct TransformOverlay;
struct TransformState;
}  // namespace app::canvas::transform_tool

namespace app::canvas_draw {
struct EditTextFontHover;
struct GfxCanvas;
struct PreviewBakeSlot;
}  // namespace app::canvas_draw

namespace app::slots {

// The shapes the canvas shows selected: indices into the active sheet's
// drawing, written by the canvas and by the panels alike.
inline constexpr ui_memory::Slot<std::vector<std::size_t>> canvas_selected_indices{"canvas_selected_indices"};
// The active sheet's shapes in cells for the pointer's hit test, kept
// between frames.
inline constexpr ui_memory::Slot<std::shared_ptr<canvas::shape_selection::ShapeHitIndex>> shape_hit_index{
    "shape_hit_index"};

// Picking toolpath start points on the canvas is on, and the choice of
// start points is left to the optimiser.
inline constexpr ui_memory::Slot<bool> start_point_select_active{"profile_start_point_select_active"};
inline constexpr ui_memory::Slot<bool> start_point_optimize_active{"profile_start_point_optimize_active"};

// Per shape (`.at(shape index)`): the picked start anchor and whether it is
// the middle of an edge rather than a corner.
inline constexpr ui_memory::Slot<std::uint64_t> start_point_index_of_shape{"toolpath_start_point_index_shape"};
inline constexpr ui_memory::Slot<bool> start_point_mid_edge_of_shape{"toolpath_start_point_mid_edge_shape"};

// A start point was picked on the canvas; the open panel counts it as an
// unsaved change.
inline constexpr ui_memory::Slot<bool> start_point_pick_changed{"start_point_pick_changed"};

// The start anchor under the pointer, drawn highlighted.
inline constexpr ui_memory::Slot<start_point_selection::HoveredAnchor> hovered_start_anchor{
    "profile_hovered_start_anchor"};

// Manual fill tuning of the open pocket panel is on: canvas clicks tune.
inline constexpr ui_memory::Slot<bool> pocket_manual_tune_canvas_active{"pocket_manual_tune_canvas_active"};

// The canvas's pan and zoom, the working copy of each frame written back.
inline constexpr ui_memory::Slot<canvas::ZoomState> zoom_state{"zoom_state"};

// Where the pointer is over the material, in world units; absent while the
// pointer is off the canvas.
inline constexpr ui_memory::Slot<canvas::Point> cursor_material_pos{"cursor_material_pos"};

// Fit the view at the next canvas frame, which removes the request.
inline constexpr ui_memory::Slot<bool> reset_canvas_view_requested{"reset_canvas_view_requested"};

// The document's view generation the canvas last fitted its view for.
inline constexpr ui_memory::Slot<std::uint64_t> last_view_generation{"canvas_view_last_invalidation_generation"};

// A popup was open when the frame began: the canvas leaves that frame's
// presses to it.
inline constexpr ui_memory::Slot<bool> context_menu_open_at_frame_start{"context_menu_open_at_frame_start"};

// The toolpath panel places holding tabs by canvas clicks.
inline constexpr ui_memory::Slot<bool> tab_placement_active{"cnc_tab_canvas_placement_active"};

// The orientation of the guideline the pointer hovers or drags, as a
// number; 0 when there is none.
inline constexpr ui_memory::Slot<int> guideline_hover_orientation{"guideline_hover_orientation"};

// A new guideline follows the pointer until it is placed.
inline constexpr ui_memory::Slot<bool> draft_guideline_active{"draft_guideline_active"};

// A box selection is being dragged, from this window point and this world
// point.
inline constexpr ui_memory::Slot<bool> box_select_active{"box_select_active"};
inline constexpr ui_memory::Slot<canvas::Point> box_select_screen_start{"box_select_screen_start"};
inline constexpr ui_memory::Slot<canvas::Point> box_select_start{"box_select_start"};

// A guideline is being dragged, and how it was at the press.
inline constexpr ui_memory::Slot<bool> guideline_drag_active{"guideline_drag_active"};
inline constexpr ui_memory::Slot<core::project_store::Guideline> guideline_drag_original{"guideline_drag_original"};

// The guideline picked on the canvas or in the guideline list; none picked.
inline constexpr ui_memory::Slot<std::optional<std::size_t>> selected_guideline_index{"selected_guideline_index"};

// A shape drag: the dragged shapes as they were at the press (by index),
// the world movement the snapping modes have added up since, and the
// alignment lines of the shapes that stay, measured once a drag.
inline constexpr ui_memory::Slot<std::map<std::size_t, core::drawing::Shape>> original_drag_shapes{
    "gfx_original_drag_shapes"};
inline constexpr ui_memory::Slot<canvas::Point> snap_accum_delta{"gfx_snap_accum_delta"};
inline constexpr ui_memory::Slot<std::shared_ptr<const canvas::shape_drag::ShapeLines>> other_shape_lines{
    "shape_drag_other_shape_lines"};

// Shapes are moving under a drag; the guides it aligns to.
inline constexpr ui_memory::Slot<bool> shape_drag_in_progress{"gfx_shape_drag_state"};
inline constexpr ui_memory::Slot<canvas::DragAlignmentGuides> shape_drag_alignment_guides{
    "shape_drag_alignment_guides"};

// A draft shape is being dragged, by this world offset from the pointer.
inline constexpr ui_memory::Slot<bool> draft_drag_active{"gfx_draft_drag_active"};
inline constexpr ui_memory::Slot<canvas::Point> draft_drag_offset{"gfx_draft_drag_offset"};

// The copied shapes, and the sheet they were copied on.
inline constexpr ui_memory::Slot<std::vector<core::drawing::Shape>> copied_shapes{"copied_shapes"};
inline constexpr ui_memory::Slot<std::size_t> copied_shapes_sheet{"copied_shapes_sheet"};

// Files dropped on the canvas waiting to be imported, and whether a drag of
// files hovers the canvas.
inline constexpr ui_memory::Slot<std::vector<std::string>> canvas_image_drop_pending{"canvas_image_drop_pending"};
inline constexpr ui_memory::Slot<bool> canvas_image_drop_hover{"canvas_image_drop_hover"};

// The curve handle of a text being drafted.
inline constexpr ui_memory::Slot<canvas::text_curve_handle::TextCurveHandleState> text_curve_handle_state{
    "text_curve_handle_state"};

// The transform tool: its state, and the frame it draws over the selection
// while it is on.
inline constexpr ui_memory::Slot<canvas::transform_tool::TransformState> transform_tool_state{"transform_tool_state"};
inline constexpr ui_memory::Slot<canvas::transform_tool::TransformOverlay> transform_tool_overlay{
    "transform_tool_overlay"};

// The canvas's drawing state, and the hand-over of background toolpath
// preview bakes; both shared and made on first use.
inline constexpr ui_memory::Slot<std::shared_ptr<canvas_draw::GfxCanvas>> gfx_canvas_instance{"gfx_canvas_instance"};
inline constexpr ui_memory::Slot<std::shared_ptr<canvas_draw::PreviewBakeSlot>> preview_bake_result{
    "gfx_toolpath_preview_bake_result_v1"};

// The toolpath whose start points the canvas shows for picking.
inline constexpr ui_memory::Slot<std::string> start_point_selection_toolpath_name{
    "start_point_selection_toolpath_name"};

// --- the drawing panels, as the canvas draws and picks for them ----------------

// Which drawing panel is open, written each frame from the canvas's pick
// state; the canvas draws that panel's preview.
inline constexpr ui_memory::Slot<bool> boolean_panel_open{"boolean_panel_open"};
inline constexpr ui_memory::Slot<bool> offset_panel_open{"offset_panel_open"};
inline constexpr ui_memory::Slot<bool> mirror_panel_open{"mirror_panel_open"};
inline constexpr ui_memory::Slot<bool> repeat_panel_open{"repeat_panel_open"};
inline constexpr ui_memory::Slot<bool> join_panel_open{"join_panel_open"};

// The shapes the boolean, repeat and join panels work on (indices into the
// active sheet's drawing), picked on the canvas or taken from its selection.
inline constexpr ui_memory::Slot<std::vector<std::size_t>> boolean_selected_indices{"boolean_selected_indices"};
inline constexpr ui_memory::Slot<std::vector<std::size_t>> repeat_selected_indices{"repeat_selected_indices"};
inline constexpr ui_memory::Slot<std::vector<std::size_t>> circular_repeat_selected_indices{
    "circular_repeat_selected_indices"};
inline constexpr ui_memory::Slot<std::vector<std::size_t>> join_selected_indices{"join_selected_indices"};

// The boolean operation previewed, as the panel numbers it (5: none).
inline constexpr ui_memory::Slot<std::uint8_t> boolean_preview_op{"boolean_preview_op"};

// The offset previewed: its distance, its direction as the panel numbers
// it, and whether its corners stay sharp.
inline constexpr ui_memory::Slot<double> offset_preview_amount{"offset_preview_amount"};
inline constexpr ui_memory::Slot<std::uint8_t> offset_preview_direction{"offset_preview_direction"};
inline constexpr ui_memory::Slot<bool> offset_preview_sharp{"offset_preview_sharp"};

// The fillet tool is on: canvas clicks pick corners. The corners picked
// (corner indices per shape index), the fillet kind and radius text the
// panel shows, and the corner or T-bone side under the pointer.
inline constexpr ui_memory::Slot<bool> fillet_mode_active{"fillet_mode_active"};
inline constexpr ui_memory::Slot<std::map<std::size_t, std::set<std::size_t>>> selected_corners{"selected_corners"};
inline constexpr ui_memory::Slot<core::gcode::fillet::FilletType> current_fillet_type{"current_fillet_type"};
inline constexpr ui_memory::Slot<std::string> fillet_radius_value{"fillet_radius_value"};
inline constexpr ui_memory::Slot<canvas::HoveredFilletCorner> fillet_hovered_corner_info{"fillet_hovered_corner_info"};
inline constexpr ui_memory::Slot<canvas::HoveredTBoneSide> fillet_hovered_edge_side_info{
    "fillet_hovered_edge_side_info"};

// QR codes being placed: x, y, width and height of each.
inline constexpr ui_memory::Slot<std::vector<std::array<float, 4>>> qr_code_preview_rects{"qr_code_preview_rects"};

// The font a picker hovers, drawn live: for the new text, and for one
// text shape being edited.
inline constexpr ui_memory::Slot<core::fonts::FontType> new_text_font_hover_preview{"new_text_font_hover_preview"};
inline constexpr ui_memory::Slot<canvas_draw::EditTextFontHover> edit_text_font_hover_preview{
    "edit_text_font_hover_preview"};

// The New Arc panel's point fields as typed; the arc tool clears them.
inline constexpr ui_memory::Slot<std::string> arc_input_x{"arc_input_x"};
inline constexpr ui_memory::Slot<std::string> arc_input_y{"arc_input_y"};

// A new text was placed: its content field takes the focus once.
inline constexpr ui_memory::Slot<bool> new_text_focus_requested{"new_text_focus_requested"};

}  // namespace app::slots
