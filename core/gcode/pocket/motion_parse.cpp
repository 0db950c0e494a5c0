/*
 * Reads positions back out of G-code text and uses them to close, group, re-enter or flatten
 * cutting paths. The text is taken line by line, and only motion lines count; a line gives a
 * position when it carries both X and Y, as coordinates are not carried over from earlier lines.
 * Finding the last position serves both the closing of a profile and the measuring of gaps between
 * paths. Arcs are flattened by one shared routine, which relies on the caller having stored the
 * arc's start point already.
 */
#include "core/gcode/pocket/motion_parse.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/gcode/text/program_reader.hpp"
#include "core/geometry/robust_predicates.hpp"
#include "core_types/blank_text.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {

namespace {

// --- lines and words ---------------------------------------------------------------

using core_types::blank_text::trim;

// Calls f(trimmed line) for every line of the body.
template <class F>
void for_each_line(std::string_view body, F&& f) {
  program_reader::for_each_line(body, [&](std::string_view line) { f(trim(line)); });
}

// Calls f(trimmed line) for the lines of the body that for_each_line gives,
// the last first, until f returns true.
template <class F>
void for_each_line_from_end(std::string_view body, F&& f) {
  if (body.empty()) return;
  std::size_t stop = body.size();  // one past the line's last character
  bool has_feed = body.back() == '\n';
  // A final line feed ends the last line and does not open an empty one: "A\nB\n" gives B and then
  // A.
  if (has_feed) --stop;
  for (;;) {
    // At stop = 0 the subtraction would wrap round and search the whole body again, so a body that
    // begins with a line feed needs this guard to finish.
    const std::size_t feed = stop == 0 ? std::string_view::npos : body.rfind('\n', stop - 1);
    const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
    std::string_view line = body.substr(start, stop - start);
    // A carriage return is taken off only where a line feed followed it, as part of the line
    // ending.
    if (has_feed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (f(trim(line)) || feed == std::string_view::npos) return;
    stop = feed;
    has_feed = true;
  }
}

// The first readable word of each letter in a motion line.
struct FirstWords {
  std::optional<double> x, y, i, j;
};

FirstWords first_words(std::string_view line) {
  FirstWords w;
  program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
    std::optional<double>* slot = nullptr;
    switch (word.letter) {
      case 'X': slot = &w.x; break;
      case 'Y': slot = &w.y; break;
      case 'I': slot = &w.i; break;
      case 'J': slot = &w.j; break;
      default: return;
    }
    // The first readable word wins, so "X1 X2" gives 1; a word that could not be read leaves the
    // slot empty for a later one.
    if (*slot) return;
    *slot = word.read();
  });
  return w;
}

// Lines that are read as moves: not empty, not a comment, motion lines.
bool is_readable_move(std::string_view line) { return is_motion_cmd(line); }

// --- segments and obstacles ----------------------------------------------------------

bool on_segment(const PointF64& p, const PointF64& a, const PointF64& b) {
  // This is only a bounding box test, so it proves that p lies on the segment only when p is
  // already known to be collinear with a and b.
  return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
         p.y <= std::max(a.y, b.y);
}

// Two segments cross properly when each one's ends lie on opposite sides of the other, which makes
// both products negative. A zero orientation means three collinear points; the box test then
// decides, so touching ends and overlaps count as meeting.
bool segments_meet(const PointF64& p1, const PointF64& p2, const PointF64& q1, const PointF64& q2) {
  using core::geometry::robust::orientation;
  const int o1 = orientation(p1, p2, q1);
  const int o2 = orientation(p1, p2, q2);
  const int o3 = orientation(q1, q2, p1);
  const int o4 = orientation(q1, q2, p2);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;  // a proper crossing
  if (o1 == 0 && on_segment(q1, p1, p2)) return true;
  if (o2 == 0 && on_segment(q2, p1, p2)) return true;
  if (o3 == 0 && on_segment(p1, q1, q2)) return true;
  if (o4 == 0 && on_segment(p2, q1, q2)) return true;
  return false;
}

// The ring must be closed, because the loop adds no edge from the last point to the first. Testing
// one end is enough: if a is outside and b is not, the segment has to meet an edge, and a segment
// wholly inside is caught by the first test.
bool segment_meets_ring(const PointF64& a, const PointF64& b, const core::geometry::RingF64& ring) {
  using core::geometry::RingPosition;
  if (core::geometry::robust::point_ring_position(a, ring) != RingPosition::Outside) return true;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    if (segments_meet(a, b, ring[i], ring[i + 1])) return true;
  }
  return false;
}

}  // namespace

// --- public functions -------------------------------------------------------------------

bool is_motion_cmd(std::string_view line) { return program_reader::motion_of(line).has_value(); }

