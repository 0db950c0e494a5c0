/*
 * Lays out, paints and answers for a single clickable card. The space is allocated before anything
 * is painted, because the response tells whether the pointer is over the card, and that selects
 * the fill, outline and title colours and the strength of the drawing. The click is returned in
 * the frame it happens.
 */
#include "app/ui/welcome/project_card.hpp"

#include "app/model/base/screen_parts.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/welcome/splash_layout.hpp"
#include "app/ui/welcome/illustrations.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::welcome_screen {

using widgets::Rect;
using widgets::Rounding;
using widgets::Vec2;

std::uint8_t project_type_cards(widgets::Region& region) {
  const CardLayout card = card_layout(region.available_width());
  return region.horizontal([&](widgets::Region& row) -> std::uint8_t {
    // With no item spacing the pad alone sets the card's left edge: in a region 1000 wide a card
    // of 360 starts at 320.
    row.set_item_spacing_x(0.0f);
    row.add_space(card.pad);
    widgets::Response response = row.allocate({card.width, card.height}, widgets::Sense::click, row.make_id("new_cnc_project"));
    const Rect r = response.rect;
    test_state::note_control("welcome_new_cnc_project", {r.min.x, r.min.y, r.width(), r.height()});
    const bool highlight = response.hovered;
    const theme::Visuals& v = row.style().visuals;
    const CardLook look = card_look(v.dark_mode, highlight, v.noninteractive.bg_stroke, v.text);
    widgets::Painter& painter = row.painter();
    painter.rect_filled(r, look.fill, Rounding::same(10.0f));
    painter.rect_stroke(r, look.outline.color, Rounding::same(10.0f), look.outline.width);
    // card.illustration is relative to the card, so the card's corner is added to both ends.
    const Rect art{{r.min.x + card.illustration.x, r.min.y + card.illustration.y},
                   {r.min.x + card.illustration.x + card.illustration.width,
                    r.min.y + card.illustration.y + card.illustration.height}};
    draw_cnc_illustration(painter, row.style(), art, highlight);
    const char* title = "New CNC Project";
    const Vec2 title_size = widgets::text_size(title, 18.0f);
    // The title's middle sits at 80 percent of the card's height: 192 below the top for a height
    // of 240, so a text 20 high starts at 182.
    painter.text({r.center().x - title_size.x * 0.5f, r.min.y + 0.8f * card.height - title_size.y * 0.5f}, 18.0f,
                 look.title, title);
    row.request_cursor(response, widgets::CursorShape::pointing_hand);
    return response.clicked ? 1 : kStayOnScreen;
  });
}

}  // namespace app::welcome_screen
