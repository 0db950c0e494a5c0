#include "app/model/importers/import_steps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/geometry/arc_sweep.hpp"
#include "core/shape_geometry/joined_path_sampling.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape_queries.hpp"
#include "core_types/utf8.hpp"

namespace app::importers {

using core::drawing::Shape;
using core::project_store::Project;
using core_types::units::ReferencePoint;

namespace {

Point map_point(Point p, float sx, float sy, float k, float tx, float ty) {
  return {tx + (p.x - sx) * k, ty + (p.y - sy) * k};
}

// Rounded to the nearest whole number, halves away from zero.
std::size_t round_index(float value) { return static_cast<std::size_t>(std::round(value)); }

void move_import_geometry(core::drawing::ShapeGeometry& geometry, float sx, float sy, float k, float tx, float ty,
                          bool orient);

}  // namespace

namespace {

// The signed area of a ring of points given one by one, summed in ring
// order, the closing edge last, without a division per point.
class ImportRingArea {
 public:
  void add(Point p) {
    if (count_ == 0) {
      first_ = p;
    } else {
      twice_area_ += last_.x * p.y - p.x * last_.y;
    }
    last_ = p;
    ++count_;
  }
  std::size_t count() const { return count_; }
  bool clockwise() const {
    if (count_ < 3) return false;
    const float twice_area = twice_area_ + (last_.x * first_.y - first_.x * last_.y);
    return 0.5f * twice_area < 0.0f;
  }