std::optional<PointF32> extract_last_motion_xy(std::string_view body) {
  std::optional<PointF32> answer;
  // The last line that answers is the answer: lines are read from the end.
  for_each_line_from_end(body, [&](std::string_view line) {
    if (!is_motion_cmd(line)) return false;
    // Declared afresh for each line, so X and Y must stand on the same line: "G1 X5" followed by
    // "G1 Y3" gives no position. Within a line the last readable word wins.
    std::optional<float> x, y;
    program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
      if (word.letter == 'X') {
        if (auto v = word.read_float()) x = v;
      } else if (word.letter == 'Y') {
        if (auto v = word.read_float()) y = v;
      }
    });
    if (x && y) answer = PointF32{*x, *y};
    return answer.has_value();
  });
  return answer;
}

std::string ensure_profile_closes_to_start(std::string_view body, const core::gcode::gcode::GCodeConfig& config,
                                           float start_x, float start_y) {
  std::string out(body);
  auto end = extract_last_motion_xy(body);
  // A body without any position counts as open and gets the closing move too.
  const bool closes =
      end && std::fabs(end->x - start_x) <= 0.0005f && std::fabs(end->y - start_y) <= 0.0005f;
  if (!closes) config.write_g1_xy_f(out, start_x, start_y, config.feed_rate);
  return out;
}

std::vector<PathGroup> split_group_paths_on_long_bridge(std::vector<ProfilePath> paths,
                                                        const core::gcode::gcode::GCodeConfig& config,
                                                        const std::optional<PolygonF64>& pocket) {
  std::vector<PathGroup> groups;
  // An empty input comes back as one empty group, not as no groups.
  if (paths.size() < 2) {
    groups.push_back(std::move(paths));
    return groups;
  }
  const float base = config.is_inch() ? 0.019685039f : 0.5f;
  // The largest of three lengths decides: a cutter of 6 mm with a step of 2 mm gives max(9, 8,
  // 0.5) = 9 mm.
  const float limit = std::fmax(std::fmax(1.5f * config.cutter_diameter, 4.0f * config.step_over), base);
  const float limit2 = limit * limit;

  std::vector<core::geometry::RingF64> obstacles;
  if (pocket) {
    for (const auto& hole : pocket->holes) {
      core::geometry::RingF64 ring = hole;
      // The edge walk needs closed rings, so an open hole is closed on the copy; fewer than four
      // points then enclose nothing.
      if (!ring.empty() && !(ring.back() == ring.front())) ring.push_back(ring.front());
      if (ring.size() >= 4) obstacles.push_back(std::move(ring));
    }
  }

  PathGroup current;
  for (ProfilePath& path : paths) {
    if (!current.empty()) {
      const ProfilePath& last = current.back();
      // The gap is measured from where the previous path really ends, or from its start if its
      // body gives no position.
      const PointF32 from = extract_last_motion_xy(last.body).value_or(last.start);
      const PointF32 to = path.start;
      const PointF64 a{from.x, from.y}, b{to.x, to.y};
      const float dx = to.x - from.x, dy = to.y - from.y;
      bool long_bridge = dx * dx + dy * dy > limit2;
      // The holes are searched only while the gap is short enough, since one reason is sufficient
      // to split.
      for (std::size_t k = 0; !long_bridge && k < obstacles.size(); ++k) {
        long_bridge = segment_meets_ring(a, b, obstacles[k]);
      }
      if (long_bridge) {
        groups.push_back(std::move(current));
        // A moved-from container has an unspecified content, so it is cleared before it is filled
        // again.
        current.clear();
      }
    }
    current.push_back(std::move(path));
  }
  if (!current.empty()) groups.push_back(std::move(current));
  return groups;
}

