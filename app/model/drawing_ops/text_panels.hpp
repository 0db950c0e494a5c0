#pragma once
// The logic of the New Text panel and the Edit Text panel, apart from their
// widgets: the numeric fields that follow their values, the font size steps
// and the held spinner, the curve switch, creating the drafted text, and
// the per-shape edit buffers of a text being edited with the changes that
// apply straight away.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

using state::TextDraftState;

// --- numeric fields -------------------------------------------------------------

// The text a numeric field shows for `value`: its stored text while the value
// it was written for is bit for bit the same; else the value with
// `decimals` decimals, stored with the value.
std::string draft_field_text(ui_memory::UiMemory& memory, ui_memory::Id field, float value, int decimals);

// How a typed text becomes a value.
enum class FieldRule : std::uint8_t {
  any,           // as read (letter spacing, rotation)
  at_least_0_1,  // max(value, 0.1) (line height, font size)
};

// After the user typed `text` into a tracked field: a text that reads sets
// `value` (by the rule); the text and the value are stored either way, so an
// unreadable text stays on screen and the value stays as it was.
void apply_tracked_field_text(ui_memory::UiMemory& memory, ui_memory::Id field, std::string_view text,
                              FieldRule rule, float& value);

// --- font size --------------------------------------------------------------------

// 0.5 in millimetre projects, 0.02 in inch projects.
float font_size_step(core_types::units::Unit unit);

// The size moved `steps` multiples of `step` up (positive) or down from the
// nearest multiple on that side, never below 0.1.
float step_font_size(float size, float step, int steps);

// The steps one spinner button counts this frame at time `now` (seconds):
// one in the first frame it is held, then one 0.4 s later and one every
// 0.06 s after that. The time of the next step is kept under `hold`; it is
// removed while neither button is held. Up counts +1, down −1.
struct SpinnerFrame {
  int steps = 0;
  bool repaint = false;  // a button is held
};
SpinnerFrame spinner_steps(ui_memory::UiMemory& memory, ui_memory::Id hold, bool up_held, bool down_held,
                           double now);

// Takes the Up and Down presses without modifiers out of the frame's input,
// so the focused size field does not see them: +1 a press of Up, −1 of Down.
int take_size_arrow_steps(input::InputSnapshot& input);

// The largest bulge the text's laid-out letters allow; when they give none
// (a single letter, nothing that lays out), half of `text_width`, at least 1.
float curve_bulge_limit_for_text(std::string_view text, const core::fonts::FontType& font,
                                 core::drawing::TextAlignment alignment, bool bold, bool italic, float font_size,
                                 float letter_spacing, float text_width);
// The width of the draft's text as laid out (0 when nothing lays out).
float text_draft_width(const TextDraftState& draft);

// Whether the alignment buttons and the Bold and Italic switches share one
// row: the switches' label widths and 92 + 4 points fit the width.
bool text_style_row_fits(float bold_label_width, float italic_label_width, float available_width);

// The bulge slider's reach either side of 0: the limit's magnitude, at
// least 0.001, so that a text too short to bend still gets a slider.
float curve_bulge_reach(float limit);
// A bulge being dragged within 2 % of the reach of 0 becomes exactly 0, so
// the text can be put back on its straight baseline.
float snap_curve_bulge(float bulge, float reach);

// --- New Text -----------------------------------------------------------------------

// The text with every line break removed (lines joined without separator).
std::string without_line_breaks(std::string_view text);

// The Curve text switch of a draft: turning it on makes the text one line.
void set_draft_curved(TextDraftState& draft, bool curved);

// The caret after the content field reported a cursor at `cursor`
// characters: never past the end of the text.
void set_draft_caret(TextDraftState& draft, std::size_t cursor);

// Whether "Create Text" can run, and the hint shown when not.
struct CreateTextState {
  bool enabled = false;
  std::string_view hint;  // empty when enabled
};
CreateTextState create_text_state(const TextDraftState& draft);

// A typed rotation as a new text keeps it: the remainder of r / 360 with
// r's sign, 0 when not finite or within 1e-4 of a whole turn.
float created_text_rotation(float rotation);

// "Create Text": adds the draft as "Text {n}" (n = the sheet's texts + 1)
// at its recomputed centre, one line when curved; then drops the draft, the
// pending live edits and the wrap picking, and marks the project changed.
// False, with nothing changed, when the draft cannot be created yet.
bool create_text_from_draft(ui_memory::UiMemory& memory, core::project_store::Project& project,
                            std::optional<TextDraftState>& draft);

