/*
 * Draws the choice cards, the start corner picker, the layout preview and the spacing diagram for
 * nesting parts on a sheet. The choosers write into the caller's value and return true when a
 * click really changed it. Method and rotation choices share one path: card_rows lays the cards
 * out, card handles the click and paints the frame and title, and a callback paints the picture.
 * The widgets allocate their space before they test visibility, so one that is scrolled out of
 * view keeps its place and skips only the painting. Their colours come from ink, which follows the
 * theme.
 */
#include "app/ui/drawing_ops/nest_art.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/drawing_ops/nest_art.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/theme/theme_style.hpp"
#include "core_types/ascii_case.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

// A dash and its gap repeat every 5.5, so dashes cover 0 to 3, 5.5 to 8.5 and so on.
constexpr float kDash = 3.0f;
constexpr float kDashGap = 2.5f;
constexpr float kCardTitlePoints = 11.0f;

// Does nothing unless a test is recording. The rectangle is passed on as a corner and a size, not
// as two corners.
void note(std::string_view name, const Rect& r) {
  if (!test_state::recording()) return;
  test_state::note_control(std::string(name), {r.min.x, r.min.y, r.width(), r.height()});
}

void dashed_line(Painter& painter, Vec2 a, Vec2 b, Stroke stroke) {
  const float length = std::hypot(b.x - a.x, b.y - a.y);
  // Written as a negation so that a NaN length leaves too, along with zero, which would divide by
  // zero below.
  if (!(length > 0.0f)) return;
  const Vec2 d{(b.x - a.x) / length, (b.y - a.y) / length};
  for (float t = 0.0f; t < length; t += kDash + kDashGap) {
    // The last dash is cut at the end point: a line of length 7 gets 0 to 3 and 5.5 to 7.
    const float end = std::min(length, t + kDash);
    painter.line(a + d * t, a + d * end, stroke.color, stroke.width);
  }
}

Vec2 turn(Vec2 v, float degrees) {
  // Counter-clockwise on screen, where y grows downwards.
  const float a = -degrees * std::numbers::pi_v<float> / 180.0f;
  // For {1, 0} and 90 degrees, a is -90 degrees and the result is {0, -1}, which points up on
  // screen.
  return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}

// The two colours that card hands to a picture. They already reflect whether the card is selected,
// so the pictures need not know.
struct CardColours {
  Color32 part_outline;
  Color32 part_fill;
};

// One choice card; true when clicked.
bool card(Region& row, const CardSize& size, std::string_view title, std::string_view description, bool selected,
          std::string_view control, const std::function<void(Painter&, const Rect&, const CardColours&)>& picture) {
  const Ink colours = ink(row);
  // The control name serves as the widget id and as the name noted for tests, so it has to differ
  // from card to card.
  Response r = row.allocate({size.width, size.height}, Sense::click, row.make_id(control));
  row.request_cursor(r, CursorShape::pointing_hand);
  row.show_hover_text(r, std::string(description));
  note(control, r.rect);
  if (row.is_visible(r.rect)) {
    Painter& painter = row.painter();
    const theme::Visuals& visuals = row.style().visuals;
    if (selected) {
      painter.rect_filled(r.rect, with_alpha(colours.accent, row.dark() ? 38 : 26), Rounding::same(6));
      painter.rect_stroke(r.rect, colours.accent, Rounding::same(6), 1.5f);
    } else {
      // Hovering changes the look of an unselected card only; a selected one keeps its accent
      // frame.
      const theme::WidgetVisuals& state = r.hovered ? visuals.hovered : visuals.inactive;
      painter.rect_filled(r.rect, state.bg_fill, Rounding::same(6));
      painter.rect_stroke(r.rect, state.bg_stroke.color, Rounding::same(6), state.bg_stroke.width);
    }
    // The picture is inset by 6 at the sides and 5 at the top, and gets size.picture of the
    // height; the title takes its place below.
    const Rect area = Rect::from_min_size({r.rect.min.x + 6.0f, r.rect.min.y + 5.0f},
                                          {size.width - 12.0f, size.picture});
    const CardColours parts = selected ? CardColours{colours.accent, colours.accent_fill}
                                       : CardColours{colours.outline, with_alpha(colours.outline, 40)};
    picture(painter, area, parts);
    const float w = text_width(title, kCardTitlePoints);
    // Centres the title across the card and puts its middle 12 above the bottom edge, so its top
    // lies 12 + 5.5 = 17.5 above that edge.
    painter.text({r.rect.center().x - w / 2.0f, r.rect.max.y - 12.0f - kCardTitlePoints / 2.0f}, kCardTitlePoints,
                 selected ? colours.accent : visuals.text, title);
  }
  return r.clicked;
}

