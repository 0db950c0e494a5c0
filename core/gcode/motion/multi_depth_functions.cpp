/*
 * Builds program bodies by writing an entry to each depth level and then appending the text of the
 * pass to be cut there. The closed-contour writer offers the pass to the lead writer and then to
 * the ramp writer, and uses its own loop when both decline. The open-path writers position the
 * cutter themselves, so they first strip a move to the start from the pass. Where the cutter stays
 * down between levels, the loops carry the height it stands at into the next entry; after a
 * retract that is the safe height again. The group writer also relies on the segment geometry to
 * decide whether a feed move at depth may replace a retract.
 */
#include "core/gcode/motion/multi_depth_functions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/gcode/motion/closed_lead_passes.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/motion/ramp_entry.hpp"

namespace core::gcode::multi_depth_functions {

namespace {

using gcode::GCodeConfig;

// Half a unit of the third decimal: a start of 10.0004 printed as "10.000" still matches.
constexpr float kLeadInTolerance = 0.0005f;

void end_line(std::string& body) {
  // Pass texts may come without a final line feed, and the next move would then run on in the same
  // line. An empty body stays empty, so no program starts with a blank line.
  if (!body.empty() && body.back() != '\n') body += '\n';
}

using core::gcode::text::trim;

// The X and Y of the last motion line of the text carrying both, or `fallback`.
PointF32 pass_end(std::string_view text, PointF32 fallback) {
  // A line with only X or only Y is passed over and not merged with the position before it. The
  // last complete pair wins, and without one the fallback stays.
  PointF32 end = fallback;
  program_reader::for_each_line(text, [&](std::string_view line) {
    if (!program_reader::motion_of(line)) return;
    std::optional<float> x, y;
    program_reader::for_each_word(line, [&](const program_reader::WordView& w) {
      if (w.letter == 'X') {
        if (auto v = w.read_float()) x = v;
      } else if (w.letter == 'Y') {
        if (auto v = w.read_float()) y = v;
      }
    });
    if (x && y) end = PointF32{*x, *y};
  });
  return end;
}

ramp::EntryMove entry_for(std::string_view path, PointF32 at, float z0, float z1) {
  return ramp::entry_move_for_path(path, at.x, at.y, z0, z1);
}

// The tolerance holds per axis, so two points may be up to tolerance·√2 apart diagonally and still
// count as near.
bool near(PointF32 a, PointF32 b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// --- segment geometry in 64-bit -------------------------------------------------

struct P {
  double x, y;
};

// Positive when b lies to the left of the line from o to a, negative to the right, zero when the
// three are in line: o (0, 0), a (1, 0), b (0, 1) gives 1.
double cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double point_segment_distance(P p, P a, P b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // For a segment of zero length t stays 0 and the distance is that to a, without a division by
  // zero. The clamp keeps the nearest point on the segment: for p (5, 3) and the segment (0, 0) to
  // (2, 0), 2.5 becomes 1 and the distance is hypot(3, 3) = 4.243.
  double t = 0.0;
  if (len2 > 0.0) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Only compares against the bounding box, so it answers correctly only for a point already known
// to be in line with a and b; the caller checks for a zero cross product first.
bool on_segment(P a, P b, P p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

bool segments_intersect(P a, P b, P c, P d) {
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  // A true crossing needs the ends of each segment strictly on opposite sides of the other.
  // Touching ends and overlapping collinear segments give a zero product and are caught by the
  // four tests that follow.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  if (d1 == 0 && on_segment(c, d, a)) return true;
  if (d2 == 0 && on_segment(c, d, b)) return true;
  if (d3 == 0 && on_segment(a, b, c)) return true;
  if (d4 == 0 && on_segment(a, b, d)) return true;
  return false;
}

double segment_segment_distance(P a, P b, P c, P d) {
  // Crossing segments can have all four ends far apart, so this comes first. When they do not
  // meet, the smallest distance is reached at one of the ends, and four point tests are enough.
  if (segments_intersect(a, b, c, d)) return 0.0;
  return std::min({point_segment_distance(a, c, d), point_segment_distance(b, c, d), point_segment_distance(c, a, b),
                   point_segment_distance(d, a, b)});
}

// Smallest distance between the segment and the ring's edges; infinite for a
// ring of fewer than two points.
double segment_ring_distance(P a, P b, const geometry::RingF64& ring) {
  double best = std::numeric_limits<double>::infinity();
  // Runs over consecutive points only, so the closing edge is measured only if the ring repeats
  // its first point at the end. Writing i + 1 < size avoids the unsigned wrap that size − 1 would
  // give on an empty ring.
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    best = std::min(best, segment_segment_distance(a, b, P{ring[i].x, ring[i].y}, P{ring[i + 1].x, ring[i + 1].y}));
  }
  return best;
}

bool point_in_ring(P p, const geometry::RingF64& ring) {
  bool inside = false;
  const std::size_t n = ring.size();
  // On an empty ring j wraps around, but the loop body is not entered and the index is not used.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const auto& pi = ring[i];
    const auto& pj = ring[j];
    // Counts the edges crossed by a ray towards +X; an odd count means inside. Comparing with > on
    // both ends counts a shared vertex once and skips horizontal edges, so the divisor is not
    // zero. For (45, 50) in a square from 40 to 60 only the edge at x = 60 flips the result.
    if ((pi.y > p.y) != (pj.y > p.y) && p.x < (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y) + pi.x) inside = !inside;
  }
  return inside;
}

// Whether the segment meets the ring taken as a filled polygon.
bool segment_meets_area(P a, P b, const geometry::RingF64& ring) {
  if (ring.empty()) return false;
  // A segment lying wholly within the polygon crosses no edge, so the end points must be tested
  // too.
  if (point_in_ring(a, ring) || point_in_ring(b, ring)) return true;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& r0 = ring[i];
    // The modulo closes the ring whether or not it repeats its first point; if it does, this only
    // adds an edge of zero length.
    const auto& r1 = ring[(i + 1) % n];
    if (segments_intersect(a, b, P{r0.x, r0.y}, P{r1.x, r1.y})) return true;
  }
  return false;
}

}  // namespace

std::vector<float> depth_levels(float finish_depth, float step_down) {
  const float d = finish_depth;
  const float s = step_down;
  // The sign of the given depth does not matter: 3 and −3 both give −3.
  const float target = d > 0.0f ? -d : d;
  // A depth or step that is not a number gives no count of levels.
  if (!(s > 1e-6f) || !std::isfinite(s) || !std::isfinite(target)) return {target};
  std::vector<float> levels{s > std::fabs(d) ? target : -s};
  for (;;) {
    // Levels are negative, so max is what stops at the target. For 3.05 by 1, after −3 comes
    // max(−4, −3.05) = −3.05; the next round gives the same value and ends the loop.
    const float next = std::max(levels.back() - s, target);
    // Also ends the loop when the step is too small to change a float of this size; the check
    // after the loop then adds the target.
    if (next == levels.back()) break;
    levels.push_back(next);
  }
  // A step lost in the rounding of a deep level would stop short of the
  // target; finish there.
  if (levels.back() != target) levels.push_back(target);
  return levels;
}

std::vector<float> depth_levels(const GCodeConfig& config) { return depth_levels(config.finish_depth, config.step_down); }

std::string generate_multi_depth_gcode(const GCodeConfig& config, PointF32 start, const PassWriter& pass) {
  if (config.lead_in_enabled && config.lead_length > 1e-6f) {
    // Each attempt asks for the pass anew, which relies on the writer returning the same text at
    // every call. A declined attempt leaves nothing behind, because the body is only started
    // further down.
    const std::string text = pass();
    if (auto with_leads = ramp::generate_closed_path_multi_depth_with_leads(config, text, start.x, start.y)) {
      return std::move(with_leads->body);
    }
  }
  if (config.ramp_mode != ramp::RampMode::Plunge) {
    const std::string text = pass();
    if (auto ramped = ramp::generate_closed_path_multi_depth_ramped(config, text, start.x, start.y)) {
      return std::move(*ramped);
    }
  }
  std::string body;
  // No rapid move is written here, so the first entry counts on the cutter already standing at the
  // safe height above the start.
  float z_from = config.safe_z;
  for (const float z : depth_levels(config)) {
    end_line(body);
    const std::string text = pass();
    ramp::write_plunge_or_ramp(body, config, entry_for(text, start, z_from, z));
    body += text;
    // The contour ends at its start point, so the cutter is in place for the next entry and only
    // its height has changed.
    z_from = z;
  }
  return body;
}

std::string_view strip_redundant_lead_in(std::string_view text, float x, float y, float tolerance) {
  std::string_view rest = text;
  program_reader::for_each_line_while(text, [&](std::string_view line) {
    // Returning true goes on to the next line, so blank lines are skipped and only the first line
    // with content is judged.
    if (trim(line).empty()) return true;
    const std::optional<int> motion = program_reader::motion_of(line);
    std::optional<float> lx, ly;
    // An arc ending at the point still cuts on its way there, so only straight moves have their X
    // and Y read and can be dropped.
    if (motion == 0 || motion == 1) {
      program_reader::for_each_word(line, [&](const program_reader::WordView& w) {
        if (w.letter == 'X') {
          if (auto v = w.read_float()) lx = v;
        } else if (w.letter == 'Y') {
          if (auto v = w.read_float()) ly = v;
        }
      });
    }
    if (lx && ly && std::fabs(*lx - x) <= tolerance && std::fabs(*ly - y) <= tolerance) {
      // The result is a view into the caller's text, so that text must outlive it.
      rest = program_reader::text_after_line(text, line);
    }
    return false;
  });
  return rest;
}

bool link_stays_in_pocket(const PolygonF64* region, PointF32 from, PointF32 to, float cutter_diameter) {
  if (region == nullptr) return true;
  const P a{from.x, from.y};
  const P b{to.x, to.y};
  // The 0.005 of slack keeps a link exactly one radius from a wall from failing on rounding. A
  // diameter of 3 asks for 1.495; at 0.01 or less nothing positive remains and only the holes are
  // tested.
  const double c = static_cast<double>(cutter_diameter) * 0.5 - 0.005;
  if (c > 0.0) {
    // Distance alone does not tell inside from outside, so both end points must already lie in the
    // pocket.
    if (segment_ring_distance(a, b, region->exterior) < c) return false;
    for (const auto& hole : region->holes) {
      // Needed besides the distance, because a link in the middle of a large hole can be far from
      // all of its edges.
      if (segment_meets_area(a, b, hole)) return false;
      if (segment_ring_distance(a, b, hole) < c) return false;
    }
    return true;
  }
  for (const auto& hole : region->holes) {
    if (segment_meets_area(a, b, hole)) return false;
  }
  return true;
}

std::string generate_multi_depth_gcode_for_open_path(const GCodeConfig& config, std::string_view pass_text,
                                                     float start_x, float start_y) {
  const PointF32 start{start_x, start_y};
  const std::string_view text = strip_redundant_lead_in(pass_text, start_x, start_y, kLeadInTolerance);
  const std::vector<float> levels = depth_levels(config);
  std::string body;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    config.write_g0_z(body, config.safe_z);
    config.write_g0_xy(body, start_x, start_y);
    // Each level starts after a retract, so the entry is measured from the safe height and not
    // from the level before.
    ramp::write_plunge_or_ramp(body, config, entry_for(text, start, config.safe_z, levels[i]));
    body += text;
    if (i + 1 == levels.size()) break;
    end_line(body);
    // The next level begins with its own move to the safe height, so two such lines stand between
    // levels; the tests compare the text exactly.
    config.write_g0_z(body, config.safe_z);
  }
  return body;
}

