/*
 * Turns the entities of a DXF drawing into the shapes of one import batch, scaled from drawing
 * units to the project's unit. The text and the file entry points both go through read_dxf_batch,
 * which makes two passes: an outline for the unit code and the entity count, then the entities
 * themselves, handed one by one to import_entity. That function filters, checks and converts an
 * entity, leaning on the bulge and spline helpers for curves. The passes cannot be swapped,
 * because the scale must be known before the first entity is converted, and the file version opens
 * its reader anew for each pass.
 */
#include "app/model/importers/dxf_import.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <functional>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/model/importers/import_steps.hpp"
#include "core_types/outside_file.hpp"
#include "core_types/units.hpp"

namespace app::importers {

using core::drawing::Point;
using core::project_store::Project;
using dxf_reader::Entity;

namespace {

constexpr double kPi = std::numbers::pi;

// Accepts a normal within about 8 degrees of the Z axis, up or down, since the sign of nz is
// dropped. Without normal groups the default (0, 0, 1) gives 1 and passes; (1, 0, 0) gives 0 and
// fails.
bool flat(const Entity& e) {
  const double nx = e.number(210, 0.0);
  const double ny = e.number(220, 0.0);
  const double nz = e.number(230, 1.0);
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A normal of no length has no direction to judge and would make the division below meaningless,
  // so it counts as flat.
  if (length < 1e-9) return true;
  return std::fabs(nz) / length >= 0.99;
}

Point map(double x, double y, float s) {
  return {static_cast<float>(x) * s, static_cast<float>(y) * s};
}

// A group value as a number; 0 when it is none.
double value_number(const std::string& text) {
  std::string_view v = text;
  // std::from_chars takes a minus sign but no plus sign, so "+5" would otherwise come out as 0.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // The whole text has to be consumed: "12abc" stops early and gives 0, as do an overflowing
  // "1e400" and an infinity.
  return ec == std::errc() && end == v.data() + v.size() && std::isfinite(value) ? value : 0.0;
}

// The number groups the import reads from an entity of the kind, its
// normal included; none for kinds that are not imported.
std::span<const int> number_codes(std::string_view kind) {
  // The tables are static because the returned span points into them after the call. A line's
  // table holds no normal, as import_entity does not test a line for tilt.
  static constexpr int kLine[] = {10, 20, 11, 21};
  static constexpr int kCircle[] = {10, 20, 40, 210, 220, 230};
  static constexpr int kArc[] = {10, 20, 40, 50, 51, 210, 220, 230};
  static constexpr int kEllipse[] = {10, 20, 11, 21, 40, 41, 42, 210, 220, 230};
  static constexpr int kLwPolyline[] = {10, 20, 42, 210, 220, 230};
  static constexpr int kPolyline[] = {10, 20, 210, 220, 230};
  // Vertices get their own table, which unreadable_number looks up when it goes down into a
  // polyline.
  static constexpr int kVertex[] = {10, 20, 42};
  static constexpr int kSpline[] = {10, 20, 11, 21, 40, 41, 210, 220, 230};
  if (kind == "LINE") return kLine;
  if (kind == "CIRCLE") return kCircle;
  if (kind == "ARC") return kArc;
  if (kind == "ELLIPSE") return kEllipse;
  if (kind == "LWPOLYLINE") return kLwPolyline;
  if (kind == "POLYLINE") return kPolyline;
  if (kind == "VERTEX") return kVertex;
  if (kind == "SPLINE") return kSpline;
  // With no codes to match, an entity of an unsupported kind is passed over without a message,
  // whatever its values are.
  return {};
}

// Why the entity cannot be drawn as written: a group it is drawn from (or
// one of its vertices is) holds no finite number, which must not be read as
// 0 and move the entity.
std::optional<std::string> unreadable_number(const Entity& e, std::string_view kind) {
  // The codes follow the entity's own kind, while `kind` is the name told to the user; the two
  // differ for the vertices of a polyline.
  const std::span<const int> codes = number_codes(e.kind);
  for (const dxf_reader::Group& g : e.groups) {
    if (std::find(codes.begin(), codes.end(), g.code) == codes.end()) continue;
    if (const std::optional<std::string_view> problem = dxf_reader::number_problem(g.value)) {
      const bool vowel = !kind.empty() && std::string_view("AEIOU").find(kind.front()) != std::string_view::npos;
      return fmt::format("{} {} was left out: its group {} on line {} {}.", vowel ? "An" : "A", kind, g.code, g.line,
                         *problem);
    }
  }
  for (const Entity& v : e.vertices) {
    // The polyline's kind is passed on, so a bad group 20 in a VERTEX is reported as "A POLYLINE
    // was left out". The first problem found ends the search, the entity's own groups coming
    // before its vertices.
    if (std::optional<std::string> found = unreadable_number(v, kind)) return found;
  }
  return std::nullopt;
}

// Degrees brought into [0, 360).
double within_one_turn(double degrees) {
  // std::fmod keeps the sign of its first argument: 450 gives 90 and 360 gives 0, but -90 stays
  // -90 and needs a turn added to become 270.
  const double d = std::fmod(degrees, 360.0);
  return d < 0.0 ? d + 360.0 : d;
}

// Vertices (x, y, bulge) into a polyline's points, closing it when asked.
std::vector<Point> bulged_points(const std::vector<std::array<double, 3>>& vertices, bool closed, float s) {
  const std::size_t n = vertices.size();
  // Needs at least one vertex: with none, n - 1 would wrap around and vertices[0] would not exist.
  // Both callers return early below two.
  const std::size_t segments = closed ? n : n - 1;
  // Room for straight segments, the polyline's whole size when none bulges.
  std::vector<Point> points;
  points.reserve(segments + 1);
  points.push_back(map(vertices[0][0], vertices[0][1], s));
  for (std::size_t i = 0; i < segments; ++i) {
    const auto& from = vertices[i];
    // The modulo matters for a closed polyline, whose last segment leads back to vertex 0. Four
    // closed vertices without bulges make 4 segments and 5 points, the last equal to the first.
    const auto& to = vertices[(i + 1) % n];
    const Point end = map(to[0], to[1], s);
    // The segment takes the bulge of the vertex it leaves, so the last vertex's bulge counts just
    // when the polyline is closed. It starts at the last point stored, so pieces join without a
    // gap; coinciding ends add nothing.
    const std::vector<Point> arc = bulge_arc_segment_points(points.back(), end, from[2]);
    points.insert(points.end(), arc.begin(), arc.end());
  }
  return points;
}

// Adds the shape of one entity to the batch, or nothing. Entities filtered out by kind, tilt, size
// or flags go silently; those with an unreadable number are noted in the batch. The numbers are
// checked before the branches, which can therefore read them without testing each one again.
void import_entity(ImportBatch& batch, const Entity& e, float s) {
  // Paper space (67) and invisible (60) entities go first, so that a bad number in one of them is
  // not reported.
  if (e.integer(67) == 1 || e.integer(60) == 1) return;
  if (std::optional<std::string> unreadable = unreadable_number(e, e.kind)) {
    batch.leave_out(std::move(*unreadable));
    return;
  }
  const auto polyline = [&](std::vector<Point> points) { batch.add_polyline(std::move(points)); };
  if (e.kind == "LINE") {
    polyline({map(e.number(10), e.number(20), s), map(e.number(11), e.number(21), s)});
  } else if (e.kind == "CIRCLE") {
    if (!flat(e)) return;
    const float r = static_cast<float>(e.number(40)) * s;
    // Written as a negation so that a NaN radius is refused along with zero and negative ones.
    if (!(r > 0.0f)) return;
    core::drawing::Circle g;
    const Point c = map(e.number(10), e.number(20), s);
    g.center_x = c.x;
    g.center_y = c.y;
    g.radius = r;
    batch.add_geometry(g);
  } else if (e.kind == "ARC") {
    if (!flat(e)) return;
    const float r = static_cast<float>(e.number(40)) * s;
    if (!(r > 0.0f)) return;
    // The arc turns anticlockwise from the start angle to the end angle, both
    // read within one turn (350° to 10° crosses 0°; equal angles close it).
    const double start = within_one_turn(e.number(50)) * kPi / 180.0;
    double end = within_one_turn(e.number(51)) * kPi / 180.0;
    // For 350° to 10° the start is 6.109 and the end 0.175, which becomes 6.458, a sweep of 20°.
    // Equal angles get a whole turn and so a full circle.
    if (end <= start) end += 2.0 * kPi;
    core::drawing::Arc g;
    const Point c = map(e.number(10), e.number(20), s);
    g.center_x = c.x;
    g.center_y = c.y;
    g.radius = r;
    g.start_angle = static_cast<float>(start);
    g.end_angle = static_cast<float>(end);
    g.clockwise = true;  // the shape's flag for rising angles
    batch.add_geometry(g);
  } else if (e.kind == "ELLIPSE") {
    if (!flat(e)) return;
    const double t0 = e.number(41, 0.0);
    const double t1 = e.number(42, 2.0 * kPi);
    // Parameters missing from the entity default to a full turn and pass. A half ellipse, 0 to
    // 3.14159, spans too little and is dropped, as the shape built here has no place for start and
    // end angles.
    if (std::fabs(std::fabs(t1 - t0) - 2.0 * kPi) > 0.001) return;
    const double mx = e.number(11);
    const double my = e.number(21);
    // Groups 11 and 21 are used as the major axis seen from the centre: its length is one radius
    // and its direction the rotation. With (0, 10) and a ratio of 0.5 the radii are 10 and 5
    // before scaling, rotated by 90.
    const float rx = static_cast<float>(std::sqrt(mx * mx + my * my)) * s;
    const float ry = rx * static_cast<float>(e.number(40, 1.0));
    if (!(rx > 0.0f) || !(ry > 0.0f)) return;
    core::drawing::Ellipse g;
    const Point c = map(e.number(10), e.number(20), s);
    g.center_x = c.x;
    g.center_y = c.y;
    g.radius_x = rx;
    g.radius_y = ry;
    // The ellipse's rotation is stored in degrees, unlike the arc's angles above, which are in
    // radians.
    g.rotation = static_cast<float>(std::atan2(my, mx) * 180.0 / kPi);
    batch.add_geometry(g);
  } else if (e.kind == "LWPOLYLINE") {
    if (!flat(e)) return;
    std::vector<std::array<double, 3>> vertices;
    // The vertices lie in one flat run of groups: each group 10 opens a new vertex, and the 20 and
    // 42 after it fill that vertex in. Their order therefore matters. The values used here have
    // passed unreadable_number, so a 0 is not a failed reading.
    for (const dxf_reader::Group& g : e.groups) {
      const double value = value_number(g.value);
      if (g.code == 10) vertices.push_back({value, 0.0, 0.0});
      // Groups ahead of the first 10 belong to no vertex, and back() on the empty vector would be
      // undefined.
      if (vertices.empty()) continue;
      if (g.code == 20) vertices.back()[1] = value;
      if (g.code == 42) vertices.back()[2] = value;
    }
    if (vertices.size() < 2) return;
    polyline(bulged_points(vertices, (e.integer(70) & 1) != 0, s));
  } else if (e.kind == "POLYLINE") {
    if (!flat(e)) return;
    const long flags = e.integer(70);
    // Bit 8 marks a 3D polyline, which is not drawn.
    if ((flags & 8) != 0) return;
    if (e.vertices.size() < 2) return;
    const double base_x = e.number(10);
    const double base_y = e.number(20);
    std::vector<std::array<double, 3>> vertices;
    // The polyline's own position is added to each vertex: 100 and 5 give 105. The bulge is a
    // ratio and takes neither offset nor scale.
    for (const Entity& v : e.vertices) vertices.push_back({v.number(10) + base_x, v.number(20) + base_y, v.number(42)});
    polyline(bulged_points(vertices, (flags & 1) != 0, s));
  } else if (e.kind == "SPLINE") {
    if (!flat(e)) return;
    // A spline with fewer than two usable points gives none and is dropped without a message.
    if (auto points = dxf_spline_to_polyline(e, s)) polyline(std::move(*points));
  }
}

}  // namespace

double dxf_unit_millimetres(long insunits) {
  switch (insunits) {
    case 0: return 1.0;
    case 1: return core_types::units::kMillimetresPerInch<double>;
    case 2: return 304.8;
    case 3: return 1609344.0;
    case 4: return 1.0;
    case 5: return 10.0;
    case 6: return 1000.0;
    case 7: return 1000000.0;
    case 8: return 0.0000254;
    case 9: return 0.0254;
    case 10: return 914.4;
    case 11: return 0.0000001;
    case 12: return 0.000001;
    case 13: return 0.001;
    case 14: return 100.0;
    case 15: return 10000.0;
    case 16: return 100000.0;
    case 17: return 1e12;
    case 18: return 1.495978707e14;
    case 19: return 9.4607304725808e18;
    case 20: return 3.085677581491367e19;
    case 21: return 304.8006096012192;
    case 22: return 25.4000508001016;
    case 23: return 914.4018288036576;
    case 24: return 1609347.2186944375;
    // An unknown code shares the value of code 2, so 10 units under code 99 become 3048 mm.
    default: return 304.8;
  }
}

// Finds the circle through both ends and walks along it in equal steps. From (0, 0) to (10, 0)
// with bulge 0.5 the angle is 4·atan(0.5), about 106.3°; half its sine term is 0.8, so r is 10 /
// 1.6 = 6.25, the offset 3.75 and the centre (5, 3.75).
std::vector<Point> bulge_arc_segment_points(Point start, Point end, double bulge) {
  // An end beyond float range (a huge coordinate times the unit scale) or a
  // bulge that is no number has no arc: the segment stays straight, and the
  // polyline holding that end is refused when it is added.
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y) ||
      !std::isfinite(bulge)) {
    return {end};
  }
  if (std::fabs(bulge) < 1e-12) return {end};
  const double px = start.x, py = start.y, qx = end.x, qy = end.y;
  const double dx = qx - px;
  const double dy = qy - py;
  const double d = std::hypot(dx, dy);
  // Coinciding ends give no chord direction to divide by. No point is returned, as the caller
  // already holds the start.
  if (d < 1e-12) return {};
  const double theta = 4.0 * std::atan(bulge);
  const double half_sin = std::sin(theta / 2.0);
  // A huge bulge brings the angle close to a full turn, where the half sine nears 0 and the radius
  // would grow without bound.
  if (std::fabs(half_sin) < 1e-12) return {end};
  const double r = std::fabs(d / (2.0 * half_sin));
  const double sigma = bulge >= 0.0 ? 1.0 : -1.0;
  const double nx = -dy / d;
  const double ny = dx / d;
  // The centre lies left of the chord for a positive bulge and right for a negative one. Past a
  // half turn the cosine turns negative and moves it across; at bulge 1 it sits on the chord's
  // middle.
  const double offset = sigma * r * std::cos(theta / 2.0);
  const double cx = (px + qx) / 2.0 + offset * nx;
  const double cy = (py + qy) / 2.0 + offset * ny;
  const double a0 = std::atan2(py - cy, px - cx);
  const double a1 = std::atan2(qy - cy, qx - cx);
  // Both angles come from atan2 in -π to π, so their difference may have the wrong sign; the loops
  // below add or take away whole turns until it runs the way the bulge says.
  double sweep = a1 - a0;
  if (bulge >= 0.0) {
    while (sweep <= 0.0) sweep += 2.0 * kPi;
  } else {
    while (sweep >= 0.0) sweep -= 2.0 * kPi;
  }
  // Steps are at most π/16, or 11.25°: a sweep of 106.3° needs 9.45 and gets 10. Even a shallow
  // arc gets 2, which keeps a point between its ends.
  const int k = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 16.0))), 2, 128);
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(k));
  // Starting at 1 leaves out the start point, and i equal to k lands on the end, within rounding.
  for (int i = 1; i <= k; ++i) {
    const double a = a0 + sweep * i / k;
    out.push_back({static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
  }
  return out;
}

// Tries three ways in turn: fit points joined straight when there are two or more, the control
// polygon when the curve cannot be evaluated here, and otherwise samples along the curve.
std::optional<std::vector<Point>> dxf_spline_to_polyline(const Entity& spline, float s) {
  const bool closed = (spline.integer(70) & 1) != 0;
  const auto close_within = [&](std::vector<Point>& points, float tolerance) {
    if (!closed || points.size() < 2) return;
    const Point a = points.front();
    const Point b = points.back();
    // Repeats the first point just when the ends are apart, so that a spline already ending where
    // it began gets no doubled point.
    if (std::hypot(b.x - a.x, b.y - a.y) > tolerance) points.push_back(a);
  };
  const std::vector<double> fit_x = spline.numbers(11);
  const std::vector<double> fit_y = spline.numbers(21);
  const std::size_t fits = std::min(fit_x.size(), fit_y.size());
  if (fits >= 2) {
    std::vector<Point> points;
    for (std::size_t i = 0; i < fits; ++i) points.push_back(map(fit_x[i], fit_y[i], s));
    close_within(points, 1e-5f);
    return points;
  }
  const std::vector<double> cx = spline.numbers(10);
  const std::vector<double> cy = spline.numbers(20);
  const std::size_t n = std::min(cx.size(), cy.size());
  if (n < 2) return std::nullopt;
  // The clamp keeps the degree positive, which the unsigned index arithmetic below depends on.
  const int degree = static_cast<int>(std::clamp<long>(spline.integer(71, 3), 1, 10));
  const std::vector<double> knots = spline.numbers(40);
  const std::vector<double> weights = spline.numbers(41);
  bool polygon = false;
  // The evaluation further down takes no weights, so a rational spline with a weight other than 1
  // falls back to its control polygon.
  if ((spline.integer(70) & 4) != 0) {
    polygon = std::any_of(weights.begin(), weights.end(), [](double w) { return std::fabs(w - 1.0) > 1e-6; });
  }
  if (n <= static_cast<std::size_t>(degree)) polygon = true;
  // A B-spline has as many knots as control points plus degree plus one: 4 points of degree 3 need
  // 8. This also keeps the two knot indices below within range.
  if (knots.size() != n + static_cast<std::size_t>(degree) + 1) polygon = true;
  double t0 = 0.0;
  double t1 = 0.0;
  if (!polygon) {
    // The curve is defined between these two knots. For degree 2 and knots 0 0 0 1 1 1 they are
    // entries 2 and 3, so t runs from 0 to 1.
    t0 = knots[static_cast<std::size_t>(degree)];
    t1 = knots[knots.size() - static_cast<std::size_t>(degree) - 1];
    if (!(t1 > t0)) polygon = true;
    // Knots must not fall back, or the spans cannot be found.
    if (!std::is_sorted(knots.begin(), knots.end())) polygon = true;
  }
  if (polygon) {
    std::vector<Point> points;
    for (std::size_t i = 0; i < n; ++i) points.push_back(map(cx[i], cy[i], s));
    close_within(points, 1e-5f);
    return points;
  }
  const std::vector<double> xs(cx.begin(), cx.begin() + static_cast<std::ptrdiff_t>(n));
  const std::vector<double> ys(cy.begin(), cy.begin() + static_cast<std::ptrdiff_t>(n));
  // 3 control points give 72 samples, and 200 would give 4800 and are held to 4096. At least two
  // points are present here, so samples - 1 cannot be 0.
  const std::size_t samples = std::min<std::size_t>(24 * n, 4096);
  std::vector<Point> points;
  points.reserve(samples + 1);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(samples - 1);
    const double x = dxf_reader::de_boor(degree, knots, xs, t);
    const double y = dxf_reader::de_boor(degree, knots, ys, t);
    points.push_back({static_cast<float>(x) * s, static_cast<float>(y) * s});
  }
  // The tolerance is wider than for the copied points above, because these ends are calculated and
  // carry rounding.
  close_within(points, 1e-4f);
  return points;
}

