/*
 * Decides where the straight lead-in and lead-out of a closed contour can go without cutting into
 * the part. place_leads drives the rest: it parses the pass, takes the start tangent and the
 * winding, picks a side by probing, then bisects for the longest clear length and trims it. The
 * length search rests on a check of the whole lead, which in turn rests on two point tests,
 * nearness to the contour and even-odd inclusion. The lead-in is settled first, and the lead-out
 * is tried only after a lead-in has been found. The thread's shape name is read at the start, so
 * it must be set before the call.
 */
#include "core/gcode/motion/leads.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace core::gcode::ramp {

namespace {

using tool_compensation::ProfileType;

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }

std::optional<Vec2> unit(Vec2 v) {
  const double len = std::hypot(v.x, v.y);
  // Written as a negated comparison so that a NaN length also gives none, along with vectors too
  // short to have a direction.
  if (!(len > 1e-9)) return std::nullopt;
  return Vec2{v.x / len, v.y / len};
}

Vec2 rotate(Vec2 v, double deg) {
  const double a = deg * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Measures to the segment, not to the endless line: the clamp on t keeps the nearest point between
// the ends. A segment of almost no length counts as its start point, which avoids dividing by
// zero.
double distance_to_line(const MoveSegment& s, Vec2 p) {
  const double vx = s.ex - s.sx, vy = s.ey - s.sy;
  const double len2 = vx * vx + vy * vy;
  if (len2 < 1e-12) return std::hypot(p.x - s.sx, p.y - s.sy);
  const double t = std::clamp(((p.x - s.sx) * vx + (p.y - s.sy) * vy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (s.sx + t * vx), p.y - (s.sy + t * vy));
}

double distance_to_arc_samples(const MoveSegment& s, Vec2 p) {
  double best = INFINITY;
  for (int k = 0; k <= 32; ++k) {
    double x = 0, y = 0;
    s.point_at(k / 32.0, x, y);
    best = std::min(best, std::hypot(p.x - x, p.y - y));
  }
  return best;
}

// The points of the contour as a closed ring: each line's start and each
// arc sampled at `per_arc` points from its start.
std::vector<Vec2> contour_ring(const Contour& contour, int per_arc) {
  // End points are left out because the next segment starts there; callers close the ring by
  // wrapping the index from the last point to the first.
  std::vector<Vec2> ring;
  for (const MoveSegment& s : contour) {
    if (!s.is_arc()) {
      ring.push_back({s.sx, s.sy});
      continue;
    }
    for (int k = 0; k < per_arc; ++k) {
      Vec2 p;
      s.point_at(static_cast<double>(k) / per_arc, p.x, p.y);
      ring.push_back(p);
    }
  }
  return ring;
}

// +1 for a counter-clockwise contour (or one too small to tell), −1 for a
// clockwise one.
int orientation(const Contour& contour) {
  // Shoelace sum, twice the signed area: the square (0,0), (1,0), (1,1), (0,1) gives +2, hence +1,
  // and the reverse order gives −2, hence −1.
  const std::vector<Vec2> ring = contour_ring(contour, 8);
  if (ring.size() < 3) return 1;
  double area2 = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 p = ring[i];
    const Vec2 q = ring[(i + 1) % ring.size()];
    area2 += p.x * q.y - q.x * p.y;
  }
  return area2 < 0.0 ? -1 : 1;
}

// The direction of travel at a point of a segment that lies at `at`.
std::optional<Vec2> tangent_at(const MoveSegment& s, Vec2 at) {
  // On an arc the tangent is the radius turned by a quarter: at (1, 0) about the origin a
  // clockwise arc heads for (0, −1), a counter-clockwise one for (0, 1).
  if (!s.is_arc()) return unit({s.ex - s.sx, s.ey - s.sy});
  const double dx = at.x - s.cx, dy = at.y - s.cy;
  return unit(s.clockwise ? Vec2{dy, -dx} : Vec2{-dy, dx});
}

double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// An outside cut starting at a reflex corner has no room for leads.
bool start_corner_allows_leads(const Contour& contour, Vec2 p0, int s) {
  if (contour.size() < 2) return true;
  const MoveSegment& last = contour.back();
  const MoveSegment& first = contour.front();
  const std::optional<Vec2> e = tangent_at(last, {last.ex, last.ey});
  const std::optional<Vec2> f = tangent_at(first, p0);
  if (!e || !f) return true;
  // A turn in the same sense as the winding is a convex corner. On a counter-clockwise square,
  // arriving along (0, −1) and leaving along (1, 0) gives a cross product of +1, which agrees with
  // s = 1. Products within 0.0001 of zero count as straight on and are allowed.
  const auto agrees = [s](double c) { return (c > 0.0) == (s > 0); };
  const double c = cross(*e, *f);
  if (std::fabs(c) <= 0.0001 || agrees(c)) return true;
  // A short arc into the corner (a rounding written as an arc) is judged by
  // its chord.
  if (last.is_arc() && last.length <= 4.0 && !first.is_arc()) {
    const std::optional<Vec2> chord = unit({last.ex - last.sx, last.ey - last.sy});
    const std::optional<Vec2> line = unit({first.ex - first.sx, first.ey - first.sy});
    if (chord && line) {
      const double cc = cross(*chord, *line);
      if (std::fabs(cc) > 0.0001 && agrees(cc)) return true;
    }
  }
  return false;
}

enum class Side { Inside, Outside };

bool wrong_side(const Contour& contour, Vec2 p, Side side) {
  // Nearness is tested first because a lead ends on the contour itself, where the even-odd test
  // may answer either way; such points are accepted for both sides.
  if (near_contour(contour, p.x, p.y)) return false;
  const bool inside = point_inside_contour(contour, p.x, p.y);
  return side == Side::Inside ? !inside : inside;
}

bool lead_segment_valid(const Contour& contour, Vec2 a, Vec2 b, Side side) {
  if (lead_follows_profile_path(contour, a, b)) return false;
  if (wrong_side(contour, a, side) || wrong_side(contour, b, side)) return false;
  // The ends are checked above, so these are the eleven inner points at twelfths of the lead,
  // which catch a lead that crosses a part of the profile between two good ends.
  for (int k = 1; k <= 11; ++k) {
    if (wrong_side(contour, a + (b - a) * (k / 12.0), side)) return false;
  }
  return true;
}

double max_lead_length(const Contour& contour, Vec2 anchor, Vec2 dir, double longest, Side side, bool lead_out) {
  // lo holds the longest length found valid and hi the upper bound. With longest 10 and room for
  // 6, the tries 5, 7.5 and 6.25 pass, fail and fail, closing in on 6. If every try fails, lo is
  // still 0, which callers read as no room.
  double lo = 0.0, hi = longest;
  for (int i = 0; i < 48; ++i) {
    const double m = (lo + hi) / 2.0;
    // The two kinds differ in which end is fixed: a lead-out grows forward from the anchor, a
    // lead-in backward from it.
    const bool ok = lead_out ? lead_segment_valid(contour, anchor, anchor + dir * m, side)
                             : lead_segment_valid(contour, anchor - dir * m, anchor, side);
    (ok ? lo : hi) = m;
  }
  return lo;
}

bool near_or_inside(const Contour& c, Vec2 p) { return near_contour(c, p.x, p.y) || point_inside_contour(c, p.x, p.y); }
bool near_or_outside(const Contour& c, Vec2 p) {
  return near_contour(c, p.x, p.y) || !point_inside_contour(c, p.x, p.y);
}

// The applied length of a lead whose longest clear length is `found`: the
// full length when it fits, otherwise the clear length less the clearance.
double applied_length(double found, double requested, double clearance) {
  // The bisection approaches the requested length without trying it, so the tolerance lets a
  // full-length lead count as full. With 10 requested and a clearance of 0.5, a found length of 6
  // becomes 5.5, and one of 0.3 becomes 0.
  return found >= requested - 1e-6 ? found : std::max(found - clearance, 0.0);
}

}  // namespace