std::string generate_multi_depth_gcode_for_open_path_with_lead_in(const GCodeConfig& config,
                                                                  std::string_view pass_text, bool /*lead_in*/,
                                                                  float start_x, float start_y) {
  return generate_multi_depth_gcode_for_open_path(config, pass_text, start_x, start_y);
}

std::string generate_open_path_single_pass_at_current_depth(const GCodeConfig& config, std::string_view pass_text,
                                                            float start_x, float start_y) {
  std::string body;
  // A feed move, since the cutter may be standing in the material. It replaces the one stripped
  // from the pass, so the start is not written twice.
  config.write_g1_xy_f(body, start_x, start_y, config.feed_rate);
  body += strip_redundant_lead_in(pass_text, start_x, start_y, kLeadInTolerance);
  return body;
}

std::string generate_open_path_single_pass_lead_in_from_safe_z(const GCodeConfig& config,
                                                               std::string_view pass_text, float start_x,
                                                               float start_y) {
  const PointF32 start{start_x, start_y};
  const std::string_view text = strip_redundant_lead_in(pass_text, start_x, start_y, kLeadInTolerance);
  std::string body;
  config.write_g0_z(body, config.safe_z);
  config.write_g0_xy(body, start_x, start_y);
  // A step of 0 makes depth_levels return the target alone, with its sign already made negative,
  // whatever step the config holds.
  const float target = depth_levels(config.finish_depth, 0.0f).front();
  ramp::write_plunge_or_ramp_following_path(body, config, entry_for(text, start, config.safe_z, target), text);
  body += text;
  return body;
}

