/*
 * Turns parsed toolpath segments into meshes: strokes for the cutting moves and, on request,
 * arrowheads. Drawing drops rapids, derives world units per pixel from the view, strokes the rest
 * in chunks and then asks for arrowhead positions. Placement first removes repeated segments, then
 * puts heads on chosen rows when the feeds form parallel rows, or spaces them along the path
 * otherwise. Segments are in world units, so pixel distances are scaled before the two are
 * compared.
 */
#include "app/model/canvas_draw/preview_meshes.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "app/model/canvas_draw/stroker.hpp"

namespace app::canvas_draw {
namespace {

using core::geometry::PointF32;
using Kind = PreviewSegmentKind;

// World units. Shorter segments are neither stroked nor given an arrowhead, which keeps head_on
// from dividing by zero.
constexpr double kShortest = 0.001;
// World units. A start this near the previous end counts as the same point, so rounding does not
// break a stroke.
constexpr double kJoinGap = 1e-4;
constexpr double kArrowSize = 6.0;        // pixels
constexpr double kPathFirst = 60.0;       // pixels
constexpr double kPathSpacing = 120.0;    // pixels
constexpr double kSmallGroup = 5.0;       // world units
constexpr double kTinyExtent = 18.0;      // pixels
constexpr std::size_t kLimitFrom = 16;    // segments
constexpr std::size_t kMostArrowheads = 10;

struct Scales {
  double pixel = 1.0;       // world units a screen pixel, geometric mean
  double arrow_unit = 1.0;  // world units a pixel of the more zoomed-out axis
};

// Pixels per world unit are found for each axis, then inverted. With 2 and 8 pixels a unit, pixel
// is 1 / sqrt(16) = 0.25 and arrow_unit is 1 / 2 = 0.5.
Scales scales_of(const canvas::GfxCoordinateTransformer& t) {
  const double sx = std::max(std::fabs(double(t.material_rect.width()) / t.material_width), 1e-12);
  const double sy = std::max(std::fabs(double(t.material_rect.height()) / t.material_height), 1e-12);
  // A view that is not a number reads as the smallest scale.
  const double sxf = std::isfinite(sx) ? sx : 1e-12;
  const double syf = std::isfinite(sy) ? sy : 1e-12;
  Scales s;
  s.pixel = 1.0 / std::max(std::sqrt(sxf * syf), 1e-9);
  s.arrow_unit = 1.0 / std::max(std::min(std::max(sxf, 1e-6), std::max(syf, 1e-6)), 1e-9);
  return s;
}

double length_of(const PreviewSegment& s) { return std::hypot(double(s.end.x) - s.start.x, double(s.end.y) - s.start.y); }

bool is_feed(const PreviewSegment& s) { return s.kind == Kind::Feed || s.kind == Kind::DepthFeed; }

// One extent must be more than twice the other: 10 by 4 is horizontal, while 10 by 5 and a
// zero-length segment belong to neither axis.
bool along(const PreviewSegment& s, ScanAxis axis) {
  const double dx = std::fabs(double(s.end.x) - s.start.x);
  const double dy = std::fabs(double(s.end.y) - s.start.y);
  return axis == ScanAxis::Horizontal ? dx > 2.0 * dy : dy > 2.0 * dx;
}

std::int64_t round_away(double v) { return static_cast<std::int64_t>(std::round(v)); }

// The midpoint's cross coordinate in steps of 0.005, so slightly uneven ends share a row: y from
// 2.000 to 2.002 averages 2.001, giving 400.2 and key 400.
std::int64_t row_key(const PreviewSegment& s, ScanAxis axis) {
  const double mean = axis == ScanAxis::Horizontal ? (double(s.start.y) + s.end.y) / 2.0
                                                   : (double(s.start.x) + s.end.x) / 2.0;
  return round_away(200.0 * mean);
}

// Extent of the points in pixels of the more zoomed-out axis.
template <class Points>
std::pair<double, double> extent_pixels(const Points& segments, double arrow_unit) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const PreviewSegment& s : segments) {
    for (PointF32 p : {s.start, s.end}) {
      x0 = std::min(x0, double(p.x));
      x1 = std::max(x1, double(p.x));
      y0 = std::min(y0, double(p.y));
      y1 = std::max(y1, double(p.y));
    }
  }
  if (x0 > x1) return {0.0, 0.0};
  return {(x1 - x0) / arrow_unit, (y1 - y0) / arrow_unit};
}

