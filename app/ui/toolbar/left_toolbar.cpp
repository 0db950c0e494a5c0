/*
 * Draws the toolbar afresh each frame. show_left_toolbar gathers the frame state, services,
 * metrics and colours into one Toolbar and passes it by reference down a fixed path: group frames
 * a box, heading names it, group_body lays out the rows and tool_button draws and handles a single
 * button. A waiting tool is pressed before the buttons are drawn, while a click is handled at the
 * end of its own button, so a glyph shows a click's effect one frame later. Groups, rows and rules
 * come from the toolbar model; this code places, paints and hands clicks on.
 */
#include "app/ui/toolbar/left_toolbar.hpp"

#include <imgui.h>

#include <functional>
#include <string>

#include "app/model/shell/test_state.hpp"
#include "app/ui/toolbar/toolbar_glyphs.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/layout_helpers.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::toolbar_ui {

namespace {

using toolbar::GroupPlan;
using toolbar::LayoutMetrics;
using toolbar::ToolbarLayout;
using widgets::Direction;
using widgets::Margin;
using widgets::Region;
using widgets::Response;
using widgets::Sense;

// The frame and services are references, so a Toolbar must not outlive the call it is built in.
struct Toolbar {
  project_screen::FrameState& frame;
  toolbar::ToolbarServices& services;
  ToolbarLayout layout;
  LayoutMetrics metrics;
  ToolbarColors colors;
};

// The button model: a 30-point square that senses clicks, the pointing
// hand and the tooltip while hovered, the glyph, and on a click the
// button's rule, in this frame.
void tool_button(Region& region, Tool tool, Toolbar& bar) {
  // One string serves as both widget id and test state name, so changing it breaks look-ups by
  // name in the tests.
  const std::string control = "project_tool_" + std::string(toolbar::tool_name(tool));
  const bool on = toolbar::tool_is_on(tool, bar.frame);
  Response response =
      region.allocate({toolbar::kButtonSize, toolbar::kButtonSize}, Sense::click, region.make_id(control));
  region.request_cursor(response, widgets::CursorShape::pointing_hand);
  if (region.is_visible(response.rect)) {
    // The glyph stays inside its button.
    const widgets::Rect& b = response.rect;
    // Without an ImGui context there is no clip stack to push on. The flag is read once so that
    // the push and the pop stay paired.
    const bool clip = ImGui::GetCurrentContext() != nullptr;
    if (clip) ImGui::PushClipRect(ImVec2(b.min.x, b.min.y), ImVec2(b.max.x, b.max.y), true);
    paint_tool_glyph(region.painter(), tool, b, bar.colors, on);
    if (clip) ImGui::PopClipRect();
  }
  if (response.hovered) {
    const std::vector<std::string> lines = toolbar::tooltip_lines(tool, bar.frame.store.project.machine_type);
    widgets::show_tooltip_at_pointer(toolbar::tooltip_key(tool), [&](Region& tip) {
      for (const std::string& line : lines) widgets::label(tip, line);
    });
  }
  const widgets::Rect& r = response.rect;
  // Noted outside the visibility check, so a button scrolled out of view is reported too.
  test_state::note_control(control, {r.min.x, r.min.y, r.width(), r.height()});
  // Pressed last: the glyph and tooltip above were drawn from the state before the click, and
  // buttons further on in this frame already see the new state.
  if (response.clicked) toolbar::press(tool, bar.frame, bar.services);
}

void buttons(Region& region, const std::vector<Tool>& tools, Toolbar& bar) {
  for (const Tool tool : tools) tool_button(region, tool, bar);
}

// A row of buttons that wraps, at most `limit` wide when one is given.
void wrapped_row(Region& parent, const std::vector<Tool>& tools, std::optional<float> limit, Toolbar& bar) {
  parent.set_item_spacing({bar.metrics.spacing_x, bar.metrics.spacing_y});
  Region row = parent.child(Direction::wrapping);
  if (limit) row.set_max_width(*limit);
  buttons(row, tools, bar);
  parent.end_child(row);
}

// Only the horizontal layout heeds `limited`; the vertical ones get their row length from the
// column itself.
void group_body(Region& group, const std::vector<Tool>& tools, bool limited, Toolbar& bar) {
  const LayoutMetrics& m = bar.metrics;
  switch (bar.layout) {
    case ToolbarLayout::horizontal:
      wrapped_row(group, tools, limited ? m.row_limit : std::nullopt, bar);
      break;
    case ToolbarLayout::vertical_one_column: {
      group.set_item_spacing({m.spacing_x, m.spacing_y});
      Region column = group.child(Direction::top_down);
      buttons(column, tools, bar);
      group.end_child(column);
      break;
    }
    case ToolbarLayout::vertical_two_columns: {
      Region column = group.child(Direction::top_down);
      // Two per row comes from this width, because the row wraps when full: two 30-point buttons
      // with a 6-point gap need 66 points.
      column.set_width(m.column_width.value_or(toolbar::kTwoColumnWidth));
      column.set_item_spacing({m.spacing_x, m.spacing_y});
      Region row = column.child(Direction::wrapping);
      buttons(row, tools, bar);
      column.end_child(row);
      group.end_child(column);
      break;
    }
  }
}

void heading(Region& group, std::string_view name, const Toolbar& bar) {
  if (bar.layout == ToolbarLayout::horizontal) {
    widgets::left_toolbar_section_heading(group, name);
    return;
  }
  group.add_space(2.0f);
  widgets::LabelStyle style;
  style.points = 13.0f;
  style.color = group.style().visuals.text;
  // A narrow column wraps the name rather than widening its group.
  style.wrap = true;
  widgets::label(group, name, style);
}

// A thin rule across the group, in the separators' stroke.
void separator(Region& group) {
  const widgets::Rect r = group.allocate_space({group.available_width(), 6.0f});
  const widgets::Stroke stroke = group.style().visuals.noninteractive.bg_stroke;
  const float y = r.center().y;
  group.painter().line({r.min.x, y}, {r.max.x, y}, stroke.color, stroke.width);
}

// One framed group: its heading, its body, then what follows the body.
void group(Region& region, std::string_view name, const GroupPlan& plan, bool limited, Toolbar& bar,
           const std::function<void(Region&)>& after_body) {
  const toolbar::GroupMargin& gm = bar.metrics.margin;
  const Margin margin{Margin::saturate(gm.left), Margin::saturate(gm.right), Margin::saturate(gm.top),
                      Margin::saturate(gm.bottom)};
  widgets::sidebar_group_with_inner_margin(region, margin, [&](Region& g) {
    // In force while the heading is laid out; the horizontal and one-column bodies then set the
    // group's spacing themselves.
    if (bar.metrics.group_item_spacing_y) g.set_item_spacing({g.spacing().x, *bar.metrics.group_item_spacing_y});
    heading(g, name, bar);
    group_body(g, plan.body, limited, bar);
    if (after_body) after_body(g);
  });
}

}  // namespace