std::string generate_multi_depth_gcode_for_open_path_continuous_depth(const GCodeConfig& config,
                                                                      std::string_view pass_text, float start_x,
                                                                      float start_y) {
  const PointF32 start{start_x, start_y};
  const std::string_view text = strip_redundant_lead_in(pass_text, start_x, start_y, kLeadInTolerance);
  std::string body;
  config.write_g0_z(body, config.safe_z);
  config.write_g0_xy(body, start_x, start_y);
  float z_from = config.safe_z;
  for (const float z : depth_levels(config)) {
    end_line(body);
    // The entry is planned at the start point though no move goes there, which holds only if the
    // pass before ended at that point.
    ramp::write_plunge_or_ramp_following_path(body, config, entry_for(text, start, z_from, z), text);
    body += text;
    z_from = z;
  }
  return body;
}

std::string generate_multi_depth_gcode_for_open_path_alternating(const GCodeConfig& config,
                                                                 const AlternatingLevel& level, PointF32 start_a,
                                                                 PointF32 start_b) {
  std::string body;
  const std::vector<float> levels = depth_levels(config);
  float z_from = config.safe_z;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const bool reversed = i % 2 == 1;
    const PointF32 at = reversed ? start_b : start_a;
    const float z = levels[i];
    // Must stay a named local: the stripped text is a view into it and is used until the end of
    // the round.
    const std::string pass = level(z, reversed);
    const std::string_view text = strip_redundant_lead_in(pass, at.x, at.y, kLeadInTolerance);
    end_line(body);
    // Only the first level is positioned from above. Later ones rely on the order before having
    // ended at this order's start, since no XY move is written for them.
    if (i == 0) {
      config.write_g0_z(body, config.safe_z);
      config.write_g0_xy(body, at.x, at.y);
    }
    ramp::write_plunge_or_ramp_following_path(body, config, entry_for(text, at, z_from, z), text);
    body += text;
    z_from = z;
  }
  return body;
}

