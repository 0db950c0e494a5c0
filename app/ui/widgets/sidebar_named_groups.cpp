/*
 * Draws sidebar cards with fixed texts by handing sidebar_group a callback that adds the shared
 * heading first and the card's own contents after it.
 */
#include "app/ui/widgets/sidebar_named_groups.hpp"

#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"

namespace app::widgets {

Frame mirror_direction_well(const theme::Style& style) {
  Frame f;
  // Taken from the style passed in, so the box follows the theme of the card it is shown in.
  f.fill = style.visuals.noninteractive.weak_bg_fill;
  f.inner_margin = Margin::same(4);
  f.rounding = Rounding::same(4.0f);
  return f;
}

void sidebar_group_heading(Region& card, std::string_view text) { section_heading(card, text); }

void merged_vectors_group(Region& ui) {
  sidebar_group(ui, [](Region& card) {
    sidebar_group_heading(card, "Merged vectors");
    label(card, "Move and resize with the transform tool.", {13.0f, theme::kTransparent, true});
  });
}

bool measure_options_group(Region& ui, bool& snap_to_points) {
  // Written by the card's callback and returned after it, which relies on sidebar_group running
  // the callback before it returns.
  bool toggled = false;
  sidebar_group(ui, [&](Region& card) {
    sidebar_group_heading(card, "Options");
    toggled = labeled_switch(card, "Snap to points", snap_to_points);
  });
  return toggled;
}

}  // namespace app::widgets
