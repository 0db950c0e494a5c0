/*
 * Draws segmented tab bars and reports clicks on them. Each bar works out its tab widths, opens a
 * well with well_frame and draws each tab with section_tab_sized, which gets its text from
 * fit_tab_label and puts a button in a cell. No selection is stored here: a bar marks the index it
 * is given and reports a click for the caller to act on. The width sums take off 6 for the well's
 * inset of 3 on both sides and 2 for each gap between tabs.
 */
#include "app/ui/widgets/tabs.hpp"

#include <algorithm>
#include <cctype>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::widgets {
namespace {

using theme::Color32;

// Largest first, because the search takes the first size that fits. 11 is not listed, as
// fit_tab_label uses it as the fallback.
constexpr float kFitSizes[] = {13.0f, 12.5f, 12.0f, 11.5f};

// The cast is needed because std::isspace is undefined for negative values, which bytes of
// non-ASCII text can be where char is signed.
std::string_view trim_trailing_space(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A row of tabs 2 points apart that fills the available width unless it
// keeps its natural width.
template <class F>
auto tab_row(Region& region, bool natural_width, F&& body) {
  region.set_item_spacing_x(2.0f);
  return region.horizontal([&](Region& row) {
    // Stretches the row over the well even when its tabs add up to less.
    if (!natural_width) row.set_min_width(row.available_width());
    return body(row);
  });
}

float label_width(std::string_view label) { return text_width(label, 13.0f); }

}  // namespace

FittedLabel fit_tab_label(std::string_view label, float tab_width, float button_padding_x) {
  // Written so that NaN, which fails the comparison, becomes 1 just as zero and negative widths
  // do.
  const float w = tab_width >= 1.0f ? tab_width : 1.0f;
  // The 2 matches the button being 2 narrower than its cell. A tab 30 wide with padding 4 leaves
  // 30 - 2 - 8 = 20 for the text.
  const float room = std::max(w - 2.0f - 2.0f * button_padding_x, 1.0f);
  FittedLabel out;
  if (text_width(label, 13.0f) <= room) {
    out.text = std::string(label);
    return out;
  }
  // 11 is tried first to learn whether the whole label can be kept. If so, the loop raises the
  // size to the largest that fits, and 11 stays when none does.
  if (text_width(label, 11.0f) <= room) {
    out.text = std::string(label);
    out.points = 11.0f;
    for (float size : kFitSizes) {
      if (text_width(label, size) <= room) {
        out.points = size;
        break;
      }
    }
    return out;
  }
  out.points = 11.0f;
  // Stays the result when not even one character fits beside the ellipsis, even if the ellipsis
  // alone is wider than the room.
  out.text = std::string(kEllipsis);
  const std::size_t count = character_count(label);
  // The full label is known not to fit, so the search starts one character below it. An empty
  // label starts at 0 and skips the loop, and stopping at 1 keeps the unsigned counter from
  // wrapping.
  for (std::size_t n = count > 0 ? count - 1 : 0; n >= 1; --n) {
    std::string candidate(trim_trailing_space(first_characters(label, n)));
    candidate += kEllipsis;
    if (text_width(candidate, 11.0f) <= room) {
      out.text = std::move(candidate);
      break;
    }
  }
  // Compared and not simply set, because a label that is itself a lone ellipsis comes out
  // unchanged.
  out.shortened = out.text != label;
  return out;
}

Frame well_frame(const Region& region, float corner_radius, Margin base_margin) {
  const theme::Visuals& v = region.style().visuals;
  Frame f;
  if (v.dark_mode) {
    f.stroke = {1.0f, v.inactive.bg_stroke.color};
    f.fill = v.inactive.bg_fill;
  } else {
    f.stroke = {0.0f, theme::kTransparent};
    f.fill = Color32::hex(0xEEF1F7);
  }
  // A margin of 3 becomes 2 beside the dark theme's stroke of 1 and stays 3 in the light theme,
  // which has no stroke width. Tabs therefore start equally far in for both themes, and the width
  // sums need no theme case.
  f.inner_margin = base_margin.minus(Margin::from_float(f.stroke.width));
  f.rounding = Rounding::same(corner_radius);
  return f;
}

Response section_tab_sized(Region& region, bool selected, std::string_view label, float width, float height,
                           float corner_radius) {
  const bool dark = region.dark();
  const FittedLabel fitted = fit_tab_label(label, width, region.style().spacing.button_padding_x);
  Button b;
  b.text = fitted.text;
  b.text_points = fitted.points;
  b.text_color = selected ? region.style().visuals.text : theme::secondary_label_color(dark);
  b.fill = selected ? (dark ? Color32::hex(0x343A48) : Color32::hex(0xFFFFFF)) : theme::kTransparent;
  b.stroke = Stroke{};
  b.corner_radius = float(Rounding::clamp_radius(corner_radius));
  // The button is 2 smaller than its cell both ways, so a 26 high tab paints 24. Only the width
  // has a floor: in a cell 0.5 wide the button is still 1 wide.
  b.min_size = {std::max(width - 2.0f, 1.0f), height - 2.0f};
  Response r = region.cell({std::max(width, 0.0f), std::max(height, 0.0f)}, Direction::left_to_right,
                           [&](Region& cell) { return b.add(cell); });
  r.truncated = fitted.shortened;
  // The full label is offered on hover only when the tab could not show it.
  if (fitted.shortened) region.show_hover_text(r, std::string(label));
  region.request_cursor(r, CursorShape::pointing_hand);
  return r;
}

// The tabs want the widest label plus 32, at least 96, but are held to an equal share of the
// space. With 200 available and two labels the share is (200 - 6 - 2 - 2) / 2 = 95. The floor of
// 24 wins over the share, so many tabs can overflow a narrow region. The list must not be empty,
// since its size is the divisor.
float primary_view_tab_width(float available, std::span<const float> label_widths) {
  const float n = float(label_widths.size());
  float widest = 0.0f;
  for (float w : label_widths) widest = std::max(widest, w);
  return std::min(std::max(96.0f, widest + 32.0f), std::max((available - 6.0f - 2.0f * (n - 1.0f) - 2.0f) / n, 24.0f));
}

TabPick primary_view_tab_bar_pick(Region& region, std::size_t selected, std::span<const std::string> labels) {
  if (labels.empty()) return {false, selected};
  region.add_space(4.0f);
  std::vector<float> widths;
  for (const std::string& l : labels) widths.push_back(label_width(l));
  const float tab_w = primary_view_tab_width(region.available_width(), widths);
  TabPick pick{false, selected};
  region.horizontal([&](Region& row) {
    well_frame(row, 8.0f, Margin::same(3)).show(row, [&](Region& well) {
      well.set_item_spacing_x(2.0f);
      for (std::size_t i = 0; i < labels.size(); ++i) {
        // A click does not end the loop, because the remaining tabs still have to be drawn in this
        // frame.
        if (section_tab_sized(well, i == selected, labels[i], tab_w, 28.0f, 6.0f).clicked) pick = {true, i};
      }
    });
  });
  region.add_space(8.0f);
  return pick;
}

std::optional<bool> sidebar_two_option_tab_bar(Region& region, bool first_selected, std::string_view first,
                                               std::string_view second) {
  std::optional<bool> picked;
  well_frame(region, 8.0f, Margin::same(3)).show(region, [&](Region& well) {
    const float tab_w = std::max(well.available_width() - 2.0f, 1.0f) * 0.5f;
    tab_row(well, false, [&](Region& row) {
      // A click on the tab already selected is reported too, so a caller that wants changes only
      // has to compare.
      if (section_tab_sized(row, first_selected, first, tab_w, 26.0f, 6.0f).clicked) picked = true;
      if (section_tab_sized(row, !first_selected, second, tab_w, 26.0f, 6.0f).clicked) picked = false;
    });
  });
  region.add_space(8.0f);
  return picked;
}

// Both tabs get the width that the wider label needs, up to half the space. Labels of 20 and 30
// give max(36, 32, 46) = 46, but with 80 available the cap is (80 - 10) / 2 = 35.
float hugging_tab_width(float available, float first_width, float second_width) {
  return std::min(std::max(std::max(first_width + 16.0f, 32.0f), second_width + 16.0f),
                  std::max((available - 6.0f - 2.0f - 2.0f) * 0.5f, 24.0f));
}

TabPick hugging_section_tab_bar_pick(Region& region, std::size_t selected, std::string_view first,
                                     std::string_view second) {
  const float tab_w = hugging_tab_width(region.available_width(), label_width(first), label_width(second));
  TabPick pick{false, selected};
  region.horizontal([&](Region& row) {
    well_frame(row, 8.0f, Margin::same(3)).show(row, [&](Region& well) {
      tab_row(well, true, [&](Region& tabs) {
        const std::string_view labels[2] = {first, second};
        for (std::size_t i = 0; i < 2; ++i) {
          if (section_tab_sized(tabs, i == selected, labels[i], tab_w, 26.0f, 6.0f).clicked) pick = {true, i};
        }
      });
    });
  });
  return pick;
}

TabPick sidebar_section_tab_bar_pick(Region& region, std::size_t selected, std::span<const std::string> labels,
                                     std::size_t shown) {
  const std::size_t n = std::min(shown, labels.size());
  // Has to come before the width sum, where n - 1 would wrap and n would be a zero divisor. A
  // selected index at or past n marks no tab and is returned as given.
  if (n == 0) return {false, selected};
  TabPick pick{false, selected};
  well_frame(region, 8.0f, Margin::same(3)).show(region, [&](Region& well) {
    const float tab_w = std::max(well.available_width() - 2.0f * float(n - 1), 1.0f) / float(n);
    tab_row(well, false, [&](Region& row) {
      for (std::size_t i = 0; i < n; ++i) {
        if (section_tab_sized(row, i == selected, labels[i], tab_w, 26.0f, 6.0f).clicked) pick = {true, i};
      }
    });
  });
  region.add_space(8.0f);
  return pick;
}

TabPick compact_section_tab_bar_pick_with_hints(Region& region, std::size_t selected, std::span<const TabHint> tabs) {
  if (tabs.empty()) return {false, selected};
  TabPick pick{false, selected};
  region.horizontal([&](Region& row) {
    well_frame(row, 5.0f, Margin::same(2)).show(row, [&](Region& well) {
      well.set_item_spacing_x(1.0f);
      for (std::size_t i = 0; i < tabs.size(); ++i) {
        // Each tab is sized by its own label and not limited by the region: a label 10 wide gets
        // 28, one 30 wide gets 42.
        const float w = std::max(label_width(tabs[i].label) + 12.0f, 28.0f);
        Response r = section_tab_sized(well, i == selected, tabs[i].label, w, 22.0f, 5.0f);
        well.show_hover_text(r, tabs[i].tooltip);
        if (r.clicked) pick = {true, i};
      }
    });
  });
  return pick;
}

void toolbar_controls_row(Region& region, bool wrap, const std::function<void(Region&)>& contents) {
  if (wrap) region.horizontal_wrapped(contents);
  else region.horizontal(contents);
}

}  // namespace app::widgets
