/*
 * Carries an arc from typed text to a stored shape, first for a new arc and then for an existing
 * one. For a new arc, coordinates pass from the interface memory into the draft point by point;
 * the last point travels as a request that complete_arc_from_sidebar later takes and turns into a
 * shape. For an existing arc, texts are kept per index in the same memory beside the centre they
 * were made for, which shows when the arc has moved under them. Updating builds a changed copy of
 * the shape and leaves storing it to the caller.
 */
#include "app/model/drawing_ops/arc_panel.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/model/base/number_text.hpp"
#include "app/model/drawing_ops/arc_helpers.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

using state::ArcDraftState;
using state::PointF32;
using ui_memory::UiMemory;
using Mode = ArcDraftState::Mode;

namespace {

// Serves both as the fallback for an absent text and as the value written on reset, so typed_point
// treats the two states alike.
constexpr const char* kDefaultInput = "0.00";

// Both texts as typed read as finite numbers.
std::optional<PointF32> typed_point(const UiMemory& memory) {
  const ArcInputTexts texts = arc_input_texts(memory);
  const std::optional<float> x = number_text::read_number(texts.x);
  const std::optional<float> y = number_text::read_number(texts.y);
  // One bad text rejects the pair, so a point is never set from half an entry.
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
  return PointF32{*x, *y};
}

}  // namespace

// The step is worked out from which points the draft holds and is not stored anywhere. Points are
// tested in the order they are entered, so a centre draft without its centre stays at the first
// step even if a start is present.
ArcStep arc_step(bool center_mode, const std::optional<ArcDraftState>& draft) {
  if (!draft) return ArcStep::none;
  const bool draft_center = draft->mode == Mode::CenterStartEnd;
  // A draft left from the other mode shows no step, which is why choose_arc_mode changes the shown
  // mode and the draft together.
  if (draft_center != center_mode) return ArcStep::none;
  if (center_mode) {
    if (!draft->center) return ArcStep::center_point;
    return draft->start ? ArcStep::center_end : ArcStep::center_start;
  }
  if (!draft->start) return ArcStep::start_point;
  return draft->end ? ArcStep::bulge_point : ArcStep::end_point;
}

ArcInputTexts arc_input_texts(const UiMemory& memory) {
  return {memory.get_or<std::string>(slots::arc_input_x, kDefaultInput),
          memory.get_or<std::string>(slots::arc_input_y, kDefaultInput)};
}

void store_arc_input_texts(UiMemory& memory, const ArcInputTexts& texts) {
  memory.set(slots::arc_input_x, texts.x);
  memory.set(slots::arc_input_y, texts.y);
}

void reset_arc_input_texts(UiMemory& memory) { store_arc_input_texts(memory, {kDefaultInput, kDefaultInput}); }

void remove_arc_input_texts(UiMemory& memory) {
  memory.remove(slots::arc_input_x);
  memory.remove(slots::arc_input_y);
}

void choose_arc_mode(UiMemory& memory, Mode& shown_mode, std::optional<ArcDraftState>& draft, Mode chosen) {
  if (shown_mode == chosen) return;
  shown_mode = chosen;
  ArcDraftState fresh;
  fresh.mode = chosen;
  // The layer is the one thing carried over; points placed in the old mode are dropped.
  if (draft) fresh.layer = draft->layer;
  // This also starts a draft when there was none.
  draft = fresh;
  remove_arc_input_texts(memory);
}

bool set_arc_point(UiMemory& memory, std::optional<ArcDraftState>& draft, ArcPointButton button) {
  if (!draft) return false;
  const std::optional<PointF32> point = typed_point(memory);
  // Leaves the draft and both texts untouched, so the user can correct what was typed.
  if (!point) return false;
  switch (button) {
    case ArcPointButton::center:
      draft->center = *point;
      break;
    case ArcPointButton::start:
      draft->start = *point;
      break;
    case ArcPointButton::end:
      draft->end = *point;
      // complete_arc_from_sidebar refuses a draft built from its ends until this flag is set.
      draft->awaiting_bulge = true;
      break;
  }
  reset_arc_input_texts(memory);
  return true;
}

// Only records the point; the draft is not looked at here. The texts stay because finishing may
// still fail, and complete_arc_from_sidebar removes them once the arc is added.
bool request_arc_creation(UiMemory& memory) {
  const std::optional<PointF32> point = typed_point(memory);
  if (!point) return false;
  memory.set(slots::arc_create_from_sidebar, *point);
  return true;
}

