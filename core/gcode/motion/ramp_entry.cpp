/*
 * Writes the G-code moves that take the cutter from one depth to the next, and reads G-code text
 * back into line and arc segments so that a descent can follow it. One route reduces the path to
 * its first straight move: entry_move_for_path supplies direction and room, and
 * write_plunge_or_ramp writes the entry. The other, write_plunge_or_ramp_following_path, runs
 * parse_segments, collect_prefix and emit_out_and_back in turn, and falls back to the first route
 * when the path yields no length. Both expect the cutter to stand at the entry's start point
 * already, because no move to that point is written.
 */
#include "core/gcode/motion/ramp_entry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::ramp {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// ---------------------------------------------------------------------------
// Reading body text
// ---------------------------------------------------------------------------

enum class LineKind { Other, Line, ClockwiseArc, CounterClockwiseArc };

// A line without a motion word becomes -1 and lands in Other together with rapids, so callers skip
// both in the same way.
LineKind classify(std::string_view line) {
  switch (program_reader::motion_of(line).value_or(-1)) {
    case 1: return LineKind::Line;
    case 2: return LineKind::ClockwiseArc;
    case 3: return LineKind::CounterClockwiseArc;
    default: return LineKind::Other;
  }
}

// A word that is absent from the line stays empty, which lets callers tell a missing X or Y from a
// coordinate of 0.
template <typename T>
struct Words {
  std::optional<T> x, y, i, j;
};

template <typename T>
Words<T> read_words(std::string_view line) {
  Words<T> w;
  program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
    switch (word.letter) {
      case 'X': w.x = word.read_as<T>(); break;
      case 'Y': w.y = word.read_as<T>(); break;
      case 'I': w.i = word.read_as<T>(); break;
      case 'J': w.j = word.read_as<T>(); break;
      default: break;
    }
  });
  return w;
}

// The two atan2 angles differ by anything between -2π and 2π, so a difference with the wrong sign
// for the direction is moved by one turn. Clockwise with d = 3π/2 gives -π/2, while d = -π/2 is
// kept. Ends within 1e-6 radians of each other count as a full turn, so rounding noise cannot
// shrink a circle to nothing.
double arc_sweep(bool clockwise, double cx, double cy, double sx, double sy, double ex, double ey) {
  const double a0 = std::atan2(sy - cy, sx - cx);
  const double a1 = std::atan2(ey - cy, ex - cx);
  const double d = a1 - a0;
  if (clockwise) return d >= -1e-6 ? d - kTwoPi : d;
  return d <= 1e-6 ? d + kTwoPi : d;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void append_word(std::string& body, const char* letter, double value, std::uint64_t decimals) {
  body += letter;
  gcode::append_length(body, static_cast<float>(value), decimals);
}

// "G1 Z{z} F{feed}\n".
void write_g1_z_f(std::string& body, const gcode::GCodeConfig& config, float z, float feed) {
  body += "G1 Z";
  gcode::append_length(body, z, config.decimals);
  body += " F";
  gcode::append_feed(body, feed);
  body += '\n';
}

// "G1 X{x} Y{y} Z{z} F{feed}\n".
void write_g1_xyz_f(std::string& body, const gcode::GCodeConfig& config, float x, float y, float z, float feed) {
  body += "G1 X";
  gcode::append_length(body, x, config.decimals);
  body += " Y";
  gcode::append_length(body, y, config.decimals);
  body += " Z";
  gcode::append_length(body, z, config.decimals);
  body += " F";
  gcode::append_feed(body, feed);
  body += '\n';
}

}  // namespace

// ---------------------------------------------------------------------------
// Segments
// ---------------------------------------------------------------------------

double MoveSegment::sweep() const {
  if (!is_arc()) return 0.0;
  return arc_sweep(clockwise, cx, cy, sx, sy, ex, ey);
}

double MoveSegment::radius() const { return std::hypot(sx - cx, sy - cy); }

// An arc is walked by angle at the radius of its start point. A quarter turn clockwise from 90
// degrees at f = 0.5 gives 90 - 45 = 45 degrees.
void MoveSegment::point_at(double f, double& x, double& y) const {
  if (!is_arc()) {
    x = sx + (ex - sx) * f;
    y = sy + (ey - sy) * f;
    return;
  }
  const double a = std::atan2(sy - cy, sx - cx) + f * sweep();
  const double r = radius();
  x = cx + r * std::cos(a);
  y = cy + r * std::sin(a);
}

