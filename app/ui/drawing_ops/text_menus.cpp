/*
 * Builds two sidebar panels that are laid out anew in each frame: one for a text still being
 * drafted, one for a text already in the drawing. The first writes into the draft until Create or
 * Cancel ends it. The second keeps its values in UiMemory slots keyed by the shape's index; font,
 * size, alignment and wrapping go to the project at once, while other fields stay in their slots
 * for the Update button. Small helpers shared by both panels draw the fields, spinner, slider and
 * style buttons, and the frame's input, time and number come in through TextPanelFrame.
 */
#include "app/ui/drawing_ops/text_menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <variant>

#include "app/model/base/number_text.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/drawing_ops/wrap_text.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/shape_panels/text_update.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/font_picker_combo.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/drawing_ops/text_draft_caret.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"

namespace app::drawing_ops {

using namespace app::widgets;
using core::drawing::Text;
using core::drawing::TextAlignment;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {

// The most a caption may take of its row, so that a long one cannot push its field out.
constexpr float kLabelMax = 118.0f;
constexpr float kSpinnerWidth = 16.0f;

// An inch is 25.4 mm, so it gets one more decimal: a last digit of 0.0001 inch is about 0.0025 mm.
int decimals_of(const core::project_store::Project& project) {
  return project.unit == core_types::units::Unit::Inch ? 4 : 3;
}

void weak(Region& ui, std::string_view text) {
  LabelStyle style;
  style.points = 11.0f;
  style.color = theme::weak_text_color(ui.dark());
  style.wrap = true;
  label(ui, text, style);
}

void strong(Region& ui, std::string_view text) {
  LabelStyle style;
  style.points = 13.0f;
  label(ui, text, style);
}

// Asks for one repaint once font discovery has finished, then keeps the
// picker's font list.
bool font_discovery_frame(UiMemory& memory) {
  const bool loading = core::fonts::FontManager::is_discovery_in_progress();
  const bool discovered = core::fonts::FontManager::are_fonts_discovered();
  // The slot is set before the request, so the condition fails from the next frame on. Without it
  // the panel would ask for a repaint in each frame once the fonts are known.
  if (!loading && discovered && !memory.get_or(slots::fonts_discovery_repaint_done, false)) {
    memory.set(slots::fonts_discovery_repaint_done, true);
    repaint_signal::request_repaint();
  }
  ensure_font_lists_cached(memory, discovered);
  return loading;
}

// A text field of `width` over `text`; the filter keeps typed numbers tidy.
Response number_text_field(Region& ui, std::string& text, float width, std::string_view control, bool filter) {
  // Filled inside the scope and returned from here, so the caller can still ask about focus and
  // changes after the narrower region has closed.
  Response r;
  ui.scope([&](Region& field) {
    field.set_width(std::max(width, 1.0f));
    r = shape_menu_text_edit_singleline_inner(field, text, false, control);
  });
  // Runs after an edit alone, so text the program put there is left as it is. The response still
  // reports a change even when the filter takes the typed character out again.
  if (r.changed && filter) text = filter_decimal_text(text);
  note_control(control, r);
  return r;
}

// A tracked field: true when its text was edited this frame.
Response tracked_field(Region& ui, UiMemory& memory, Id field, float& value, int decimals, FieldRule rule,
                       bool filter, float width, std::string_view control) {
  // The text is rebuilt in each frame from memory and the value. An edit therefore lasts only
  // because it is handed to apply_tracked_field_text below, which also gets the rule the number
  // must meet.
  std::string text = draft_field_text(memory, field, value, decimals);
  const Response r = number_text_field(ui, text, width, control, filter);
  if (r.changed) apply_tracked_field_text(memory, field, text, rule, value);
  return r;
}

// A caption at the left of a row and the field filling the rest.
template <class Field>
void captioned_row(Region& ui, std::string_view caption, Field&& field) {
  ui.horizontal([&](Region& row) {
    // The extra 4 points keep the caption from being cut or wrapped by rounding: a text 70 wide
    // gets 74, and one of 130 gets the limit of 118.
    const float caption_width = std::min(text_width(caption, 13.0f) + 4.0f, kLabelMax);
    row.scope([&](Region& c) {
      c.set_width(caption_width);
      label(c, caption);
    });
    // Measured after the caption has been laid out, so this is what remains of the row. It never
    // drops below 1, even in a very narrow sidebar.
    field(row, std::max(row.available_width(), 1.0f));
  });
}

// Two columns side by side, each with its caption and field.
template <class Left, class Right>
void two_columns(Region& ui, std::string_view left_caption, std::string_view right_caption, Left&& left,
                 Right&& right) {
  // A region without a width limit reports infinity, which would make the columns infinite too.
  // The fallback of 240 gives columns of (240 - 8) / 2 = 116.
  const float available = std::isfinite(ui.available_width()) ? ui.available_width() : 240.0f;
  const float column = std::floor(std::max((available - 8.0f) / 2.0f, 1.0f));
  // Both columns use the wider of the two captions, so their fields come out equally wide.
  const float caption =
      std::min(std::max(text_width(left_caption, 13.0f), text_width(right_caption, 13.0f)) + 4.0f, kLabelMax);
  ui.horizontal([&](Region& row) {
    row.set_item_spacing_x(8.0f);
    for (int side = 0; side < 2; ++side) {
      row.scope([&](Region& c) {
        c.set_width(column);
        c.horizontal([&](Region& inner) {
          inner.scope([&](Region& l) {
            l.set_width(caption);
            label(l, side == 0 ? left_caption : right_caption);
          });
          // What is left in the column after the caption and one gap. With a column of 116, a
          // caption of 64 and a spacing of 8, the field gets 44.
          const float field = std::max(column - caption - inner.spacing().x, 1.0f);
          // Each callback runs once per frame, the left one first, with the region it should draw
          // into and the width it may use.
          if (side == 0) left(inner, field);
          else right(inner, field);
        });
      });
    }
  });
}

// The spinner column: the steps of this frame from its buttons.
int spinner(Region& ui, UiMemory& memory, ui_memory::TypedId<double> hold, double now) {
  const float height = ui.style().spacing.interact_height;
  return ui.cell({kSpinnerWidth, height}, Direction::top_down, [&](Region& column) {
    const Rect box = column.max_rect();
    const float middle = box.min.y + box.height() * 0.5f;
    // The hit areas are set up before the visibility test below, so the buttons' state is read in
    // each frame and not just in those that paint.
    Response up = column.interact(Rect{box.min, {box.max.x, middle}}, Sense::click_and_drag, column.make_id("spin_up"));
    Response down =
        column.interact(Rect{{box.min.x, middle}, box.max}, Sense::click_and_drag, column.make_id("spin_down"));
    column.request_cursor(up, CursorShape::pointing_hand);
    column.request_cursor(down, CursorShape::pointing_hand);
    note_control("text_size_spin_up", up);
    note_control("text_size_spin_down", down);
    // It is given whether a button is held, not whether it was clicked, together with the time, so
    // the steps can depend on how long the press lasts.
    const SpinnerFrame frame = spinner_steps(memory, hold.id(), up.pressed, down.pressed, now);
    if (frame.repaint) repaint_signal::request_repaint();
    if (column.is_visible(box)) {
      const bool dark = column.dark();
      const Color32 fill = dark ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255};
      const Color32 border = dark ? Color32{56, 58, 68, 255} : Color32{220, 223, 230, 255};
      column.painter().rect_filled(box, fill, Rounding{});
      column.painter().rect_stroke(box, border, Rounding{}, 1.0f);
      const Color32 ink = column.style().visuals.text;
      for (const auto& [r, sign, hovered] :
           {std::tuple{up.rect, -1.0f, up.hovered}, std::tuple{down.rect, 1.0f, down.hovered}}) {
        // Painted over the box but under the triangle, so the arrow stays readable while the
        // pointer is on it.
        if (hovered) column.painter().rect_filled(r, border, Rounding{});
        const Vec2 c = r.center();
        // The sign is -1 for up and 1 for down. For up, the base lies 1.75 below the centre and
        // the tip 2.25 above it, which gives a triangle 7 wide and 4 high.
        const std::array<Vec2, 3> tri{Vec2{c.x - 3.5f, c.y - sign * 1.75f}, Vec2{c.x + 3.5f, c.y - sign * 1.75f},
                                      Vec2{c.x, c.y + sign * 2.25f}};
        column.painter().convex_filled(tri, ink);
      }
    }
    return frame.steps;
  });
}

// The Up and Down presses of the focused size field: from the frame's
// input, or, when the caller has none, from the toolkit's keyboard.
int size_arrow_steps(const input::InputSnapshot& frame_input) {
  // A copy, so that presses from the toolkit can be added without changing the caller's input.
  input::InputSnapshot keys = frame_input;
  // The toolkit is asked only when the frame brought no keys at all; otherwise one press could be
  // counted twice.
  if (keys.keys.empty() && ImGui::GetCurrentContext() != nullptr) {
    const ImGuiIO& io = ImGui::GetIO();
    // Arrows pressed together with a modifier are left alone, since they may belong to a shortcut.
    const bool plain = !io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper;
    if (plain && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow))) keys.keys.push_back({input::Key::up});
    if (plain && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow))) keys.keys.push_back({input::Key::down});
  }
  return take_size_arrow_steps(keys);
}