std::string arc_point_text(PointF32 point, int decimals) {
  return "  (" + format_coord(point.x, decimals) + ", " + format_coord(point.y, decimals) + ")";
}

bool complete_arc_from_sidebar(UiMemory& memory, std::optional<ArcDraftState>& draft,
                               core::project_store::Project& project) {
  // Taken before any check, so a request that cannot be met is gone and does not fire later when
  // the draft becomes ready.
  const std::optional<PointF32> request = memory.take(slots::arc_create_from_sidebar);
  if (!request || !draft) return false;
  FixedEndpointArc arc;
  if (draft->mode == Mode::CenterStartEnd) {
    if (!draft->center || !draft->start) return false;
    const PointF32 c = *draft->center;
    const PointF32 s = *draft->start;
    arc.center_x = c.x;
    arc.center_y = c.y;
    // The start alone fixes the radius; the requested point gives only a direction. With centre
    // (0, 0), start (3, 4) and request (0, 10) the radius is 5 and the arc ends at (0, 5).
    arc.radius = std::hypot(s.x - c.x, s.y - c.y);
    arc.start_angle = std::atan2(s.y - c.y, s.x - c.x);
    arc.end_angle = std::atan2(request->y - c.y, request->x - c.x);
    // Arcs drawn from a centre run towards decreasing angles.
    arc.clockwise = false;
  } else {
    if (!draft->start || !draft->end || !draft->awaiting_bulge) return false;
    const std::optional<FixedEndpointArc> found =
        calculate_arc_from_fixed_endpoints(*draft->start, *draft->end, *request);
    // Keeps the draft and the texts, so another bulge can be tried.
    if (!found) return false;
    arc = *found;
  }
  core::drawing::Drawing& drawing = project.drawing();
  // Counted before the arc is added, so the first shape of an empty drawing becomes "Arc 1".
  const std::string name = "Arc " + std::to_string(drawing.shapes().size() + 1);
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    drawing.add_arc(name, arc.center_x, arc.center_y, arc.radius, arc.start_angle, arc.end_angle, arc.clockwise,
                    draft->layer, project.undo_manager());
    return true;
  });
  // Must come after the edit, which reads the layer from the draft.
  draft.reset();
  remove_arc_input_texts(memory);
  return true;
}

// ---- Arc editor ----------------------------------------------------------------

PointF32 arc_start_point(const core::drawing::Arc& arc) {
  // Uses the centre, radius and stored angle only; the rotation is not applied, and the editor
  // handles it as a text of its own.
  return {arc.center_x + arc.radius * std::cos(arc.start_angle), arc.center_y + arc.radius * std::sin(arc.start_angle)};
}

PointF32 arc_end_point(const core::drawing::Arc& arc) {
  return {arc.center_x + arc.radius * std::cos(arc.end_angle), arc.center_y + arc.radius * std::sin(arc.end_angle)};
}

namespace {

const core::drawing::Arc* arc_of(const core::drawing::Shape& shape) {
  return std::get_if<core::drawing::Arc>(&shape.geometry);
}

}  // namespace

ArcEditorTexts arc_editor_texts(const UiMemory& memory, std::size_t index, const core::drawing::Shape& shape,
                                int decimals) {
  // A shape that is not an arc falls back to a default Arc, so the texts can still be filled.
  const core::drawing::Arc arc = arc_of(shape) ? *arc_of(shape) : core::drawing::Arc{};
  const PointF32 s = arc_start_point(arc);
  const PointF32 e = arc_end_point(arc);
  // A text not typed yet is made from the arc.
  const auto text_or = [&](std::optional<std::string> typed, float value) {
    return typed ? std::move(*typed) : format_coord(value, decimals);
  };
  ArcEditorTexts out;
  out.start_x = text_or(memory.get(slots::arc_editor_start_x.at(index)), s.x);
  out.start_y = text_or(memory.get(slots::arc_editor_start_y.at(index)), s.y);
  out.end_x = text_or(memory.get(slots::arc_editor_end_x.at(index)), e.x);
  out.end_y = text_or(memory.get(slots::arc_editor_end_y.at(index)), e.y);
  out.radius = text_or(memory.get(slots::arc_editor_radius.at(index)), arc.radius);
  out.rotation = text_or(memory.get(slots::arc_editor_rotation.at(index)), arc.rotation);
  out.name = memory.get_or(slots::arc_editor_name.at(index), shape.name);
  out.clockwise = memory.get_or(slots::arc_editor_clockwise.at(index), arc.clockwise);
  return out;
}

