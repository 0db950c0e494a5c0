/*
 * Turns measurements into screen geometry without keeping state between calls. The preview scales
 * the sheet to the given width and to 190 high, then maps sheet coordinates to the screen with y
 * flipped. Polygons are cut into triangles in their own coordinates first; placed parts then go
 * through place_point and the sheet mapping, while obstacles need only the mapping. Part triangles
 * are counted over the placements before part fills are added, so these fills appear in full or
 * not at all.
 */
#include "app/model/drawing_ops/nest_art.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/model/drawing_ops/nest_apply.hpp"

namespace app::drawing_ops {

namespace {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::nesting::Placement;

struct Edge {
  PointF64 a;
  PointF64 b;
};

// Linear interpolation along the edge: from (10, 0) to (0, 10), y = 2.5 gives x = 7.5. The
// horizontal case avoids a division by zero.
double x_at(const Edge& e, double y) {
  if (e.b.y == e.a.y) return e.a.x;
  return e.a.x + (e.b.x - e.a.x) * (y - e.a.y) / (e.b.y - e.a.y);
}

// The modulo joins the last corner to the first, so a ring may repeat its first point or not; the
// repeated point only makes a zero-length edge, dropped as horizontal. Edges with a non-finite end
// are skipped, since a NaN height would break the sort in fill_triangles.
void add_ring_edges(const RingF64& ring, std::vector<Edge>& edges, std::vector<double>& ys) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF64& a = ring[i];
    const PointF64& b = ring[(i + 1) % ring.size()];
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
    ys.push_back(a.y);
    if (a.y != b.y) edges.push_back({a, b});
  }
}

}  // namespace

// A 10 × 10 square with a hole from 4 to 6 has corner heights 0, 4, 6 and 10, so three slabs. The
// middle one is crossed at x = 0, 4, 6 and 10, which fills 0 to 4 and 6 to 10 and leaves the hole
// open.
std::vector<std::array<PointF64, 3>> fill_triangles(const PolygonF64& polygon) {
  std::vector<Edge> edges;
  std::vector<double> ys;
  add_ring_edges(polygon.exterior, edges, ys);
  for (const RingF64& hole : polygon.holes) add_ring_edges(hole, edges, ys);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<std::array<PointF64, 3>> out;
  for (std::size_t s = 0; s + 1 < ys.size(); ++s) {
    const double y0 = ys[s];
    const double y1 = ys[s + 1];
    // Crossings are tested at half height, where an edge that only touches the slab at a corner
    // doesn't count.
    const double mid = (y0 + y1) / 2.0;
    std::vector<const Edge*> crossing;
    for (const Edge& e : edges) {
      if ((e.a.y <= mid) != (e.b.y <= mid)) crossing.push_back(&e);
    }
    // Edges that meet at a corner share the same x on the slab's border, so their order is taken
    // at half height.
    std::sort(crossing.begin(), crossing.end(),
              [&](const Edge* l, const Edge* r) { return x_at(*l, mid) < x_at(*r, mid); });
    // Exterior and hole edges are paired together from left to right, so the direction in which a
    // ring runs doesn't matter.
    for (std::size_t i = 0; i + 1 < crossing.size(); i += 2) {
      const PointF64 bl{x_at(*crossing[i], y0), y0};
      const PointF64 br{x_at(*crossing[i + 1], y0), y0};
      const PointF64 tl{x_at(*crossing[i], y1), y1};
      const PointF64 tr{x_at(*crossing[i + 1], y1), y1};
      // A slab that narrows to a point at one end gives one triangle instead of two, as the side
      // without width is left out.
      if (br.x > bl.x) out.push_back({bl, br, tr});
      if (tr.x > tl.x) out.push_back({bl, tr, tl});
    }
  }
  return out;
}

CardSize choice_card_size(float available_width, float item_spacing) {
  CardSize size;
  size.width = std::max(36.0f, (available_width - item_spacing) / 2.0f);
  size.picture = std::clamp(0.62f * size.width, 34.0f, 64.0f);
  size.height = size.picture + 24.0f;
  return size;
}

PickerSize corner_picker_size(float available_width) {
  // Below a width of 112 the height stays at 56; a negative width counts as 0.
  PickerSize size;
  size.width = std::max(0.0f, std::min(available_width, 220.0f));
  size.height = std::max(size.width / 2.0f, 56.0f);
  return size;
}

std::vector<SampleRect> corner_sample_parts(ScreenPoint sheet_min, ScreenPoint sheet_max, std::uint8_t corner) {
  // Part sizes follow the sheet's height: at 100 high u is 30, so the first part is 36 wide and,
  // from corner 0, covers y 60 to 96.
  const float u = 0.3f * (sheet_max.y - sheet_min.y);
  const bool right = corner == 1 || corner == 3;
  const bool top = corner == 2 || corner == 3;
  const ScreenPoint origin{right ? sheet_max.x : sheet_min.x, top ? sheet_min.y : sheet_max.y};
  const float across = right ? -1.0f : 1.0f;
  const float up = top ? 1.0f : -1.0f;  // screen y grows downwards
  struct Part {
    float ox, oy, w, h;
  };
  // Offsets run away from the chosen corner. Taking 3 off each size leaves a gap of 3: part 1 ends
  // at 1.3u + 1 and part 2 starts at 1.3u + 4.
  const Part parts[] = {{4, 4, 1.3f * u - 3, 1.3f * u - 3},
                        {1.3f * u + 4, 4, u - 3, u - 3},
                        {2.3f * u + 4, 4, 0.8f * u - 3, 1.1f * u - 3},
                        {4, 1.3f * u + 4, u - 3, 0.8f * u - 3},
                        {3.1f * u + 4, 4, 0.7f * u - 3, 0.7f * u - 3}};
  std::vector<SampleRect> out;
  for (const Part& p : parts) {
    const float x0 = origin.x + across * p.ox;
    const float x1 = origin.x + across * (p.ox + p.w);
    const float y0 = origin.y + up * p.oy;
    const float y1 = origin.y + up * (p.oy + p.h);
    // Growing left or up makes the second coordinate the smaller one, so the ends are put in order
    // here.
    out.push_back({{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}});
  }
  return out;
}

