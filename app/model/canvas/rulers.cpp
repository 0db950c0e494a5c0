/*
 * Turns a canvas, a material size and a zoom into the ticks, labels and borders of two ruler
 * strips, and rounds points to the matching grid. ruler_layout checks the inputs, finds the screen
 * origin, then has top_strip and left_strip fill one strip each. Both pick a step with
 * compute_ruler_intervals, get step indices from index_range, and turn values into positions that
 * are tested against the strip before being stored. Snapping takes its spacing from the same
 * interval choice, so the grid follows the zoom as the ticks do.
 */
#include "app/model/canvas/rulers.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <span>

namespace app::canvas {
namespace {

using core_types::units::ReferencePoint;
using core_types::units::Unit;

// Rows must stay in ascending step order: the search takes the first row that is long enough, and
// the last row doubles as the fallback.
constexpr std::array<RulerInterval, 10> kMillimetreSteps{{
    {10, 10}, {20, 4}, {50, 5}, {100, 5}, {200, 4}, {500, 5}, {1000, 5}, {2000, 4}, {5000, 5}, {10000, 5},
}};
constexpr std::array<RulerInterval, 7> kInchSteps{{
    {1, 8}, {2, 4}, {5, 5}, {10, 5}, {20, 4}, {50, 5}, {100, 5},
}};

constexpr float kSmallestStepPixels = 45.0f;
constexpr float kSmallestPiecePixels = 3.0f;
// In project units, not pixels, since it is added to values before they are divided by the step.
constexpr float kSnapEpsilon = 0.001f;
// More ticks than any screen can show; a guard against a scale so small
// that the visible range spans an absurd number of steps.
constexpr std::int64_t kMostTicks = 100000;

bool usable_scale(float s) { return std::isfinite(s) && s > 0.0f; }

// Gives an empty string when the text does not fit the 64 characters.
std::string number_text(double value, int decimals) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                    decimals);
  if (result.ec != std::errc()) return {};
  return std::string(buffer.data(), result.ptr);
}

std::string plain_label(double value) {
  const double nearest = std::round(value);
  // Rounding -0.004 gives negative zero, which would print as "-0"; comparing with 0.0 catches it
  // and substitutes a plain zero.
  if (std::fabs(value - nearest) < 0.01) return number_text(nearest == 0.0 ? 0.0 : nearest, 0);
  return number_text(value, 1);
}

// The step indices k (values step × k) of a strip: from the range's
// rounded-down start to its rounded-up end, narrowed to the values whose
// ticks, or the minors after them, can fall inside the strip.
struct IndexRange {
  // The defaults form an empty range: with last below first, the strip loops run zero times.
  std::int64_t first = 0;
  std::int64_t last = -1;
};
IndexRange index_range(double range_start, double range_end, double visible_low, double visible_high, double step,
                       bool round_end_up) {
  // For a range of 0 to 305 and a step of 50 the start gives index 0. Rounding the end up gives
  // ceil(6.1) = 7, a major at 350 past the material; without it the end gives 6. The epsilon keeps
  // the outer floor from losing a step when the division lands just under a whole number.
  double first = std::floor(range_start / step);
  double last = round_end_up ? std::floor((step * std::ceil(range_end / step) + kSnapEpsilon) / step)
                             : std::floor((range_end + kSnapEpsilon) / step);
  // The extra index on each side is slack: callers test each position against the strip, so a
  // surplus index costs a few rejected ticks, while a missing one would leave a gap at the edge.
  first = std::max(first, std::floor(visible_low / step) - 1.0);
  last = std::min(last, std::ceil(visible_high / step) + 1.0);
  // The negated comparison also catches NaN, which a plain first > last would let through.
  // Rejection happens before the casts to integer.
  if (!(first <= last) || !std::isfinite(first) || !std::isfinite(last)) return {};
  if (last - first > static_cast<double>(kMostTicks)) return {};
  return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)};
}

// Positions count from the strip's own start, so 0 and length are its two ends. NaN fails the
// comparisons and is dropped.
bool within(double position, double length) { return position >= 0.0 && position <= length; }

// The screen point where label 0 falls, pan included; both strips measure from it.
Point origin_of(const RulerInputs& in) {
  const Point corner = in.reference_point == ReferencePoint::Center ? in.material_center
                                                                     : reference_origin(in.material, in.reference_point);
  return {corner.x + in.pan.x, corner.y + in.pan.y};
}

