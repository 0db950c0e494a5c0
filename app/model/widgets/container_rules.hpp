#pragma once
// The arithmetic and the decisions behind the container widgets (cards,
// dialog pieces, list rows, the progress bar, the side panels' scrolling),
// kept apart from drawing so they can be checked without a window.
//
// Contents:
//   cards and sections     group_width, column_width, fill_width, ...
//   dialog pieces          header tile fill, footer actions (Escape rule)
//   rows and the bar       row widths, drag-preview margins, seek fraction
//   panel scrolling        the right panel's view key
//   layout helpers         contain_width's reserved box, wrapped titles

#include <cstdint>
#include <optional>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/theme/theme_style.hpp"

namespace app::widgets::container_rules {

// --- cards and sections -----------------------------------------------------

// The card's own margin inside its 1-point stroke: contents start stroke
// plus margin (10) in from the outer edge.
inline constexpr float kGroupStroke = 1.0f;
inline constexpr std::int8_t kGroupInnerMargin = 9;
inline constexpr std::int8_t kNestedInnerMargin = 7;
inline constexpr float kGroupRadius = 8.0f;
inline constexpr float kNestedRadius = 6.0f;

theme::Color32 group_fill(bool dark);
theme::Color32 group_stroke_color(bool dark);

// The width a card takes from its region: the available width, capped by
// the maximum rectangle and by the distance to the clip edge (at least 1).
// An unusable available width (0, negative, not a number) gives the clip
// distance. Infinite when the clip is unbounded and nothing else bounds it:
// the card is then drawn in place, without a column.
float group_width(float available, float max_rect_width, float to_clip_edge);

// The column a card of that width is drawn in: 2 narrower, at least 1.
float column_width(float group_width);

// The width a card's contents are fixed to: the content area's available
// width when it is a finite number above 0, else none (left as it is).
std::optional<float> fill_width(float available);

// A nested section's content width: at least 1, not-a-number giving 1;
// infinite stays infinite.
float nested_section_width(float available);

struct Margins {
  std::int8_t left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Margins&) const = default;
};

// A caller's card margin less the stroke, per side, saturating at -128.
Margins inner_margin_less_stroke(Margins caller);

// --- dialog pieces -------------------------------------------------------------

// The header's icon tile: the accent colour with every channel, alpha
// included, times 36/255 (rounded), as premultiplied bytes:
// (8, 18, 35, 36) dark, (0, 21, 36, 36) light.
theme::Color32 header_tile_fill_premultiplied(bool dark);
// The same colour in straight alpha, as painted: the accent at alpha 36.
theme::Color32 header_tile_fill(bool dark);

inline constexpr float kHeaderTileSide = 40.0f;
inline constexpr float kHeaderTileRadius = 8.0f;
inline constexpr std::int8_t kPanelInnerMargin = 11;

enum class DialogFooterAction : std::uint8_t { None, Cancel, Primary };

// A footer's result from its buttons' clicks; with no click, the Escape
// rule: Cancel when Escape dismisses the dialog (and the press is then
// marked used, so no later dialog closes on it), else None. A click never
// touches the Escape state. A primary click counts only when the button was
// enabled.
DialogFooterAction footer_action(bool cancel_clicked, bool primary_clicked, bool primary_enabled,
                                 ui_memory::UiMemory& memory, const input::InputSnapshot& input);

// The close-only footer: true on a click or when Escape dismisses the dialog.
bool close_footer_closes(bool close_clicked, ui_memory::UiMemory& memory, const input::InputSnapshot& input);

// --- rows and the progress bar ---------------------------------------------------

inline constexpr float kListRowHeight = 24.0f;

// A list row's width: at least 1 (not-a-number gives 1).
float row_width(float width);
// The width of the row's text: 16 narrower, at least 1.
float row_text_width(float row_width);

// The drag previews' inner margin: 8 and 5 less the rounded stroke width
// (7 and 4 with a 1-point stroke).
struct PreviewMargin {
  float x = 0.0f, y = 0.0f;
};
PreviewMargin drag_preview_margin(float stroke_width);

// A fraction clamped to 0..1; not-a-number gives 0.
float clamp_fraction(float fraction);
// The fraction a pointer at `pointer_x` asks for on a bar.
float seek_fraction(float pointer_x, float bar_left, float bar_width);

// --- panel scrolling --------------------------------------------------------------

// The right panel's scroll is reset when the view it shows changes: true
// (and the new key is remembered) when `view_key` differs from the last
// one, including the first call.
bool right_sidebar_view_changed(ui_memory::UiMemory& memory, std::uint32_t view_key);

// The right column's view key: 1 to 5 for the project screen's exclusive
// panel states, by precedence (0: none of them); otherwise 10 plus the
// sidebar tab while any of the column's transient panels is open, 20 plus
// it when none is.
std::uint32_t right_column_view_key(std::uint32_t exclusive_state, bool transient_panel_open, std::uint32_t sidebar_tab);

// --- layout helpers ---------------------------------------------------------------

struct Box {
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
  bool operator==(const Box&) const = default;
};

// What contain_width reserves in the parent: from the available box's
// top-left corner to the content's used right edge clamped into the
// available columns and the larger of its used bottom and the available
// top. An available box with its right edge left of its left edge (or not
// a number) reserves no width.
Box contained_box(const Box& available, const Box& used);

// The wrap width of a wrapped collapsing title: at least 1.
float wrapped_title_width(float available, float indent, float button_padding_x);

}  // namespace app::widgets::container_rules