PreviewScene layout_preview_scene(const NestPlan& plan, const SheetRectangle& sheet, double margin,
                                  ScreenPoint top_left, float available_width) {
  PreviewScene scene;
  // The tiny minimum keeps the divisions below from dividing by zero on an empty sheet.
  const double width = std::max(sheet.max_x - sheet.min_x, 1e-9);
  const double height = std::max(sheet.max_y - sheet.min_y, 1e-9);
  const double available = std::max(0.0f, available_width);
  // The tighter limit wins: a 100 × 400 sheet at width 200 gets min(2, 0.475) = 0.475, is 47.5
  // wide and starts 76.25 from the left.
  const double scale = std::min(available / width, 190.0 / height);
  scene.scale = static_cast<float>(scale);
  scene.height = static_cast<float>(height * scale);
  const double left = top_left.x + (available - width * scale) / 2.0;
  const double bottom = top_left.y + height * scale;
  scene.sheet_min = {static_cast<float>(left), top_left.y};
  scene.sheet_max = {static_cast<float>(left + width * scale), static_cast<float>(bottom)};
  auto to_screen = [&](double x, double y) {
    return ScreenPoint{static_cast<float>(left + scale * (x - sheet.min_x)),
                       static_cast<float>(bottom - scale * (y - sheet.min_y))};
  };
  // An inset under 2 screen units isn't drawn.
  if (std::isfinite(margin) && margin * scale >= 2.0) {
    const float inset = static_cast<float>(margin * scale);
    scene.margin = std::pair(ScreenPoint{scene.sheet_min.x + inset, scene.sheet_min.y + inset},
                             ScreenPoint{scene.sheet_max.x - inset, scene.sheet_max.y - inset});
  }
  for (const PolygonF64& obstacle : plan.obstacles) {
    for (const auto& t : fill_triangles(obstacle)) {
      scene.obstacle_fills.push_back({to_screen(t[0].x, t[0].y), to_screen(t[1].x, t[1].y), to_screen(t[2].x, t[2].y)});
    }
    std::vector<ScreenPoint> ring;
    for (const PointF64& p : obstacle.exterior) ring.push_back(to_screen(p.x, p.y));
    scene.obstacle_outlines.push_back(std::move(ring));
  }

  // Triangles of each part once, in its own coordinates.
  std::vector<std::vector<std::array<PointF64, 3>>> part_triangles(plan.outlines.size());
  std::size_t total = 0;
  for (const Placement& placement : plan.placements) {
    if (placement.part >= plan.outlines.size()) continue;
    // Empty also means not yet worked out, so a part without filled area is cut again at each
    // placement, with the same result.
    if (part_triangles[placement.part].empty()) {
      for (const PolygonF64& polygon : plan.outlines[placement.part]) {
        const auto triangles = fill_triangles(polygon);
        part_triangles[placement.part].insert(part_triangles[placement.part].end(), triangles.begin(),
                                              triangles.end());
      }
    }
    total += part_triangles[placement.part].size();
  }
  scene.fills_dropped = total > kPreviewTriangleLimit;

  for (const Placement& placement : plan.placements) {
    // Same test as in the counting pass, so the total matches what is drawn.
    if (placement.part >= plan.outlines.size()) continue;
    const bool own = placement.copy == 0;
    auto place = [&](const PointF64& p) {
      const ScreenPoint moved = place_point(placement, {static_cast<float>(p.x), static_cast<float>(p.y)});
      return to_screen(moved.x, moved.y);
    };
    if (!scene.fills_dropped) {
      for (const auto& t : part_triangles[placement.part]) {
        scene.part_fills.push_back({{place(t[0]), place(t[1]), place(t[2])}, own});
      }
    }
    for (const PolygonF64& polygon : plan.outlines[placement.part]) {
      auto add_ring = [&](const RingF64& ring) {
        if (ring.size() < 2) return;
        PreviewRing out;
        out.own = own;
        for (const PointF64& p : ring) out.points.push_back(place(p));
        scene.part_outlines.push_back(std::move(out));
      };
      add_ring(polygon.exterior);
      for (const RingF64& hole : polygon.holes) add_ring(hole);
    }
    const double w = (placement.max_x - placement.min_x) * scale;
    const double h = (placement.max_y - placement.min_y) * scale;
    // Bounds this small in both directions get a dot at their centre, in addition to the outline.
    if (w < 3.0 && h < 3.0) {
      scene.dots.push_back(to_screen((placement.min_x + placement.max_x) / 2.0, (placement.min_y + placement.max_y) / 2.0));
    }
  }
  return scene;
}

}  // namespace app::drawing_ops
