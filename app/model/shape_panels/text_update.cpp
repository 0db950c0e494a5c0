/*
 * Moves a text shape's values between the drawing and the editor's buffers in UiMemory, which are
 * keyed by shape index. A reload fills the buffers; on later frames, edits made elsewhere are
 * found by comparing the shape with values remembered in tracking slots, and only then may a field
 * be rewritten. Updating goes the other way: a complete Shape is built from the buffers, with the
 * stored shape as fallback, and put in place through edit_project. Update and delete both finish
 * by dropping the temporary editing state and closing the editor.
 */
#include "app/model/shape_panels/text_update.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/base/number_text.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/text_panels.hpp"
#include "app/model/drawing_ops/wrap_text.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::shape_panels {

using core::drawing::Shape;
using core::drawing::Text;
using ui_memory::UiMemory;

namespace text_update {

// Only a difference above this counts as a change, alike for coordinates, sizes and degrees: 50 to
// 50.0005 is none, 50 to 50.002 is one.
constexpr float kTolerance = 0.001f;

// Null both past the end and for a shape of another kind. The pointer leads into the drawing's own
// list, so it must not be used after the shapes change.
const Text* text_at(const core::project_store::Project& project, std::size_t index) {
  const auto& shapes = project.drawing().shapes();
  if (index >= shapes.size()) return nullptr;
  return std::get_if<Text>(&shapes[index].geometry);
}

// A field's text read as a finite number, else the fallback.
float number_or(const std::optional<std::string>& text, float fallback) {
  if (!text) return fallback;
  const std::optional<float> read = number_text::read_trimmed_number(*text);
  // A number that reads as infinite or NaN is refused too, so it cannot reach the shape.
  return read && std::isfinite(*read) ? *read : fallback;
}

bool differs(float a, float b) { return std::fabs(a - b) > kTolerance; }

// A value changed elsewhere rewrites its field unless the field reads it.
void follow_value(UiMemory& memory, const ui_memory::TypedId<std::string>& field, std::optional<float> seen,
                  float current, int decimals) {
  // With nothing seen before there is nothing to compare, and the field is left alone.
  if (!seen || !differs(*seen, current)) return;
  // The current value is the fallback, so a half-typed "-" counts as matching and is not
  // overwritten. When a size goes from 10 to 12, a field reading 12.0004 stays, while one reading
  // 10 is rewritten.
  if (!differs(number_or(memory.get(field), current), current)) return;
  memory.set(field, drawing_ops::format_coord(current, decimals));
}

// The font popup and hover are ended for this shape; the live edits and wrap picking take no index
// here and are dropped whichever text they belong to.
void end_editing_extras(UiMemory& memory, std::size_t index) {
  const drawing_ops::FontPickerTarget target = drawing_ops::FontPickerTarget::edit_shape(index);
  drawing_ops::font_popup_not_open(memory, target);
  drawing_ops::set_published_hover(memory, target, std::nullopt);
  drawing_ops::edit_text_live::clear(memory);
  memory.remove(slots::text_wrap_picking);
  memory.remove(slots::text_wrap_host);
}

// The selection lives in the UI state and the edit-mode flag in the memory, so closing has to
// reset both.
void close_editor(project_screen::FrameState& frame, ui_memory::TypedId<bool> edit_mode_key) {
  frame.ui.selected_shape.reset();
  frame.memory.set<bool>(edit_mode_key, false);
}

}  // namespace text_update

void reload_text_edit(UiMemory& memory, std::size_t index, const Shape& shape, int decimals) {
  const Text* text = std::get_if<Text>(&shape.geometry);
  if (text == nullptr) return;
  text_update::end_editing_extras(memory, index);
  drawing_ops::fill_text_edit_buffers(memory, index, shape.name, *text, decimals);
  // Written either way, so a tab left on for this index goes off again when the text has no path.
  memory.set<bool>(slots::text_curve_tab.at(index), text->curve_path.has_value());
  // The first size change after a reload must not merge into an undo step made before it.
  set_font_size_run(memory, index, false);
}

void follow_outside_text_edits(UiMemory& memory, std::size_t index, const Text& shape, int decimals) {
  if (const std::optional<state::PointF32> seen = memory.get(slots::text_center_tracking.at(index))) {
    // Unlike size and rotation, the centre is rewritten whatever its fields read: an X typed as
    // "7" becomes "50.002" when the shape moves from 50 to 50.002.
    if (text_update::differs(seen->x, shape.center_x) || text_update::differs(seen->y, shape.center_y)) {
      drawing_ops::resync_text_center(memory, index, shape.center_x, shape.center_y, decimals);
    }
  }
  // The earlier values must be read before the sets below; otherwise seen would equal current and
  // follow_value would return without rewriting anything.
  const std::optional<float> size_seen = memory.get<float>(slots::text_font_size_tracking.at(index));
  const std::optional<float> rotation_seen = memory.get<float>(slots::text_rotation_tracking.at(index));
  memory.set<float>(slots::text_font_size_tracking.at(index), shape.font_size);
  memory.set<float>(slots::text_rotation_tracking.at(index), shape.rotation);
  memory.set<float>(slots::text_curve_bulge_tracking.at(index), shape.curve_bulge);
  text_update::follow_value(memory, slots::text_font_size.at(index), size_seen, shape.font_size, decimals);
  text_update::follow_value(memory, slots::text_rotation.at(index), rotation_seen, shape.rotation, 1);
}