// Lays the cards out two to a row; returns the index clicked.
std::optional<std::size_t> card_rows(
    Region& ui, std::size_t count,
    const std::function<bool(Region&, const CardSize&, std::size_t)>& one_card) {
  // Computed once, before the first row, so the cards in one call have the same size.
  const CardSize size = choice_card_size(ui.available_width(), ui.spacing().x);
  std::optional<std::size_t> clicked;
  for (std::size_t first = 0; first < count; first += 2) {
    ui.horizontal([&](Region& row) {
      // The bound handles an odd count: three cards give the rows 0, 1 and 2 alone.
      for (std::size_t i = first; i < std::min(count, first + 2); ++i) {
        // The click is remembered, not acted on, so the remaining cards are still drawn.
        if (one_card(row, size, i)) clicked = i;
      }
    });
  }
  return clicked;
}

void triangle(Painter& painter, Vec2 a, Vec2 b, Vec2 c, const CardColours& colours) {
  const std::array<Vec2, 3> points{a, b, c};
  painter.convex_filled(points, colours.part_fill);
  painter.polyline(points, colours.part_outline, 1.2f, true);
}

// The method pictures' region: aspect 1.6 : 1, as large as fits, centred.
Rect method_region(const Rect& area) {
  float w = area.width();
  float h = w / 1.6f;
  // The width is tried first. An area of 100 by 50 would need a height of 62.5, so the height is
  // set to 50 and the width becomes 80.
  if (h > area.height()) {
    h = area.height();
    w = h * 1.6f;
  }
  return Rect::from_center_size(area.center(), {w, h});
}

// Maps fractions of the region to the screen, with fy counted up from the bottom: (0, 0) is the
// bottom left corner and (1, 1) the top right.
Vec2 at(const Rect& region, float fx, float fy) {
  return {region.min.x + fx * region.width(), region.max.y - fy * region.height()};
}

void true_shape_picture(Painter& painter, const Rect& area, const CardColours& colours) {
  const Rect r = method_region(area);
  triangle(painter, at(r, 0.02f, 0.05f), at(r, 0.40f, 0.05f), at(r, 0.02f, 0.95f), colours);
  // This is the first triangle given a half turn. Their spans, 0.02 to 0.40 and 0.08 to 0.46,
  // overlap, but the sloping sides face each other, so the two fit together.
  triangle(painter, at(r, 0.46f, 0.95f), at(r, 0.08f, 0.95f), at(r, 0.46f, 0.05f), colours);
  triangle(painter, at(r, 0.54f, 0.05f), at(r, 0.92f, 0.05f), at(r, 0.54f, 0.95f), colours);
}

void bounding_box_picture(Painter& painter, const Rect& area, const CardColours& colours) {
  const Rect r = method_region(area);
  for (const auto& [left, right] : {std::pair{0.02f, 0.46f}, std::pair{0.52f, 0.96f}}) {
    triangle(painter, at(r, left, 0.05f), at(r, right, 0.05f), at(r, left, 0.95f), colours);
    // The corner at fy = 0.95 comes first because it is the upper one on screen, which makes it
    // the rectangle's min. The boxes are 0.44 wide with 0.06 between them and do not overlap,
    // unlike the spans in the true shape picture.
    dashed_rect(painter, Rect{at(r, left, 0.95f), at(r, right, 0.05f)}, Stroke{1.0f, colours.part_outline});
  }
}

