#pragma once
// Interface-memory slots of the drawing panels of the left toolbar.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "core/shapes/font_type.hpp"

namespace app::canvas {
struct Point;
}  // namespace app::canvas

namespace core::drawing {
enum class TextAlignment : unsigned char;
}  // namespace core::drawing

namespace core::geometry {
struct PointF32;
}  // namespace core::geometry

namespace app::state {
struct QrCodeDraftState;
struct StarDraft;
}  // namespace app::state

namespace app::drawing_ops {
struct CircularRepeatPanel;
struct GridRepeatSettings;
struct NestDraft;
struct PendingFontHover;
struct PendingOutline;
struct PolylineEditTexts;
struct PolylineEntryTexts;
struct VariableTextUi;
namespace edit_text_live {
struct LiveTextEdit;
}  // namespace edit_text_live

// The edge picked for a T-bone, by (shape index, corner index): 0 the
// outgoing edge, 1 the incoming one.
using TboneSides = std::map<std::pair<std::size_t, std::size_t>, std::uint8_t>;
// Every selectable font, shared rather than copied between frames.
using FontList = std::shared_ptr<const std::vector<core::fonts::FontType>>;
}  // namespace app::drawing_ops

namespace app::slots {

// The outline-lines panel is open.
inline constexpr ui_memory::Slot<bool> outline_lines_panel_open{"outline_lines_panel_open"};

// The shapes each panel works on, ascending without duplicates (indices into
// the active sheet's drawing).
inline constexpr ui_memory::Slot<std::vector<std::size_t>> offset_selected_indices{"offset_selected_indices"};
inline constexpr ui_memory::Slot<std::vector<std::size_t>> mirror_selected_indices{"mirror_selected_indices"};
inline constexpr ui_memory::Slot<std::vector<std::size_t>> fillet_selected_indices{"fillet_selected_indices"};

// Why the last apply of a panel was refused, shown under its button until
// the next try.
inline constexpr ui_memory::Slot<std::string> offset_error_message{"offset_error_message"};
inline constexpr ui_memory::Slot<std::string> boolean_error_message{"boolean_error_message"};
inline constexpr ui_memory::Slot<std::string> fillet_error_message{"fillet_error_message"};

// The fillet panel: the picked corners and sides as text, to notice a new
// pick; the unit ("mm" or "in") its radius text was typed in; the T-bone
// sides picked on the canvas.
inline constexpr ui_memory::Slot<std::string> fillet_selection_state{"fillet_selection_state"};
inline constexpr ui_memory::Slot<std::string> fillet_radius_input_unit{"fillet_radius_input_unit"};
inline constexpr ui_memory::Slot<drawing_ops::TboneSides> selected_tbone_sides{"selected_tbone_sides"};

// The outline-lines panel's width text, and an outline the V-carve offer
// asked for, carried out on the next frame.
inline constexpr ui_memory::Slot<std::string> outline_lines_width{"outline_lines_width"};
inline constexpr ui_memory::Slot<drawing_ops::PendingOutline> pending_outline_lines{"pending_outline_lines"};

// The open lines a V-carve could not use, offered for outlining, and
// whether the selection holds shapes a V-carve cannot cut at all.
inline constexpr ui_memory::Slot<std::vector<std::size_t>> vcarve_blocked_open_lines{"vcarve_blocked_open_lines"};
inline constexpr ui_memory::Slot<bool> vcarve_unsupported_selection{"vcarve_unsupported_selection"};

// The repeat panels: their settings, their refusal texts, the variable
// text part of both, and the one-shot request to pick a list file.
inline constexpr ui_memory::Slot<drawing_ops::GridRepeatSettings> repeat_grid_settings{"repeat_grid_settings"};
inline constexpr ui_memory::Slot<std::string> repeat_grid_message{"repeat_grid_message"};
inline constexpr ui_memory::Slot<drawing_ops::CircularRepeatPanel> circular_repeat_settings{"circular_repeat_settings"};
inline constexpr ui_memory::Slot<std::string> circular_repeat_message{"circular_repeat_message"};
inline constexpr ui_memory::Slot<drawing_ops::VariableTextUi> repeat_variable_text_ui{"repeat_variable_text_ui"};
inline constexpr ui_memory::Slot<bool> repeat_list_file_request{"repeat_list_file_request"};

// The nest panel's settings while it is open.
inline constexpr ui_memory::Slot<drawing_ops::NestDraft> nest_panel_draft{"nest_panel_draft"};

// The QR code dialog: the menu's request to open it, whether it is open,
// and the code it is making.
inline constexpr ui_memory::Slot<bool> show_qr_code_dialog{"show_qr_code_dialog"};
inline constexpr ui_memory::Slot<bool> qr_code_dialog_open{"qr_code_dialog_open"};
inline constexpr ui_memory::Slot<state::QrCodeDraftState> qr_code_dialog_draft{"qr_code_dialog_draft"};

// The texts of the QR code's centre and rotation fields, shared by the panel
// and the dialog, and the code (its group, 0 for a new one) they were last
// written for.
inline constexpr ui_memory::Slot<std::string> qr_draft_center_x_form{"qr_draft_center_x_form"};
inline constexpr ui_memory::Slot<std::string> qr_draft_center_y_form{"qr_draft_center_y_form"};
inline constexpr ui_memory::Slot<std::string> qr_draft_rotation_form{"qr_draft_rotation_form"};
inline constexpr ui_memory::Slot<std::uint32_t> qr_center_form_init{"qr_center_form_init"};
// The text of the QR code's edge size field, one per place that shows it
// (the panel, the dialog), told apart by the field's interface id there.
inline constexpr ui_memory::Slot<std::string> qr_size_field{"qr_size_area"};

// Every selectable font, listed once after the fonts are discovered.
inline constexpr ui_memory::Slot<drawing_ops::FontList> cached_system_font_list{"cached_system_font_list"};

// The font picker's hover, for the new text and, per text shape
// (`.at(shape index)`), for the text panel: the font under the pointer and
// since when, and the font published once the pointer rested on it.
inline constexpr ui_memory::Slot<drawing_ops::PendingFontHover> font_picker_pending_hover_new{
    "font_picker_pending_hover_new"};
inline constexpr ui_memory::Slot<drawing_ops::PendingFontHover> font_picker_pending_hover_edit{
    "font_picker_pending_hover_edit"};
inline constexpr ui_memory::Slot<core::fonts::FontType> font_picker_published_hover_new{
    "font_picker_published_hover_new"};
inline constexpr ui_memory::Slot<core::fonts::FontType> font_picker_published_hover_edit{
    "font_picker_published_hover_edit"};

// Per font picker (`.named(its id salt)`): its popup was open in the last
// frame.
inline constexpr ui_memory::Slot<bool> font_picker_was_open{"was_popup_open"};

// Font discovery finished and the one repaint it asks for was asked for.
inline constexpr ui_memory::Slot<bool> fonts_discovery_repaint_done{"fonts_discovery_repaint_done"};

// The text panel's edits of one text shape not yet applied, drawn live.
inline constexpr ui_memory::Slot<drawing_ops::edit_text_live::LiveTextEdit> edit_text_live{"edit_text_live"};

// Wrapping text onto a shape: the frame number the pick began on, and the
// shape clicked as the host (none when the click missed).
inline constexpr ui_memory::Slot<std::uint64_t> text_wrap_picking{"text_wrap_picking"};
inline constexpr ui_memory::Slot<std::optional<std::size_t>> text_wrap_host{"text_wrap_host"};

// The Edit Text panel, per text shape (`.at(shape index)`): the texts of its
// fields as typed, and its choices, until they are applied to the shape.
inline constexpr ui_memory::Slot<std::string> text_name{"text_name_"};
inline constexpr ui_memory::Slot<std::string> text_content{"text_content_"};
inline constexpr ui_memory::Slot<core::fonts::FontType> text_font_type{"text_font_type_"};
inline constexpr ui_memory::Slot<std::string> text_font_size{"text_font_size_"};
inline constexpr ui_memory::Slot<std::string> text_center_x{"text_center_x_"};
inline constexpr ui_memory::Slot<std::string> text_center_y{"text_center_y_"};
inline constexpr ui_memory::Slot<core::drawing::TextAlignment> text_alignment{"text_alignment_"};
inline constexpr ui_memory::Slot<bool> text_bold{"text_bold_"};
inline constexpr ui_memory::Slot<bool> text_italic{"text_italic_"};
inline constexpr ui_memory::Slot<std::string> text_letter_spacing{"text_letter_spacing_"};
inline constexpr ui_memory::Slot<std::string> text_line_height{"text_line_height_"};
inline constexpr ui_memory::Slot<std::string> text_rotation{"text_rotation_"};
inline constexpr ui_memory::Slot<bool> text_curved{"text_curved_"};
inline constexpr ui_memory::Slot<float> text_curve_bulge{"text_curve_bulge_"};
inline constexpr ui_memory::Slot<float> text_curve_path_start{"text_curve_path_start_"};
inline constexpr ui_memory::Slot<bool> text_curve_path_flipped{"text_curve_path_flipped_"};
// The curve tab shows "Around shape" rather than "Manual".
inline constexpr ui_memory::Slot<bool> text_curve_tab{"text_curve_tab_"};
// The shape's values the fields were last written from: one changed
// elsewhere (a canvas drag, an undo) rewrites its field.
inline constexpr ui_memory::Slot<core::geometry::PointF32> text_center_tracking{"text_center_tracking_"};
inline constexpr ui_memory::Slot<float> text_font_size_tracking{"text_font_size_tracking_"};
inline constexpr ui_memory::Slot<float> text_rotation_tracking{"text_rotation_tracking_"};
inline constexpr ui_memory::Slot<float> text_curve_bulge_tracking{"text_curve_bulge_tracking_"};
// A run of font-size steps is going on: its changes merge into one undo step.
inline constexpr ui_memory::Slot<bool> text_font_size_session{"text_font_size_session_"};

// The New Text panel's curve tab shows "Around shape" rather than "Manual",
// below the panel's id.
inline constexpr ui_memory::Slot<bool> new_text_curve_tab{"new_text_curve_tab"};

// The New Text panel, and its own widgets' state below it: each number
// field's text as typed (and below that its draft_tracked_value), and the
// size spinner's time of its next step while a button is held.
inline constexpr ui_memory::Id new_text_panel{"new_text_panel"};
inline constexpr ui_memory::Id new_text_font_size_field = new_text_panel.with("text_font_size_input");
inline constexpr ui_memory::Id new_text_letter_spacing_field = new_text_panel.with("text_letter_spacing_input");
inline constexpr ui_memory::Id new_text_line_height_field = new_text_panel.with("text_line_height_input");
inline constexpr ui_memory::Id new_text_rotation_field = new_text_panel.with("text_rotation_input");
inline constexpr ui_memory::Id new_text_center_x_field = new_text_panel.with("text_center_x_input");
inline constexpr ui_memory::Id new_text_center_y_field = new_text_panel.with("text_center_y_input");
inline constexpr ui_memory::TypedId<double> new_text_size_spinner{new_text_panel.with("text_size_spinner")};

// The Edit Text panel's size spinner, per text shape: the time of its next
// step while a button is held.
inline constexpr ui_memory::Slot<double> text_size_spinner_edit{"text_size_spinner_edit"};

// Below a tracked number field's id: the value its text was last written
// from; a value changed elsewhere rewrites the text.
inline constexpr ui_memory::Slot<float> draft_tracked_value{"draft_tracked_value"};

// The interface id of the New Text panel's content field, whose cursor the
// arrow keys move with the caret.
inline constexpr ui_memory::Slot<std::uint32_t> new_text_content_focus{"new_text_content_focus"};

// The star the open star editor's texts describe, while "star_edit_overlay"
// is set.
inline constexpr ui_memory::Slot<state::StarDraft> star_edit_preview{"star_edit_preview"};

// The polyline panel takes points as x and y (true) rather than angle and
// length; the texts of its entry fields.
inline constexpr ui_memory::Slot<bool> polyline_input_mode{"polyline_input_mode"};
inline constexpr ui_memory::Slot<drawing_ops::PolylineEntryTexts> polyline_entry_texts{"polyline_entry_texts"};

// Below a rectangle panel's id: the one radius typed for all corners, and
// whether each corner takes its own radius instead.
inline constexpr ui_memory::Slot<std::string> single_corner_radius{"single_corner_radius"};
inline constexpr ui_memory::Slot<bool> individual_corners_enabled{"individual_corners_enabled"};

// Below a shape form's id: one of its switches was toggled, and its footer
// holds back while the pointer button that toggled it is still down.
inline constexpr ui_memory::Slot<bool> shape_form_checkbox_interaction{"checkbox_interaction"};

// The shape editor: per polyline shape (`.at(shape index)`) the texts of
// its points as typed; below the editor's id, the fingerprint of the star
// or polyline its texts were filled from (another one fills them again).
inline constexpr ui_memory::Slot<drawing_ops::PolylineEditTexts> polyline_edit_texts{"polyline_edit_texts"};
inline constexpr ui_memory::Slot<std::uint64_t> shape_form_loaded_geometry{"shape_form_loaded_geometry"};

// The shape editor's id, and the id of each kind of editor it shows (by
// the kind's number; the draft's is 100) that its sections keep their
// fields' state below.
inline constexpr ui_memory::Id shape_edit_form{"shape_edit_form"};
constexpr ui_memory::Id shape_edit_panel(std::uint64_t kind) { return ui_memory::Id("shape_edit_form", kind); }

// The New Arc panel's "Create Arc": the point its fields give, for the arc
// tool to finish the arc with.
inline constexpr ui_memory::Slot<core::geometry::PointF32> arc_create_from_sidebar{"arc_create_from_sidebar"};

// The arc editor, per arc (`.at(shape index)`): the texts of its fields as
// typed, its direction, and the centre its point texts were written for (a
// centre moved elsewhere rewrites them).
inline constexpr ui_memory::Slot<std::string> arc_editor_start_x{"arc_start_x_"};
inline constexpr ui_memory::Slot<std::string> arc_editor_start_y{"arc_start_y_"};
inline constexpr ui_memory::Slot<std::string> arc_editor_end_x{"arc_end_x_"};
inline constexpr ui_memory::Slot<std::string> arc_editor_end_y{"arc_end_y_"};
inline constexpr ui_memory::Slot<std::string> arc_editor_radius{"arc_radius_"};
inline constexpr ui_memory::Slot<std::string> arc_editor_rotation{"arc_rotation_"};
inline constexpr ui_memory::Slot<std::string> arc_editor_name{"arc_name_"};
inline constexpr ui_memory::Slot<bool> arc_editor_clockwise{"arc_clockwise_"};
inline constexpr ui_memory::Slot<core::geometry::PointF32> arc_editor_center_tracking{"arc_center_tracking_"};

// The layer (index) whose name field takes the focus on the next frame.
inline constexpr ui_memory::Slot<std::size_t> layers_panel_focus_name_request{"layers_panel_focus_name_request"};

// A draft shape follows the pointer to be placed on the canvas, and the
// point it was picked up at.
inline constexpr ui_memory::Slot<bool> draft_canvas_place_active{"draft_canvas_place_active"};
inline constexpr ui_memory::Slot<std::optional<canvas::Point>> draft_canvas_place_anchor{"draft_canvas_place_anchor"};

// What the last join of open ends did, shown under the join panel's button.
inline constexpr ui_memory::Slot<std::string> join_status_message{"join_status_message"};

}  // namespace app::slots
