#include "app/model/shape_panels/text_update.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/text_panels.hpp"
#include "app/model/drawing_ops/wrap_text.hpp"
#include "app/model/number_text.hpp"
#include "app/model/repaint_signal.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::shape_panels {

using core::drawing::Shape;
using core::drawing::Text;
using drawing_ops::text_buffer;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace text_update {

constexpr float kTolerance = 0.001f;

const Text* text_at(const core::project_store::Project& project, std::size_t index) {
  const auto& shapes = project.drawing().shapes();
  if (index >= shapes.size()) return nullptr;
  return std::get_if<Text>(&shapes[index].geometry);
}

float field_or(const UiMemory& memory, std::string_view pattern, std::size_t index, float fallback) {
  const std::optional<std::string> text = memory.get<std::string>(text_buffer(pattern, index));
  if (!text) return fallback;
  const std::optional<float> read = number_text::read_trimmed_number(*text);
  return read && std::isfinite(*read) ? *read : fallback;
}

bool differs(float a, float b) { return std::fabs(a - b) > kTolerance; }

// A value changed elsewhere rewrites its field unless the field reads it.
void follow_value(UiMemory& memory, std::string_view field, std::size_t index, std::optional<float> seen,
                  float current, int decimals) {
  if (!seen || !differs(*seen, current)) return;
  if (!differs(field_or(memory, field, index, current), current)) return;
  memory.set<std::string>(text_buffer(field, index), drawing_ops::format_coord(current, decimals));
}

void end_editing_extras(UiMemory& memory, std::size_t index) {
  const drawing_ops::FontPickerTarget target = drawing_ops::FontPickerTarget::edit_shape(index);
  drawing_ops::font_popup_not_open(memory, target);
  drawing_ops::set_published_hover(memory, target, std::nullopt);
  drawing_ops::edit_text_live::clear(memory);
  memory.remove(slots::text_wrap_picking);
  memory.remove(slots::text_wrap_host);
}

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
  memory.set<bool>(text_buffer("text_curve_tab_", index), text->curve_path.has_value());
  set_font_size_run(memory, index, false);
}

void follow_outside_text_edits(UiMemory& memory, std::size_t index, const Text& shape, int decimals) {
  const Id center_key = text_buffer("text_center_tracking_", index);
  if (const std::optional<state::PointF32> seen = memory.get<state::PointF32>(center_key)) {
    if (text_update::differs(seen->x, shape.center_x) || text_update::differs(seen->y, shape.center_y)) {
      drawing_ops::resync_text_center(memory, index, shape.center_x, shape.center_y, decimals);
    }
  }
  const std::optional<float> size_seen = memory.get<float>(text_buffer("text_font_size_tracking_", index));
  const std::optional<float> rotation_seen = memory.get<float>(text_buffer("text_rotation_tracking_", index));
  memory.set<float>(text_buffer("text_font_size_tracking_", index), shape.font_size);
  memory.set<float>(text_buffer("text_rotation_tracking_", index), shape.rotation);
  memory.set<float>(text_buffer("text_curve_bulge_tracking_", index), shape.curve_bulge);
  text_update::follow_value(memory, "text_font_size_", index, size_seen, shape.font_size, decimals);
  text_update::follow_value(memory, "text_rotation_", index, rotation_seen, shape.rotation, 1);
}