// The X (axis 0) or Y (axis 1) field of the draft's centre: what it shows
// (typing kept while the centre stays bit for bit, else the centre), and a
// typed text that reads moves the draft so its centre is there; the text is
// kept with the centre it left, so a partly typed value such as "-" stays.
std::string draft_center_field_text(ui_memory::UiMemory& memory, ui_memory::Id field, const TextDraftState& draft,
                                    int axis, int decimals);
void apply_draft_center_text(ui_memory::UiMemory& memory, ui_memory::Id field, TextDraftState& draft, int axis,
                             std::string_view text);

// "Cancel": drops the draft and the wrap picking.
void cancel_text_draft(ui_memory::UiMemory& memory, std::optional<TextDraftState>& draft);

// "Apply" of the Around-shape tab: wraps the draft around the host (an
// unplaced draft is placed on the host's centre); on success the draft is
// curved on the host's outline and the wrap picking ends. False, and
// nothing changed, for a host outside the sheet or an empty text.
bool wrap_draft_around_host(ui_memory::UiMemory& memory, TextDraftState& draft,
                            const std::vector<core::drawing::Shape>& shapes, std::size_t host);

// "Remove from shape" of the draft.
void unwrap_draft(ui_memory::UiMemory& memory, ui_memory::Id panel, TextDraftState& draft);

// --- Edit Text --------------------------------------------------------------------

// Writes every buffer of shape `index` from the text (lengths with
// `decimals`, line height with 2, rotation with 1), the curve tab on Manual
// and the tracked values from the shape.
void fill_text_edit_buffers(ui_memory::UiMemory& memory, std::size_t index, std::string_view name,
                            const core::drawing::Text& text, int decimals);

// Whether shape `index` has its buffers yet.
bool has_text_edit_buffers(const ui_memory::UiMemory& memory, std::size_t index);

// The X and Y texts from `center` with `decimals`, and `center` tracked.
void resync_text_center(ui_memory::UiMemory& memory, std::size_t index, float center_x, float center_y,
                        int decimals);

// The buffer values an apply uses: each text that does not read stands for
// the shape's own value; font size and line height at least 0.1.
struct TextEditValues {
  float font_size = 0.0f;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float letter_spacing = 0.0f;
  float line_height = 0.0f;
  float rotation = 0.0f;
};
TextEditValues text_edit_values(const ui_memory::UiMemory& memory, std::size_t index,
                                const core::drawing::Text& shape);

// A new alignment: the shape is rebuilt from the buffers' values (numbers
// to thousandths) with its stored centre moved so that the text stays put
// (one undo step); the buffers take the alignment and the new centre.
// False for an index that is not a text or the alignment the panel has.
bool apply_edit_text_alignment(ui_memory::UiMemory& memory, core::project_store::Project& project,
                               std::size_t index, core::drawing::TextAlignment alignment);

// A picked font, with one undo step; the canvas draws the shape afresh.
// The text's own font changes nothing: no step, the canvas keeps its copy.
bool apply_edit_text_font(ui_memory::UiMemory& memory, core::project_store::Project& project, std::size_t index,
                          const core::fonts::FontType& font);

// A new size (at least 0.1, to thousandths), one undo step; with `merge`
// (a later size change of one run of edits) folded into the step before, so
// a run of spinner steps is one undo step. An unchanged size changes nothing.
bool apply_edit_text_font_size(ui_memory::UiMemory& memory, core::project_store::Project& project,
                               std::size_t index, bool merge, float size);

// The Curve text switch: turning it on joins the content's lines; the
// canvas shows the change at once as a live edit.
void set_edit_text_curved(ui_memory::UiMemory& memory, std::size_t index, bool curved);

// Each frame the bulge slider did not move: when the shape's bulge moved
// away from both the tracked value and the field by more than 0.001 (a drag
// of the canvas handle), the field and the live edit take it. True then.
bool resync_edit_bulge(ui_memory::UiMemory& memory, std::size_t index, float shape_bulge);

// "Remove from shape": unwraps the text (one undo step); on success the text
// is the whole selection, stays curved, on the Manual tab, start 0, not
// flipped, and the project is marked changed.
bool remove_edit_text_from_shape(ui_memory::UiMemory& memory, core::project_store::Project& project,
                                 std::size_t index);

}  // namespace app::drawing_ops