 private:
  Point first_{};
  Point last_{};
  float twice_area_ = 0.0f;
  std::size_t count_ = 0;
};

}  // namespace

bool ring_is_clockwise(const std::vector<Point>& points) {
  ImportRingArea ring;
  for (const Point& p : points) ring.add(p);
  return ring.clockwise();
}

namespace {

// The sign of the area joined_path_is_clockwise finds, worked out from the
// segments' ends instead of from every point along the arcs: the ring of
// segment ends, with each arc's run of m equal chords adding
// r²·(m·sin(θ/m) − sin θ) to its own chord. The point-by-point float sum
// can come out with the other sign only when the area is within its
// rounding, bounded here from the number of points, how far they lie from
// the origin and how far each arc point can be off; such a path (and one
// with anything that is not finite) gets none, and its points are summed.
std::optional<bool> joined_path_orientation_from_ends(const std::vector<core::drawing::JoinedPathSegment>& segments) {
  constexpr double kUnitRoundoff = 5.9604644775390625e-8;  // 2^-24, float's
  double twice_area = 0.0;
  double first_x = 0.0, first_y = 0.0, last_x = 0.0, last_y = 0.0;
  double reach_x = 0.0, reach_y = 0.0;  // no sampled point lies further out
  double point_error = 0.0;             // the sum of each point's possible error
  double most_off = 0.0;                // and the largest of them
  double ends_moved = 0.0;              // how far the arcs' ends may be off, summed
  double chords_off = 0.0;              // and the arcs' chord terms
  std::size_t count = 0;
  const auto corner = [&](double x, double y) {
    if (count == 0) {
      first_x = x;
      first_y = y;
    } else {
      twice_area += last_x * y - x * last_y;
    }
    last_x = x;
    last_y = y;
  };
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const bool first = i == 0;
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&segments[i])) {
      if (first) {
        corner(line->start.x, line->start.y);
        ++count;
        reach_x = std::max(reach_x, std::fabs(static_cast<double>(line->start.x)));
        reach_y = std::max(reach_y, std::fabs(static_cast<double>(line->start.y)));
      }
      corner(line->end.x, line->end.y);
      ++count;
      reach_x = std::max(reach_x, std::fabs(static_cast<double>(line->end.x)));
      reach_y = std::max(reach_y, std::fabs(static_cast<double>(line->end.y)));
      continue;
    }
    const auto& arc = std::get<core::drawing::ArcSegment>(segments[i]);
    // The same sweep, steps and start angle as the sampler's, in float.
    const core::shape_fill::JoinedArcSteps arc_steps = core::shape_fill::joined_arc_steps(arc);
    const float sweep = arc_steps.sweep;
    const float start = arc.start_angle + arc.rotation * core::drawing::kDegreesToRadians;
    // Beyond a few turns the sampler's step count runs away; such arcs, and
    // those it skips, are left to it.
    if (arc_steps.count == 0 || !(std::fabs(sweep) <= 64.0f) || !std::isfinite(start) ||
        !std::isfinite(arc.center_x) || !std::isfinite(arc.center_y) || !std::isfinite(arc.radius)) {
      return std::nullopt;
    }
    const std::uint32_t m = arc_steps.count;
    const double cx = arc.center_x, cy = arc.center_y, r = arc.radius;
    const double a0 = start, theta = sweep;
    // Its first point in the ring is its start on the first segment and the
    // end of its first step otherwise; from there the steps add their fan
    // about the centre to the chord to its end.
    const double step = theta / static_cast<double>(m);
    const std::uint32_t steps = first ? m : m - 1;
    const double from = first ? a0 : a0 + step;
    const double to = a0 + theta;
    // The ends' sines and cosines in float: the angle rounds once and the
    // functions are off by at most a unit in the last place (counted as 4
    // units of float rounding); each end moves by at most √2·|r| times
    // that, and the chord's sine by 4 times it.
    const float from_f = static_cast<float>(from), to_f = static_cast<float>(to);
    const double cos_from = std::cos(from_f), sin_from = std::sin(from_f);
    const double cos_to = std::cos(to_f), sin_to = std::sin(to_f);
    const double trig_error = kUnitRoundoff * (4.0 + std::max(std::fabs(from), std::fabs(to)));
    ends_moved += 2.0 * 1.4142136 * std::fabs(r) * trig_error;
    chords_off += 4.0 * r * r * trig_error;
    corner(cx + r * cos_from, cy + r * sin_from);
    corner(cx + r * cos_to, cy + r * sin_to);
    // A step is at most 7.5°, where the series' first five terms give its
    // sine to the last bit; the chord's sine comes from its two ends.
    const double step2 = step * step;
    const double sin_step =
        step * (1.0 - step2 / 6.0 * (1.0 - step2 / 20.0 * (1.0 - step2 / 42.0 * (1.0 - step2 / 72.0))));
    const double sin_chord = sin_to * cos_from - cos_to * sin_from;
    twice_area += r * r * (static_cast<double>(steps) * sin_step - sin_chord);
    const std::size_t points = first ? m + 1 : m;
    count += points;
    reach_x = std::max(reach_x, std::fabs(cx) + std::fabs(r));
    reach_y = std::max(reach_y, std::fabs(cy) + std::fabs(r));
    // The float angle, its cosine and sine, the product and the sum each
    // round once.
    const double off = 4.0 * kUnitRoundoff *
                       (std::fabs(r) * (std::fabs(a0) + std::fabs(theta) + 2.0) + std::max(std::fabs(cx), std::fabs(cy)) +
                        std::fabs(r));
    point_error += off * static_cast<double>(points);
    most_off = std::max(most_off, off);
  }
  if (count < 3) return std::nullopt;
  twice_area += last_x * first_y - first_x * last_y;
  const double n = static_cast<double>(count);
  reach_x += most_off;
  reach_y += most_off;
  // Each of the n terms rounds its two products, their difference and the
  // running sum; a point off by e moves the sum by at most e times twice
  // the reach in the other axis, in each of its two terms.
  const double rounding = 2.0 * (n + 3.0) * kUnitRoundoff * (2.0 * n * reach_x * reach_y);
  const double moved = 4.0 * (reach_x + reach_y + point_error) * point_error;
  // An arc's end moved by e moves its two terms by at most e times the
  // reach of their other points.
  const double ends = 2.0 * (reach_x + reach_y) * ends_moved + chords_off;
  const double bound = 2.0 * (rounding + moved + ends) + 1e-30;
  if (!std::isfinite(twice_area) || !(bound < 1e30) || !(std::fabs(twice_area) > bound)) return std::nullopt;
  return twice_area < 0.0;
}

}  // namespace