void append_linearized_arc_points_with_budget(std::vector<PointF64>& points, bool clockwise, std::uint64_t budget,
                                              const PointF64& start, const PointF64& end, const PointF64& centre,
                                              double max_chord) {
  const double r = std::hypot(start.x - centre.x, start.y - centre.y);
  // Without a radius the start angle means nothing, so the arc becomes a single step to its end.
  if (r <= 1e-9) {
    points.push_back(end);
    return;
  }
  const double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
  const double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
  // The difference is brought to the sign of the turning sense: from 170 to -170 degrees it is
  // -340, which stands for clockwise and becomes +20 for counter-clockwise.
  double sweep = a1 - a0;
  if (clockwise && sweep > 0) sweep -= 2 * std::numbers::pi;
  if (!clockwise && sweep < 0) sweep += 2 * std::numbers::pi;
  double n = r * std::fabs(sweep) / std::max(max_chord, 0.001);
  n = std::fmax(n, 4.0);  // a NaN quotient counts as 4
  // The budget is applied after the minimum of 4, so a smaller budget wins, and a budget of 0 adds
  // no points. A quarter arc of radius 2 with chord 0.5 gives 6.28, cut to 6 steps of 15 degrees.
  n = std::fmin(n, static_cast<double>(budget));
  const auto count = static_cast<std::uint64_t>(n);
  // Counting from 1 leaves out the start. The points use the start's radius, so the last one lies
  // at the end's angle but matches the end only if both are equally far from the centre.
  for (std::uint64_t k = 1; k <= count; ++k) {
    const double a = a0 + sweep * (static_cast<double>(k) / static_cast<double>(count));
    points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
}

std::pair<std::string, PointF32> rotate_closed_profile_gcode_scored_entry(
    std::string_view body, const core::gcode::gcode::GCodeConfig& config, PointF32 current_start, PointF32 target,
    PointF32 second_reference, double weight) {
  std::vector<std::string_view> lines;
  // The list is one longer than `lines`: points[j] is where lines[j] begins, and the final end is
  // not a candidate for entry.
  std::vector<PointF64> points{{current_start.x, current_start.y}};
  for_each_line(body, [&](std::string_view line) {
    if (!is_readable_move(line)) return;
    FirstWords w = first_words(line);
    if (!w.x || !w.y) return;
    lines.push_back(line);
    points.push_back({*w.x, *w.y});
  });
  if (lines.empty()) return {std::string(body), current_start};

  const PointF64 t{target.x, target.y};
  const PointF64 q{second_reference.x, second_reference.y};
  std::size_t best = 0;
  double best_v = INFINITY, best_s = INFINITY, best_u = INFINITY;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const double s = std::hypot(points[j].x - t.x, points[j].y - t.y);
    const double u = std::hypot(points[j].x - q.x, points[j].y - q.y);
    const double v = s + weight * u;
    // The score decides first, then the distance to the target, then the other distance. With
    // weight 0.5, distances 3 and 4 score 5, as do 4 and 2, and the first pair wins because 3 is
    // smaller.
    const bool better = v < best_v - 1e-9 || (std::fabs(v - best_v) <= 1e-9 && s < best_s - 1e-9) ||
                        (std::fabs(v - best_v) <= 1e-9 && std::fabs(s - best_s) <= 1e-9 && u < best_u - 1e-9);
    if (better) {
      best = j;
      best_v = v;
      best_s = s;
      best_u = u;
    }
  }

  const double tolerance = config.is_inch() ? 0.00005 : 0.001;
  // Only this case keeps the text as it was. Otherwise the body is rebuilt from the collected
  // moves, without comments or other lines, even when the order stays the same.
  if (best == 0 && std::hypot(points[0].x - t.x, points[0].y - t.y) <= tolerance) {
    return {std::string(body), current_start};
  }
  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    out += lines[(best + k) % lines.size()];
    out += '\n';
  }
  out.resize(core_types::blank_text::trim_end(out).size());
  return {std::move(out), PointF32{static_cast<float>(points[best].x), static_cast<float>(points[best].y)}};
}

std::optional<PolygonF64> polygon_from_profile_gcode_with_arc_budget(std::string_view body, std::string_view units,
                                                                     std::uint64_t arc_budget,
                                                                     std::uint64_t min_points, PointF32 start,
                                                                     double max_chord_mm, double min_area) {
  const double unit = units == "in" ? static_cast<double>(core_types::units::kInchesPerMillimetre<float>) : 1.0;
  // Only the chord is converted; the minimum area and the gap tolerances below apply in the body's
  // own units.
  const double chord = max_chord_mm * unit;
  std::vector<PointF64> points{{start.x, start.y}};
  PointF64 cur = points.front();
  for_each_line(body, [&](std::string_view line) {
    if (!is_readable_move(line)) return;
    FirstWords w = first_words(line);
    if (!w.x || !w.y) return;
    const PointF64 end{*w.x, *w.y};
    const int motion = program_reader::motion_of(line).value_or(-1);
    if (motion == 2 || motion == 3) {
      const bool clockwise = motion == 2;
      const PointF64 centre{cur.x + w.i.value_or(0.0), cur.y + w.j.value_or(0.0)};
      append_linearized_arc_points_with_budget(points, clockwise, arc_budget, cur, end, centre, chord);
    } else {
      points.push_back(end);
    }
    // The programmed end is kept, not the last flattened point, so the next arc's centre gathers
    // no rounding from this one.
    cur = end;
  });
  if (points.size() < 3) return std::nullopt;
  if (std::fabs(points.front().x - points.back().x) > 0.0005 ||
      std::fabs(points.front().y - points.back().y) > 0.0005) {
    points.push_back(points.front());
  }
  core::geometry::RingF64 ring;
  ring.reserve(points.size() + 1);
  for (const PointF64& p : points) {
    if (!ring.empty() && std::fabs(p.x - ring.back().x) <= 1e-6 && std::fabs(p.y - ring.back().y) <= 1e-6) continue;
    ring.push_back(p);
  }
  if (ring.size() < min_points) return std::nullopt;
  const double area = core::geometry::ring_shoelace_signed_area(ring);
  if (std::fabs(area) < min_area) return std::nullopt;
  // The ends may still differ by up to 0.0005 per axis, so the first point is repeated exactly.
  // This comes after the count against `min_points`, which does not include it.
  if (!(ring.back() == ring.front())) ring.push_back(ring.front());
  return PolygonF64{std::move(ring), {}};
}

}  // namespace core::gcode::pocket