// One head below 18 pixels, otherwise one for each full 200 pixels of width and of height, at
// least 2: 1000 by 980 gives 5 + 4 = 9. The caps come last, so a single row still gets just one.
std::size_t arrow_count_for(std::pair<double, double> extent, std::size_t most) {
  const auto [ex, ey] = extent;
  if (std::max(ex, ey) < kTinyExtent) return 1;
  const double spread = std::floor(ex / 200.0) + std::floor(ey / 200.0);
  const std::size_t n = static_cast<std::size_t>(std::max(spread, 2.0));
  return std::min({n, most, kMostArrowheads});
}

// The direction is divided by the length, so callers must pass a segment of non-zero length.
Arrowhead head_on(const PreviewSegment& s, double fraction) {
  const double dx = double(s.end.x) - s.start.x;
  const double dy = double(s.end.y) - s.start.y;
  const double len = std::hypot(dx, dy);
  return Arrowhead{PointF32{static_cast<float>(s.start.x + dx * fraction), static_cast<float>(s.start.y + dy * fraction)},
                   PointF32{static_cast<float>(dx / len), static_cast<float>(dy / len)}};
}

std::vector<Arrowhead> row_arrowheads(const std::vector<PreviewSegment>& d, ScanAxis axis, double arrow_unit) {
  double longest = 0.0;
  for (const PreviewSegment& s : d) {
    if (is_feed(s) && along(s, axis)) longest = std::max(longest, length_of(s));
  }
  // Short stubs along the axis must not count as rows. With a longest run of 100 the threshold is
  // 15; if no run reaches 5 units, the result is empty.
  const double threshold = std::max(0.15 * longest, kSmallGroup);
  std::vector<PreviewSegment> row_segments;
  for (const PreviewSegment& s : d) {
    if (is_feed(s) && along(s, axis) && length_of(s) >= threshold) row_segments.push_back(s);
  }
  if (row_segments.empty()) return {};
  // Keeps the longest segment of each row. The map's key order sorts rows by position, which the
  // even spread below relies on.
  std::map<std::int64_t, PreviewSegment> rows;
  for (const PreviewSegment& s : row_segments) {
    const auto [it, fresh] = rows.emplace(row_key(s, axis), s);
    if (!fresh && length_of(s) > length_of(it->second)) it->second = s;
  }
  std::vector<PreviewSegment> ordered;
  for (const auto& [key, s] : rows) ordered.push_back(s);
  const std::size_t count = ordered.size();
  const auto extent = extent_pixels(row_segments, arrow_unit);
  std::vector<Arrowhead> out;
  auto place = [&](const PreviewSegment& s, double fraction) {
    if (length_of(s) >= kShortest) out.push_back(head_on(s, fraction));
  };
  if (std::max(extent.first, extent.second) < kTinyExtent) {
    place(ordered[count / 2], 0.5);
    return out;
  }
  const std::size_t n = arrow_count_for(extent, count);
  for (std::size_t i = 0; i < n; ++i) {
    // Spreads the picks from first row to last: with 50 rows and 9 heads, i = 1 gives 49 / 8 = row
    // 6 and i = 8 gives row 49. One head would divide by zero.
    const std::size_t row = n == 1 ? 0 : i * (count - 1) / (n - 1);
    place(ordered[row], double(i + 1) / double(n + 1));
  }
  return out;
}

