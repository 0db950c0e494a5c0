#include "app/ui/drawing_ops/shape_sections.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"

namespace app::drawing_ops {

using widgets::Region;

namespace {

std::string with_unit(std::string_view label, std::string_view unit) {
  std::string out(label);
  if (const std::size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, unit);
  return out;
}

float wrapped_height(std::string_view text, float width) {
  if (text.empty()) return 0.0f;
  const float line = widgets::text_size("", 13.0f).y;
  return line * static_cast<float>(widgets::wrap_lines(text, 13.0f, width).size());
}

}  // namespace

bool paired_field_row(Region& ui, std::string_view heading, std::string_view left_label,
                      std::string_view right_label, std::string& left_text, std::string& right_text,
                      DecimalField kind, std::string_view unit, PairedRowPlaces* places) {
  if (!heading.empty()) widgets::section_heading(ui, heading);
  const PairedRowWidths widths = paired_row_widths(ui.available_width());
  const std::string labels[2] = {with_unit(left_label, unit), with_unit(right_label, unit)};
  const float label_height = std::max(wrapped_height(labels[0], widths.column), wrapped_height(labels[1], widths.column));
  std::string* texts[2] = {&left_text, &right_text};
  widgets::Rect placed[2];
  bool changed = false;
  ui.horizontal([&](Region& row) {
    row.set_item_spacing_x(8.0f);
    for (int side = 0; side < 2; ++side) {
      const float height = label_height + row.spacing().y + 24.0f;
      row.cell({widths.column, height}, widgets::Direction::top_down, [&](Region& column) {
        column.scope([&](Region& cell) {
          cell.set_min_height(label_height);
          widgets::LabelStyle style;
          style.wrap = true;
          widgets::label(cell, labels[side], style);
        });
        std::string& text = *texts[side];
        const widgets::Response r =
            widgets::shape_menu_text_edit_sized_with_hint(column, {widths.field, 24.0f}, text, std::string_view{});
        placed[side] = r.rect;
        if (r.changed) {
          text = kind == DecimalField::signed_number ? filter_signed_decimal(text) : filter_unsigned_decimal(text);
          changed = true;
        }
      });
    }
  });
  if (places != nullptr) *places = {placed[0], placed[1]};
  return changed;
}

}  // namespace app::drawing_ops