// Leaves the radius, rotation, name and direction entries alone, so what was typed there survives
// when the arc is moved. The centre is stored with the points because keep_arc_texts_current
// measures movement from it.
void refresh_arc_points(UiMemory& memory, std::size_t index, const core::drawing::Arc& arc, int decimals) {
  const PointF32 s = arc_start_point(arc);
  const PointF32 e = arc_end_point(arc);
  memory.set(slots::arc_editor_start_x.at(index), format_coord(s.x, decimals));
  memory.set(slots::arc_editor_start_y.at(index), format_coord(s.y, decimals));
  memory.set(slots::arc_editor_end_x.at(index), format_coord(e.x, decimals));
  memory.set(slots::arc_editor_end_y.at(index), format_coord(e.y, decimals));
  memory.set(slots::arc_editor_center_tracking.at(index), PointF32{arc.center_x, arc.center_y});
}

void store_all_arc_texts(UiMemory& memory, std::size_t index, const core::drawing::Shape& shape, int decimals) {
  const core::drawing::Arc* arc = arc_of(shape);
  if (arc == nullptr) return;
  refresh_arc_points(memory, index, *arc, decimals);
  memory.set(slots::arc_editor_radius.at(index), format_coord(arc->radius, decimals));
  memory.set(slots::arc_editor_rotation.at(index), format_coord(arc->rotation, decimals));
  memory.set(slots::arc_editor_name.at(index), shape.name);
  memory.set(slots::arc_editor_clockwise.at(index), arc->clockwise);
}

void forget_arc_texts(UiMemory& memory, std::size_t index) {
  memory.remove(slots::arc_editor_start_x.at(index));
  memory.remove(slots::arc_editor_start_y.at(index));
  memory.remove(slots::arc_editor_end_x.at(index));
  memory.remove(slots::arc_editor_end_y.at(index));
  memory.remove(slots::arc_editor_radius.at(index));
  memory.remove(slots::arc_editor_rotation.at(index));
  memory.remove(slots::arc_editor_name.at(index));
  memory.remove(slots::arc_editor_clockwise.at(index));
  // Without the tracked centre, keep_arc_texts_current stores nothing for this index until a
  // reload.
  memory.remove(slots::arc_editor_center_tracking.at(index));
}

bool keep_arc_texts_current(UiMemory& memory, std::size_t index, const core::drawing::Shape& shape, int decimals,
                            bool reload) {
  const core::drawing::Arc* arc = arc_of(shape);
  if (arc == nullptr) return false;
  if (reload) {
    store_all_arc_texts(memory, index, shape, decimals);
    return true;
  }
  const std::optional<PointF32> tracked = memory.get(slots::arc_editor_center_tracking.at(index));
  if (!tracked) return false;
  // Measured from the centre at the last store and not from the last call, so slow drags add up:
  // two moves of 0.0006 make 0.0012 and trigger a refresh.
  if (!(std::fabs(arc->center_x - tracked->x) > 0.001f || std::fabs(arc->center_y - tracked->y) > 0.001f)) {
    return false;
  }
  refresh_arc_points(memory, index, *arc, decimals);
  return true;
}

// No circle through two points can have a radius below half their distance. Ends at (0, 0) and (6,
// 8) are 10 apart and give 5.
float arc_minimum_radius(const ArcEditorTexts& texts, const core::drawing::Arc& arc) {
  const PointF32 s = arc_start_point(arc);
  const PointF32 e = arc_end_point(arc);
  const auto read = [](const std::string& text, float fallback) {
    const std::optional<float> v = number_text::read_number(text);
    return v && std::isfinite(*v) ? *v : fallback;
  };
  const float dx = read(texts.end_x, e.x) - read(texts.start_x, s.x);
  const float dy = read(texts.end_y, e.y) - read(texts.start_y, s.y);
  return std::sqrt(dx * dx + dy * dy) / 2.0f;
}