std::vector<Arrowhead> path_arrowheads(const std::vector<PreviewSegment>& d, double arrow_unit) {
  std::optional<std::size_t> limit;
  // The limit comes from the extent of the whole drawing, but each group below may use it in full.
  if (d.size() >= kLimitFrom) limit = arrow_count_for(extent_pixels(d, arrow_unit), d.size());
  std::map<std::pair<std::optional<std::uint64_t>, bool>, std::vector<PreviewSegment>> groups;
  for (const PreviewSegment& s : d) groups[{s.level, s.in_hole}].push_back(s);
  std::vector<Arrowhead> out;
  for (const auto& [key, members] : groups) {
    const std::vector<PreviewSegment> pieces = dedupe_visual_segments_by_xy(members);
    double total = 0.0;
    for (const PreviewSegment& s : pieces) total += length_of(s);
    if (total < kSmallGroup) continue;
    std::vector<double> positions;
    if (!limit) {
      for (double q = kPathFirst * arrow_unit; q < total; q += kPathSpacing * arrow_unit) positions.push_back(q);
    } else {
      // Heads share the path evenly but stay at least 120 pixels of path apart. A group 280 long
      // at 1 pixel a unit with limit 1 steps by max(140, 120) = 140 and gets one head.
      const double step = std::max(total / double(*limit + 1), kPathSpacing * arrow_unit);
      for (std::size_t i = 1; i <= *limit && step * double(i) < total; ++i) positions.push_back(step * double(i));
    }
    // Positions ascend, so one forward walk serves them all. The index stays on a piece after
    // placing a head, as a long piece can hold several. On a square of side 100, position 180
    // falls 80 into the second side.
    std::size_t at = 0;
    double start_of_piece = 0.0;
    for (double q : positions) {
      bool placed = false;
      while (at < pieces.size()) {
        const double len = length_of(pieces[at]);
        const double end_of_piece = start_of_piece + len;
        if (end_of_piece >= q && len > kShortest) {
          out.push_back(head_on(pieces[at], (q - start_of_piece) / len));
          placed = true;
          break;
        }
        start_of_piece = end_of_piece;
        ++at;
      }
      if (!placed) break;
    }
  }
  return out;
}

}  // namespace

// Level and kind are not in the key, so a contour repeated at a deeper level leaves only its first
// pass, while the same line cut backwards is kept.
std::vector<PreviewSegment> dedupe_visual_segments_by_xy(std::span<const PreviewSegment> segments) {
  std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>> seen;
  std::vector<PreviewSegment> out;
  for (const PreviewSegment& s : segments) {
    const auto key = std::make_tuple(round_away(double(s.start.x) * 1000.0), round_away(double(s.start.y) * 1000.0),
                                     round_away(double(s.end.x) * 1000.0), round_away(double(s.end.y) * 1000.0));
    if (seen.insert(key).second) out.push_back(s);
  }
  return out;
}

std::size_t distinct_scan_row_count(std::span<const PreviewSegment> segments, ScanAxis axis) {
  std::set<std::int64_t> rows;
  for (const PreviewSegment& s : segments) {
    if (is_feed(s) && length_of(s) >= kShortest && along(s, axis)) rows.insert(row_key(s, axis));
  }
  return rows.size();
}

std::vector<Arrowhead> preview_arrowheads(std::span<const PreviewSegment> segments,
                                          const canvas::GfxCoordinateTransformer& transformer) {
  std::vector<PreviewSegment> drawn;
  for (const PreviewSegment& s : segments) {
    if (s.kind != Kind::Rapid) drawn.push_back(s);
  }
  const std::vector<PreviewSegment> d = dedupe_visual_segments_by_xy(drawn);
  if (d.empty()) return {};
  const double arrow_unit = scales_of(transformer).arrow_unit;
  const std::size_t h = distinct_scan_row_count(d, ScanAxis::Horizontal);
  const std::size_t v = distinct_scan_row_count(d, ScanAxis::Vertical);
  if (h >= 3 && h >= v) return row_arrowheads(d, ScanAxis::Horizontal, arrow_unit);
  if (v >= 3 && v > h) return row_arrowheads(d, ScanAxis::Vertical, arrow_unit);
  // With too few distinct rows, segment counts and lengths decide. Three 20-unit moves on one line
  // form a single row, yet nh = 3, lh = 60 and lv = 0 select row placement. A four-sided square
  // has 2 each way and falls through to the path rule.
  std::size_t nh = 0, nv = 0;
  double lh = 0.0, lv = 0.0;
  for (const PreviewSegment& s : d) {
    const double len = length_of(s);
    if (!is_feed(s) || len < kShortest) continue;
    if (along(s, ScanAxis::Horizontal)) {
      ++nh;
      lh += len;
    } else if (along(s, ScanAxis::Vertical)) {
      ++nv;
      lv += len;
    }
  }
  if (nh >= 3 && lh >= 2.0 * std::max(lv, 1e-6)) return row_arrowheads(d, ScanAxis::Horizontal, arrow_unit);
  if (nv >= 3 && lv >= 2.0 * std::max(lh, 1e-6)) return row_arrowheads(d, ScanAxis::Vertical, arrow_unit);
  return path_arrowheads(d, arrow_unit);
}

