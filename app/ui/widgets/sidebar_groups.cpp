/*
 * Builds the side panels' frames from the shared container rules and draws their caption; each
 * call starts from the theme it is given and keeps nothing.
 */
#include "app/ui/widgets/sidebar_groups.hpp"

#include "app/ui/widgets/label.hpp"

namespace app::widgets {

namespace rules = container_rules;

Frame sidebar_group_frame(bool dark) {
  Frame f;
  f.stroke = {rules::kGroupStroke, rules::group_stroke_color(dark)};
  f.fill = rules::group_fill(dark);
  f.inner_margin = Margin::same(rules::kGroupInnerMargin);
  f.rounding = Rounding::same(rules::kGroupRadius);
  return f;
}

Frame sidebar_nested_section_frame(bool dark) {
  // Stroke and fill are inherited, so changing the card's colours changes nested sections too.
  Frame f = sidebar_group_frame(dark);
  f.inner_margin = Margin::same(rules::kNestedInnerMargin);
  f.rounding = Rounding::same(rules::kNestedRadius);
  return f;
}

void sidebar_section_label(Region& ui, std::string_view text) {
  label(ui, text, {13.0f, theme::secondary_label_color(ui.dark()), ui.direction() == Direction::top_down});
}

}  // namespace app::widgets
