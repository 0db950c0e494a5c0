/*
 * Draws the Nest Parts panel afresh each frame from a draft kept in UiMemory. The draft is copied
 * out, the selection is merged and step_nest_panel runs once; the groups then show that step's
 * result while their widgets edit the local draft. An edit made while drawing therefore reaches
 * the planner on the next frame. The footer decides how the frame ends: applying the plan, closing
 * the panel, or storing the draft for the next frame.
 */
#include "app/ui/drawing_ops/nest_menu.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/theme/theme_style.hpp"
#include "app/ui/drawing_ops/nest_art.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawing_ops {

using namespace app::widgets;
using ui_memory::Id;

namespace {

constexpr float kBoxGap = 6.0f;
constexpr float kPoints = 13.0f;

void hint(Region& ui, std::string_view text) {
  LabelStyle style;
  style.points = ui.style().text.small;
  style.color = theme::weak_text_color(ui.dark());
  style.wrap = true;
  label(ui, text, style);
}

void wrapped(Region& ui, std::string_view text) {
  LabelStyle style;
  style.wrap = true;
  label(ui, text, style);
}

// Three quarters of a ring, turning with the frame clock.
void spinner(Region& ui, NestClock::time_point now) {
  // Space is taken before the visibility test, so the row keeps its layout when the spinner is
  // scrolled out of view.
  Response r = ui.allocate({16.0f, 16.0f}, Sense::hover);
  if (!ui.is_visible(r.rect)) return;
  const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
  // The angle grows by 6 radians a second, a turn in about 1.05 seconds. The wrap to one turn is
  // done in double, because a clock reading narrowed to float first could lose the fraction that
  // makes the motion smooth.
  const float start = static_cast<float>(std::fmod(seconds * 6.0, 2.0 * std::numbers::pi));
  std::vector<Vec2> arc;
  for (int k = 0; k <= 18; ++k) {
    // Steps of 1.5π / 18 are 15 degrees, so k = 18 ends 270 degrees after the start.
    const float a = start + static_cast<float>(k) * 1.5f * std::numbers::pi_v<float> / 18.0f;
    arc.push_back(r.rect.center() + Vec2{6.0f * std::cos(a), 6.0f * std::sin(a)});
  }
  ui.painter().polyline(arc, theme::accent_color(ui.dark()), 2.0f, false);
}

// Label, an 80 × 24 field and the unit; the label carries the tooltip.
void spacing_row(Region& row, std::string_view text, std::string& value, std::string_view unit,
                 std::string_view tooltip, std::string_view control, float label_width) {
  // The name is painted by hand into a box of the given width, so that rows given the same width
  // line up their fields. Text 14 points high starts 5 points below the top of the 24-point box.
  Response name = row.allocate({label_width, 24.0f}, Sense::hover);
  row.show_hover_text(name, std::string(tooltip));
  if (row.is_visible(name.rect)) {
    const float text_h = text_size(text, kPoints).y;
    row.painter().text({name.rect.min.x, name.rect.center().y - text_h / 2.0f}, kPoints, row.style().visuals.text, text);
  }
  const Response field = shape_menu_text_edit_sized_with_hint(row, {80.0f, 24.0f}, value);
  note_control(control, field);
  if (!unit.empty()) label(row, unit);
}

template <class Body>
void group(Region& ui, Body&& body) {
  // Pinning the minimum and maximum to the same width makes a group span the room offered,
  // whatever its content.
  sidebar_group(ui, [&](Region& inner) {
    const float width = inner.available_width();
    inner.set_min_width(width);
    inner.set_max_width(width);
    body(inner);
  });
}

}  // namespace