namespace {

using TakeEntity = std::function<void(const Entity&)>;

// The batch of a text that is outlined and then read entity by entity by
// the two calls given; `text_bytes` tells its length once outlined.
core_types::Result<ImportBatch> read_dxf_batch(
    Project& project, const std::function<std::size_t()>& text_bytes, const std::string& import_name,
    const std::function<void(float)>& progress,
    const std::function<core_types::Result<dxf_reader::DxfOutline>()>& outline_text,
    const std::function<core_types::Status(const TakeEntity&)>& each_entity) {
  // The header's units first, wherever the header lies, and then the
  // entities one at a time, so that none is kept beyond its shape.
  const core_types::Result<dxf_reader::DxfOutline> outline = outline_text();
  // Returning before the group id is taken leaves the project's counter untouched when the text
  // cannot be outlined.
  if (!outline.ok()) return core_types::Error("DXF load error: " + outline.message());
  const long code = outline->insunits.value_or(0);
  float s = 1.0f;
  // Without a unit, or with code 0, the scale stays 1 in either project unit, so 10 units are 10
  // mm or 10 inches.
  if (code != 0) {
    const double mm = dxf_unit_millimetres(code);
    s = project.unit == core_types::units::Unit::Millimeter
            ? static_cast<float>(mm)
            : static_cast<float>(mm / core_types::units::kMillimetresPerInch<double>);
  }
  ImportBatch batch(project, import_name, project.drawing().take_vector_group_id());
  // The length is asked for through a call because a file's size is counted during the outline
  // pass and is not known earlier.
  batch.reserve_counted(outline->entities, text_bytes());
  constexpr std::size_t kEntitiesBetweenReports = 16384;
  std::size_t seen = 0;
  const core_types::Status read = each_entity([&](const Entity& entity) {
    import_entity(batch, entity, s);
    // Reports come after each 16384 entities, so a smaller drawing gives none. The count is kept
    // just when someone listens, and the last test guards the division.
    if (progress && ++seen % kEntitiesBetweenReports == 0 && outline->entities > 0) {
      progress(std::min(1.0f, static_cast<float>(seen) / static_cast<float>(outline->entities)));
    }
  });
  if (!read.ok()) return core_types::Error("DXF load error: " + read.message());
  if (batch.size() == 0) {
    std::string message(kDxfNothingToImport);
    for (const std::string& left_out : batch.left_out()) message += "\n" + left_out;
    return core_types::Error(std::move(message));
  }
  return batch;
}

// The pieces a file is read in: small beside the shapes read from it.
constexpr std::size_t kFilePieceBytes = std::size_t{1} << 20;

}  // namespace