std::optional<bool> joined_path_is_clockwise(const std::vector<core::drawing::JoinedPathSegment>& segments) {
  if (const std::optional<bool> clockwise = joined_path_orientation_from_ends(segments)) return clockwise;
  ImportRingArea ring;
  core::shape_fill::for_each_joined_path_point(segments, [&](Point p) { ring.add(p); });
  if (ring.count() < 2) return std::nullopt;
  return ring.clockwise();
}

Shape make_import_shape(const Project& project, core::drawing::ShapeGeometry geometry,
                        const std::string& import_name, std::uint32_t vector_group_id) {
  Shape shape;
  shape.name = import_name;
  shape.layer_index = project.current_layer;
  shape.vector_group_id = vector_group_id;
  shape.geometry_revision = 0;
  shape.geometry = std::move(geometry);
  return shape;
}

namespace {

template <class... Values>
bool import_values_finite(Values... values) {
  return (std::isfinite(values) && ...);
}

bool joined_path_is_finite(const core::drawing::JoinedPath& path) {
  for (const core::drawing::JoinedPathSegment& s : path.segments) {
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&s)) {
      if (!import_values_finite(line->start.x, line->start.y, line->end.x, line->end.y)) return false;
      continue;
    }
    const auto& arc = std::get<core::drawing::ArcSegment>(s);
    if (!import_values_finite(arc.center_x, arc.center_y, arc.radius, arc.start_angle, arc.end_angle, arc.rotation)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool geometry_is_finite(const core::drawing::ShapeGeometry& geometry) {
  return std::visit(
      [](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, core::drawing::Circle>) {
          return import_values_finite(g.center_x, g.center_y, g.radius);
        } else if constexpr (std::is_same_v<G, core::drawing::Ellipse>) {
          return import_values_finite(g.center_x, g.center_y, g.radius_x, g.radius_y, g.rotation);
        } else if constexpr (std::is_same_v<G, core::drawing::Arc>) {
          return import_values_finite(g.center_x, g.center_y, g.radius, g.start_angle, g.end_angle, g.rotation);
        } else if constexpr (std::is_same_v<G, core::drawing::Polyline>) {
          for (const Point& p : g.points) {
            if (!import_values_finite(p.x, p.y)) return false;
          }
          return true;
        } else if constexpr (std::is_same_v<G, core::drawing::JoinedPath>) {
          return joined_path_is_finite(g);
        } else {
          return true;
        }
      },
      geometry);
}

bool add_import_shape_geometry(Project& project, core::drawing::ShapeGeometry geometry, const std::string& import_name,
                               std::uint32_t vector_group_id) {
  if (!geometry_is_finite(geometry)) return false;
  // As built: the importers' coordinates are scaled afterwards, so rounding
  // them here would lose the artwork's detail.
  project.drawing().add_shape_as_built(make_import_shape(project, std::move(geometry), import_name, vector_group_id),
                                       project.undo_manager());
  return true;
}

namespace {

// Thins a list beyond the cap to the cap; false for one too short to keep.
bool thin_import_polyline_points(std::vector<Point>& points) {
  if (points.size() > kMaxImportPolylinePoints) points = decimate_polyline_uniform(points, kMaxImportPolylinePoints);
  return points.size() >= 2;
}

}  // namespace

std::optional<core::drawing::Polyline> import_polyline(std::vector<Point> points) {
  if (!thin_import_polyline_points(points)) return std::nullopt;
  core::drawing::Polyline polyline;
  polyline.clockwise = ring_is_clockwise(points);
  polyline.points = std::move(points);
  polyline.start_point_index = 0;
  return polyline;
}

bool add_import_polyline_shape(Project& project, std::vector<Point> points, const std::string& import_name,
                               std::uint32_t vector_group_id) {
  std::optional<core::drawing::Polyline> polyline = import_polyline(std::move(points));
  if (!polyline) return false;
  return add_import_shape_geometry(project, std::move(*polyline), import_name, vector_group_id);
}

ImportBatch::ImportBatch(const Project& project, std::string import_name, std::uint32_t vector_group_id)
    : import_name_(std::move(import_name)), layer_index_(project.current_layer), vector_group_id_(vector_group_id) {}

bool ImportBatch::add_geometry(core::drawing::ShapeGeometry geometry) {
  if (!geometry_is_finite(geometry)) return false;
  // Made as Shape(name, layer, geometry) makes it: its rotations wrapped as
  // the drawing stores them, so that the batch is measured and moved as the
  // stored shapes would be.
  emplace_shape(std::move(geometry));
  return true;
}

void ImportBatch::leave_out(std::string sentence) {
  if (left_out_.size() < kMaxLeftOutSentences) {
    left_out_.push_back(std::move(sentence));
    return;
  }
  ++left_out_beyond_;
  std::string more = "\u2026and " + std::to_string(left_out_beyond_) +
                     (left_out_beyond_ == 1 ? " more item was left out." : " more items were left out.");
  if (left_out_.size() == kMaxLeftOutSentences) {
    left_out_.push_back(std::move(more));
  } else {
    left_out_.back() = std::move(more);
  }
}

void ImportBatch::reserve(std::size_t expected) {
  constexpr std::size_t kMostReserved = std::size_t{1} << 16;
  shapes_.reserve(std::min(expected, kMostReserved));
}

void ImportBatch::reserve_counted(std::size_t counted, std::size_t file_bytes) {
  const std::size_t worth = file_bytes / sizeof(Shape) * 10;
  shapes_.reserve(std::min(counted, worth));
}

template <class G>
G& ImportBatch::emplace_shape_of() {
  // Made round a circle, which costs nothing to make, move or replace, and
  // given its geometry in place: a polyline or a joined path handed through
  // the shape's constructor is moved from one geometry to the next three
  // times, each leaving one to be destroyed.
  Shape& shape = shapes_.emplace_back(import_name_, layer_index_, core::drawing::Circle{});
  shape.vector_group_id = vector_group_id_;
  return shape.geometry.emplace<G>();
}

bool ImportBatch::add_polyline(std::vector<Point> points) {
  const std::size_t read = points.size();
  if (!thin_import_polyline_points(points)) return false;
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  if (points.size() < read) {
    leave_out("A path of " + std::to_string(read) + " points was thinned to " + std::to_string(points.size()) +
              " evenly spaced ones.");
  }
  // Its direction is left until the batch is moved, oriented or appended:
  // found now, it would be found again after the move.
  core::drawing::Polyline& polyline = emplace_shape_of<core::drawing::Polyline>();
  polyline.points = std::move(points);
  polyline.start_point_index = 0;
  polylines_unoriented_ = true;
  return true;
}

void ImportBatch::emplace_shape(core::drawing::ShapeGeometry&& geometry) {
  // Built in place: a shape made empty and filled in afterwards is cleared
  // whole first, which costs more than all the rest of it.
  shapes_.emplace_back(import_name_, layer_index_, std::move(geometry)).vector_group_id = vector_group_id_;
}

bool ImportBatch::add_unoriented_path(core::drawing::JoinedPath path) {
  if (!joined_path_is_finite(path)) return false;
  core::drawing::JoinedPath& stored = emplace_shape_of<core::drawing::JoinedPath>();
  stored = std::move(path);
  // Its arcs' rotations wrapped as the shape's constructor wraps them.
  shapes_.back().wrap_stored_rotations();
  paths_unoriented_ = true;
  return true;
}

void ImportBatch::set_vector_group(std::uint32_t id) {
  vector_group_id_ = id;
  for (Shape& shape : shapes_) shape.vector_group_id = id;
}

void ImportBatch::scale_translate(float sx, float sy, float k, float tx, float ty) {
  for (Shape& shape : shapes_) move_import_geometry(shape.geometry, sx, sy, k, tx, ty, true);
  polylines_unoriented_ = false;
  paths_unoriented_ = false;
}

void ImportBatch::scale_translate_unoriented(float sx, float sy, float k, float tx, float ty) {
  for (Shape& shape : shapes_) move_import_geometry(shape.geometry, sx, sy, k, tx, ty, false);
  if (shapes_.empty()) return;
  polylines_unoriented_ = true;
  paths_unoriented_ = true;
}

void ImportBatch::orient_polylines() {
  if (!polylines_unoriented_) return;
  for (Shape& shape : shapes_) {
    if (auto* line = std::get_if<core::drawing::Polyline>(&shape.geometry)) line->clockwise = ring_is_clockwise(line->points);
  }
  polylines_unoriented_ = false;
}

void ImportBatch::orient_joined_paths() {
  orient_polylines();
  for (Shape& shape : shapes_) {
    auto* path = std::get_if<core::drawing::JoinedPath>(&shape.geometry);
    if (path == nullptr) continue;
    if (const std::optional<bool> clockwise = joined_path_is_clockwise(path->segments)) path->clockwise = *clockwise;
  }
  paths_unoriented_ = false;
}

void ImportBatch::append_to(Project& project) {
  if (shapes_.empty()) return;
  if (paths_unoriented_) orient_joined_paths();
  orient_polylines();
  project.drawing().add_shapes_as_one_step(std::move(shapes_), project.undo_manager());
  shapes_.clear();
}

namespace {

// A box that holds the joined path's Shape::bounding_box, from the lines'
// ends and the arcs' centres and radii, without a sine or cosine: an arc
// point x + r·cos t rounds to within x ± |r| (the radius taken a few units
// in the last place larger, should a cosine come out a hair above 1), since
// rounding keeps order. Coordinates that are not numbers are passed over,
// as the box passes over the points they make.
void widen_import_extent(ImportExtent& box, float lo_x, float lo_y, float hi_x, float hi_y) {
  box.min_x = std::min(box.min_x, lo_x);
  box.min_y = std::min(box.min_y, lo_y);
  box.max_x = std::max(box.max_x, hi_x);
  box.max_y = std::max(box.max_y, hi_y);
}

ImportExtent joined_path_outer_box(const core::drawing::JoinedPath& path) {
  constexpr float kCosineReach = 1.0000005f;
  ImportExtent box;
  for (const core::drawing::JoinedPathSegment& segment : path.segments) {
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&segment)) {
      widen_import_extent(box, line->start.x, line->start.y, line->start.x, line->start.y);
      widen_import_extent(box, line->end.x, line->end.y, line->end.x, line->end.y);
    } else {
      const auto& arc = std::get<core::drawing::ArcSegment>(segment);
      const float reach = std::fabs(arc.radius) * kCosineReach;
      widen_import_extent(box, arc.center_x - reach, arc.center_y - reach, arc.center_x + reach, arc.center_y + reach);
    }
  }
  return box;
}

}  // namespace