// The list of angles must not be empty, since its first entry is drawn as the solid part. Further
// entries appear as faint copies behind it.
void rotation_picture(Painter& painter, const Rect& area, const CardColours& colours, const Ink& palette,
                      const std::vector<float>& angles) {
  const float side = std::min(area.height(), area.width());
  const Rect square = Rect::from_center_size(area.center(), {side, side});
  // Counts down from the last index to 1, so four angles are drawn as 3, 2, 1 and a single angle
  // gives no copies. Index 0 follows after the loop and ends up on top.
  for (std::size_t i = angles.size(); i-- > 1;) {
    ell(painter, square, with_alpha(colours.part_outline, 18), Stroke{1.0f, with_alpha(colours.part_outline, 110)},
        angles[i]);
  }
  ell(painter, square, colours.part_fill, Stroke{1.3f, colours.part_outline}, angles.front());
  // With a single angle nothing turns, so the curved arrow is left out.
  if (angles.size() < 2) return;
  std::vector<Vec2> arc;
  // Just outside the circle that the L's farthest corners trace, about 0.4525 of the side, and
  // still inside the square's half side of 0.5.
  const float radius = 0.47f * side;
  for (int degrees = 20; degrees <= 100; degrees += 5) {
    arc.push_back(square.center() + turn({radius, 0.0f}, static_cast<float>(degrees)));
  }
  painter.polyline(arc, palette.muted, 1.2f, false);
  const Vec2 tip = arc.back();
  const Vec2 along = turn({0.0f, -4.0f}, 100.0f);  // the arc's direction at its end
  // Turning the 4 long direction by 150 degrees either way points it backwards, so the head
  // strokes lie 30 degrees to each side of the arc's end.
  const Vec2 side_a = turn(along, 150.0f);
  const Vec2 side_b = turn(along, -150.0f);
  painter.line(tip, tip + side_a, palette.muted, 1.2f);
  painter.line(tip, tip + side_b, palette.muted, 1.2f);
}

void rounded_part(Painter& painter, Vec2 min, Vec2 max, Color32 fill, Color32 outline) {
  const Rect r{min, max};
  painter.rect_filled(r, fill, Rounding::same(2));
  painter.rect_stroke(r, outline, Rounding::same(2), 1.0f);
}

// Draws a horizontal arrow with a head at both ends, and needs from to be the left one. For x = 10
// and 30 the head strokes end at 13 and 27, pointing inwards from the tips.
void arrow(Painter& painter, Vec2 from, Vec2 to, Color32 color) {
  painter.line(from, to, color, 1.0f);
  for (const auto& [tip, sign] : {std::pair{from, 1.0f}, std::pair{to, -1.0f}}) {
    painter.line(tip, {tip.x + sign * 3.0f, tip.y - 2.5f}, color, 1.0f);
    painter.line(tip, {tip.x + sign * 3.0f, tip.y + 2.5f}, color, 1.0f);
  }
}

}  // namespace

// Replaces the alpha instead of scaling it, so transparency that the colour already had is lost.
// The colour is a copy, and the caller's own stays as it was.
Color32 with_alpha(Color32 color, std::uint8_t alpha) {
  color.a = alpha;
  return color;
}