bool show_nest_menu(Region& ui, core::project_store::ProjectStore& store, toolpath_sync::ToolpathStore& toolpaths,
                    ui_memory::UiMemory& memory, std::optional<std::size_t> selected_shape,
                    NestClock::time_point now) {
  // The stored draft doubles as the open flag: without one the panel draws nothing.
  std::optional<NestDraft> stored = memory.get<NestDraft>(slots::nest_panel_draft);
  if (!stored) return false;
  // The widgets below change only this local draft, so each way out from here on has to write it
  // back to memory or the frame's edits are lost.
  NestDraft draft = std::move(*stored);
  core::project_store::Project& project = store.project;
  const std::string unit(core_types::units::short_name(project.unit));

  panel_heading(ui, "Nest Parts");
  ui.add_space(kPanelGap);

  IndexList selection =
      memory.get_or<IndexList>(slots::canvas_selected_indices, IndexList{});
  // The single selected shape may also be in the canvas list. Sorting comes first because
  // std::unique drops only neighbouring equals: {4, 1} plus 4 becomes {1, 4, 4}, then {1, 4}.
  if (selected_shape) selection.push_back(*selected_shape);
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());

  const NestFrame frame = step_nest_panel(draft, project, selection, now);
  // Frames must keep coming while a plan is being worked out, both to collect the result and to
  // turn the spinner, even if the user touches nothing.
  if (frame.busy) repaint_signal::request_repaint();
  // Dereferenced before error or ready is looked at, so the step must supply a plan object in
  // every state.
  const NestPlan& plan = *frame.plan;

  // Preview.
  group(ui, [&](Region& g) {
    section_heading(g, "Preview");
    layout_preview(g, plan, frame.key.sheet, frame.inputs.margin);
    g.add_space(4.0f);
    // The states are tried in order: error, progress, not ready, ready. The returns leave only
    // this group's lambda; the rest of the panel is still drawn.
    if (frame.error) {
      wrapped(g, "\u26a0 " + *frame.error);
      return;
    }
    if (frame.progress_shown) {
      g.horizontal([&](Region& row) {
        spinner(row, now);
        label(row, "Planning the nest\u2026");
      });
      return;
    }
    if (!frame.ready) {
      // A run too young to show progress falls through to here as well, and stays silent so that
      // short runs don't flash a message.
      if (!frame.busy) hint(g, "Nothing to nest yet.");
      return;
    }
    wrapped(g, nest_fit_text(frame, frame.inputs.copies));
    if (offers_new_sheets(draft, plan)) {
      g.add_space(4.0f);
      checkbox(g, "Put parts that don't fit on new sheets", draft.new_sheets,
               "Adds sheets the size of this one after the last sheet and nests the parts left over onto them, "
               "with their toolpaths. This sheet stays the one you're on.",
               "nest_new_sheets");
      if (draft.new_sheets && !plan.sheet_placements.empty()) {
        if (const std::optional<std::string> added = added_sheets_text(plan)) wrapped(g, *added);
        // The limit is spelled out in the text, so it has to be changed together with
        // kMaxAddedSheets.
        if (plan.sheet_placements.size() >= kMaxAddedSheets) hint(g, "A nest adds at most 50 sheets.");
        hint(g, "The preview shows this sheet. Undo here brings the parts back; the new sheets stay until you "
                "delete them.");
      }
    }
    for (const std::string& warning : leftover_warnings(plan)) wrapped(g, warning);
    if (frame.inputs.copies >= 2) hint(g, "Copies are added to the same toolpaths as their part.");
  });
  ui.add_space(kPanelGap);

  // Parts.
  group(ui, [&](Region& g) {
    section_heading(g, "Parts");
    // An estimate of the width both radios need side by side: the two texts, 24 + 12 + 8 = 44
    // points, and two item spacings. With texts of 90 and 60 and a spacing of 8 that is 210.
    const float both = 4.0f * 6.0f + 2.0f * kBoxGap + text_width("Selected shapes", kPoints) +
                       text_width("All shapes", kPoints) + 8.0f + 2.0f * g.spacing().x;
    // The second radio reads the draft after the first may have changed it, so choosing "Selected
    // shapes" clears "All shapes" in the same frame.
    auto radios = [&](Region& r) {
      if (radio_option(r, "Selected shapes", !draft.all_shapes, "nest_parts_selected")) draft.all_shapes = false;
      if (radio_option(r, "All shapes", draft.all_shapes, "nest_parts_all")) draft.all_shapes = true;
    };
    if (both <= g.available_width()) {
      g.horizontal(radios);
    } else {
      radios(g);
    }
    const std::string count = parts_text(frame);
    wrapped(g, count);
    if (!frame.candidates.empty()) hint(g, "Groups, and shapes inside another shape (such as holes), move with their part.");
    // Hidden when all shapes are nested, but the draft keeps the choice for when the user switches
    // back.
    if (!draft.all_shapes) {
      checkbox(g, "Keep clear of other shapes", draft.keep_clear,
               "Shapes you aren't nesting stay where they are, and parts go round them with the gap kept. Turn off "
               "to ignore them.",
               "nest_keep_clear");
    }
  });
  ui.add_space(kPanelGap);

  // Method.
  group(ui, [&](Region& g) {
    section_heading(g, "Method");
    method_cards(g, draft.true_shape);
    if (draft.true_shape) {
      g.add_space(4.0f);
      checkbox(g, "Place small parts inside holes", draft.parts_in_holes,
               "Small parts may go in the holes of larger ones, such as the waste from a frame's window.",
               "nest_parts_in_holes");
      if (draft.parts_in_holes) {
        hint(g, "Cut the parts inside a hole before the hole itself, so they aren't freed with the waste.");
      }
    } else if (draft.rotation == 3) {
      // Rotation 3, any angle, is offered with true shape only. Falling back to 2 here, ahead of
      // the rotation cards, keeps the draft from holding a choice that has no card.
      draft.rotation = 2;
    }
  });
  ui.add_space(kPanelGap);

  // Spacing.
  group(ui, [&](Region& g) {
    section_heading(g, "Spacing");
    spacing_diagram(g);
    g.add_space(4.0f);
    hint(g, material_text(project));
    const char* labels[] = {"Gap between parts:", "Edge margin:", "Copies of each part:"};
    float widest = 0.0f;
    for (const char* text : labels) widest = std::max(widest, text_width(text, kPoints));
    struct Row {
      const char* label;
      // Points into the draft, so typing in the field edits it directly.
      std::string* value;
      std::string_view unit;
      const char* tooltip;
      const char* control;
    };
    const Row rows[] = {
        {labels[0], &draft.gap_text, unit,
         "Clear space between parts. Make it at least the cutter's diameter, so the cuts round neighbouring parts "
         "don't meet.",
         "nest_gap"},
        {labels[1], &draft.margin_text, unit, "Clear space kept between the material's edges and any part.",
         "nest_margin"},
        {labels[2], &draft.copies_text, "", "How many of each part to place, the original included.", "nest_copies"},
    };
    // The rows share a label column only if the widest one fits. With a widest label of 130,
    // spacing 8 and a unit of 20 that takes 248 points: a group 260 wide gets the column, one 240
    // wide gives each label its own width.
    const bool in_grid = widest + 10.0f + 80.0f + g.spacing().x + text_width(unit, kPoints) <= g.available_width();
    for (const Row& row : rows) {
      g.horizontal([&](Region& line) {
        if (in_grid) line.set_item_spacing_x(10.0f);
        spacing_row(line, row.label, *row.value, row.unit, row.tooltip, row.control,
                    in_grid ? widest : text_width(row.label, kPoints));
      });
      // Corrects the layout's own spacing to a 4-point gap; a spacing of 6 gives -2, which pulls
      // the rows together.
      if (in_grid) g.add_space(4.0f - g.spacing().y);
    }
    // Judges the inputs as read by this frame's step, so the warning follows typing one frame
    // later.
    if (const std::optional<std::string> warning = spacing_warning(frame.inputs)) error_label(g, *warning);
  });
  ui.add_space(kPanelGap);

  // Rotation.
  group(ui, [&](Region& g) {
    section_heading(g, "Rotation");
    rotation_cards(g, draft.rotation, true, draft.true_shape);
  });
  ui.add_space(kPanelGap);

  // Start corner.
  group(ui, [&](Region& g) {
    section_heading(g, "Start corner");
    start_corner_picker(g, draft.start_corner);
    // Read after the picker, so a click changes the name in the same frame.
    label(g, corner_name(draft.start_corner));
    hint(g, "Click a corner of the sheet. Parts fill out from it.");
  });
  ui.add_space(kPanelGap);

  // Footer.
  bool nest = false;
  bool cancel = false;
  ui.horizontal([&](Region& row) {
    Response button = primary_button(row, "Nest").with_enabled(frame.nest_enabled).add(row);
    if (frame.nest_enabled) row.request_cursor(button, CursorShape::pointing_hand);
    if (test_state::recording()) {
      const Rect& r = button.rect;
      // The enabled state is recorded with the rectangle, so a test can tell a shut button from an
      // open one.
      test_state::note_control("nest_apply", {r.min.x, r.min.y, r.width(), r.height(), frame.nest_enabled});
    }
    nest = button.clicked && frame.nest_enabled;
    Response close = add_cancel_button(row, "Cancel");
    note_control("nest_cancel", close);
    cancel = close.clicked;
  });
  ui.add_space(kPanelGap);

  if (nest) {
    // nest_now is handed memory and not the draft, so this frame's edits are stored first. The
    // plan it applies is the one stepped at the top of the frame.
    memory.set(slots::nest_panel_draft, draft);
    const CentreShapeTurner turner;
    return nest_now(memory, store, toolpaths, frame, turner);
  }
  if (cancel) {
    memory.set(slots::nest_panel_draft, draft);
    close_nest_panel(memory);
    // Returning here matters: falling through to the last set would put the draft back and leave
    // the panel open.
    return false;
  }
  memory.set(slots::nest_panel_draft, std::move(draft));
  return false;
}

}  // namespace app::drawing_ops