ImportExtent import_shapes_extent(const std::vector<Shape>& shapes) {
  ImportExtent extent;
  for (const Shape& shape : shapes) {
    // A joined path whose outer box lies strictly inside the extremes so
    // far cannot move them, whatever its own box: it is not measured.
    if (const auto* path = std::get_if<core::drawing::JoinedPath>(&shape.geometry)) {
      const ImportExtent outer = joined_path_outer_box(*path);
      if (outer.min_x > extent.min_x && outer.min_y > extent.min_y && outer.max_x < extent.max_x &&
          outer.max_y < extent.max_y) {
        continue;
      }
    }
    const auto box = shape.bounding_box();
    if (!(box.width() > 0.0f) && !(box.height() > 0.0f)) continue;
    extent.min_x = std::min(extent.min_x, box.min_x);
    extent.min_y = std::min(extent.min_y, box.min_y);
    extent.max_x = std::max(extent.max_x, box.max_x);
    extent.max_y = std::max(extent.max_y, box.max_y);
  }
  return extent;
}

std::vector<Point> decimate_polyline_uniform(const std::vector<Point>& points, std::size_t target) {
  const std::size_t n = points.size();
  if (n <= target) return points;
  const std::size_t m = std::max<std::size_t>(target, 2);
  std::vector<Point> out;
  out.reserve(m);
  for (std::size_t i = 0; i < m; ++i) {
    const float q = static_cast<float>(i) / static_cast<float>(m - 1) * static_cast<float>(n - 1);
    out.push_back(points[std::min(n - 1, round_index(q))]);
  }
  return out;
}

