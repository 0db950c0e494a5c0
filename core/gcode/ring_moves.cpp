/*
 * Turns a closed ring into G1 lines. The ring is first converted to floats, stripped of its
 * closing point and put in cutting order; start indices count in that order, so the functions that
 * find a start vertex go through the same step as the one that writes the moves. Writing then
 * rotates the ring to the start, thins it if asked, closes it and formats each point.
 */
#include "core/gcode/ring_moves.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace core::geometry {

namespace {

// The ring as 32-bit points without a repeated closing point, in cutting
// order: kept when exactly one of "outside or on-line cut" and "climb" holds.
std::vector<PointF32> oriented(const RingF64& ring, const RingMoveSettings& s) {
  std::vector<PointF32> pts;
  pts.reserve(ring.size());
  for (const PointF64& p : ring) pts.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  // Dropping the repeated point first keeps the vertex count true for index clamping and stops the
  // start from appearing twice once the ring is rotated.
  if (pts.size() >= 2 && pts.back() == pts.front()) pts.pop_back();
  using core::gcode::tool_compensation::ProfileType;
  const bool outward = s.profile_type == ProfileType::Outside || s.profile_type == ProfileType::OnLine;
  const bool climb = s.milling_direction == core::gcode::gcode::MillingDirection::Climb;
  // The winding of the input is not examined, so the direction relies on the caller's rings being
  // wound consistently. An outside cut with climb milling reverses A, B, C to C, B, A, and index 0
  // then means C.
  if (outward == climb) std::reverse(pts.begin(), pts.end());
  return pts;
}

void append_fixed(std::string& out, float v, std::uint32_t decimals) {
  // A float has at most 39 digits before the point, so 64 characters plus the decimals also hold
  // the sign and the point.
  std::string buf(64 + static_cast<std::size_t>(decimals), '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, static_cast<int>(decimals));
  out.append(buf.data(), r.ptr);
}

// The shortest digits that read back as the same float, written without an
// exponent: 1000 as "1000", 12.5 as "12.5", 1e20 as "100000000000000000000".
void append_shortest_plain(std::string& out, float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = sci.find('e');
  if (e == std::string_view::npos) {  // inf, nan
    out.append(sci);
    return;
  }
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // The value is 0.d1d2d3... × 10^(exponent + 1).
  const int point = exponent + 1;
  // `point` is where the decimal point falls among the digits. 0.05 arrives as "5e-02", giving
  // point = -1 and "0." + "0" + "5"; 12.5 arrives as "1.25e+01", giving point = 2 and "12" + "." +
  // "5".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
}

// Measures to the unbounded line through a and b and divides by their distance, so the two must
// differ; the caller tests that first.
float line_distance(PointF32 p, PointF32 a, PointF32 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len = std::sqrt(dx * dx + dy * dy);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

float distance(PointF32 a, PointF32 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void append_g1_xy_f(std::string& out, float x, float y, float feed, std::uint32_t decimals) {
  out += "G1 X";
  append_fixed(out, x, decimals);
  out += " Y";
  append_fixed(out, y, decimals);
  out += " F";
  append_shortest_plain(out, feed);
  out += '\n';
}

// `anchor` is the last kept point, `j` the candidate and `q` the point after it. From (0,0),
// (1,0), (2,0), (2,2) the second point is dropped, but (2,0) stays, because a line from (0,0) to
// (2,2) would pass about 0.71 from (1,0).
std::vector<PointF32> simplify_collinear_points_bounded(const std::vector<PointF32>& p, float tolerance) {
  const std::size_t n = p.size();
  if (n < 3) return p;
  const std::size_t last = n - 1;
  std::vector<PointF32> out{p[0]};
  std::size_t anchor = 0;
  std::size_t j = 1;
  while (true) {
    const PointF32 q = p[j + 1];
    bool keep = true;
    // When the path comes back to the anchor there is no line to measure against, so the candidate
    // is kept and the out-and-back move survives.
    if (!(distance(p[anchor], q) < 0.000001f)) {
      bool all_near = true;
      // Points dropped earlier are tested again against the longer line; testing only `j` would
      // let small deviations add up along a gentle curve.
      for (std::size_t k = anchor + 1; k <= j; ++k) {
        if (!(line_distance(p[k], p[anchor], q) <= tolerance)) {
          all_near = false;
          break;
        }
      }
      if (all_near) {
        if (j + 1 == last) break;
        ++j;
        keep = false;
      }
    }
    if (keep) {
      out.push_back(p[j]);
      anchor = j;
      if (j + 1 == last) break;
      ++j;
    }
  }
  out.push_back(p[last]);
  return out;
}

RingMoves polygon_to_gcode_impl(const RingF64& ring, const RingMoveSettings& settings, std::size_t start_index,
                                bool simplify) {
  RingMoves moves;
  std::vector<PointF32> pts = oriented(ring, settings);
  if (pts.size() <= 2) return moves;
  const std::size_t k = std::min(start_index, pts.size() - 1);
  std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(k), pts.end());
  if (simplify) {
    const float s = settings.units == "in" ? 0.03937008f : 1.0f;
    // The tolerance is 0.008 mm, about 0.000315 in for inch projects. Thinning runs before the
    // ring is closed, so the start vertex and the one before it are both kept.
    pts = simplify_collinear_points_bounded(pts, 0.008f * s);
  }
  if (pts.size() == 1) {
    moves.start = pts.front();
    return moves;
  }
  // The loop below skips the first point, so the closing copy is what produces the return move: A,
  // B, C becomes A, B, C, A and writes moves to B, C and A.
  if (!(pts.back() == pts.front())) pts.push_back(pts.front());
  moves.text.reserve(pts.size() * 32);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    append_g1_xy_f(moves.text, pts[i].x, pts[i].y, settings.feed_rate, settings.decimals);
  }
  moves.start = pts.front();
  return moves;
}

std::optional<PointF32> polygon_exterior_aligned_start_xy(const PolygonF64& polygon,
                                                          const RingMoveSettings& settings) {
  std::vector<PointF32> pts = oriented(polygon.exterior, settings);
  if (pts.size() <= 2) return std::nullopt;
  // The same ordering and clamping as in polygon_to_gcode_impl, so this equals the start of the
  // moves when that function is given the same index.
  return pts[std::min(settings.start_point_index, pts.size() - 1)];
}

// The index fits polygon_to_gcode_impl only with the same profile type and milling direction,
// since either can reverse the order. Squared distances are enough for the comparison.
std::size_t polygon_start_index_nearest_to_point(const PolygonF64& polygon, const RingMoveSettings& settings,
                                                 float x, float y) {
  std::vector<PointF32> pts = oriented(polygon.exterior, settings);
  if (pts.size() <= 2) return 0;
  float best = std::numeric_limits<float>::max();
  std::size_t index = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    float dx = pts[i].x - x, dy = pts[i].y - y;
    float d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

}  // namespace core::geometry