core_types::Result<ImportBatch> read_dxf_import_batch(Project& project, std::string_view text,
                                                      const std::string& import_name,
                                                      const std::function<void(float)>& progress) {
  // Both passes read the same text from its start, so the view has to stay valid until this call
  // returns.
  return read_dxf_batch(
      project, [&] { return text.size(); }, import_name, progress, [&] { return dxf_reader::outline_dxf_text(text); },
      [&](const TakeEntity& take) { return dxf_reader::for_each_dxf_entity(text, take); });
}

core_types::Result<ImportBatch> read_dxf_file_import_batch(Project& project, const std::filesystem::path& path,
                                                           std::uint64_t max_bytes,
                                                           const std::function<void(float)>& progress,
                                                           const std::function<bool()>& stop) {
  core_types::outside_file::ReadOptions options;
  options.max_bytes = max_bytes;
  options.kind = "a DXF drawing";
  options.utf8 = false;
  options.failure_prefix = "DXF load error: ";
  // The file is read twice a piece at a time, for its outline and then for
  // its entities, rather than held whole beside the shapes made from it.
  // The reader's own failures are told as it words them (with the prefix).
  std::optional<std::string> failed;
  std::optional<core_types::outside_file::PieceReader> reader;
  std::size_t bytes = 0;
  // Called once per pass: a new reader starts at the beginning of the file again. The byte count
  // restarts too, which is harmless to the reservation because that has read it by then.
  const auto open = [&]() -> core_types::Status {
    core_types::Result<core_types::outside_file::PieceReader> opened =
        core_types::outside_file::PieceReader::open(path, options);
    if (!opened.ok()) {
      failed = opened.message();
      return core_types::Status::fail(opened.message());
    }
    reader.emplace(std::move(*opened));
    bytes = 0;
    return {};
  };
  // Appends the next piece and answers false at the end of the file. It uses `reader` unchecked,
  // so open() must have succeeded before.
  const dxf_reader::TextPieces pieces = [&](std::string& buffer) -> core_types::Result<bool> {
    // This reason is not kept in `failed`, so read_dxf_batch's prefix is the one it gets.
    if (stop && stop()) return core_types::make_error("the read was stopped.");
    core_types::Result<std::size_t> got = reader->read_more(buffer, kFilePieceBytes);
    if (!got.ok()) {
      failed = got.message();
      return got.error();
    }
    bytes += *got;
    return *got > 0;
  };
  if (core_types::Status opened = open(); !opened.ok()) return core_types::Error(opened.message());
  core_types::Result<ImportBatch> batch = read_dxf_batch(
      project, [&] { return bytes; }, import_name_for(path.string(), "Imported DXF"), progress,
      [&] { return dxf_reader::outline_dxf_text(pieces); },
      [&](const TakeEntity& take) -> core_types::Status {
        if (core_types::Status opened = open(); !opened.ok()) return opened;
        return dxf_reader::for_each_dxf_entity(pieces, take);
      });
  // The reader's message already carries the prefix, and read_dxf_batch has put another before it;
  // the recorded one is returned so that it appears once.
  if (!batch.ok() && failed) return core_types::Error(*failed);
  return batch;
}

}  // namespace app::importers