std::vector<TessellatedMesh> draw_parsed_gcode_segments(ShapeTessellator& tess,
                                                        std::span<const PreviewSegment> segments,
                                                        const canvas::GfxCoordinateTransformer& transformer,
                                                        bool arrows, Rgba color) {
  const Scales scales = scales_of(transformer);
  const float pixel = static_cast<float>(scales.pixel);
  tess.pixel_size = pixel;
  tess.line_width = 2.0f * pixel * tess.width_factor;
  tess.dash_length = tess.dash_length_pixels * pixel;
  tess.dash_gap = tess.gap_length_pixels * pixel;

  std::vector<PreviewSegment> drawn;
  for (const PreviewSegment& s : segments) {
    if (s.kind != Kind::Rapid) drawn.push_back(s);
  }
  std::vector<TessellatedMesh> out;
  if (drawn.empty()) return out;

  for (std::size_t from = 0; from < drawn.size(); from += kPreviewStrokeChunk) {
    const std::size_t to = std::min(from + kPreviewStrokeChunk, drawn.size());
    // Each chunk has its own builder, so a line crossing the boundary becomes two strokes there.
    PathBuilder builder;
    for (std::size_t i = from; i < to; ++i) {
      const PreviewSegment& s = drawn[i];
      // A skipped segment leaves the builder at the last drawn end, and the next start is compared
      // with that point.
      if (length_of(s) < kShortest) continue;
      const bool joins = builder.is_open() && std::hypot(double(s.start.x) - builder.current().x,
                                                         double(s.start.y) - builder.current().y) < kJoinGap;
      if (!joins) builder.begin(s.start);
      builder.line_to(s.end);
    }
    TessellatedMesh mesh = tess.tessellate_stroke_path_toolpath_preview(builder.build(), color);
    if (!mesh.indices.empty()) out.push_back(std::move(mesh));
  }

  if (arrows) {
    const double size = kArrowSize * scales.arrow_unit;
    PathBuilder builder;
    for (const Arrowhead& a : preview_arrowheads(drawn, transformer)) {
      // The tip lies 6 pixels ahead of the position, the wings 3 pixels to either side of it. At
      // (60, 0) heading along +x at 1 pixel a unit, the tip is (66, 0) and the wings are (60, 3)
      // and (60, -3).
      const double ux = a.direction.x, uy = a.direction.y;
      const PointF32 tip{static_cast<float>(a.at.x + size * ux), static_cast<float>(a.at.y + size * uy)};
      const double wx = -uy * size / 2.0, wy = ux * size / 2.0;
      builder.begin(tip);
      builder.line_to(PointF32{static_cast<float>(a.at.x + wx), static_cast<float>(a.at.y + wy)});
      builder.begin(tip);
      builder.line_to(PointF32{static_cast<float>(a.at.x - wx), static_cast<float>(a.at.y - wy)});
    }
    TessellatedMesh mesh = tess.tessellate_stroke_path_toolpath_preview(builder.build(), kArrowheadColor);
    if (!mesh.indices.empty()) out.push_back(std::move(mesh));
  }
  return out;
}

// Strokes stay ahead of arrowheads when the list comes from draw_parsed_gcode_segments.
TessellatedMesh merge_tessellated_meshes(std::vector<TessellatedMesh> meshes) {
  TessellatedMesh out;
  for (const TessellatedMesh& m : meshes) out.append(m);
  return out;
}

}  // namespace app::canvas_draw