// The stored length is carried over, since running backwards covers the same distance. Turning the
// direction as well as swapping the ends keeps the same side of the circle; swapping alone would
// select the complementary arc.
MoveSegment MoveSegment::reversed() const {
  MoveSegment r = *this;
  std::swap(r.sx, r.ex);
  std::swap(r.sy, r.ey);
  if (is_arc()) r.clockwise = !clockwise;
  return r;
}

// The centre and direction stay as they are, so a cut arc remains on the same circle and only its
// end moves.
MoveSegment MoveSegment::first_part(double f) const {
  MoveSegment part = *this;
  if (!is_arc()) f = std::clamp(f, 0.0, 1.0);
  point_at(f, part.ex, part.ey);
  part.length = length * f;
  return part;
}

// Here the start moves instead, so radius() and sweep() of the result are measured from the new
// start point.
MoveSegment MoveSegment::last_part(double f) const {
  MoveSegment part = *this;
  if (!is_arc()) f = std::clamp(f, 0.0, 1.0);
  point_at(f, part.sx, part.sy);
  part.length = length * (1.0 - f);
  return part;
}

float effective_ramp_distance(const gcode::GCodeConfig& config) {
  const float r = config.ramp_distance;
  // The tolerance of 0.001 around 10 absorbs small deviations: 10.0005 in an inch project still
  // gives 0.4, while 12 is taken as configured.
  if (config.is_inch()) return (r <= 1e-6f || std::fabs(r - 10.0f) < 0.001f) ? 0.4f : r;
  return r <= 1e-6f ? 10.0f : r;
}

std::vector<MoveSegment> parse_segments(std::string_view path_text, float x, float y) {
  std::vector<MoveSegment> out;
  double cur_x = x, cur_y = y;
  program_reader::for_each_line(path_text, [&](std::string_view line) {
    const LineKind kind = classify(line);
    if (kind == LineKind::Other) return;
    const Words<double> w = read_words<double>(line);
    if (!w.x || !w.y) return;
    MoveSegment s;
    s.sx = cur_x;
    s.sy = cur_y;
    s.ex = *w.x;
    s.ey = *w.y;
    if (kind == LineKind::Line) {
      s.length = std::hypot(s.ex - s.sx, s.ey - s.sy);
    } else {
      s.kind = MoveSegment::Kind::Arc;
      s.clockwise = kind == LineKind::ClockwiseArc;
      s.cx = cur_x + w.i.value_or(0.0);
      s.cy = cur_y + w.j.value_or(0.0);
      s.length = s.radius() * std::fabs(s.sweep());
    }
    // The current point advances even when the segment is dropped; otherwise the next segment
    // would start from a stale position.
    if (s.length > 1e-6) out.push_back(s);
    cur_x = s.ex;
    cur_y = s.ey;
  });
  return out;
}

std::vector<MoveSegment> collect_prefix(const std::vector<MoveSegment>& segments, double distance) {
  std::vector<MoveSegment> out;
  double s = 0.0;
  for (const MoveSegment& seg : segments) {
    // Stopping within 1e-6 of the distance keeps rounding from adding a sliver of a further
    // segment. A distance of 0 returns an empty list.
    if (!(s < distance - 1e-6)) break;
    if (seg.length <= distance - s + 1e-6) {
      out.push_back(seg);
      s += seg.length;
      continue;
    }
    // With 3 already covered, a distance of 8 and a segment of 10, the fraction is (8 - 3) / 10 =
    // 0.5. The length is then set to the exact remainder, so the parts add up to the requested
    // distance.
    MoveSegment part = seg.first_part((distance - s) / seg.length);
    part.length = distance - s;
    out.push_back(part);
    break;
  }
  return out;
}