Shape updated_text_shape(const UiMemory& memory, const core::project_store::Project& project, std::size_t index) {
  using core::drawing::round_thousandth;
  const Text* stored = text_update::text_at(project, index);
  if (stored == nullptr) {
    return index < project.drawing().shapes().size() ? project.drawing().shapes()[index] : Shape();
  }
  const Shape& old = project.drawing().shapes()[index];
  const auto field = [&](std::string_view pattern, float fallback) {
    return text_update::field_or(memory, pattern, index, fallback);
  };
  Text text;
  const bool curved = memory.get_or<bool>(text_buffer("text_curved_", index), stored->curved);
  const std::string content = memory.get_or<std::string>(text_buffer("text_content_", index), stored->text);
  text.text = curved ? drawing_ops::without_line_breaks(content) : content;
  text.font_type = memory.get_or<core::fonts::FontType>(text_buffer("text_font_type_", index), stored->font_type);
  text.font_size = round_thousandth(std::max(field("text_font_size_", stored->font_size), 0.1f));
  text.center_x = round_thousandth(field("text_center_x_", stored->center_x));
  text.center_y = round_thousandth(field("text_center_y_", stored->center_y));
  text.letter_spacing = round_thousandth(field("text_letter_spacing_", stored->letter_spacing));
  text.line_height = round_thousandth(std::max(field("text_line_height_", stored->line_height), 0.1f));
  // Stored turns lie in [0, 360): a quarter turn back is kept as 270.
  float rotation = round_thousandth(drawing_ops::created_text_rotation(field("text_rotation_", stored->rotation)));
  if (rotation < 0.0f) rotation += 360.0f;
  text.rotation = rotation;
  text.scale_x = stored->scale_x;
  text.scale_y = stored->scale_y;
  text.curve_bulge =
      round_thousandth(memory.get_or<float>(text_buffer("text_curve_bulge_", index), stored->curve_bulge));
  text.bold = memory.get_or<bool>(text_buffer("text_bold_", index), stored->bold);
  text.italic = memory.get_or<bool>(text_buffer("text_italic_", index), stored->italic);
  text.curved = curved;
  text.alignment = memory.get_or<core::drawing::TextAlignment>(text_buffer("text_alignment_", index),
                                                                stored->alignment);
  text.curve_path_start = stored->curve_path_start;
  if (stored->curve_path) {
    text.curve_path = stored->curve_path;
    text.curve_path->flipped =
        memory.get_or<bool>(text_buffer("text_curve_path_flipped_", index), stored->curve_path->flipped);
    text.curve_path_start =
        memory.get_or<float>(text_buffer("text_curve_path_start_", index), stored->curve_path_start);
  }
  std::string name = memory.get_or<std::string>(text_buffer("text_name_", index), old.name);
  Shape shape(std::move(name), old.layer_index, std::move(text));
  shape.vector_group_id = old.vector_group_id;
  // The drawing gives a changed shape its next revision; an unchanged one
  // must compare equal.
  shape.geometry_revision = old.geometry_revision;
  return shape;
}

bool update_text(project_screen::FrameState& frame, std::size_t index, ui_memory::TypedId<bool> edit_mode_key) {
  core::project_store::Project& project = frame.store.project;
  if (text_update::text_at(project, index) == nullptr) return false;
  UiMemory& memory = frame.memory;
  Shape shape = updated_text_shape(memory, project, index);
  const Text written = std::get<Text>(shape.geometry);
  const int decimals = project.unit == core_types::units::Unit::Inch ? 4 : 3;
  memory.set<std::string>(text_buffer("text_rotation_", index), drawing_ops::format_coord(written.rotation, decimals));
  project.drawing().modify_shape(index, std::move(shape), project.undo_manager());
  project.has_unsaved_changes = true;
  drawing_ops::selection_records::select_one(memory, index);
  text_update::end_editing_extras(memory, index);
  drawing_ops::edit_text_live::forget_canvas_shape(memory, index);
  repaint_signal::request_repaint();
  memory.set<state::PointF32>(text_buffer("text_center_tracking_", index), state::PointF32{written.center_x, written.center_y});
  text_update::close_editor(frame, edit_mode_key);
  return true;
}

void delete_text(project_screen::FrameState& frame, std::size_t index, ui_memory::TypedId<bool> edit_mode_key) {
  frame.services.delete_drawing_shape_at_index(frame, index);
  frame.store.project.has_unsaved_changes = true;
  text_update::end_editing_extras(frame.memory, index);
  text_update::close_editor(frame, edit_mode_key);
}

bool font_size_run_going_on(const UiMemory& memory, std::size_t index) {
  return memory.get_or<bool>(text_buffer("text_font_size_session_", index), false);
}

void set_font_size_run(UiMemory& memory, std::size_t index, bool going_on) {
  memory.set<bool>(text_buffer("text_font_size_session_", index), going_on);
}

}  // namespace app::shape_panels
