/*
 * Carries out what the New Text and Edit Text panels ask for: reading typed numbers, stepping
 * sizes, creating or wrapping a draft, and changing a stored text. The panels' values live in the
 * interface's memory, for a draft under the field's id and for an existing text under its shape
 * index, while the project holds the shape itself. An edit copies the stored text, changes the
 * copy and hands it to the drawing together with the undo manager; after that the edit is finished
 * and the selection and canvas are refreshed. Where a buffer is missing or unreadable, the stored
 * shape supplies the value.
 */
#include "app/model/drawing_ops/text_panels.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/base/number_text.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/drawing_ops/wrap_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_on_path.hpp"

namespace app::drawing_ops {

using core::drawing::Shape;
using core::drawing::Text;
using core::drawing::TextAlignment;
using core::project_store::Project;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {

// The floor for font size and line height alike; it keeps both above zero.
constexpr float kSmallestSize = 0.1f;

// The flag is removed, while the host stays as an entry that holds no index.
void end_wrap_picking(UiMemory& memory) {
  memory.remove(slots::text_wrap_picking);
  memory.set<std::optional<std::size_t>>(slots::text_wrap_host, std::nullopt);
}

// Comparing bits lets a NaN equal itself, so a field holding one is not formatted anew in each
// frame. In return 0.0 and -0.0 count as different.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// A field's text read as a finite number, else the fallback.
float number_or(const std::optional<std::string>& text, float fallback) {
  if (!text) return fallback;
  const std::optional<float> read = number_text::read_trimmed_number(*text);
  return read && std::isfinite(*read) ? *read : fallback;
}

// Gives null for an index past the end and for a shape that is not a text. The pointer leads into
// the drawing's own list, so callers copy from it before they modify the shape.
const Text* text_at(const Project& project, std::size_t index) {
  const auto& shapes = project.drawing().shapes();
  if (index >= shapes.size()) return nullptr;
  return std::get_if<Text>(&shapes[index].geometry);
}

// The index must be valid, which callers establish through text_at. Copying the whole shape first
// keeps its name, layer and group.
bool modify_text(Project& project, std::size_t index, Text text) {
  Shape shape = project.drawing().shapes()[index];
  shape.geometry = std::move(text);
  return project.drawing().modify_shape(index, std::move(shape), project.undo_manager());
}

// Comes after the project has taken the change, so the live canvas entry of the shape is no longer
// needed.
void after_shape_change(UiMemory& memory, std::size_t index) {
  selection_records::select_one(memory, index);
  edit_text_live::forget_canvas_shape(memory, index);
  repaint_signal::request_repaint();
}

}  // namespace

// --- numeric fields -------------------------------------------------------------

std::string draft_field_text(UiMemory& memory, Id field, float value, int decimals) {
  // The typed text stays as long as the value is the one it produced: after "2.50" the value is
  // 2.5 and the field keeps "2.50". Once something else changes the value the bits differ, and the
  // text is formatted again.
  const std::optional<float> held = memory.get(slots::draft_tracked_value.below(field));
  if (held && same_bits(*held, value)) {
    if (std::optional<std::string> text = memory.get<std::string>(field)) return std::move(*text);
  }
  std::string text = format_coord(value, decimals);
  memory.set<std::string>(field, text);
  // Text and value are stored as a pair; without the value the next call would format again and
  // overwrite what is being typed.
  memory.set(slots::draft_tracked_value.below(field), value);
  return text;
}

void apply_tracked_field_text(UiMemory& memory, Id field, std::string_view text, FieldRule rule, float& value) {
  // Text that does not read as a finite number, such as a lone minus sign, leaves the value as it
  // was but still stays in the field.
  if (const std::optional<float> read = number_text::read_trimmed_number(text); read && std::isfinite(*read)) {
    value = rule == FieldRule::at_least_0_1 ? std::max(*read, kSmallestSize) : *read;
  }
  memory.set<std::string>(field, std::string(text));
  // Records the value after the floor was applied. Typing "0.05" under the 0.1 rule gives 0.1, and
  // because 0.1 is recorded, draft_field_text goes on showing "0.05".
  memory.set(slots::draft_tracked_value.below(field), value);
}

// --- font size --------------------------------------------------------------------

float font_size_step(core_types::units::Unit unit) {
  return unit == core_types::units::Unit::Inch ? 0.02f : 0.5f;
}

float step_font_size(float size, float step, int steps) {
  // Written as a negated comparison so that a NaN step is turned away too.
  if (steps == 0 || !(step > 0.0f) || !std::isfinite(size)) return size;
  const double multiples = static_cast<double>(size) / static_cast<double>(step);
  constexpr double kSlack = 1e-4;  // a size already on a multiple counts as on it
  // Moves to the neighbouring multiple and does not just add the step. From 10.3 with step 0.5 the
  // ratio is 20.6: up takes floor 20 and gives 10.5, down takes ceil 21 and gives 10.0. The slack
  // matters when a size such as 0.3 divides by 0.02 to slightly under 15; without it the floor
  // would be 14 and the step up would end on 0.3 again.
  const double base = steps > 0 ? std::floor(multiples + kSlack) : std::ceil(multiples - kSlack);
  const double moved = (base + steps) * static_cast<double>(step);
  return std::max(static_cast<float>(moved), kSmallestSize);
}

// The slot `hold` keeps the time of the next repeat. A press at 10.0 steps at once and waits until
// 10.4; a frame at 10.41 steps again and sets 10.47.
SpinnerFrame spinner_steps(UiMemory& memory, Id hold, bool up_held, bool down_held, double now) {
  if (!up_held && !down_held) {
    // Forgetting the time on release makes the next press act at once.
    memory.remove(hold);
    return {};
  }
  SpinnerFrame frame;
  // Asked for in each frame of a hold, because the repeat falls due without any new input to wake
  // the interface.
  frame.repaint = true;
  // Up wins when both are held.
  const int direction = up_held ? 1 : -1;
  const std::optional<double> next = memory.get<double>(hold);
  if (!next) {
    frame.steps = direction;
    memory.set<double>(hold, now + 0.4);
  } else if (now >= *next) {
    frame.steps = direction;
    // Counted from now and not from the time that was due, so a slow frame yields one step and not
    // a burst.
    memory.set<double>(hold, now + 0.06);
  }
  return frame;
}

int take_size_arrow_steps(input::InputSnapshot& input) {
  int steps = 0;
  // Taken events leave the input, so later readers of the frame do not act on them as well.
  // Releases and arrows with a modifier stay in it. Two Ups and one Down give 1.
  std::erase_if(input.keys, [&](const input::KeyEvent& event) {
    if (!event.pressed || event.modifiers != input::Modifiers{}) return false;
    if (event.key == input::Key::up) {
      ++steps;
      return true;
    }
    if (event.key == input::Key::down) {
      --steps;
      return true;
    }
    return false;
  });
  return steps;
}

float curve_bulge_reach(float limit) {
  const float reach = std::fabs(limit);
  // The comparison is false for NaN, which therefore also ends at 0.001; the reach is never zero
  // or negative.
  return reach >= 0.001f ? reach : 0.001f;
}

// Two percent of the reach around the middle counts as straight: with a reach of 50, a bulge of
// 0.9 becomes 0 and one of 1.0 stays.
float snap_curve_bulge(float bulge, float reach) { return std::fabs(bulge) < 0.02f * reach ? 0.0f : bulge; }

float curve_bulge_limit_for_text(std::string_view text, const core::fonts::FontType& font, TextAlignment alignment,
                                 bool bold, bool italic, float font_size, float letter_spacing, float text_width) {
  // A throwaway draft lets the limit come from the same layout parameters as real drafts. It sits
  // at the origin with line height 1.
  TextDraftState probe;
  probe.text = std::string(text);
  probe.font = font;
  probe.alignment = alignment;
  probe.bold = bold;
  probe.italic = italic;
  probe.size = font_size;
  probe.letter_spacing = letter_spacing;
  probe.line_height = 1.0f;
  core::fonts::FontManager fonts;
  const std::optional<float> limit =
      core::fonts::text_layout::max_curve_bulge(fonts, draft_layout_params(probe, 0.0f, 0.0f));
  if (limit && std::isfinite(*limit) && *limit > 0.0f) return *limit;
  const float half = text_width / 2.0f;
  // Without a usable limit half the text's width serves, but at least 1: a width of 30 gives 15,
  // while 1.5 or NaN gives 1.
  return std::isfinite(half) && half > 1.0f ? half : 1.0f;
}

float text_draft_width(const TextDraftState& draft) {
  core::fonts::FontManager fonts;
  const auto bounds = core::fonts::text_layout::text_local_scaled_bounds(fonts, draft_layout_params(draft, 0.0f, 0.0f));
  const float width = bounds.max.x - bounds.min.x;
  // An empty or unmeasurable text has width 0, so callers need not check for negative or NaN
  // widths.
  return std::isfinite(width) && width > 0.0f ? width : 0.0f;
}

bool text_style_row_fits(float bold_label_width, float italic_label_width, float available_width) {
  // Labels of 30 and 28 need 30 + 28 + 96 = 154.
  return bold_label_width + italic_label_width + 92.0f + 4.0f <= available_width;
}

// --- New Text -----------------------------------------------------------------------

std::string without_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Testing single bytes cannot damage a character, since UTF-8 builds its multibyte characters
    // from bytes of 0x80 and above. Nothing takes the place of a break: "ab\ncd" becomes "abcd".
    if (c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

void set_draft_curved(TextDraftState& draft, bool curved) {
  // Breaks go only at the change from straight to curved, and switching back does not restore
  // them.
  if (curved && !draft.curved) {
    draft.text = without_line_breaks(draft.text);
    // The text may have become shorter: a caret at 5 behind "ab\ncd" moves to 4.
    draft.caret = std::min(draft.caret, character_count(draft.text));
  }
  draft.curved = curved;
}

void set_draft_caret(TextDraftState& draft, std::size_t cursor) {
  draft.caret = std::min(cursor, character_count(draft.text));
}

namespace {
bool blank(std::string_view text) {
  // An empty text counts as blank too, since all_of over nothing is true.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}
}  // namespace

CreateTextState create_text_state(const TextDraftState& draft) {
  // Missing text is reported before a missing position, so a draft lacking both shows the first
  // message.
  if (blank(draft.text)) return {false, "Enter text to create"};
  if (!draft.anchored) return {false, "Click the canvas to set position"};
  return {true, {}};
}

float created_text_rotation(float rotation) {
  if (!std::isfinite(rotation)) return 0.0f;
  const float r = std::fmod(rotation, 360.0f);
  // fmod keeps the sign, so 450 gives 90 and -90 stays -90. What is left within about 0.0001 of no
  // turn or a full turn becomes exactly 0.
  if (std::fabs(r) < 1e-4f || std::fabs(r) >= 359.99991f) return 0.0f;
  return r;
}

bool create_text_from_draft(UiMemory& memory, Project& project, std::optional<TextDraftState>& draft) {
  if (!draft || !create_text_state(*draft).enabled) return false;
  const PointF32 center = world_center_for_text_draft(*draft);
  std::size_t texts = 0;
  // The number in the name comes from the texts now in the drawing: with two of them the new one
  // is "Text 3". Other shapes do not count.
  for (const Shape& s : project.drawing().shapes()) texts += std::holds_alternative<Text>(s.geometry) ? 1 : 0;

  core::drawing::Drawing::TextArgs args;
  // Stripped again here because text may have been typed or pasted after the draft was set to
  // curved.
  args.text = draft->curved ? without_line_breaks(draft->text) : draft->text;
  args.font_type = draft->font;
  args.alignment = draft->alignment;
  args.bold = draft->bold;
  args.italic = draft->italic;
  args.curved = draft->curved;
  args.curve_path = draft->curve_path;
  args.font_size = draft->size;
  args.center_x = center.x;
  args.center_y = center.y;
  args.letter_spacing = draft->letter_spacing;
  args.line_height = draft->line_height;
  args.rotation = created_text_rotation(draft->rotation);
  args.curve_bulge = draft->curve_bulge;
  args.curve_path_start = draft->curve_path_start;
  project.drawing().add_text("Text " + std::to_string(texts + 1), std::move(args), project.current_layer,
                             project.undo_manager());
  edit_text_live::clear(memory);
  // Only now may the draft go, since everything above was read from it. Picking a wrap host ends
  // with it, as there is no draft left to wrap.
  draft.reset();
  end_wrap_picking(memory);
  project_screen::finish_edit(project, memory, project_screen::Changed::project);
  return true;
}

namespace {
PointF32 draft_center_now(const TextDraftState& draft) {
  return draft.anchored ? world_center_for_text_draft(draft) : draft.center;
}
}  // namespace

std::string draft_center_field_text(UiMemory& memory, Id field, const TextDraftState& draft, int axis,
                                    int decimals) {
  const PointF32 center = draft_center_now(draft);
  return draft_field_text(memory, field, axis == 0 ? center.x : center.y, decimals);
}

void apply_draft_center_text(UiMemory& memory, Id field, TextDraftState& draft, int axis, std::string_view text) {
  const PointF32 before = draft_center_now(draft);
  if (const std::optional<float> read = number_text::read_trimmed_number(text); read && std::isfinite(*read)) {
    // The typed number is where the centre should be, but alignment sets anchor and centre apart,
    // so the difference is applied and not the number. With the anchor at 50 and the centre at 38,
    // typing 40 shifts by 2 and moves the anchor to 52.
    const float shift = *read - (axis == 0 ? before.x : before.y);
    (axis == 0 ? draft.anchor.x : draft.anchor.y) += shift;
    // An unanchored draft shows its own centre, so that has to move as well.
    if (!draft.anchored) (axis == 0 ? draft.center.x : draft.center.y) += shift;
  }
  // Worked out again after the shift, so that the recorded value is the one
  // draft_center_field_text will compare with, and the typed text stays.
  const PointF32 after = draft_center_now(draft);
  memory.set<std::string>(field, std::string(text));
  memory.set(slots::draft_tracked_value.below(field), axis == 0 ? after.x : after.y);
}

void cancel_text_draft(UiMemory& memory, std::optional<TextDraftState>& draft) {
  draft.reset();
  end_wrap_picking(memory);
}

bool wrap_draft_around_host(UiMemory& memory, TextDraftState& draft, const std::vector<Shape>& shapes,
                            std::size_t host) {
  // Needs an existing host and some visible text; otherwise neither the draft nor the picking
  // changes.
  if (host >= shapes.size() || blank(draft.text)) return false;
  // All changes are made on a copy, so a wrap that fails leaves the user's draft as it was.
  TextDraftState trial = draft;
  if (!trial.anchored) {
    const ShapeBounds box = get_shape_bounds(shapes[host]);
    // A draft not yet placed takes the middle of the host's bounds: from 10 to 30 gives 20.
    trial.anchor = PointF32{(box.min_x + box.max_x) * 0.5f, (box.min_y + box.max_y) * 0.5f};
    trial.anchored = true;
  }
  trial.text = without_line_breaks(trial.text);
  trial.caret = std::min(trial.caret, character_count(trial.text));
  // Has to follow the removal of breaks, since the centre depends on the text, and to come before
  // the path is set, since a draft on a path answers with this stored centre.
  trial.center = world_center_for_text_draft(trial);
  core::fonts::FontManager fonts;
  const auto wrapped =
      core::fonts::text_on_path::wrap_text_around_shape(fonts, draft_geometry(trial), shapes[host]);
  if (!wrapped) return false;
  trial.curved = true;
  trial.curve_path = wrapped->first;
  trial.curve_path_start = wrapped->second;
  draft = std::move(trial);
  // Picking ends only after success, so after a failed wrap the user can pick another host.
  end_wrap_picking(memory);
  return true;
}

void unwrap_draft(UiMemory& memory, Id panel, TextDraftState& draft) {
  draft.curve_path.reset();
  // The start was a place along the path just dropped. The draft stays curved.
  draft.curve_path_start = 0.0f;
  memory.set(slots::new_text_curve_tab.below(panel), false);
}

// --- Edit Text --------------------------------------------------------------------

namespace {

// The text stays curved after leaving its shape; only the path's own settings go back to their
// defaults.
void reset_after_unwrap(UiMemory& memory, std::size_t index) {
  memory.set<bool>(slots::text_curve_tab.at(index), false);
  memory.set<bool>(slots::text_curved.at(index), true);
  memory.set<float>(slots::text_curve_path_start.at(index), 0.0f);
  memory.set<bool>(slots::text_curve_path_flipped.at(index), false);
}
}  // namespace

void fill_text_edit_buffers(UiMemory& memory, std::size_t index, std::string_view name, const Text& text,
                            int decimals) {
  memory.set<std::string>(slots::text_name.at(index), std::string(name));
  memory.set<std::string>(slots::text_content.at(index), text.text);
  memory.set<core::fonts::FontType>(slots::text_font_type.at(index), text.font_type);
  memory.set<std::string>(slots::text_font_size.at(index), format_coord(text.font_size, decimals));
  memory.set<std::string>(slots::text_center_x.at(index), format_coord(text.center_x, decimals));
  memory.set<std::string>(slots::text_center_y.at(index), format_coord(text.center_y, decimals));
  memory.set<TextAlignment>(slots::text_alignment.at(index), text.alignment);
  memory.set<bool>(slots::text_bold.at(index), text.bold);
  memory.set<bool>(slots::text_italic.at(index), text.italic);
  memory.set<std::string>(slots::text_letter_spacing.at(index), format_coord(text.letter_spacing, decimals));
  // Line height always shows two decimals and rotation one, whatever the unit; the lengths follow
  // `decimals`.
  memory.set<std::string>(slots::text_line_height.at(index), format_coord(text.line_height, 2));
  memory.set<std::string>(slots::text_rotation.at(index), format_coord(text.rotation, 1));
  memory.set<bool>(slots::text_curved.at(index), text.curved);
  memory.set<float>(slots::text_curve_bulge.at(index), text.curve_bulge);
  memory.set<float>(slots::text_curve_path_start.at(index), text.curve_path_start);
  memory.set<bool>(slots::text_curve_path_flipped.at(index), text.curve_path && text.curve_path->flipped);
  memory.set<bool>(slots::text_curve_tab.at(index), false);
  // The tracking slots hold the shape's own unformatted numbers, so a later change to the shape
  // can be told apart from an edit in the panel.
  memory.set<PointF32>(slots::text_center_tracking.at(index), PointF32{text.center_x, text.center_y});
  memory.set<float>(slots::text_rotation_tracking.at(index), text.rotation);
  memory.set<float>(slots::text_curve_bulge_tracking.at(index), text.curve_bulge);
  memory.set<float>(slots::text_font_size_tracking.at(index), text.font_size);
}

bool has_text_edit_buffers(const UiMemory& memory, std::size_t index) {
  // Filling writes all the buffers together, so the content slot answers for the whole set.
  return memory.contains(slots::text_content.at(index));
}

void resync_text_center(UiMemory& memory, std::size_t index, float center_x, float center_y, int decimals) {
  memory.set<std::string>(slots::text_center_x.at(index), format_coord(center_x, decimals));
  memory.set<std::string>(slots::text_center_y.at(index), format_coord(center_y, decimals));
  // Updated along with the two fields, so that the new centre is not taken for a change made
  // elsewhere.
  memory.set<PointF32>(slots::text_center_tracking.at(index), PointF32{center_x, center_y});
}

TextEditValues text_edit_values(const UiMemory& memory, std::size_t index, const Text& shape) {
  TextEditValues v;
  // An unreadable field falls back to the shape's size, while a readable "0" becomes 0.1. Line
  // height below follows the same rule; centre, spacing and rotation have no floor.
  v.font_size = std::max(number_or(memory.get(slots::text_font_size.at(index)), shape.font_size), kSmallestSize);
  v.center_x = number_or(memory.get(slots::text_center_x.at(index)), shape.center_x);
  v.center_y = number_or(memory.get(slots::text_center_y.at(index)), shape.center_y);
  v.letter_spacing = number_or(memory.get(slots::text_letter_spacing.at(index)), shape.letter_spacing);
  v.line_height = std::max(number_or(memory.get(slots::text_line_height.at(index)), shape.line_height), kSmallestSize);
  v.rotation = number_or(memory.get(slots::text_rotation.at(index)), shape.rotation);
  return v;
}

bool apply_edit_text_alignment(UiMemory& memory, Project& project, std::size_t index, TextAlignment alignment) {
  const Text* stored = text_at(project, index);
  if (stored == nullptr) return false;
  // The panel's alignment counts as the old one and the shape's only when there is no buffer.
  // Choosing the same alignment again changes nothing and adds no undo step.
  const TextAlignment old = memory.get_or<TextAlignment>(slots::text_alignment.at(index), stored->alignment);
  if (alignment == old) return false;
  const TextEditValues v = text_edit_values(memory, index, *stored);
  // The whole text is rebuilt from the panel, so whatever it holds and has
  // not been updated yet goes into this step too.
  Text text = *stored;
  text.text = memory.get_or<std::string>(slots::text_content.at(index), stored->text);
  text.font_type = memory.get_or<core::fonts::FontType>(slots::text_font_type.at(index), stored->font_type);
  text.bold = memory.get_or<bool>(slots::text_bold.at(index), stored->bold);
  text.italic = memory.get_or<bool>(slots::text_italic.at(index), stored->italic);
  text.curved = memory.get_or<bool>(slots::text_curved.at(index), stored->curved);
  text.curve_bulge =
      core::drawing::round_thousandth(memory.get_or(slots::text_curve_bulge.at(index), stored->curve_bulge));
  text.font_size = core::drawing::round_thousandth(v.font_size);
  text.letter_spacing = core::drawing::round_thousandth(v.letter_spacing);
  text.line_height = core::drawing::round_thousandth(v.line_height);
  text.rotation = core::drawing::round_thousandth(v.rotation);
  // Runs after the other fields are in place, because the shift depends on the width that the new
  // content, font and size give. It starts from the centre in the panel, which may differ from the
  // stored one.
  const auto [cx, cy] = text_storage_center_for_alignment_change(
      text.text, text.font_type, text.bold, text.italic, old, alignment, text.font_size, text.letter_spacing,
      text.line_height, text.scale_x, text.scale_y, v.center_x, v.center_y);
  const int decimals = project.unit == core_types::units::Unit::Inch ? 4 : 3;
  memory.set<TextAlignment>(slots::text_alignment.at(index), alignment);
  resync_text_center(memory, index, cx, cy, decimals);
  text.center_x = core::drawing::round_thousandth(cx);
  text.center_y = core::drawing::round_thousandth(cy);
  text.alignment = alignment;
  // A name typed but not yet applied goes into this step as well.
  std::string name = memory.get_or<std::string>(slots::text_name.at(index), project.drawing().shapes()[index].name);
  Shape shape(std::move(name), project.drawing().shapes()[index].layer_index, text);
  // The shape is built anew, so its group and revision must be carried over by hand; without this
  // line the text would drop out of its group.
  shape.vector_group_id = project.drawing().shapes()[index].vector_group_id;
  shape.geometry_revision = project.drawing().shapes()[index].geometry_revision;
  project.drawing().modify_shape(index, std::move(shape), project.undo_manager());
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
  after_shape_change(memory, index);
  return true;
}

bool apply_edit_text_font(UiMemory& memory, Project& project, std::size_t index, const core::fonts::FontType& font) {
  const Text* stored = text_at(project, index);
  if (stored == nullptr) return false;
  // Written before the comparison, so the panel shows the chosen font even when the shape already
  // has it.
  memory.set<core::fonts::FontType>(slots::text_font_type.at(index), font);
  Text text = *stored;
  text.font_type = font;
  // An unchanged text ends here, so that choosing the same font adds no undo step.
  if (text == *stored) return false;
  if (!modify_text(project, index, std::move(text))) return false;
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
  after_shape_change(memory, index);
  return true;
}

bool apply_edit_text_font_size(UiMemory& memory, Project& project, std::size_t index, bool merge, float size) {
  const Text* stored = text_at(project, index);
  if (stored == nullptr || !std::isfinite(size)) return false;
  Text text = *stored;
  // The floor comes first and then the rounding: 0.04 becomes 0.1, and 5.0004 becomes 5.0.
  text.font_size = core::drawing::round_thousandth(std::max(size, kSmallestSize));
  if (text == *stored) return false;
  memory.set<float>(slots::text_font_size_tracking.at(index), text.font_size);
  if (!modify_text(project, index, std::move(text))) return false;
  // Can only follow the modification, which it joins to the one before on the same shape, so that
  // a run of size steps is undone at once.
  if (merge) project.undo_manager().merge_last_shape_modifications(index);
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
  after_shape_change(memory, index);
  return true;
}

// Works on the panel and the live canvas only; the project is not changed here.
void set_edit_text_curved(UiMemory& memory, std::size_t index, bool curved) {
  if (curved) {
    const std::string content = memory.get_or<std::string>(slots::text_content.at(index), {});
    const std::string joined = without_line_breaks(content);
    memory.set<std::string>(slots::text_content.at(index), joined);
    // The live text is touched only if a break was really removed. Turning the curve off later
    // does not bring breaks back.
    if (joined != content) edit_text_live::set_text(memory, index, joined);
  }
  memory.set<bool>(slots::text_curved.at(index), curved);
  edit_text_live::set_curved(memory, index, curved);
}

bool resync_edit_bulge(UiMemory& memory, std::size_t index, float shape_bulge) {
  const std::optional<float> tracked = memory.get<float>(slots::text_curve_bulge_tracking.at(index));
  if (!tracked) return false;
  const float buffer = memory.get_or<float>(slots::text_curve_bulge.at(index), shape_bulge);
  // Takes over the shape's bulge only if the shape has moved away from the tracked value and the
  // panel differs too. Tracked 5, shape 8 and panel 5 set the panel to 8; with tracked and shape
  // both 5, a panel at 6 is the user's own edit and stays. The tracked value is not updated here.
  if (!(std::fabs(*tracked - shape_bulge) > 0.001f && std::fabs(buffer - shape_bulge) > 0.001f)) return false;
  memory.set<float>(slots::text_curve_bulge.at(index), shape_bulge);
  edit_text_live::set_curve_bulge(memory, index, shape_bulge);
  return true;
}

bool remove_edit_text_from_shape(UiMemory& memory, Project& project, std::size_t index) {
  if (!unwrap_text(project.drawing(), index, project.undo_manager())) return false;
  project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
  // The live edits are cleared before set_curved below, which would otherwise be wiped out again.
  edit_text_live::clear(memory);
  memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {index});
  reset_after_unwrap(memory, index);
  edit_text_live::set_curved(memory, index, true);
  return true;
}

}  // namespace app::drawing_ops