// The world range ticks are made for, along x and along y.
std::pair<double, double> range_x(const RulerInputs& in) {
  // Right-hand references count leftwards in negative values: a width of 305 gives -305 to 0.
  const double w = in.material_width;
  switch (in.reference_point) {
    case ReferencePoint::TopRight:
    case ReferencePoint::BottomRight: return {-w, 0.0};
    case ReferencePoint::Center: return {-w / 2.0, w / 2.0};
    case ReferencePoint::TopLeft:
    case ReferencePoint::BottomLeft: break;
  }
  return {0.0, w};
}
// Top and bottom references share 0 to h because left_strip picks the direction when it converts
// values to positions.
std::pair<double, double> range_y(const RulerInputs& in) {
  const double h = in.material_height;
  if (in.reference_point == ReferencePoint::Center) return {-h / 2.0, h / 2.0};
  return {0.0, h};
}

bool top_reference(ReferencePoint r) { return r == ReferencePoint::TopLeft || r == ReferencePoint::TopRight; }
bool bottom_reference(ReferencePoint r) {
  return r == ReferencePoint::BottomLeft || r == ReferencePoint::BottomRight;
}

void top_strip(const RulerInputs& in, Point origin, RulerStrip& strip) {
  const Rect& r = strip.rect;
  const double length = r.width();
  const RulerInterval interval = compute_ruler_intervals(in.unit, in.scale_x);
  const double step = interval.step;
  // The shift changes the labels and the positions together: with a shift of 20 and a step of 50,
  // the tick for value 50 reads 30 and stands 30 units from the origin.
  const double shift = in.label_origin ? in.label_origin->x : 0.0;
  const double sx = in.scale_x;
  const auto [start, end] = range_x(in);
  const auto position = [&](double value) { return origin.x + sx * (value - shift) - r.left; };
  // The inverse of position, taken at the strip's two ends. The division relies on ruler_layout
  // having rejected a zero scale.
  const double visible_low = (r.left - origin.x) / sx + shift;
  const double visible_high = (r.right - origin.x) / sx + shift;
  const IndexRange ks = index_range(start, end, visible_low, visible_high, step, true);
  for (std::int64_t k = ks.first; k <= ks.last; ++k) {
    const double v = step * static_cast<double>(k);
    const double x = position(v);
    if (within(x, length)) {
      const float sx_at = static_cast<float>(r.left + x);
      strip.ticks.push_back({{sx_at, r.bottom}, {sx_at, r.bottom - kMajorTickLength}, true});
      strip.labels.push_back({{sx_at, r.top + 5.5f}, ruler_label_text(v - shift)});
    }
    if (interval.subdivisions < 2) continue;
    for (std::uint32_t j = 1; j < interval.subdivisions; ++j) {
      const double m = v + step * j / interval.subdivisions;
      // Majors may pass the material's edge, minors may not. With a range of -305 to 0 the first
      // major is -350, and its minors at -340 to -310 are dropped here.
      if (m < start || m > end) continue;
      const double mx = position(m);
      if (!within(mx, length)) continue;
      const float at = static_cast<float>(r.left + mx);
      strip.ticks.push_back({{at, r.bottom}, {at, r.bottom - kMinorTickLength}, false});
    }
  }
}

// Same scheme as top_strip, but values grow downward for top references and upward for the others,
// and bottom references stop at the material's height instead of rounding up to the next step.
void left_strip(const RulerInputs& in, Point origin, const Rect& canvas, RulerStrip& strip) {
  const Rect& r = strip.rect;
  const double length = r.height();
  const RulerInterval interval = compute_ruler_intervals(in.unit, in.scale_y);
  const double step = interval.step;
  const double shift = in.label_origin ? in.label_origin->y : 0.0;
  const double sy = in.scale_y;
  const bool downward = top_reference(in.reference_point);
  const bool from_bottom = bottom_reference(in.reference_point);
  const auto [start, end] = range_y(in);
  const auto position = [&](double value) {
    const double label = value - shift;
    return (downward ? origin.y + sy * label : origin.y - sy * label) - r.top;
  };
  // Screen y grows downward, so when values grow upward the lowest visible value sits at the
  // strip's bottom and the two ends swap.
  double visible_low = downward ? (r.top - origin.y) / sy : (origin.y - r.bottom) / sy;
  double visible_high = downward ? (r.bottom - origin.y) / sy : (origin.y - r.top) / sy;
  visible_low += shift;
  visible_high += shift;
  const IndexRange ks = from_bottom ? index_range(0.0, in.material_height, visible_low, visible_high, step, false)
                                    : index_range(start, end, visible_low, visible_high, step, true);
  for (std::int64_t k = std::max<std::int64_t>(ks.first, from_bottom ? 0 : ks.first); k <= ks.last; ++k) {
    const double v = step * static_cast<double>(k);
    // The epsilon in index_range can admit a step up to 0.001 past the height. Later steps are
    // larger still, so the loop can end.
    if (from_bottom && v > in.material_height) break;
    const double y = position(v);
    if (within(y, length)) {
      const float at = static_cast<float>(r.top + y);
      strip.ticks.push_back({{r.right, at}, {r.right - kMajorTickLength, at}, true});
      strip.labels.push_back({{canvas.left + 6.0f, at}, ruler_label_text(v - shift, downward)});
    }
    if (interval.subdivisions < 2) continue;
    // A step that does not fit whole gets no minors at all: at height 120 the step from 100 would
    // end at 150, so 110 and 120 stay unmarked. The other references keep such minors up to the
    // edge.
    if (from_bottom && v + step > in.material_height) continue;
    for (std::uint32_t j = 1; j < interval.subdivisions; ++j) {
      const double m = v + step * j / interval.subdivisions;
      if (from_bottom ? m > in.material_height : (m < start || m > end)) continue;
      const double my = position(m);
      if (!within(my, length)) continue;
      const float at = static_cast<float>(r.top + my);
      strip.ticks.push_back({{r.right, at}, {r.right - kMinorTickLength, at}, false});
    }
  }
}

}  // namespace