float normalised_arc_rotation(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  // fmod keeps the sign of its first argument: 725 becomes 5 and -450 becomes -90.
  const float turned = std::fmod(degrees, 360.0f);
  const float size = std::fabs(turned);
  // The upper limit catches rounding just short of a full turn, so 359.99995 counts as no
  // rotation.
  if (size >= 359.9999f || size < 0.0001f) return 0.0f;
  return turned;
}

std::optional<core::drawing::Shape> arc_from_editor_texts(const ArcEditorTexts& texts,
                                                          const core::drawing::Shape& edited) {
  const core::drawing::Arc* arc = arc_of(edited);
  if (arc == nullptr) return std::nullopt;
  // An unreadable or non-finite text falls back to the arc's own value, so one bad field does not
  // block the others.
  const auto read = [](const std::string& text, float fallback) {
    const std::optional<float> v = number_text::read_trimmed_number(text);
    return v && std::isfinite(*v) ? *v : fallback;
  };
  const PointF32 old_start = arc_start_point(*arc);
  const PointF32 old_end = arc_end_point(*arc);
  const float sx = read(texts.start_x, old_start.x);
  const float sy = read(texts.start_y, old_start.y);
  const float ex = read(texts.end_x, old_end.x);
  const float ey = read(texts.end_y, old_end.y);
  const float typed_radius = read(texts.radius, arc->radius);
  // Starts from a copy, so with the ends kept the centre and angles carry over unchanged.
  core::drawing::Arc out = *arc;
  out.rotation = normalised_arc_rotation(read(texts.rotation, arc->rotation));
  out.clockwise = texts.clockwise;
  // The texts are rounded, so an untouched end rarely reads back exactly; with three decimals it
  // may be off by 0.0005. Without the margin such an end would count as moved and the centre would
  // be worked out anew.
  const auto near = [](float a, float b) { return std::fabs(a - b) <= 0.001f; };
  const bool ends_kept = near(sx, old_start.x) && near(sy, old_start.y) && near(ex, old_end.x) && near(ey, old_end.y);
  if (ends_kept) {
    // Only the radius about the same centre: a radius this small would
    // leave nothing to cut.
    if (!(typed_radius > 0.01f)) return std::nullopt;
    // The angles stay, so the ends slide along their rays from the centre: an end at (5, 0) about
    // the origin goes to (8, 0) when the radius becomes 8.
    out.radius = typed_radius;
  } else {
    const float dx = ex - sx;
    const float dy = ey - sy;
    const float chord = std::sqrt(dx * dx + dy * dy);
    const float half = chord / 2.0f;
    const float radius = std::max(typed_radius, half);
    // The chord must be checked before it divides the normal below.
    if (!(chord > 0.01f) || !(radius > 0.01f)) return std::nullopt;
    // Distance from the middle of the chord to the centre, by Pythagoras: a chord of 6 with radius
    // 5 gives 4. A radius raised to half the chord gives 0, a half circle.
    const float reach = std::sqrt(std::max(radius * radius - half * half, 0.0f));
    const PointF32 mid{(sx + ex) / 2.0f, (sy + ey) / 2.0f};
    const PointF32 normal{-dy / chord, dx / chord};
    // The new centre stays on the side of the chord the old one was on.
    const float side = normal.x * (mid.x - arc->center_x) + normal.y * (mid.y - arc->center_y) > 0.0f ? -1.0f : 1.0f;
    // For ends (0, 0) and (6, 0), radius 5 and an old centre at (3, -1), the normal is (0, 1) and
    // the side is -1, so the centre lands at (3, -4). An old centre exactly on the chord gives
    // side 1, to the left seen from start to end.
    out.center_x = mid.x + normal.x * reach * side;
    out.center_y = mid.y + normal.y * reach * side;
    out.radius = radius;
    // Both angles are taken from the new centre, so it has to be set first.
    out.start_angle = std::atan2(sy - out.center_y, sx - out.center_x);
    out.end_angle = std::atan2(ey - out.center_y, ex - out.center_x);
  }
  // Copying the edited shape keeps its fields other than the geometry and the name.
  core::drawing::Shape shape = edited;
  shape.geometry = out;
  shape.name = texts.name;
  return shape;
}

std::string arc_minimum_radius_text(float minimum, int decimals) {
  return "Minimum: " + format_coord(minimum, decimals) + " (based on endpoint distance)";
}

}  // namespace app::drawing_ops