// The slider over `bulge` within ±limit (at least ±0.001); true when moved.
// With `snap`, a drag that comes near 0 lands on the straight baseline.
bool curve_bulge_slider(Region& ui, float& bulge, int decimals, float limit, std::string_view control,
                        bool snap) {
  // The space is taken before the check for ImGui below, so the layout is the same when no slider
  // can be drawn.
  const Rect place = ui.allocate_space({std::max(ui.available_width(), 1.0f), ui.style().spacing.interact_height});
  Response r;
  r.rect = place;
  note_control(control, r);
  if (ImGui::GetCurrentContext() == nullptr || ImGui::GetCurrentWindow() == nullptr) return false;
  // ImGui keeps a cursor of its own, so it has to be moved to the place that the region has just
  // reserved.
  ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
  ImGui::SetNextItemWidth(place.width());
  // The slider shows as many decimals as the number fields do: 3 gives "%.3f".
  const std::string format = "%." + std::to_string(decimals) + "f";
  // ImGui hides a label that starts with ## but still uses it as the identity, so two sliders in
  // one window need different control names.
  const std::string id = "##" + std::string(control);
  const float reach = curve_bulge_reach(limit);
  bool moved = ImGui::SliderFloat(id.c_str(), &bulge, -reach, reach, format.c_str());
  // Snapping is tied to the drag. A small bend that was set in another way is not flattened just
  // because the panel is shown.
  if (snap && ImGui::IsItemActive()) {
    const float snapped = snap_curve_bulge(bulge, reach);
    // A snap that alters the value counts as a move too, or the caller would not store the snapped
    // number.
    moved = moved || snapped != bulge;
    bulge = snapped;
  }
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return moved;
}

