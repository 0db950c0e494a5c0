#pragma once
// The framed boxes side panels lay their settings out in: a card per topic
// (`sidebar_group`), a smaller box inside one (`sidebar_nested_section`)
// and the grey caption above a single field (`sidebar_section_label`).
// Each call draws for this frame and runs the caller's contents inside;
// nothing is kept between frames, so a theme switch shows on the next one.
//
// A card fills its column: it takes the width the region offers (capped by
// its maximum rectangle and the clip edge), draws in a column 2 narrower,
// and fixes its contents to the full inner width, 10 in from every edge.

#include <cmath>
#include <string_view>
#include <utility>

#include "app/model/widgets/container_rules.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

// The card (stroke 1 inside the edge, inner margin 9, radius 8) and the
// nested section (margin 7, radius 6), in the region's theme.
Frame sidebar_group_frame(bool dark);
Frame sidebar_nested_section_frame(bool dark);

namespace detail {

// Runs the contents at the full width of the content area when that width
// is usable; otherwise leaves the area's widths as they are.
template <class F>
void fill_width_and_run(Region& content, F& contents) {
  if (const auto w = widgets::container_rules::fill_width(content.available_width())) content.set_width(*w);
  contents(content);
}

template <class F>
void show_group(Region& ui, const Frame& frame, F& contents) {
  const float to_clip_edge = ui.clip_rect().max.x - ui.cursor().x;
  const float width = container_rules::group_width(ui.available_width(), ui.max_rect().width(), to_clip_edge);
  auto body = [&](Region& content) { fill_width_and_run(content, contents); };
  if (!std::isfinite(width)) {
    frame.show(ui, body);
    return;
  }
  const Vec2 at = ui.cursor();
  Region column = ui.child_in(Rect{at, {at.x + container_rules::column_width(width), ui.max_rect().max.y}},
                              Direction::top_down);
  frame.show(column, body);
  ui.end_child(column);
}

}  // namespace detail

template <class F>
void sidebar_group(Region& ui, F&& contents) {
  detail::show_group(ui, sidebar_group_frame(ui.dark()), contents);
}

// As sidebar_group with the caller's margin (left, right, top, bottom); the
// stroke is taken out of it, so the contents sit exactly that far in.
template <class F>
void sidebar_group_with_inner_margin(Region& ui, Margin margin, F&& contents) {
  Frame frame = sidebar_group_frame(ui.dark());
  frame.inner_margin = margin.minus(1);
  detail::show_group(ui, frame, contents);
}

// Drawn in place (no column). The contents get the section's content width
// (at least 1; infinite in an unbounded region, and then not fixed).
template <class F>
void sidebar_nested_section(Region& ui, F&& contents) {
  sidebar_nested_section_frame(ui.dark()).show(ui, [&](Region& content) {
    const float width = container_rules::nested_section_width(content.available_width());
    if (std::isfinite(width)) content.set_width(width);
    contents(content, width);
  });
}

// 13-point text in the secondary label colour, wrapped as labels are; no
// spacing of its own.
void sidebar_section_label(Region& ui, std::string_view text);

}  // namespace app::widgets