// Outline, accent and muted depend on dark or light mode, while the sheet colours are taken from
// the current style. It is built afresh on each call, so a theme change shows in the next frame.
Ink ink(const Region& ui) {
  const bool dark = ui.dark();
  const theme::Visuals& visuals = ui.style().visuals;
  Ink out;
  out.outline = dark ? Color32{173, 216, 230, 255} : Color32{50, 52, 56, 255};
  out.accent = dark ? Color32{59, 130, 246, 255} : Color32{0, 149, 255, 255};
  out.accent_fill = with_alpha(out.accent, dark ? 70 : 55);
  out.muted = dark ? theme::weak_text_color(true) : Color32{92, 96, 104, 255};
  out.sheet_fill = visuals.faint_bg;
  out.sheet_outline = visuals.noninteractive.bg_stroke.color;
  return out;
}

void dashed_rect(Painter& painter, const Rect& rect, Stroke stroke) {
  const Vec2 corners[] = {rect.min, {rect.max.x, rect.min.y}, rect.max, {rect.min.x, rect.max.y}};
  // The modulo leads the fourth side back to the first corner. The dash pattern restarts on each
  // side, so a dash begins at every corner.
  for (int i = 0; i < 4; ++i) dashed_line(painter, corners[i], corners[(i + 1) % 4], stroke);
}

// Coordinates are fractions of the square's side, from -0.32 to 0.32. The farthest corner is about
// 0.4525 from the centre, less than 0.5, so the shape stays inside the square at any angle.
void ell(Painter& painter, const Rect& square, Color32 fill, Stroke stroke, float angle) {
  const float s = square.width();
  const Vec2 c = square.center();
  // Measured from the centre with y up; the screen's y is flipped.
  auto p = [&](float x, float y) { return c + turn({x * s, -y * s}, angle); };
  // An L is not convex, so convex_filled cannot take it whole. The two rectangles meet at y =
  // -0.0768 without overlapping, because a translucent fill would look darker where it is painted
  // twice.
  const std::array<Vec2, 4> foot{p(-0.32f, -0.32f), p(0.32f, -0.32f), p(0.32f, -0.0768f), p(-0.32f, -0.0768f)};
  const std::array<Vec2, 4> upright{p(-0.32f, -0.0768f), p(-0.0768f, -0.0768f), p(-0.0768f, 0.32f),
                                    p(-0.32f, 0.32f)};
  painter.convex_filled(foot, fill);
  painter.convex_filled(upright, fill);
  if (stroke.width > 0.0f && stroke.color.a > 0) {
    // The six outer corners in order, without the seam between the two filled rectangles.
    const std::array<Vec2, 6> outline{p(-0.32f, -0.32f),     p(0.32f, -0.32f),     p(0.32f, -0.0768f),
                                      p(-0.0768f, -0.0768f), p(-0.0768f, 0.32f), p(-0.32f, 0.32f)};
    painter.polyline(outline, stroke.color, stroke.width, true);
  }
}

// Both cards compare their value with the same bool, so exactly one of them shows as selected.
bool method_cards(Region& ui, bool& true_shape) {
  struct Card {
    const char* title;
    const char* description;
    bool value;
  };
  const Card cards[] = {
      {"True shape", "Packs by each part's real outline, so odd shapes tuck into each other's gaps.", true},
      {"Bounding box", "Packs each part's bounding box. Quick, and best when the parts are rectangles.", false},
  };
  const std::optional<std::size_t> clicked = card_rows(ui, 2, [&](Region& row, const CardSize& size, std::size_t i) {
    return card(row, size, cards[i].title, cards[i].description, true_shape == cards[i].value,
                std::string("nest_method_") + (i == 0 ? "true_shape" : "bounding_box"),
                [&](Painter& painter, const Rect& area, const CardColours& colours) {
                  if (cards[i].value) {
                    true_shape_picture(painter, area, colours);
                  } else {
                    bounding_box_picture(painter, area, colours);
                  }
                });
  });
  // A click on the selected card counts as no change. The new value is written after both cards
  // are drawn, so they still show the old choice in this frame.
  if (!clicked || true_shape == cards[*clicked].value) return false;
  true_shape = cards[*clicked].value;
  return true;
}