Shape scale_translate_import_shape(const Shape& shape, float sx, float sy, float k, float tx, float ty) {
  Shape out = shape;
  scale_translate_import_geometry(out.geometry, sx, sy, k, tx, ty);
  return out;
}

namespace {

// scale_translate_import_geometry, the orientation of polylines and joined
// paths found again only when `orient` is set.
void move_import_geometry(core::drawing::ShapeGeometry& geometry, float sx, float sy, float k, float tx, float ty,
                          bool orient) {
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, core::drawing::Circle> || std::is_same_v<G, core::drawing::Arc>) {
          const Point c = map_point({g.center_x, g.center_y}, sx, sy, k, tx, ty);
          g.center_x = c.x;
          g.center_y = c.y;
          g.radius *= k;
        } else if constexpr (std::is_same_v<G, core::drawing::Ellipse>) {
          const Point c = map_point({g.center_x, g.center_y}, sx, sy, k, tx, ty);
          g.center_x = c.x;
          g.center_y = c.y;
          g.radius_x *= k;
          g.radius_y *= k;
        } else if constexpr (std::is_same_v<G, core::drawing::Polyline>) {
          for (Point& p : g.points) p = map_point(p, sx, sy, k, tx, ty);
          for (auto& entry : g.corner_fillets) entry.second *= k;
          if (orient) g.clockwise = ring_is_clockwise(g.points);
        } else if constexpr (std::is_same_v<G, core::drawing::JoinedPath>) {
          for (core::drawing::JoinedPathSegment& segment : g.segments) {
            if (auto* line = std::get_if<core::drawing::LineSegment>(&segment)) {
              line->start = map_point(line->start, sx, sy, k, tx, ty);
              line->end = map_point(line->end, sx, sy, k, tx, ty);
            } else {
              auto& arc = std::get<core::drawing::ArcSegment>(segment);
              const Point c = map_point({arc.center_x, arc.center_y}, sx, sy, k, tx, ty);
              arc.center_x = c.x;
              arc.center_y = c.y;
              arc.radius *= k;
            }
          }
          if (!orient) return;
          if (const std::optional<bool> clockwise = joined_path_is_clockwise(g.segments)) g.clockwise = *clockwise;
        }
      },
      geometry);
}

}  // namespace

