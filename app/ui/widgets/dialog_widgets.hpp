#pragma once
// The pieces every dialog is built from: a header with an icon tile, title
// and subtitle; framed panels; small captions; labelled field rows. The
// footers are in dialog_footers.hpp. The pieces keep no state.

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/model/widgets/container_rules.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {

// --- header ------------------------------------------------------------------

// The accent colour by the installed (global) style's dark flag.
Color32 dialog_accent();

namespace detail {
// Paints the icon tile into `tile` and returns the accent colour.
Color32 paint_header_tile(Painter& painter, const Rect& tile);
void header_text_column(Region& column, std::string_view title, std::string_view subtitle);
}  // namespace detail

// `icon(painter, tile, accent)` draws the dialog's glyph in the 40 × 40
// tile. Title 16 pt strong, subtitle 11 pt weak (left out when empty), 12
// points below the row.
template <class IconPainter>
void dialog_header(Region& ui, std::string_view title, std::string_view subtitle, IconPainter&& icon) {
  ui.horizontal([&](Region& row) {
    row.set_item_spacing_x(12.0f);
    const Response tile =
        row.allocate({container_rules::kHeaderTileSide, container_rules::kHeaderTileSide}, Sense::hover);
    if (row.is_visible(tile.rect)) {
      const Color32 accent = detail::paint_header_tile(row.painter(), tile.rect);
      icon(row.painter(), tile.rect, accent);
    }
    Region column = row.child(Direction::top_down);
    detail::header_text_column(column, title, subtitle);
    row.end_child(column);
  });
  ui.add_space(12.0f);
}

// --- panel, caption, field row --------------------------------------------------

// The panel frame: the card's colours, radius 8, contents 12 in.
Frame dialog_panel_frame(bool dark);

// Draws the panel around the contents; returns the frame's rectangle, with
// the contents' result when they return one.
template <class F>
auto dialog_panel(Region& ui, F&& contents) {
  return dialog_panel_frame(ui.dark()).show(ui, contents);
}

// 11-point weak caption, then 4 points of space along the layout.
void dialog_section_label(Region& ui, std::string_view text);

namespace detail {
// The label laid out on one line: its size.
Vec2 field_label_size(const Region& ui, std::string_view label);
// Paints the label centred on the row's height and senses hover on it
// under an id made from the cell's and "label".
Response finish_field_label(Region& row, const Response& cell, float row_top, float row_bottom,
                            std::string_view label);
}  // namespace detail

// One row of a two-column form in the caller's (left-to-right) region: the
// label in a cell exactly as wide as its text, never wrapped, then the
// field drawn by `field` in a row of its own. The label is centred on the
// row's height. Returns the label's hover response (its id comes from the
// cell and "label", so callers can attach a tooltip) and what `field`
// returned.
template <class F>
auto dialog_field_row(Region& ui, std::string_view label, F&& field) {
  const Response cell = ui.allocate(detail::field_label_size(ui, label), Sense::none);
  Rect field_rect;
  auto finish = [&] {
    const float top = std::min(cell.rect.min.y, field_rect.min.y);
    const float bottom = std::max(cell.rect.max.y, field_rect.max.y);
    return detail::finish_field_label(ui, cell, top, bottom, label);
  };
  if constexpr (std::is_void_v<decltype(field(ui))>) {
    Region row = ui.child(Direction::left_to_right);
    row.set_row_height(ui.style().spacing.interact_height);
    field(row);
    field_rect = row.min_rect();
    ui.end_child(row);
    return finish();
  } else {
    Region row = ui.child(Direction::left_to_right);
    row.set_row_height(ui.style().spacing.interact_height);
    auto value = field(row);
    field_rect = row.min_rect();
    ui.end_child(row);
    return std::pair{finish(), std::move(value)};
  }
}

}  // namespace app::widgets