bool near_contour(const Contour& contour, double x, double y) {
  const Vec2 p{x, y};
  for (const MoveSegment& s : contour) {
    const double d = s.is_arc() ? distance_to_arc_samples(s, p) : distance_to_line(s, p);
    if (d <= 0.001) return true;
  }
  return false;
}

bool point_inside_contour(const Contour& contour, double x, double y) {
  const std::vector<Vec2> ring = contour_ring(contour, 16);
  // Fewer than three points enclose nothing, so every point then counts as outside.
  if (ring.size() < 3) return false;
  bool inside = false;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 p = ring[i];
    const Vec2 q = ring[(i + 1) % ring.size()];
    // Counts crossings of a ray towards +x. Comparing both ends with the same strict test counts a
    // shared vertex once and skips horizontal edges, so the division by q.y − p.y cannot be by
    // zero.
    if ((y < p.y) != (y < q.y) && x < p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y)) inside = !inside;
  }
  return inside;
}

bool lead_follows_profile_path(const Contour& contour, Vec2 start, Vec2 end) {
  if (contour.empty()) return false;
  // The ends are not tested, since a lead normally touches the contour at one of them; a single
  // inner point away from the contour is enough to say that it does not follow.
  for (int k = 1; k <= 7; ++k) {
    const Vec2 p = start + (end - start) * (k / 8.0);
    if (!near_contour(contour, p.x, p.y)) return false;
  }
  return true;
}