// Offsets are measured from the given (x, y) throughout, not from the end of the previous move. A
// move that ends within 5e-4 of that point on both axes is passed over, as it gives no reliable
// direction.
FirstStraightMove first_straight_move(std::string_view path_text, float x, float y) {
  FirstStraightMove result;
  bool found = false;
  bool arc_before = false;
  program_reader::for_each_line(path_text, [&](std::string_view line) {
    // The callback has no way to end the walk, so the flag makes it ignore the lines after the
    // first match.
    if (found) return;
    const LineKind kind = classify(line);
    if (kind == LineKind::ClockwiseArc || kind == LineKind::CounterClockwiseArc) {
      const Words<float> w = read_words<float>(line);
      if (w.x && w.y) arc_before = true;
      return;
    }
    if (kind != LineKind::Line) return;
    const Words<float> w = read_words<float>(line);
    if (!w.x || !w.y) return;
    const float ddx = *w.x - x;
    const float ddy = *w.y - y;
    if (!(std::fabs(ddx) > 5e-4f || std::fabs(ddy) > 5e-4f)) return;
    const float len = std::hypot(ddx, ddy);
    if (!(len > 1e-6f)) return;
    found = true;
    result.dx = ddx / len;
    result.dy = ddy / len;
    // After an arc the straight move no longer begins at (x, y), so the direction is still
    // reported but the room is 0.
    result.length = arc_before ? 0.0f : len;
  });
  return result;
}

void entry_direction_from_path(std::string_view path_text, float x, float y, float& dx, float& dy) {
  const FirstStraightMove m = first_straight_move(path_text, x, y);
  dx = m.dx;
  dy = m.dy;
}

EntryMove entry_move_for_path(std::string_view path_text, float x, float y, float z0, float z1) {
  const FirstStraightMove m = first_straight_move(path_text, x, y);
  EntryMove entry;
  entry.dx = m.dx;
  entry.dy = m.dy;
  const float len = std::hypot(entry.dx, entry.dy);
  if (!(len > 1e-6f)) {
    entry.dx = 1.0f;
    entry.dy = 0.0f;
  }
  entry.x = x;
  entry.y = y;
  entry.z0 = z0;
  entry.z1 = z1;
  // Without a usable straight move this is 0, which makes write_plunge_or_ramp plunge whatever the
  // direction says.
  entry.max_ramp_length = m.length;
  return entry;
}

// ---------------------------------------------------------------------------
// Moves and entries
// ---------------------------------------------------------------------------

void emit_move(std::string& body, std::uint64_t decimals, FeedState& feed_state, const MoveSegment& segment,
               bool with_z, double start_x, double start_y, double end_x, double end_y, float z, float feed) {
  if (!segment.is_arc()) {
    body += "G1";
  } else {
    body += segment.clockwise ? "G2" : "G3";
  }
  append_word(body, " X", end_x, decimals);
  append_word(body, " Y", end_y, decimals);
  if (with_z) append_word(body, " Z", z, decimals);
  if (segment.is_arc()) {
    append_word(body, " I", segment.cx - start_x, decimals);
    append_word(body, " J", segment.cy - start_y, decimals);
  }
  // An empty feed state compares unequal to any feed, so the first move of a run gets its F word.
  if (feed_state.feed != feed) {
    body += " F";
    gcode::append_feed(body, feed);
    feed_state.feed = feed;
  }
  body += '\n';
}

// The cutter must stand at the start of the first segment, and it ends there again at z1. For
// segments of 4 and 6 with z from 0 to -1, the outward depths are -0.2 and -0.5 and the return
// depths -0.8 and -1.
void emit_out_and_back(std::string& body, std::uint64_t decimals, FeedState& feed_state,
                       const std::vector<MoveSegment>& prefix, float z0, float z1, float feed) {
  double total = 0.0;
  for (const MoveSegment& s : prefix) total += s.length;
  if (!(total > 0.0)) return;
  const double mid = (static_cast<double>(z0) + z1) / 2.0;
  double c = 0.0;
  for (const MoveSegment& s : prefix) {
    c += s.length;
    // The cap at 1 stops accumulated rounding from carrying the depth past its target.
    const double z = z0 + (mid - z0) * std::min(c / total, 1.0);
    emit_move(body, decimals, feed_state, s, true, s.sx, s.sy, s.ex, s.ey, static_cast<float>(z), feed);
  }
  c = 0.0;
  for (auto it = prefix.rbegin(); it != prefix.rend(); ++it) {
    const MoveSegment r = it->reversed();
    c += r.length;
    const double z = mid + (z1 - mid) * std::min(c / total, 1.0);
    emit_move(body, decimals, feed_state, r, true, r.sx, r.sy, r.ex, r.ey, static_cast<float>(z), feed);
  }
}

