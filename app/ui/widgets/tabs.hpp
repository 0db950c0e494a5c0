#pragma once
// Segmented tab bars: tabs in a rounded well, one label fitted into each
// tab's width. The caller passes the selected index every frame and reads
// back which tab was clicked (by the pointer or the keyboard), if any.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

// A label as a tab shows it: at 13 points when it fits, else at the first
// of 12.5, 12, 11.5 that fits (11 when it only fits there), else cut at
// 11 points before trailing white space with "…" added.
struct FittedLabel {
  std::string text;
  float points = 13.0f;
  bool shortened = false;  // the text differs from the label
};
FittedLabel fit_tab_label(std::string_view label, float tab_width, float button_padding_x);

// The well behind the tabs and the pill combo box: fill and stroke of the
// region's theme, the stroke's whole width taken out of `base_margin`.
Frame well_frame(const Region& region, float corner_radius, Margin base_margin);

// (clicked, index): the clicked tab, else the selected index unchanged.
using TabPick = std::pair<bool, std::size_t>;

Response section_tab_sized(Region& region, bool selected, std::string_view label, float width, float height,
                           float corner_radius);

float primary_view_tab_width(float available, std::span<const float> label_widths);
TabPick primary_view_tab_bar_pick(Region& region, std::size_t selected, std::span<const std::string> labels);

// True when the first tab was clicked, false for the second, none else.
std::optional<bool> sidebar_two_option_tab_bar(Region& region, bool first_selected, std::string_view first,
                                               std::string_view second);

float hugging_tab_width(float available, float first_width, float second_width);
TabPick hugging_section_tab_bar_pick(Region& region, std::size_t selected, std::string_view first,
                                     std::string_view second);

// The first `shown` labels, sharing the well's width equally.
TabPick sidebar_section_tab_bar_pick(Region& region, std::size_t selected, std::span<const std::string> labels,
                                     std::size_t shown);

struct TabHint {
  std::string label;
  std::string tooltip;
};
TabPick compact_section_tab_bar_pick_with_hints(Region& region, std::size_t selected, std::span<const TabHint> tabs);

// The caller's contents in a row; wrapping onto new lines when `wrap`.
void toolbar_controls_row(Region& region, bool wrap, const std::function<void(Region&)>& contents);

}  // namespace app::widgets