// The stored value is the card's own number, not its position: without Grain, the second card
// still stands for 2. If rotation holds the value of a card that is not offered, no card is marked
// and the value stays until a click.
bool rotation_cards(Region& ui, std::uint8_t& rotation, bool offer_grain, bool offer_any_angle) {
  struct Card {
    const char* title;
    const char* description;
    std::uint8_t value;
    std::vector<float> angles;
  };
  std::vector<Card> cards{{"As drawn", "Parts keep the angle they are drawn at.", 0, {0}}};
  if (offer_grain) {
    cards.push_back({"Grain", "0\u00b0 or 180\u00b0, so the grain of the stock runs the same way through every part.",
                     1, {0, 180}});
  }
  cards.push_back({"90\u00b0 turns", "Parts may turn by any quarter turn: 0\u00b0, 90\u00b0, 180\u00b0 or 270\u00b0.",
                   2, {0, 90, 180, 270}});
  if (offer_any_angle) {
    // The angles here are a sample for the picture, not the 15 degree steps of the description.
    cards.push_back({"Any angle", "Parts may turn to any angle in 15\u00b0 steps. Packs tighter but takes longer.", 3,
                     {0, 30, 60}});
  }
  // Captured for the picture callback because CardColours has no muted colour, which the curved
  // arrow needs.
  const Ink palette = ink(ui);
  const std::optional<std::size_t> clicked =
      card_rows(ui, cards.size(), [&](Region& row, const CardSize& size, std::size_t i) {
        return card(row, size, cards[i].title, cards[i].description, rotation == cards[i].value,
                    "nest_rotation_" + std::to_string(cards[i].value),
                    [&](Painter& painter, const Rect& area, const CardColours& colours) {
                      rotation_picture(painter, area, colours, palette, cards[i].angles);
                    });
      });
  if (!clicked || rotation == cards[*clicked].value) return false;
  rotation = cards[*clicked].value;
  return true;
}

bool start_corner_picker(Region& ui, std::uint8_t& corner) {
  const PickerSize size = corner_picker_size(ui.available_width());
  const Rect area = ui.allocate_space({size.width, size.height});
  const Ink colours = ink(ui);
  // The inset of 9 is half of an 18 wide handle, so the handles centred on the sheet's corners end
  // exactly at the edge of the allocated area.
  const Rect sheet = area.shrink(9.0f);
  // Bottom left, bottom right, top left, top right.
  const std::array<Vec2, 4> points{Vec2{sheet.min.x, sheet.max.y}, sheet.max, sheet.min,
                                   Vec2{sheet.max.x, sheet.min.y}};
  constexpr std::array<const char*, 4> names{"Bottom left", "Bottom right", "Top left", "Top right"};
  std::array<bool, 4> hovered{};
  bool changed = false;
  // Clicks are handled in a loop of their own before anything is painted, so the sample parts and
  // the dots show a new corner in the same frame. The hover states are kept for the second loop.
  for (std::uint8_t i = 0; i < 4; ++i) {
    const std::string control = "nest_corner_" + std::to_string(i);
    Response r = ui.interact(Rect::from_center_size(points[i], {18.0f, 18.0f}), Sense::click, ui.make_id(control));
    const std::string name = core_types::ascii_case::lowered(names[i]);
    ui.show_hover_text(r, "Start in the " + name + " corner");
    ui.request_cursor(r, CursorShape::pointing_hand);
    note(control, r.rect);
    hovered[i] = r.hovered;
    if (r.clicked && corner != i) {
      corner = i;
      changed = true;
    }
  }
  // A click may already have changed corner, so the early return has to pass changed on.
  if (!ui.is_visible(area)) return changed;
  Painter& painter = ui.painter();
  painter.rect_filled(sheet, colours.sheet_fill, Rounding::same(3));
  painter.rect_stroke(sheet, colours.sheet_outline, Rounding::same(3), 1.0f);
  // One entry for each sample part, fading from the first to the last. Both tables are indexed by
  // k, so parts must not hold more than five.
  const std::uint8_t fills[] = {63, 55, 46, 38, 29};
  const std::uint8_t outlines[] = {255, 221, 187, 153, 119};
  const std::vector<SampleRect> parts =
      corner_sample_parts({sheet.min.x, sheet.min.y}, {sheet.max.x, sheet.max.y}, corner);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    rounded_part(painter, {parts[k].min.x, parts[k].min.y}, {parts[k].max.x, parts[k].max.y},
                 with_alpha(colours.accent, fills[k]), with_alpha(colours.accent, outlines[k]));
  }
  for (std::uint8_t i = 0; i < 4; ++i) {
    // The chosen corner is tested before hovering, so it keeps its larger solid dot under the
    // pointer. The dots come last and lie on top of the sample parts.
    if (i == corner) {
      painter.circle_filled(points[i], 5.5f, colours.accent);
      painter.circle_stroke(points[i], 5.5f, colours.accent, 1.5f);
    } else if (hovered[i]) {
      painter.circle_filled(points[i], 4.5f, with_alpha(colours.accent, 90));
      painter.circle_stroke(points[i], 4.5f, colours.accent, 1.2f);
    } else {
      painter.circle_filled(points[i], 4.5f, colours.sheet_fill);
      painter.circle_stroke(points[i], 4.5f, colours.muted, 1.2f);
    }
  }
  return changed;
}