std::string generate_multi_depth_gcode_for_open_path_groups_in(const GCodeConfig& config,
                                                               const std::vector<OpenPathGroup>& groups,
                                                               bool link_groups, const PolygonF64* region,
                                                               float longest_link) {
  std::string body;
  const OpenPathGroup* first_group = nullptr;
  for (const auto& g : groups) {
    if (!g.empty()) {
      first_group = &g;
      break;
    }
  }
  if (first_group == nullptr) return body;

  // The length is squared for the comparison, so a negative one would turn into a real allowance:
  // −5 would permit links up to 5.
  const float link = std::max(longest_link, 0.0f);
  const PointF32 level_start{first_group->front().start_x, first_group->front().start_y};
  // These three carry over from level to level: whether the cutter stayed at depth, where it
  // waits, and from which height the next entry descends.
  bool stay_down = false;
  PointF32 stay_point{};
  float z_from = config.safe_z;

  const std::vector<float> levels = depth_levels(config);
  for (std::size_t li = 0; li < levels.size(); ++li) {
    const float z = levels[li];
    end_line(body);
    std::vector<PointF32> visited;
    PointF32 end{};
    bool re_entered = false;
    bool first = true;

    for (const auto& group : groups) {
      if (group.empty()) continue;
      const OpenPathPass& p = group.front();
      const PointF32 s{p.start_x, p.start_y};
      const std::string_view p_text = strip_redundant_lead_in(p.text, s.x, s.y, kLeadInTolerance);
      if (first) {
        first = false;
        // The cutter waits at the first start only if the level before walked back there;
        // otherwise this level positions itself from the safe height.
        if (stay_down && near(stay_point, s, 0.001f)) {
          ramp::write_plunge_or_ramp_following_path(body, config, entry_for(p_text, s, z_from, z), p_text);
        } else {
          config.write_g0_z(body, config.safe_z);
          config.write_g0_xy(body, s.x, s.y);
          ramp::write_plunge_or_ramp_following_path(body, config, entry_for(p_text, s, config.safe_z, z), p_text);
        }
      } else {
        end_line(body);
        const float dx = s.x - end.x;
        const float dy = s.y - end.y;
        if (link_groups && dx * dx + dy * dy <= link * link &&
            link_stays_in_pocket(region, end, s, config.cutter_diameter)) {
          config.write_g1_xy_f(body, s.x, s.y, config.feed_rate);
        } else {
          config.write_g0_z(body, config.safe_z);
          config.write_g0_xy(body, s.x, s.y);
          ramp::write_plunge_or_ramp_following_path(body, config, entry_for(p_text, s, config.safe_z, z), p_text);
          // After a retract the starts of this level are no longer joined by moves made at depth,
          // so the walk back is not attempted.
          re_entered = true;
        }
      }
      visited.push_back(s);
      for (std::size_t qi = 0; qi < group.size(); ++qi) {
        const OpenPathPass& q = group[qi];
        const PointF32 qs{q.start_x, q.start_y};
        // The first pass of the group was already reached above; the later ones are joined by a
        // feed move without a look at the region.
        if (qi > 0) {
          end_line(body);
          config.write_g1_xy_f(body, qs.x, qs.y, config.feed_rate);
          visited.push_back(qs);
        }
        body += strip_redundant_lead_in(q.text, qs.x, qs.y, kLeadInTolerance);
        // Read from the unstripped text, so a pass made up only of the move to its start still
        // gives an end; with no full X and Y pair it is the start.
        end = pass_end(q.text, qs);
      }
    }

    // Leaves before any retract or walk back, so the body ends at the last cut.
    if (li + 1 == levels.size()) break;
    end_line(body);
    if (re_entered) {
      config.write_g0_z(body, config.safe_z);
      stay_down = false;
      z_from = config.safe_z;
      continue;
    }
    PointF32 at = end;
    bool walked = true;
    for (auto it = visited.rbegin(); it != visited.rend(); ++it) {
      // Skips a start the cutter already stands on, which would give a move of no length.
      if (near(*it, at, 0.001f)) continue;
      // Each step back is tested from where the cutter really is. One that would come too near a
      // wall or a hole ends the walk with a retract, and the next level enters from above.
      if (link_stays_in_pocket(region, at, *it, config.cutter_diameter)) {
        config.write_g1_xy_f(body, it->x, it->y, config.feed_rate);
        at = *it;
      } else {
        config.write_g0_z(body, config.safe_z);
        stay_down = false;
        z_from = config.safe_z;
        walked = false;
        break;
      }
    }
    // The first start recorded is that of the first group, so a finished walk has arrived at
    // level_start and the next level can descend there from the current depth.
    if (walked) {
      stay_point = level_start;
      stay_down = true;
      z_from = z;
    }
  }
  return body;
}

}  // namespace core::gcode::multi_depth_functions
