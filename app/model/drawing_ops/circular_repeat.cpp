/*
 * Builds copies of the selected shapes at even angles around a centre and adds them to the
 * drawing, together with the text handling of the panel that asks for it. An apply turns the
 * panel's texts into numbers, works out the total angle for the mode and passes both to the
 * duplication, which turns a snapshot of the sources once per item. Unreadable texts fall back to
 * fixed figures instead of failing; a repeat that is too large is refused before the drawing
 * changes. Angles are in degrees, counter-clockwise positive, until they meet a sine or cosine,
 * and the clockwise direction comes solely from the negative step.
 */
#include "app/model/drawing_ops/circular_repeat.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/base/number_text.hpp"
#include "app/model/drawing_ops/grid_repeat.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core_types/blank_text.hpp"
#include "core_types/number_text.hpp"

namespace app::drawing_ops {

using core::drawing::Point;
using core::drawing::Shape;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Infinity and NaN count as unreadable too, so one odd text cannot spread into every copied
// coordinate.
float read_or(std::string_view text, float fallback) {
  const std::optional<float> value = number_text::read_trimmed_number(text);
  if (!value || !std::isfinite(*value)) return fallback;
  return *value;
}

// The largest 64-bit value has 20 digits, so the buffer holds any input and the conversion needs
// no error check.
std::string decimal(std::uint64_t value) {
  char buffer[24];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, done.ptr);
}

// A rotation about (cx, cy) with its sine and cosine worked out once, since one copy may turn many
// points. For −90° about (1, 1), the point (3, 1) has dx = 2 and dy = 0 and lands on (1, −1).
struct Turn {
  float cx, cy, cos_a, sin_a;
  Point operator()(Point p) const {
    const float dx = p.x - cx;
    const float dy = p.y - cy;
    return Point{cx + dx * cos_a - dy * sin_a, cy + dx * sin_a + dy * cos_a};
  }
  // Turns an offset between two points, which has no position, so the centre must stay out of it.
  Point vector(Point v) const { return Point{v.x * cos_a - v.y * sin_a, v.x * sin_a + v.y * cos_a}; }
};

// The point halfway along an arc's sweep.
Point arc_midpoint(float center_x, float center_y, float radius, float start, float end, bool clockwise,
                   float rotation) {
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  // The sweep must run the way the arc is drawn: upwards in angle when `clockwise` is set,
  // downwards otherwise. From 270° to 90° with the flag set, the raw −180° becomes +180° and the
  // midpoint is at 360°. From 0° to 90° without it, 90° becomes −270° and the midpoint is at
  // −135°. Taking the raw difference would give the point on the opposite side of the circle.
  float sweep = end - start;
  if (clockwise && sweep < 0.0f) sweep += kTwoPi;
  if (!clockwise && sweep > 0.0f) sweep -= kTwoPi;
  // The arc's ends are in radians but its rotation is in degrees, hence the conversion of that one
  // term.
  const float theta = start + rotation * kDegreesToRadians + sweep * 0.5f;
  return Point{center_x + radius * std::cos(theta), center_y + radius * std::sin(theta)};
}

}  // namespace

// Only empty texts are filled, so anything typed survives, even if it cannot be read. An empty
// increment becomes 45 here, while an unreadable one is later read as 30.
void fill_empty_circular_texts(CircularRepeatTexts& texts) {
  if (texts.centre_x.empty()) texts.centre_x = "0.0";
  if (texts.centre_y.empty()) texts.centre_y = "0.0";
  if (texts.items.empty()) texts.items = "12";
  if (texts.total_angle.empty()) texts.total_angle = "360.0";
  if (texts.increment_angle.empty()) texts.increment_angle = "45.0";
}

std::uint64_t read_item_count(std::string_view text) {
  const std::uint64_t count = read_repeat_count(text);
  // The result is at least 2, which keeps the `items - 1` of incremental mode from reaching zero
  // or wrapping around.
  return count < 3 ? 2 : count;
}

float read_centre_coordinate(std::string_view text) { return read_or(text, 0.0f); }
float read_total_angle(std::string_view text) { return read_or(text, 360.0f); }
float read_increment_angle(std::string_view text) { return read_or(text, 30.0f); }