bool inside_lead_segment_valid(const Contour& contour, Vec2 a, Vec2 b) {
  return lead_segment_valid(contour, a, b, Side::Inside);
}

bool outside_lead_segment_valid(const Contour& contour, Vec2 a, Vec2 b) {
  return lead_segment_valid(contour, a, b, Side::Outside);
}

double max_inside_lead_in_length(const Contour& contour, Vec2 anchor, Vec2 direction, double longest) {
  return max_lead_length(contour, anchor, direction, longest, Side::Inside, false);
}
double max_inside_lead_out_length(const Contour& contour, Vec2 anchor, Vec2 direction, double longest) {
  return max_lead_length(contour, anchor, direction, longest, Side::Inside, true);
}
double max_outside_lead_in_length(const Contour& contour, Vec2 anchor, Vec2 direction, double longest) {
  return max_lead_length(contour, anchor, direction, longest, Side::Outside, false);
}
double max_outside_lead_out_length(const Contour& contour, Vec2 anchor, Vec2 direction, double longest) {
  return max_lead_length(contour, anchor, direction, longest, Side::Outside, true);
}

int inside_lead_side_sign(bool lead_out, const Contour& contour, Vec2 anchor, Vec2 tangent, int orientation,
                          double angle_deg, double probe) {
  // For a counter-clockwise contour along (1, 0) at 90 degrees, a is (0, −1) and b is (0, 1). Both
  // probes then look below the edge, outside the contour, so the answer is −1 and the lead is
  // turned to the inner side.
  const std::optional<Vec2> a = unit(rotate(tangent, -orientation * angle_deg));
  const std::optional<Vec2> b = unit(rotate(tangent, orientation * angle_deg));
  if (lead_out) return a && near_or_inside(contour, anchor + *a * probe) ? 1 : -1;
  return b && near_or_inside(contour, anchor - *b * probe) ? 1 : -1;
}

int outside_lead_side_sign(bool lead_out, const Contour& contour, Vec2 anchor, Vec2 tangent, int orientation,
                           double angle_deg, double probe) {
  const std::optional<Vec2> a = unit(rotate(tangent, -orientation * angle_deg));
  const std::optional<Vec2> b = unit(rotate(tangent, orientation * angle_deg));
  // The lead-in is tried first on the +1 side (coming from anchor − q·B), the
  // lead-out on it (going to anchor + q·A); the other side is the fallback.
  const std::optional<Vec2> first = lead_out ? a : b;
  const std::optional<Vec2> second = lead_out ? b : a;
  const double toward = lead_out ? probe : -probe;
  // When neither side is clear the answer is still +1, so a sign does not prove that there is
  // room; the length search settles that.
  if (first && near_or_outside(contour, anchor + *first * toward)) return 1;
  if (!second) return 1;
  return near_or_outside(contour, anchor + *second * toward) ? -1 : 1;
}