// Alignment buttons and the Bold and Italic toggles; the chosen alignment.
// A toggle whose face the font lacks is disabled and says so on hover, and
// is switched off: Bold needs a bold or bold-italic face, Italic the face
// that goes with the current Bold (bold-italic or italic).
std::optional<TextAlignment> style_row(Region& ui, TextAlignment alignment, bool& bold, bool& italic,
                                       const core::fonts::FontType& font) {
  const core::fonts::StyleSupport faces = core::fonts::FontManager::style_support_for(font);
  const bool bold_face = faces.has_bold || faces.has_bold_italic;
  // Asks with the current value of bold at each call, so a click on Bold counts for the Italic
  // button later in the same frame.
  const auto italic_face = [&] { return bold ? faces.has_bold_italic : faces.has_italic; };
  std::optional<TextAlignment> chosen;
  const auto alignment_buttons = [&](Region& row) {
    const std::pair<TextAlignment, const char*> kinds[] = {
        {TextAlignment::Left, "Left Align"}, {TextAlignment::Center, "Center Align"}, {TextAlignment::Right, "Right Align"}};
    // The icon number follows the order of the array above, so reordering the entries also changes
    // which icon each alignment gets.
    int kind = 0;
    for (const auto& [value, tip] : kinds) {
      Response b = alignment_icon_button(row, alignment == value, kind++, tip);
      if (b.clicked) chosen = value;
    }
  };
  const auto switches = [&](Region& row) {
    Response b = sidebar_toggle_button(row, bold ? "Bold \u2713" : "Bold", bold_face);
    if (!bold_face) row.show_hover_text(b, "This font has no bold face installed");
    note_control("text_style_bold", b);
    if (b.clicked && bold_face) bold = !bold;
    const bool can_italic = italic_face();
    Response i = sidebar_toggle_button(row, italic ? "Italic \u2713" : "Italic", can_italic);
    if (!can_italic) row.show_hover_text(i, "This font has no italic face installed");
    note_control("text_style_italic", i);
    if (i.clicked && can_italic) italic = !italic;
  };
  const float label_points = widgets::Button{}.text_points;
  // The captions are measured at the size a button uses by default. If they do not fit beside the
  // alignment buttons, the switches go on a second row.
  if (text_style_row_fits(widgets::text_width("Bold", label_points), widgets::text_width("Italic", label_points),
                          ui.available_width())) {
    ui.horizontal([&](Region& row) {
      alignment_buttons(row);
      row.add_space(8.0f);
      switches(row);
    });
  } else {
    ui.horizontal(alignment_buttons);
    ui.horizontal(switches);
  }
  // Bold must be settled before Italic. For a font with an italic face alone and both switches on,
  // Bold goes off first and Italic stays; the other way round, Italic would be tested against the
  // missing bold-italic face and lost.
  if (!bold_face) bold = false;
  if (!italic_face()) italic = false;
  return chosen;
}