void scale_translate_import_geometry(core::drawing::ShapeGeometry& geometry, float sx, float sy, float k, float tx,
                                     float ty) {
  move_import_geometry(geometry, sx, sy, k, tx, ty, true);
}

void transform_new_shapes(Project& project, std::size_t first, float sx, float sy, float k, float tx, float ty) {
  core::drawing::Drawing& drawing = project.drawing();
  // The replacements are part of the import's own step: the added-shape
  // records are refreshed below instead, so the history the drawing writes
  // for them is dropped (kept to one step, so it costs nothing).
  core::undo_manager::UndoManager unrecorded;
  unrecorded.max_history = 1;
  for (std::size_t i = first; i < drawing.shapes().size(); ++i) {
    Shape moved = scale_translate_import_shape(drawing.shapes()[i], sx, sy, k, tx, ty);
    if (moved == drawing.shapes()[i]) continue;
    drawing.modify_shape(i, std::move(moved), unrecorded);
  }
  project.undo_manager().refresh_added_shapes(drawing.shapes(), first);
}

Point material_centre(const Project& project) {
  const float w = std::max(project.width(), 1e-9f);
  const float h = std::max(project.height(), 1e-9f);
  switch (project.reference_point) {
    case ReferencePoint::TopLeft: return {w / 2.0f, -h / 2.0f};
    case ReferencePoint::TopRight: return {-w / 2.0f, -h / 2.0f};
    case ReferencePoint::Center: return {0.0f, 0.0f};
    case ReferencePoint::BottomLeft: return {w / 2.0f, h / 2.0f};
    case ReferencePoint::BottomRight: return {-w / 2.0f, h / 2.0f};
  }
  return {0.0f, 0.0f};
}