RulerInterval compute_ruler_intervals(Unit unit, float pixels_per_unit) {
  const std::span<const RulerInterval> table =
      unit == Unit::Inch ? std::span<const RulerInterval>(kInchSteps) : std::span<const RulerInterval>(kMillimetreSteps);
  for (const RulerInterval& row : table) {
    const float pixels = row.step * pixels_per_unit;
    // Written as a negation so that a NaN scale fails each row and ends at the fallback.
    if (!(pixels >= kSmallestStepPixels)) continue;
    RulerInterval chosen = row;
    if (pixels / static_cast<float>(row.subdivisions) < kSmallestPiecePixels) {
      const float pieces = std::trunc(pixels / kSmallestPiecePixels);
      chosen.subdivisions = pieces < 2.0f ? 2u : static_cast<std::uint32_t>(pieces);
    }
    return chosen;
  }
  return table.back();
}

float grid_spacing(Unit unit, float pixels_per_unit) {
  const RulerInterval interval = compute_ruler_intervals(unit, pixels_per_unit);
  const std::uint32_t pieces = interval.subdivisions <= 1 ? 1u : interval.subdivisions;
  return interval.step / static_cast<float>(pieces);
}

Point snap_point_to_grid(bool enabled, Unit unit, Point world, float pixels_per_unit) {
  if (!enabled || !usable_scale(pixels_per_unit)) return world;
  const float spacing = grid_spacing(unit, pixels_per_unit);
  // A coordinate that is not finite passes through unchanged while the other one still snaps.
  const auto snap = [spacing](float v) { return std::isfinite(v) ? spacing * std::round(v / spacing) : v; };
  return {snap(world.x), snap(world.y)};
}

std::string ruler_label_text(double value, bool minus_below_zero) {
  if (!minus_below_zero) return plain_label(value);
  if (value == 0.0) return "0";
  // The magnitude is formatted so that a negative value does not get two signs: -30 reads "-30".
  return "-" + plain_label(std::fabs(value));
}

RulerLayout ruler_layout(const RulerInputs& in) {
  RulerLayout out;
  const Rect& c = in.canvas;
  out.top.rect = {c.left + kRulerThickness, c.top, c.right, c.top + kRulerThickness};
  out.left.rect = {c.left, c.top + kRulerThickness, c.left + kRulerThickness, c.bottom};
  const Rect& t = out.top.rect;
  const Rect& l = out.left.rect;
  out.top.borders = {{{t.left, t.bottom}, {t.right, t.bottom}}, {{t.left, t.top}, {t.left, t.bottom}}};
  out.left.borders = {{{l.left, l.top}, {l.right, l.top}}, {{l.right, l.top}, {l.right, l.bottom}}};
  // Rects and borders are already set, so an early return still gives a paintable empty ruler. One
  // bad scale leaves both strips without ticks.
  if (!usable_scale(in.scale_x) || !usable_scale(in.scale_y)) return out;
  if (!std::isfinite(in.material_width) || !std::isfinite(in.material_height)) return out;
  const Point origin = origin_of(in);
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return out;
  top_strip(in, origin, out.top);
  left_strip(in, origin, c, out.left);
  return out;
}

}  // namespace app::canvas