void refresh_centre_texts(CircularRepeatTexts& texts, std::span<const Shape> shapes,
                          std::span<const std::size_t> indices) {
  // The comparison is on the text, not the value: "0" or "0.00" counts as a chosen centre. Since
  // the means are written with two decimals, a refreshed centre no longer matches and later
  // selections leave it alone, even when the mean is zero.
  if (texts.centre_x != "0.0" || texts.centre_y != "0.0") return;
  double sum_x = 0.0;
  double sum_y = 0.0;
  std::size_t count = 0;
  for (std::size_t index : indices) {
    if (index >= shapes.size()) continue;
    const auto [x, y] = shapes[index].center();
    sum_x += x;
    sum_y += y;
    ++count;
  }
  const double mean_x = count > 0 ? sum_x / static_cast<double>(count) : 0.0;
  const double mean_y = count > 0 ? sum_y / static_cast<double>(count) : 0.0;
  // Both texts are built before either is stored, so a failure on y cannot leave a new x beside an
  // old y.
  std::string x_text;
  std::string y_text;
  // A centre that has no decimal text (not finite) leaves the texts alone.
  if (!core_types::number_text::append_fixed(x_text, mean_x, 2)) return;
  if (!core_types::number_text::append_fixed(y_text, mean_y, 2)) return;
  texts.centre_x = std::move(x_text);
  texts.centre_y = std::move(y_text);
}

// Works on one character at a time and drops what does not fit, so the digits after a dropped
// character move up: "1.2.3" gives "1.23" and "1-2" gives "12". The minus is tested against the
// output, not the input, so "a-1" gives "-1".
std::string filter_centre_text(std::string_view text) {
  std::string out;
  bool has_point = false;
  int decimals = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (has_point) {
        if (decimals >= 3) continue;
        ++decimals;
      }
      out.push_back(c);
    } else if (c == '-' && out.empty()) {
      out.push_back(c);
    } else if (c == '.' && !has_point) {
      has_point = true;
      out.push_back(c);
    }
  }
  return out;
}

Shape turned_copy(const Shape& source, float cx, float cy, float degrees, bool rotate_copies) {
  const float radians = degrees * kDegreesToRadians;
  const Turn turn{cx, cy, std::cos(radians), std::sin(radians)};
  // Kinds with a rotation field add this value, which is zero when copies keep their orientation.
  const float spin = rotate_copies ? degrees : 0.0f;
  core::drawing::ShapeGeometry geometry = source.geometry;
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, core::drawing::Square> || std::is_same_v<G, core::drawing::Ellipse> ||
                      std::is_same_v<G, core::drawing::Polygon> || std::is_same_v<G, core::drawing::Text>) {
          const Point p = turn(Point{g.center_x, g.center_y});
          g.center_x = p.x;
          g.center_y = p.y;
          g.rotation += spin;
        } else if constexpr (std::is_same_v<G, core::drawing::Circle>) {
          // A circle looks the same at any angle, so only its centre moves.
          const Point p = turn(Point{g.center_x, g.center_y});
          g.center_x = p.x;
          g.center_y = p.y;
        } else if constexpr (std::is_same_v<G, core::drawing::Model3d>) {
          const Point p = turn(Point{g.model->center[0], g.model->center[1]});
          g.model->center = {p.x, p.y};
          g.model->rotation += spin;
        } else if constexpr (std::is_same_v<G, core::drawing::RasterImage>) {
          // The image is stored by its minimum corner, but the turn applies to its middle. Turning
          // the corner itself would shift the picture, because width and height stay as they are.
          const Point p = turn(Point{g.min_x + g.width * 0.5f, g.min_y + g.height * 0.5f});
          g.min_x = p.x - g.width * 0.5f;
          g.min_y = p.y - g.height * 0.5f;
          if (rotate_copies) {
            g.rotation += degrees;
            core::drawing::normalize_raster_rotation(g);
          }
        } else if constexpr (std::is_same_v<G, core::drawing::Polyline>) {
          // The stored rotation is worked into the points first and then set to zero; keeping it
          // would apply it twice. The start point and corner fillets are reset along with it.
          std::vector<Point> world = core::drawing::polyline_world_points(g.points, g.rotation);
          for (Point& p : world) p = turn(p);
          g.points = core::drawing::Ring(world.begin(), world.end());
          g.rotation = 0.0f;
          g.start_point_index.reset();
          g.start_point_mid_edge = false;
          g.corner_fillets.clear();
        } else if constexpr (std::is_same_v<G, core::drawing::Arc>) {
          // The arc is placed by the middle of its sweep rather than by its circle's centre. The
          // centre is then put back at its old offset from that midpoint, and the offset itself
          // turns only if the copy does. With `rotate_copies` this comes to the same as turning
          // the centre.
          const Point mid =
              arc_midpoint(g.center_x, g.center_y, g.radius, g.start_angle, g.end_angle, g.clockwise, g.rotation);
          const Point to_centre{g.center_x - mid.x, g.center_y - mid.y};
          const Point new_mid = turn(mid);
          const Point offset = rotate_copies ? turn.vector(to_centre) : to_centre;
          g.center_x = new_mid.x + offset.x;
          g.center_y = new_mid.y + offset.y;
          if (rotate_copies) {
            // The ends turn with the arc, so its midpoint stays the turned one.
            g.start_angle += radians;
            g.end_angle += radians;
          }
        } else if constexpr (std::is_same_v<G, core::drawing::JoinedPath>) {
          for (auto& segment : g.segments) {
            if (auto* line = std::get_if<core::drawing::LineSegment>(&segment)) {
              line->start = turn(line->start);
              line->end = turn(line->end);
            } else if (auto* arc = std::get_if<core::drawing::ArcSegment>(&segment)) {
              const Point p = turn(Point{arc->center_x, arc->center_y});
              arc->center_x = p.x;
              arc->center_y = p.y;
              arc->rotation += spin;
            }
          }
        } else if constexpr (std::is_same_v<G, core::drawing::Region>) {
          for (auto& component : g.components) {
            for (Point& p : component.exterior) p = turn(p);
            for (auto& hole : component.holes)
              for (Point& p : hole) p = turn(p);
          }
          g.rotation += spin;
        }
      },
      geometry);
  return Shape(source.name, source.layer_index, std::move(geometry));
}