Shape updated_text_shape(const UiMemory& memory, const core::project_store::Project& project, std::size_t index) {
  using core::drawing::round_thousandth;
  const Text* stored = text_update::text_at(project, index);
  if (stored == nullptr) {
    return index < project.drawing().shapes().size() ? project.drawing().shapes()[index] : Shape();
  }
  const Shape& old = project.drawing().shapes()[index];
  using text_update::number_or;
  // Starts from a default Text, so a member not assigned below loses its stored value; a member
  // added to Text needs its line here.
  Text text;
  const bool curved = memory.get_or<bool>(slots::text_curved.at(index), stored->curved);
  const std::string content = memory.get_or<std::string>(slots::text_content.at(index), stored->text);
  text.text = curved ? drawing_ops::without_line_breaks(content) : content;
  text.font_type = memory.get_or<core::fonts::FontType>(slots::text_font_type.at(index), stored->font_type);
  // Raised to 0.1 before rounding, so zero and negative sizes end at 0.1 as well.
  text.font_size =
      round_thousandth(std::max(number_or(memory.get(slots::text_font_size.at(index)), stored->font_size), 0.1f));
  text.center_x = round_thousandth(number_or(memory.get(slots::text_center_x.at(index)), stored->center_x));
  text.center_y = round_thousandth(number_or(memory.get(slots::text_center_y.at(index)), stored->center_y));
  text.letter_spacing =
      round_thousandth(number_or(memory.get(slots::text_letter_spacing.at(index)), stored->letter_spacing));
  text.line_height =
      round_thousandth(std::max(number_or(memory.get(slots::text_line_height.at(index)), stored->line_height), 0.1f));
  // Stored turns lie in [0, 360): a quarter turn back is kept as 270.
  const float typed_rotation = number_or(memory.get(slots::text_rotation.at(index)), stored->rotation);
  // Rounding comes before the added turn: -0.0004 rounds to zero and stays there, whereas 359.9996
  // would round to 360, outside the range.
  float rotation = round_thousandth(drawing_ops::created_text_rotation(typed_rotation));
  if (rotation < 0.0f) rotation += 360.0f;
  text.rotation = rotation;
  text.scale_x = stored->scale_x;
  text.scale_y = stored->scale_y;
  text.curve_bulge =
      round_thousandth(memory.get_or<float>(slots::text_curve_bulge.at(index), stored->curve_bulge));
  text.bold = memory.get_or<bool>(slots::text_bold.at(index), stored->bold);
  text.italic = memory.get_or<bool>(slots::text_italic.at(index), stored->italic);
  text.curved = curved;
  text.alignment = memory.get_or<core::drawing::TextAlignment>(slots::text_alignment.at(index),
                                                                stored->alignment);
  text.curve_path_start = stored->curve_path_start;
  if (stored->curve_path) {
    // The path itself is the shape's; only its side and start come from the panel. Without a path
    // the panel's start is ignored.
    text.curve_path = stored->curve_path;
    text.curve_path->flipped =
        memory.get_or<bool>(slots::text_curve_path_flipped.at(index), stored->curve_path->flipped);
    text.curve_path_start =
        memory.get_or<float>(slots::text_curve_path_start.at(index), stored->curve_path_start);
  }
  std::string name = memory.get_or<std::string>(slots::text_name.at(index), old.name);
  Shape shape(std::move(name), old.layer_index, std::move(text));
  shape.vector_group_id = old.vector_group_id;
  // The drawing gives a changed shape its next revision; an unchanged one
  // must compare equal.
  shape.geometry_revision = old.geometry_revision;
  return shape;
}

bool update_text(project_screen::FrameState& frame, std::size_t index, ui_memory::TypedId<bool> edit_mode_key) {
  core::project_store::Project& project = frame.store.project;
  // Checked before anything is written, so a false result leaves the memory and the project as
  // they were.
  if (text_update::text_at(project, index) == nullptr) return false;
  UiMemory& memory = frame.memory;
  Shape shape = updated_text_shape(memory, project, index);
  // A copy, because `shape` is moved into the drawing below and the centre is still needed after
  // that.
  const Text written = std::get<Text>(shape.geometry);
  const int decimals = project.unit == core_types::units::Unit::Inch ? 4 : 3;
  // Shows the turn as stored: a typed "-90" becomes "270.000", or "270.0000" in inches.
  memory.set<std::string>(slots::text_rotation.at(index), drawing_ops::format_coord(written.rotation, decimals));
  project_screen::edit_project(frame, project_screen::Changed::toolpaths, [&] {
    project.drawing().modify_shape(index, std::move(shape), project.undo_manager());
    return true;
  });
  drawing_ops::selection_records::select_one(memory, index);
  text_update::end_editing_extras(memory, index);
  drawing_ops::edit_text_live::forget_canvas_shape(memory, index);
  repaint_signal::request_repaint();
  // Recorded as seen, so the next follow_outside_text_edits does not take this write for a move
  // made elsewhere.
  memory.set(slots::text_center_tracking.at(index), state::PointF32{written.center_x, written.center_y});
  text_update::close_editor(frame, edit_mode_key);
  return true;
}

void delete_text(project_screen::FrameState& frame, std::size_t index, ui_memory::TypedId<bool> edit_mode_key) {
  project_screen::edit_project(frame, project_screen::Changed::toolpaths, [&] {
    frame.services.delete_drawing_shape_at_index(frame, index);
    return true;
  });
  // The shape is already gone; from here the index serves only as a key into the memory.
  text_update::end_editing_extras(frame.memory, index);
  text_update::close_editor(frame, edit_mode_key);
}

// A slot that was never set counts as no run.
bool font_size_run_going_on(const UiMemory& memory, std::size_t index) {
  return memory.get_or<bool>(slots::text_font_size_session.at(index), false);
}

void set_font_size_run(UiMemory& memory, std::size_t index, bool going_on) {
  memory.set<bool>(slots::text_font_size_session.at(index), going_on);
}

}  // namespace app::shape_panels