void show_left_toolbar(Region& region, project_screen::FrameState& frame, toolbar::ToolbarServices& services) {
  const ToolbarLayout layout =
      project_screen::toolbar_layout(frame.ui.left_toolbar_vertical, frame.ui.left_toolbar_two_columns);
  Toolbar bar{frame, services, layout, toolbar::layout_metrics(layout), toolbar::toolbar_colors(region.dark())};
  const core_types::machine::MachineType machine = frame.store.project.machine_type;
  const bool horizontal = layout == ToolbarLayout::horizontal;
  // Comes before the groups, so that tool_is_on sees the result in this frame. The layout and
  // machine were read earlier and stay as they were.
  toolbar::press_waiting_tool(frame, services);

  region.add_space(bar.metrics.space_before_first);

  const GroupPlan draw = toolbar::draw_group(layout, machine);
  group(region, "Draw", draw, true, bar, [&](Region& g) {
    // Each planned row starts a new line below the body, however much room the body's last row has
    // left.
    for (const std::vector<Tool>& row : draw.rows) wrapped_row(g, row, std::nullopt, bar);
  });
  region.add_space(bar.metrics.space_between);

  // Unlimited, so these buttons wrap at the available width instead of at the row limit.
  group(region, "Copy & Repeat", toolbar::copy_repeat_group(layout), false, bar, nullptr);
  region.add_space(bar.metrics.space_between);

  const GroupPlan tools = toolbar::tools_group(layout);
  group(region, "Tools", tools, true, bar, [&](Region& g) {
    if (tools.rows.empty()) return;
    if (horizontal) {
      g.add_space(toolbar::round_to_32nd(bar.metrics.spacing_y));
      for (const std::vector<Tool>& row : tools.rows) wrapped_row(g, row, bar.metrics.row_limit, bar);
      return;
    }
    g.add_space(toolbar::round_to_32nd(1.5f));
    separator(g);
    g.set_item_spacing({g.spacing().x, 6.0f});
    Region joins = g.child(Direction::top_down);
    joins.set_item_spacing({bar.metrics.spacing_x, 6.0f});
    // All rows feed a single top-down column, so the planned row breaks vanish here.
    for (const std::vector<Tool>& row : tools.rows) buttons(joins, row, bar);
    g.end_child(joins);
  });
}

}  // namespace app::toolbar_ui