void layout_preview(Region& ui, const NestPlan& plan, const SheetRectangle& sheet, double margin) {
  const float available = ui.available_width();
  // Read before allocate_space, since the scene is laid out from this point and its height then
  // says how much space to reserve.
  const Vec2 origin = ui.cursor();
  const PreviewScene scene = layout_preview_scene(plan, sheet, margin, {origin.x, origin.y}, available);
  const Rect reserved = ui.allocate_space({available, scene.height});
  note("nest_preview", reserved);
  if (!ui.is_visible(reserved)) return;
  const Ink colours = ink(ui);
  Painter& painter = ui.painter();
  const Rect sheet_rect{{scene.sheet_min.x, scene.sheet_min.y}, {scene.sheet_max.x, scene.sheet_max.y}};
  painter.rect_filled(sheet_rect, colours.sheet_fill, Rounding::same(2));
  painter.rect_stroke(sheet_rect, colours.sheet_outline, Rounding::same(2), 1.0f);
  if (scene.margin) {
    dashed_rect(painter, Rect{{scene.margin->first.x, scene.margin->first.y}, {scene.margin->second.x, scene.margin->second.y}},
                Stroke{1.0f, with_alpha(colours.muted, 140)});
  }
  // Every fill as one mesh, then the outlines and dots.
  std::vector<ColoredVertex> vertices;
  std::vector<std::uint32_t> indices;
  auto add = [&](const Triangle& t, Color32 color) {
    for (const ScreenPoint& p : t) {
      // The index is taken before the vertex is added, so it names the vertex that comes next.
      // Triangles share no vertices: the first uses 0, 1, 2 and the second 3, 4, 5.
      indices.push_back(static_cast<std::uint32_t>(vertices.size()));
      vertices.push_back({{p.x, p.y}, color});
    }
  };
  // Obstacles go into the mesh before the parts, so parts are painted over them. Parts marked own
  // get the stronger fill.
  for (const Triangle& t : scene.obstacle_fills) add(t, with_alpha(colours.muted, 45));
  for (const PreviewFill& f : scene.part_fills) add(f.triangle, f.own ? colours.accent_fill : with_alpha(colours.accent, 34));
  if (!indices.empty()) painter.mesh(vertices, indices);
  for (const std::vector<ScreenPoint>& ring : scene.obstacle_outlines) {
    std::vector<Vec2> points;
    for (const ScreenPoint& p : ring) points.push_back({p.x, p.y});
    // A ring with fewer than two points has no line to draw.
    if (points.size() >= 2) painter.polyline(points, with_alpha(colours.muted, 170), 1.0f, true);
  }
  for (const PreviewRing& ring : scene.part_outlines) {
    std::vector<Vec2> points;
    for (const ScreenPoint& p : ring.points) points.push_back({p.x, p.y});
    painter.polyline(points, ring.own ? colours.accent : with_alpha(colours.accent, 170), 1.0f, true);
  }
  for (const ScreenPoint& dot : scene.dots) painter.circle_filled({dot.x, dot.y}, 1.5f, colours.accent);
}