// The message of the Around-shape tab without a path.
void host_hint(Region& ui, UiMemory& memory, const std::vector<core::drawing::Shape>& shapes,
               std::optional<std::size_t>& host) {
  // Also hands the chosen shape back to the caller, which enables Apply with it. The memory slot
  // is left as it was.
  host = memory.get_or<std::optional<std::size_t>>(slots::text_wrap_host, std::nullopt);
  // The stored index may be older than the shape list. If shapes were removed since, it can point
  // past the end and must count as no choice.
  if (host && *host >= shapes.size()) host.reset();
  if (host) weak(ui, shapes[*host].name + " chosen. Click Apply to curve the text around it.");
  else weak(ui, "Click a curved shape on the canvas to curve the text around, then click Apply.");
}

}  // namespace

// Shows the draft's panel and returns the result of create_text_from_draft when Create was
// clicked, otherwise false. Without a draft just the heading is drawn.
bool show_text_creation_menu(Region& ui, UiMemory& memory, std::optional<TextDraftState>& draft,
                             core::project_store::Project& project, const TextPanelFrame& frame) {
  panel_heading(ui, "New Text");
  ui.add_space(kPanelGap);
  if (!draft) return false;
  TextDraftState& d = *draft;
  const int decimals = decimals_of(project);
  const std::string unit(unit_label(project.unit));
  // The centre of a placed draft is derived from its anchor. It is worked out before the panel is
  // drawn, so the Position fields show where the text is after the last frame's changes.
  if (d.anchored) d.center = world_center_for_text_draft(d);

  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Text Content");
    weak(group, "Click the canvas to place the text cursor, then type.");
    note_control("new_text_content", show_new_text_content_field(group, memory, d, 3));
    if (const std::string note = text_cap_note(d.text); !note.empty()) weak(group, note);
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Font");
    const bool loading = font_discovery_frame(memory);
    show_pill_font_combobox(group, memory, std::max(group.available_width(), 1.0f), "font_selector", d.font,
                            FontPickerTarget::new_text(), loading, frame.input);
    group.add_space(4.0f);
    captioned_row(group, "Font Size (" + unit + "):", [&](Region& row, float width) {
      // The spinner shares the row, so its width and one gap are taken off the field. A negative
      // result is harmless, as number_text_field raises it to 1.
      const Response field =
          tracked_field(row, memory, slots::new_text_font_size_field, d.size, decimals, FieldRule::at_least_0_1, true,
                        width - kSpinnerWidth - row.spacing().x, "text_font_size_input");
      int steps = spinner(row, memory, slots::new_text_size_spinner, frame.now);
      // The arrow keys count only while the size field has the keyboard, and they add to the
      // spinner's steps: one of each in the same direction moves the size by two steps.
      if (field.focused) steps += size_arrow_steps(frame.input);
      if (steps != 0) d.size = step_font_size(d.size, font_size_step(project.unit), steps);
    });
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Style");
    strong(group, "Alignment");
    if (const std::optional<TextAlignment> chosen = style_row(group, d.alignment, d.bold, d.italic, d.font)) {
      d.alignment = *chosen;
      // The alignment has just changed, so the centre worked out at the top of the panel no longer
      // fits and would be a frame late in the Position fields.
      if (d.anchored) d.center = world_center_for_text_draft(d);
    }
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Spacing");
    two_columns(
        group, "Letter (" + unit + "):", "Line Height:",
        [&](Region& col, float width) {
          tracked_field(col, memory, slots::new_text_letter_spacing_field, d.letter_spacing, decimals,
                        FieldRule::any, true, width, "text_letter_spacing_input");
        },
        [&](Region& col, float width) {
          // Line height is a factor and not a length, so it has a fixed 2 decimals and no unit in
          // its caption.
          tracked_field(col, memory, slots::new_text_line_height_field, d.line_height, 2, FieldRule::at_least_0_1,
                        true, width, "text_line_height_input");
        });
  });
  ui.add_space(kPanelGap);
  bool picking = false;
  // The click is noted inside the group and carried out after it, so the group is drawn to its end
  // from one state of the draft.
  std::optional<std::size_t> apply_host;
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Curve");
    bool curved = d.curved;
    if (labeled_switch(group, "Curve text", curved)) set_draft_curved(d, curved);
    // Reads the draft again instead of the local copy, because set_draft_curved decides what the
    // switch leads to.
    if (!d.curved) return;
    bool around = memory.get_or(slots::new_text_curve_tab.below(slots::new_text_panel), false);
    if (const std::optional<bool> first = sidebar_two_option_tab_bar(group, !around, "Manual", "Around shape")) {
      // The tab bar answers whether its first option was chosen. Manual comes first, so Around
      // shape is the opposite; no answer means the tab stays as it is.
      around = !*first;
      memory.set(slots::new_text_curve_tab.below(slots::new_text_panel), around);
    }
    if (around && !d.curve_path) {
      // Set while the panel is waiting for a shape, which is the case on the Around shape tab
      // until the draft has a path.
      picking = true;
      std::optional<std::size_t> host;
      host_hint(group, memory, project.drawing().shapes(), host);
      Response apply = primary_button(group, "Apply").with_enabled(host.has_value()).add(group);
      note_control("new_text_wrap_apply", apply);
      if (apply.clicked && host) apply_host = host;
    } else if (around) {
      if (const std::optional<bool> inside = sidebar_two_option_tab_bar(group, d.curve_path->flipped, "Inside", "Outside")) {
        d.curve_path->flipped = *inside;
      }
      label(group, "Position along shape:");
      // Without a path length the travel is 0, and the slider falls back to its smallest range of
      // ±0.001.
      const float travel = wrap_travel(draft_geometry(d)).value_or(0.0f);
      curve_bulge_slider(group, d.curve_path_start, decimals, travel, "new_text_path_start", false);
      weak(group, "Slides the text around the shape.");
      if (pill_button(group, "Remove from shape").add(group).clicked) unwrap_draft(memory, slots::new_text_panel, d);
    } else if (d.curve_path) {
      // A path and a bulge set by hand exclude each other, so the Manual tab shows this message in
      // place of the slider.
      weak(group, "This text follows a shape. Remove it from the shape to bend it by hand.");
    } else {
      // Worked out anew in each frame, since the range depends on the text, the font and the size,
      // which may have been edited further up.
      const float limit = curve_bulge_limit_for_text(d.text, d.font, d.alignment, d.bold, d.italic, d.size,
                                                     d.letter_spacing, text_draft_width(d));
      curve_bulge_slider(group, d.curve_bulge, decimals, limit, "new_text_bulge", true);
      weak(group, "Single line only. Centre is straight text.");
    }
  });
  if (apply_host) wrap_draft_around_host(memory, d, project.drawing().shapes(), *apply_host);
  // The slot is stamped with the frame number for as long as a shape is being picked. In the frame
  // of a click on Apply neither branch runs; in a later frame a draft that has its path is no
  // longer picking, and the slot is removed.
  if (picking && !apply_host) memory.set<std::uint64_t>(slots::text_wrap_picking, frame.frame_number);
  else if (!picking) memory.remove(slots::text_wrap_picking);
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Position");
    // One function for both coordinates: axis 0 is X and 1 is Y. The typed text goes through
    // apply_draft_center_text with the draft, since the centre of a placed text is tied to its
    // anchor.
    const auto center_field = [&](Region& col, float width, int axis, Id key, std::string_view control) {
      std::string text = draft_center_field_text(memory, key, d, axis, decimals);
      if (number_text_field(col, text, width, control, true).changed) {
        apply_draft_center_text(memory, key, d, axis, text);
      }
    };
    two_columns(
        group, "X (" + unit + "):", "Y (" + unit + "):",
        [&](Region& col, float width) {
          center_field(col, width, 0, slots::new_text_center_x_field, "text_center_x_input");
        },
        [&](Region& col, float width) {
          center_field(col, width, 1, slots::new_text_center_y_field, "text_center_y_input");
        });
    captioned_row(group, "Rotation (\u00b0):", [&](Region& row, float width) {
      tracked_field(row, memory, slots::new_text_rotation_field, d.rotation, 1, FieldRule::any, true, width,
                    "text_rotation_input");
    });
  });
  ui.add_space(kPanelGap);
  // Asked after the fields above have been handled, so an edit in this frame already decides
  // whether Create is enabled.
  const CreateTextState state = create_text_state(d);
  bool created = false;
  bool cancelled = false;
  ui.horizontal([&](Region& row) {
    Response cancel = add_cancel_button(row, "Cancel");
    note_control("new_text_cancel", cancel);
    Response create = primary_button(row, "Create Text").with_enabled(state.enabled).add(row);
    row.request_cursor(create, CursorShape::pointing_hand);
    note_control("new_text_create", create);
    cancelled = cancel.clicked;
    created = create.clicked && state.enabled;
  });
  if (!state.enabled) weak(ui, state.hint);
  // Cancel is looked at first and returns. Both calls get the optional itself and may empty it, so
  // d must not be used after either of them.
  if (cancelled) {
    cancel_text_draft(memory, draft);
    return false;
  }
  if (created) return create_text_from_draft(memory, project, draft);
  return false;
}