core_types::Result<std::size_t> duplicate_shapes_in_circle(float cx, float cy, float total_angle,
                                                           core::drawing::Drawing& drawing,
                                                           std::span<const std::size_t> indices,
                                                           std::uint64_t item_count, bool rotate_copies,
                                                           bool total_mode, const std::optional<VariableTextPlan>& plan,
                                                           core::undo_manager::UndoManager& undo) {
  // These are copies taken before the drawing changes. The plan below rewrites the originals as
  // copy 0, and later items must still start from the unresolved text.
  std::vector<Shape> sources;
  for (std::size_t index : indices)
    if (index < drawing.shapes().size()) sources.push_back(drawing.shapes()[index]);
  if (item_count < 2 || sources.empty()) return std::size_t{0};
  // The check uses the full item count, before any list shortens the run, so a huge count is
  // refused even with a short list.
  if (repeat_copy_count(item_count, sources.size()) > kMaxRepeatCopies)
    return core_types::Result<std::size_t>::fail(std::string(kTooManyCopiesMessage));

  // The list caps how many items are made, not how they are spaced: 12 items over 360° with 5 rows
  // give copies at 30°, 60°, 90° and 120° clockwise, and the rest of the circle stays empty.
  std::uint64_t limit = item_count;
  if (plan && plan->list && !plan->list->rows.empty())
    limit = std::max<std::uint64_t>(std::min<std::uint64_t>(limit, plan->list->rows.size()), 1);
  if (plan) {
    // Sorting and removing duplicates means a shape listed twice is resolved once.
    std::vector<std::size_t> ascending(indices.begin(), indices.end());
    std::sort(ascending.begin(), ascending.end());
    ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
    for (std::size_t index : ascending)
      if (index < drawing.shapes().size())
        if (auto changed = resolve_shape(drawing.shapes()[index], *plan, 0))
          drawing.modify_shape(index, std::move(*changed), undo);
  }

  // In total mode the last item stops one step short, so a full circle does not put a copy on the
  // source: 360 ÷ 12 is 30. In incremental mode the total spans the gaps between items: 135 over 4
  // items is 135 ÷ 3 = 45. At least 2 items are certain here, so the divisor is not zero.
  const float divisor = static_cast<float>(total_mode ? item_count : item_count - 1);
  const float step = -(total_angle / divisor);
  std::vector<Shape> copies;
  for (std::uint64_t k = 1; k < item_count && k < limit; ++k) {
    // Each angle is computed from k instead of being added up, so rounding errors do not build up
    // around the circle.
    const float angle = static_cast<float>(k) * step;
    for (const Shape& source : sources) {
      // The reference is valid only until the next `emplace_back`, which may move the vector's
      // storage.
      Shape& copy = copies.emplace_back(turned_copy(source, cx, cy, angle, rotate_copies));
      copy.set_name(source.name + "_rot" + decimal(k));
      if (plan) resolve_in_place(copy, *plan, static_cast<std::size_t>(k));
    }
  }
  return append_as_repeat_step(drawing, std::move(copies), undo);
}

core_types::Result<std::size_t> apply_circular_repeat(core::drawing::Drawing& drawing,
                                                      std::span<const std::size_t> indices,
                                                      const CircularRepeatTexts& texts,
                                                      const CircularRepeatChoices& choices,
                                                      const std::optional<VariableTextPlan>& plan,
                                                      core::undo_manager::UndoManager& undo) {
  const std::uint64_t items = read_item_count(texts.items);
  // The increment is multiplied by the gaps here and divided by them again in the duplication, so
  // one parameter serves both modes: 45 with 4 items passes 135 and steps by 45.
  const float total = choices.total_mode
                          ? read_total_angle(texts.total_angle)
                          : read_increment_angle(texts.increment_angle) * static_cast<float>(items - 1);
  return duplicate_shapes_in_circle(read_centre_coordinate(texts.centre_x), read_centre_coordinate(texts.centre_y),
                                    total, drawing, indices, items, choices.rotate_copies, choices.total_mode, plan,
                                    undo);
}

}  // namespace app::drawing_ops