void write_plunge_or_ramp(std::string& body, const gcode::GCodeConfig& config, const EntryMove& entry) {
  if (!(std::fabs(entry.z1 - entry.z0) > 1e-6f)) return;
  const float plunge = config.plunge_rate;
  // A ramp runs only as far as the straight move it enters along: further it
  // would take the cutter to depth beyond the drawn path.
  const float room = std::max(entry.max_ramp_length, 0.0f);
  const float e = std::min(effective_ramp_distance(config), room);
  // Any mode plunges when there is no room. Otherwise a configured 10 with a first move of 3 gives
  // a ramp of 3.
  if (config.ramp_mode == RampMode::Plunge || !(e > 1e-6f)) {
    write_g1_z_f(body, config, entry.z1, plunge);
    return;
  }
  const float far_x = entry.x + e * entry.dx;
  const float far_y = entry.y + e * entry.dy;
  if (config.ramp_mode == RampMode::Zigzag) {
    write_g1_xyz_f(body, config, far_x, far_y, (entry.z0 + entry.z1) / 2.0f, plunge);
    write_g1_xyz_f(body, config, entry.x, entry.y, entry.z1, plunge);
    return;
  }
  // The ramp reaches full depth only at its far end, so the return at that depth removes the wedge
  // left beneath it.
  write_g1_xyz_f(body, config, far_x, far_y, entry.z1, plunge);
  config.write_g1_xy_f(body, entry.x, entry.y, plunge);
}

void write_plunge_or_ramp_following_path(std::string& body, const gcode::GCodeConfig& config,
                                         const EntryMove& entry, std::string_view path_text) {
  if (!(std::fabs(entry.z1 - entry.z0) > 1e-6f)) return;
  const float plunge = config.plunge_rate;
  // A plunge goes straight to z1, without the separate stop at the surface that the other modes
  // make.
  if (config.ramp_mode == RampMode::Plunge) {
    write_g1_z_f(body, config, entry.z1, plunge);
    return;
  }
  // The copy lets the start depth move to the surface, so the rest of the function, the fallback
  // included, sees only the remaining descent.
  EntryMove from = entry;
  if (from.z0 > 1e-6f) {
    // Above the work the cutter feeds straight down to the surface; only the
    // cut itself is ramped.
    write_g1_z_f(body, config, 0.0f, plunge);
    from.z0 = 0.0f;
    if (!(std::fabs(from.z1 - from.z0) > 1e-6f)) return;
  }
  const std::vector<MoveSegment> segments = parse_segments(path_text, from.x, from.y);
  const float e = effective_ramp_distance(config);
  const std::vector<MoveSegment> prefix = collect_prefix(segments, std::max(static_cast<double>(e), 1e-6));
  double total = 0.0;
  for (const MoveSegment& s : prefix) total += s.length;
  if (!(total > 1e-6)) {
    write_plunge_or_ramp(body, config, from);
    return;
  }
  // The fresh state makes the first path move carry its own F word, even after the surface feed
  // has written one.
  FeedState feed_state;
  emit_out_and_back(body, config.decimals, feed_state, prefix, from.z0, from.z1, plunge);
}

void plunge_from_safe_z_along_segment(std::string& body, const gcode::GCodeConfig& config, float x0, float y0,
                                      float x1, float y1, float z) {
  EntryMove entry;
  const float ddx = x1 - x0;
  const float ddy = y1 - y0;
  const float len = std::hypot(ddx, ddy);
  // Identical ends leave the default direction and a room of 0, which ends in a straight plunge
  // and avoids dividing by zero.
  if (len > 1e-6f) {
    entry.dx = ddx / len;
    entry.dy = ddy / len;
    entry.max_ramp_length = len;
  }
  entry.x = x0;
  entry.y = y0;
  entry.z0 = config.safe_z;
  entry.z1 = z;
  // The segment is handed over as text so that it passes through the same parser as a full path.
  // The feed is left out because the parser takes only positions and arc offsets.
  std::string path = "G1 X";
  gcode::append_length(path, x1, config.decimals);
  path += " Y";
  gcode::append_length(path, y1, config.decimals);
  path += '\n';
  write_plunge_or_ramp_following_path(body, config, entry, path);
}

}  // namespace core::gcode::ramp