// Shows the panel for the text at index and returns true when the drawing was changed in this
// frame. Edits that reach nothing but the memory slots or the live preview do not count.
bool show_edit_text(Region& ui, project_screen::FrameState& state, std::size_t index, const TextPanelFrame& frame) {
  UiMemory& memory = state.memory;
  core::project_store::Project& project = state.store.project;
  const auto& shapes = project.drawing().shapes();
  // The index comes from outside and may be out of date. The range is tested first, because the
  // type test would otherwise read past the end.
  if (index >= shapes.size() || !std::holds_alternative<Text>(shapes[index].geometry)) return false;
  const int decimals = decimals_of(project);
  const std::string unit(unit_label(project.unit));
  const auto edit_mode_key = right_column::edit_mode_key();
  panel_heading(ui, "Edit Text");
  ui.add_space(6.0f);
  // The slots are filled anew when editing begins or when this shape has none yet. In other frames
  // they are kept, so half-typed numbers survive, and follow_outside_text_edits gets the shape to
  // compare with.
  if (frame.begin_editing || !has_text_edit_buffers(memory, index)) {
    shape_panels::reload_text_edit(memory, index, shapes[index], decimals);
  } else {
    shape_panels::follow_outside_text_edits(memory, index, std::get<Text>(shapes[index].geometry), decimals);
  }
  // A copy of the text as it was before this frame's edits, used as the fallback for empty slots.
  // Code further down that needs the present state reads the project again.
  const Text shape = std::get<Text>(shapes[index].geometry);
  bool changed = false;

  const auto text_of = [&](const ui_memory::Slot<std::string>& field) { return memory.get_or(field.at(index), {}); };
  // Writes the typed text to its slot and leaves the project alone. The size field is the one
  // whose caller then applies the number itself.
  const auto edit_text_field = [&](Region& row, const ui_memory::Slot<std::string>& field, float width,
                                   std::string_view control) {
    std::string text = text_of(field);
    const Response r = number_text_field(row, text, width, control, true);
    if (r.changed) memory.set(field.at(index), text);
    return r;
  };

  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Name");
    std::string name = text_of(slots::text_name);
    if (shape_menu_text_edit_singleline_inner(group, name, false, "text_name").changed) {
      memory.set<std::string>(slots::text_name.at(index), name);
    }
    group.add_space(8.0f);
    strong(group, "Text Content");
    std::string content = text_of(slots::text_content);
    const Response r = shape_menu_text_multiline(group, content, 3);
    note_control("text_content", r);
    if (r.changed) {
      // The cap comes before storing, so the slot, the live preview and the note below get the
      // same shortened text.
      cap_text_characters(content);
      memory.set<std::string>(slots::text_content.at(index), content);
      edit_text_live::set_text(memory, index, content);
    }
    if (const std::string note = text_cap_note(content); !note.empty()) weak(group, note);
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Font");
    const bool loading = font_discovery_frame(memory);
    core::fonts::FontType font =
        memory.get_or<core::fonts::FontType>(slots::text_font_type.at(index), shape.font_type);
    const FontPickerFrame picked =
        show_pill_font_combobox(group, memory, std::max(group.available_width(), 1.0f),
                                "font_selector_edit_" + std::to_string(index), font,
                                FontPickerTarget::edit_shape(index), loading, frame.input);
    // The call stands before the || so that an earlier change in this frame cannot keep it from
    // running.
    if (picked.chosen) changed = apply_edit_text_font(memory, project, index, font) || changed;
    group.add_space(4.0f);
    captioned_row(group, "Font Size (" + unit + "):", [&](Region& row, float width) {
      const Response field =
          edit_text_field(row, slots::text_font_size, width - kSpinnerWidth - row.spacing().x, "text_font_size");
      int steps = spinner(row, memory, slots::text_size_spinner_edit.at(index), frame.now);
      if (field.focused) steps += size_arrow_steps(frame.input);
      // Read from the project again, since choosing a font just above may already have altered the
      // shape.
      const float current = std::get<Text>(project.drawing().shapes()[index].geometry).font_size;
      std::optional<float> size;
      if (steps != 0) size = step_font_size(current, font_size_step(project.unit), steps);
      // Typed text is looked at after the steps and wins if both happen in one frame. A number
      // below 0.1, such as 0.05, or text that is no number sets no size, so the shape keeps its
      // own.
      if (field.changed) {
        const auto typed = number_text::read_trimmed_number(text_of(slots::text_font_size));
        if (typed && std::isfinite(*typed) && *typed >= 0.1f) size = *typed;
      }
      // Changes that follow each other form one run. Typing 25 first gives 2 and then 25; the
      // first starts the run, and the second is passed on with merge set.
      if (size && *size != current) {
        const bool merge = shape_panels::font_size_run_going_on(memory, index);
        if (apply_edit_text_font_size(memory, project, index, merge, *size)) {
          changed = true;
          shape_panels::set_font_size_run(memory, index, true);
        }
        // After a step the field has to show the new size. Typed text is left as written, so an
        // unfinished number is not reformatted under the cursor.
        if (steps != 0) memory.set<std::string>(slots::text_font_size.at(index), format_coord(*size, decimals));
      } else if (!field.focused && !memory.contains(slots::text_size_spinner_edit.at(index))) {
        // Neither the field nor its arrows are in use: the run has ended.
        shape_panels::set_font_size_run(memory, index, false);
      }
    });
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Style");
    strong(group, "Alignment");
    const TextAlignment alignment =
        memory.get_or<TextAlignment>(slots::text_alignment.at(index), shape.alignment);
    bool bold = memory.get_or<bool>(slots::text_bold.at(index), shape.bold);
    bool italic = memory.get_or<bool>(slots::text_italic.at(index), shape.italic);
    // style_row can switch a style off without a click when the font lacks the face. Comparing
    // with the earlier value catches that case as well.
    const bool was_bold = bold;
    const bool was_italic = italic;
    const core::fonts::FontType font =
        memory.get_or<core::fonts::FontType>(slots::text_font_type.at(index), shape.font_type);
    const std::optional<TextAlignment> chosen = style_row(group, alignment, bold, italic, font);
    if (bold != was_bold) memory.set<bool>(slots::text_bold.at(index), bold);
    if (italic != was_italic) memory.set<bool>(slots::text_italic.at(index), italic);
    if (chosen) changed = apply_edit_text_alignment(memory, project, index, *chosen) || changed;
  });
  ui.add_space(kPanelGap);
  // Read once, ahead of both groups that use it. Turning the switch in the Curve group therefore
  // affects the Line Height field from the next frame on.
  const bool curved_now = memory.get_or<bool>(slots::text_curved.at(index), shape.curved);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Spacing");
    two_columns(
        group, "Letter (" + unit + "):", "Line Height:",
        [&](Region& col, float width) {
          edit_text_field(col, slots::text_letter_spacing, width, "text_letter_spacing");
        },
        [&](Region& col, float width) {
          // The extra scope keeps the disabled state to this one field.
          col.scope([&](Region& cell) {
            cell.set_enabled(!curved_now);
            edit_text_field(cell, slots::text_line_height, width, "text_line_height");
          });
        });
    if (curved_now) {
      group.add_space(4.0f);
      weak(group, "Line height applies to straight text only.");
    }
  });
  ui.add_space(kPanelGap);
  bool picking = false;
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Curve");
    bool curved = curved_now;
    if (labeled_switch(group, "Curve text", curved)) set_edit_text_curved(memory, index, curved);
    // Uses the value the switch has just given, so turning the curve off hides the controls in the
    // same frame.
    if (!curved) return;
    const Text now_shape = std::get<Text>(project.drawing().shapes()[index].geometry);
    // Until a tab has been chosen for this shape, a text that already follows a path opens on
    // Around shape and others open on Manual.
    bool around = memory.get_or<bool>(slots::text_curve_tab.at(index), now_shape.curve_path.has_value());
    if (const std::optional<bool> first = sidebar_two_option_tab_bar(group, !around, "Manual", "Around shape")) {
      around = !*first;
      memory.set<bool>(slots::text_curve_tab.at(index), around);
    }
    if (around && now_shape.curve_path) {
      weak(group, "This text follows a shape. Remove it from the shape to bend it by hand.");
      label(group, "Position along shape (" + unit + "):");
      float start = memory.get_or<float>(slots::text_curve_path_start.at(index), now_shape.curve_path_start);
      const float travel = wrap_travel(now_shape).value_or(0.0f);
      if (curve_bulge_slider(group, start, decimals, travel, "text_path_start", false)) {
        // Stored twice: the slot keeps the value for the panel, and the live edit passes it on
        // while the project is still unchanged.
        memory.set<float>(slots::text_curve_path_start.at(index), start);
        edit_text_live::set_curve_path_start(memory, index, start);
      }
      const bool flipped = memory.get_or<bool>(slots::text_curve_path_flipped.at(index), false);
      if (const std::optional<bool> inside = sidebar_two_option_tab_bar(group, !flipped, "Inside", "Outside")) {
        memory.set<bool>(slots::text_curve_path_flipped.at(index), !*inside);
        edit_text_live::set_curve_path_flipped(memory, index, !*inside);
      }
      weak(group, "Slides the text around the shape.");
      if (pill_button(group, "Remove from shape").add(group).clicked) {
        changed = remove_edit_text_from_shape(memory, project, index) || changed;
      }
    } else if (around) {
      picking = true;
      std::optional<std::size_t> host;
      host_hint(group, memory, project.drawing().shapes(), host);
      Response apply = primary_button(group, "Apply").with_enabled(host.has_value()).add(group);
      note_control("text_wrap_apply", apply);
      const auto wrap = [&] { return wrap_text_around(project.drawing(), index, *host, project.undo_manager()); };
      // The host is tested before the wrap runs, because the lambda reads it without asking. The
      // change goes through edit_project, marked as one that concerns toolpaths.
      if (apply.clicked && host && project_screen::edit_project(state, project_screen::Changed::toolpaths, wrap)) {
        changed = true;
        const Text wrapped = std::get<Text>(project.drawing().shapes()[index].geometry);
        // Wrapping sets a start and a side on the shape. The slots must take them over, or the
        // controls would go on showing the values from before.
        memory.set<float>(slots::text_curve_path_start.at(index), wrapped.curve_path_start);
        memory.set<bool>(slots::text_curve_path_flipped.at(index),
                         wrapped.curve_path && wrapped.curve_path->flipped);
        // The pick is finished, so its slots and the live edits are dropped, and the text becomes
        // the only selected shape. Clearing picking keeps the code after the group from setting
        // the slot again.
        memory.remove(slots::text_wrap_picking);
        memory.remove(slots::text_wrap_host);
        edit_text_live::clear(memory);
        memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {index});
        picking = false;
      }
    } else {
      label(group, "Bulge (" + unit + "):");
      // The range must fit the size and spacing now in the panel, which may not be in the project
      // yet. They are put into a temporary draft so that text_draft_width can measure the line as
      // it does for a new text.
      const TextEditValues v = text_edit_values(memory, index, now_shape);
      TextDraftState laid_out;
      laid_out.text = text_of(slots::text_content);
      laid_out.font = now_shape.font_type;
      laid_out.alignment = now_shape.alignment;
      laid_out.bold = now_shape.bold;
      laid_out.italic = now_shape.italic;
      laid_out.size = v.font_size;
      laid_out.letter_spacing = v.letter_spacing;
      laid_out.line_height = 1.0f;
      const float limit = curve_bulge_limit_for_text(laid_out.text, laid_out.font, laid_out.alignment, laid_out.bold,
                                                     laid_out.italic, laid_out.size, laid_out.letter_spacing,
                                                     text_draft_width(laid_out));
      float bulge = memory.get_or<float>(slots::text_curve_bulge.at(index), now_shape.curve_bulge);
      if (curve_bulge_slider(group, bulge, decimals, limit, "text_bulge", true)) {
        memory.set<float>(slots::text_curve_bulge.at(index), bulge);
        edit_text_live::set_curve_bulge(memory, index, bulge);
      } else {
        // When the slider did not move, the slot follows the live bulge, so dragging the handle on
        // the canvas moves the slider along.
        resync_edit_bulge(memory, index, edit_text_live::live_curve_bulge(memory, index, now_shape.curve_bulge));
      }
      weak(group, "Centre is straight. Drag the handle on canvas to adjust too.");
    }
  });
  // The slot lasts as long as the tab waits for a shape and carries the latest frame number. In
  // any other state of the panel it is removed.
  if (picking) memory.set<std::uint64_t>(slots::text_wrap_picking, frame.frame_number);
  else memory.remove(slots::text_wrap_picking);
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Position");
    two_columns(
        group, "X (" + unit + "):", "Y (" + unit + "):",
        [&](Region& col, float width) { edit_text_field(col, slots::text_center_x, width, "text_center_x"); },
        [&](Region& col, float width) { edit_text_field(col, slots::text_center_y, width, "text_center_y"); });
    captioned_row(group, "Rotation (\u00b0):", [&](Region& row, float width) {
      edit_text_field(row, slots::text_rotation, width, "text_rotation");
    });
  });
  ui.add_space(kPanelGap);
  // The clicks are kept until the row is finished, because updating or deleting may change the
  // very shape the panel was drawn from.
  bool update = false;
  bool remove = false;
  ui.horizontal([&](Region& row) {
    Response u = primary_button(row, "Update Text").add(row);
    row.request_cursor(u, CursorShape::pointing_hand);
    note_control("text_update", u);
    Response d = add_danger_button(row, "Delete");
    note_control("text_delete", d);
    update = u.clicked;
    remove = d.clicked;
  });
  ui.add_space(8.0f);
  // The update runs before the ||, and a false result from it does not hide a change made earlier
  // in the frame.
  if (update) return shape_panels::update_text(state, index, edit_mode_key) || changed;
  if (remove) {
    // After this the index may name another shape or none, so the function returns without
    // touching the shape again.
    shape_panels::delete_text(state, index, edit_mode_key);
    return true;
  }
  return changed;
}

}  // namespace app::drawing_ops