namespace {

// Where the shapes go: centred on the material, shrunk when they do not fit.
struct PlacementMove {
  Point from;
  float factor = 1.0f;
  Point to;
};

// The points the outline of an unturned polyline is made of, found without
// making it: all of them, or all but a last point that closes the ring
// (the outline drops it); none when the outline is not just its points.
std::optional<std::span<const Point>> unturned_polyline_outline(const Shape& shape) {
  const auto* line = std::get_if<core::drawing::Polyline>(&shape.geometry);
  if (line == nullptr || !(std::fabs(line->rotation) < 0.000001f) || line->points.size() < 2) return std::nullopt;
  const std::span<const Point> points(line->points);
  if (points.size() == 2) return points;
  if (std::hypot(points.back().x - points.front().x, points.back().y - points.front().y) < 0.000001f) {
    if (points.size() == 3) return std::nullopt;
    return points.first(points.size() - 1);
  }
  return points;
}

std::optional<PlacementMove> placement_move(const Project& project, const Shape* begin, const Shape* end) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float min_x = kInf, min_y = kInf, max_x = -kInf, max_y = -kInf;
  const auto extend = [&](Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  };
  for (const Shape* shape = begin; shape != end; ++shape) {
    if (const auto points = unturned_polyline_outline(*shape)) {
      for (const Point& p : *points) extend(p);
    } else if (const auto outline = core::geometry::outline::shape_outline(*shape)) {
      for (const Point& p : outline->points) extend(p);
    } else {
      const auto box = shape->bounding_box();
      extend({box.min_x, box.min_y});
      extend({box.max_x, box.max_y});
    }
  }
  if (min_x > max_x || min_y > max_y) return std::nullopt;
  const float w = max_x - min_x;
  const float h = max_y - min_y;
  const float material_w = std::max(project.width(), 1e-9f);
  const float material_h = std::max(project.height(), 1e-9f);
  float factor = 1.0f;
  if (w > material_w || h > material_h) {
    const float fx = w > 1e-6f ? 0.96f * material_w / w : std::numeric_limits<float>::max();
    const float fy = h > 1e-6f ? 0.96f * material_h / h : std::numeric_limits<float>::max();
    factor = std::min(fx, fy);
    if (!(factor > 0.0f) || !std::isfinite(factor)) factor = 1.0f;
  }
  return PlacementMove{{(min_x + max_x) / 2.0f, (min_y + max_y) / 2.0f}, factor, material_centre(project)};
}

}  // namespace

Placement place_imported_vectors_at_real_size(Project& project, std::size_t first) {
  const std::vector<Shape>& shapes = project.drawing().shapes();
  if (first >= shapes.size()) return {};
  const std::optional<PlacementMove> move = placement_move(project, shapes.data() + first, shapes.data() + shapes.size());
  if (!move) return {};
  transform_new_shapes(project, first, move->from.x, move->from.y, move->factor, move->to.x, move->to.y);
  return {move->factor < 1.0f, move->factor};
}

Placement place_import_batch_at_real_size(const Project& project, ImportBatch& batch) {
  const std::vector<Shape>& shapes = batch.shapes();
  const std::optional<PlacementMove> move = placement_move(project, shapes.data(), shapes.data() + shapes.size());
  if (!move) return {};
  batch.scale_translate(move->from.x, move->from.y, move->factor, move->to.x, move->to.y);
  return {move->factor < 1.0f, move->factor};
}

ImportHistory::ImportHistory(Project& project)
    : project_(project),
      first_(project.drawing().shapes().size()),
      saved_(std::exchange(project.undo_manager(), core::undo_manager::UndoManager())) {
  // The steps the drawing writes meanwhile are not needed: the run of new
  // shapes is recorded whole at the end. Keeping one costs nothing.
  project_.undo_manager().max_history = 1;
}

ImportHistory::~ImportHistory() {
  // The steps recorded inside are dropped: the run they made is in the
  // drawing as it stands now, and the step recorded for it holds nothing
  // but its place (see ShapesRepeated).
  project_.undo_manager() = std::move(saved_);
  const std::size_t size = project_.drawing().shapes().size();
  if (size <= first_) return;
  project_.undo_manager().add_shapes_repeated_action(first_, size - first_);
}

void finish_import(Project& project, ui_memory::UiMemory& memory, std::size_t first, bool succeeded) {
  if (succeeded) memory.set(slots::reset_canvas_view_requested, true);
  if (project.drawing().shapes().size() > first) {
    project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
  }
}

std::string import_name_for(const std::string& path_text, const std::string& fallback) {
  const std::string stem = std::filesystem::path(path_text).stem().string();
  if (stem.empty() || !core_types::is_valid_utf8(stem)) return fallback;
  return stem;
}

}  // namespace app::importers