void spacing_diagram(Region& ui) {
  const float width = std::min(ui.available_width(), 280.0f);
  // The width is capped at 280 and kept from going negative. The height of 66 leaves 60 for the
  // sheet after 4 at the top and 2 at the bottom.
  const Rect area = ui.allocate_space({std::max(width, 0.0f), 66.0f});
  if (!ui.is_visible(area)) return;
  const Ink colours = ink(ui);
  Painter& painter = ui.painter();
  const Rect sheet{{area.min.x + 4.0f, area.min.y + 4.0f}, {area.max.x - 4.0f, area.max.y - 2.0f}};
  painter.rect_filled(sheet, colours.sheet_fill, Rounding::same(3));
  painter.rect_stroke(sheet, colours.sheet_outline, Rounding::same(3), 1.0f);
  const float margin_x = sheet.min.x + 40.0f;
  dashed_line(painter, {margin_x, sheet.min.y + 3.0f}, {margin_x, sheet.max.y - 3.0f}, Stroke{1.0f, colours.muted});
  // What remains after 80 for the margin, the gap and some slack is split between two parts. A
  // sheet 272 wide gives 96, cut to 64; one 192 wide gives 56.
  const float part_w = std::clamp((sheet.width() - 80.0f) / 2.0f, 24.0f, 64.0f);
  const float top = sheet.min.y + 6.0f;
  // Leaves 17 under the parts for the 11 high labels, which end 2 above the sheet's lower edge.
  const float bottom = sheet.max.y - 17.0f;
  const Rect first{{margin_x, top}, {margin_x + part_w, bottom}};
  const Rect second{{first.max.x + 28.0f, top}, {first.max.x + 28.0f + part_w, bottom}};
  for (const Rect& part : {first, second}) {
    painter.rect_filled(part, colours.accent_fill, Rounding::same(3));
    painter.rect_stroke(part, colours.accent, Rounding::same(3), 1.2f);
  }
  const float mid = (top + bottom) / 2.0f;
  // The arrows stop 2 short of what they point at, so their heads do not touch the lines.
  arrow(painter, {sheet.min.x + 2.0f, mid}, {margin_x - 2.0f, mid}, colours.outline);
  arrow(painter, {first.max.x + 2.0f, mid}, {second.min.x - 2.0f, mid}, colours.outline);
  const float label_y = sheet.max.y - 2.0f - 11.0f;
  // Centred at 20, the middle of the 40 wide margin; the gap label below sits at 14, the middle of
  // the 28 wide gap.
  painter.text({sheet.min.x + 20.0f - text_width("margin", 11.0f) / 2.0f, label_y}, 11.0f, colours.muted, "margin");
  painter.text({first.max.x + 14.0f - text_width("gap", 11.0f) / 2.0f, label_y}, 11.0f, colours.muted, "gap");
  // The label needs free room to the right of the second part. On a sheet 272 wide that part ends
  // at 196 and leaves 76, enough for it; at 192 wide it ends at 180 and leaves 12, so the label is
  // dropped.
  if (sheet.max.x - second.max.x > 44.0f) {
    painter.text({second.max.x + 8.0f, mid - 11.0f / 2.0f}, 11.0f, colours.muted, "parts");
  }
}

}  // namespace app::drawing_ops