std::optional<Vec2> lead_dir_from_tangent(Vec2 tangent, int orientation, int sign, double angle_deg) {
  return unit(rotate(tangent, orientation * sign * angle_deg));
}

LeadPlacement place_leads(const gcode::GCodeConfig& config, std::string_view pass_text, float x0, float y0) {
  LeadPlacement out;
  LeadAdjustments& rec = out.record;
  rec.shape_name = lead_shape_name();
  rec.requested_length = config.lead_length;
  rec.lead_in_enabled = config.lead_in_enabled;
  rec.lead_out_enabled = config.lead_out_enabled;

  const double L = config.lead_length;
  // Without a lead-in there is no lead-out either, even if one is enabled. The record is returned
  // with its settings filled in but is not put on the thread's list.
  if (!(config.lead_length > 1e-6f) || !config.lead_in_enabled || config.profile_type == ProfileType::Pocket) {
    return out;
  }
  const Contour contour = parse_segments(pass_text, x0, y0);
  if (contour.empty()) return out;
  const Vec2 p0{x0, y0};
  const std::optional<Vec2> tangent = tangent_at(contour.front(), p0);
  if (!tangent) return out;
  const Vec2 t = *tangent;

  const int s = orientation(contour);
  const double clearance = config.is_inch() ? 0.01968503937007874 : 0.5;
  const double r = static_cast<double>(config.cutter_diameter) / 2.0;
  // The side probe reaches at least 1 mm, in either unit.
  const double shortest_probe = config.is_inch() ? 1.0 / 25.4 : 1.0;
  // The probe does not reach beyond the requested lead. In millimetres with a 6 mm cutter, 4·r is
  // 12, so a lead of 20 is probed at 12 and a lead of 10 at 10.
  const double probe = std::min(L, std::max(4.0 * r, shortest_probe));
  const ProfileType type = config.profile_type;
  const bool inside = type == ProfileType::Inside;
  const bool on_line = type == ProfileType::OnLine;

  // On-line contours take this test too, as everything but an inside profile is handled as an
  // outside cut here.
  if (!inside && !start_corner_allows_leads(contour, p0, s)) {
    rec.lead_in_omitted = true;
    rec.lead_out_omitted = config.lead_out_enabled;
    record_lead_adjustments(rec);
    return out;
  }

  // The anchor of an on-line lead lies one tool radius to the side from
  // which the lead comes.
  const auto anchor_for = [&](int turn) -> std::optional<Vec2> {
    if (!on_line) return p0;
    const std::optional<Vec2> n = unit(rotate(t, turn * 90.0));
    if (!n) return std::nullopt;
    // Minus, because the lead-in travels towards n: with tangent (1, 0) and turn +1, n is (0, 1)
    // and the anchor lies r below the start point.
    return p0 - *n * r;
  };
  const auto longest_in = [&](Vec2 anchor, Vec2 dir) {
    return inside ? max_inside_lead_in_length(contour, anchor, dir, L)
                  : max_outside_lead_in_length(contour, anchor, dir, L);
  };
  const auto longest_out = [&](Vec2 anchor, Vec2 dir) {
    return inside ? max_inside_lead_out_length(contour, anchor, dir, L)
                  : max_outside_lead_out_length(contour, anchor, dir, L);
  };

  // Lead-in.
  const double a_in_deg = config.lead_angle_deg;
  const int k = inside ? inside_lead_side_sign(false, contour, p0, t, s, a_in_deg, probe)
                       : outside_lead_side_sign(false, contour, p0, t, s, a_in_deg, probe);
  std::optional<Vec2> d_in = lead_dir_from_tangent(t, s, k, a_in_deg);
  if (!d_in) return out;
  std::optional<Vec2> p_in = anchor_for(s * k);
  if (!p_in) return out;
  double found_in = longest_in(*p_in, *d_in);
  // The probe looks at one distance only, so the chosen side may still have no room. An outside or
  // on-line lead-in then tries the opposite side, and its anchor must change together with its
  // direction.
  if (!inside && found_in <= 0.001) {
    const std::optional<Vec2> d = lead_dir_from_tangent(t, s, -k, a_in_deg);
    const std::optional<Vec2> p = anchor_for(-s * k);
    if (d && p) {
      const double found = max_outside_lead_in_length(contour, *p, *d, L);
      if (found > found_in) {
        d_in = d;
        p_in = p;
        found_in = found;
      }
    }
  }
  const double a_in = applied_length(found_in, L, clearance);
  rec.lead_in_shortened = a_in > 0.001 && std::fabs(a_in - L) > 1e-6;
  if (a_in <= 0.001) {
    rec.lead_in_omitted = true;
    // Tested at the full requested length, since the applied length is zero here. The flag picks
    // the warning that suggests another angle.
    rec.lead_in_follows_path = lead_follows_profile_path(contour, *p_in - *d_in * L, *p_in);
    record_lead_adjustments(rec);
    return out;
  }

  // Lead-out.
  const double a_out_deg = config.lead_out_angle_deg > 1e-6f ? config.lead_out_angle_deg : a_in_deg;
  const int k2 = inside ? inside_lead_side_sign(true, contour, p0, t, s, a_out_deg, probe)
                        : outside_lead_side_sign(true, contour, p0, t, s, a_out_deg, probe);
  // The sign is the opposite of the lead-in's because a lead-out moves away from the anchor: with
  // the same side chosen, the two mirror each other about the normal.
  std::optional<Vec2> d_out = lead_dir_from_tangent(t, s, -k2, a_out_deg);
  if (!d_out) return out;
  std::optional<Vec2> p_out = anchor_for(s * k2);
  if (!p_out) return out;
  double found_out = longest_out(*p_out, *d_out);
  // Unlike the lead-in, an inside contour gets a second try here as well, still judged by the
  // inside test.
  if (config.lead_out_enabled && found_out <= 0.001) {
    const std::optional<Vec2> d = lead_dir_from_tangent(t, s, k2, a_out_deg);
    const std::optional<Vec2> p = anchor_for(-s * k2);
    if (d && p) {
      const double found = longest_out(*p, *d);
      if (found > found_out) {
        d_out = d;
        p_out = p;
        found_out = found;
      }
    }
  }
  LeadGeometry g;
  g.lead_in_start = *p_in - *d_in * a_in;
  g.lead_in_anchor = *p_in;
  g.lead_in_direction = *d_in;
  double a_out = 0.0;
  if (config.lead_out_enabled) {
    a_out = applied_length(found_out, L, clearance);
    rec.lead_out_shortened = a_out > 0.001 && std::fabs(a_out - L) > 1e-6;
    if (a_out <= 0.001) {
      a_out = 0.0;
      // A missing lead-out does not cancel the lead-in: lead_out_end stays empty and the geometry
      // is still returned.
      rec.lead_out_omitted = true;
      rec.lead_out_follows_path = lead_follows_profile_path(contour, *p_out, *p_out + *d_out * L);
    } else {
      g.lead_out_end = *p_out + *d_out * a_out;
    }
  }
  rec.lead_in_length = static_cast<float>(a_in);
  rec.lead_out_length = static_cast<float>(a_out);
  record_lead_adjustments(rec);
  // Placed leads are recorded up to the contour's start point rather than the anchor, so an
  // on-line lead includes the stretch of one tool radius between the two.
  record_placed_lead({g.lead_in_start.x, g.lead_in_start.y, x0, y0, false});
  if (g.lead_out_end) record_placed_lead({x0, y0, g.lead_out_end->x, g.lead_out_end->y, true});
  out.leads = g;
  return out;
}

}  // namespace core::gcode::ramp
