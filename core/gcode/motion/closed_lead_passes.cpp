/*
 * Writes the G-code that cuts a closed contour down to its finish depth in several passes, either
 * with a lead-in and lead-out at each level or as one continuous ramped descent without leads. The
 * text of a single flat pass is parsed into segments, a list of levels is worked out, and each
 * level walks the segments, sloping at first and then flat. Everything is appended to one body
 * string. A FeedState goes along with the segment moves; lines written directly bypass it, so the
 * code sets its feed by hand after them.
 */
#include "core/gcode/motion/closed_lead_passes.hpp"

#include <algorithm>
#include <cmath>

namespace core::gcode::ramp {

namespace {

// "G1 Z{z} F{feed}\n".
void write_g1_z_f(std::string& body, const gcode::GCodeConfig& config, float z, float feed) {
  body += "G1 Z";
  gcode::append_length(body, z, config.decimals);
  body += " F";
  gcode::append_feed(body, feed);
  body += '\n';
}

double total_length(const std::vector<MoveSegment>& segments) {
  double total = 0.0;
  for (const MoveSegment& s : segments) total += s.length;
  return total;
}

// Passes false and a height of 0 where the sloping calls pass true and a real depth, and uses the
// cutting feed instead of the plunge rate.
void move_flat(std::string& body, const gcode::GCodeConfig& config, FeedState& feed_state, const MoveSegment& s) {
  emit_move(body, config.decimals, feed_state, s, false, s.sx, s.sy, s.ex, s.ey, 0.0f, config.feed_rate);
}

MoveSegment line_segment(Vec2 a, Vec2 b) {
  MoveSegment s;
  s.sx = a.x;
  s.sy = a.y;
  s.ex = b.x;
  s.ey = b.y;
  s.length = std::hypot(b.x - a.x, b.y - a.y);
  return s;
}

}  // namespace

// Levels go down by the step and end exactly on the finish depth: depth 5 with step 2 gives -2,
// -4, -5. A step that is zero, negative or not a number gives the finish depth alone, as does one
// larger than the depth.
std::vector<float> lead_pass_levels(const gcode::GCodeConfig& config) {
  const float target = -std::fabs(config.finish_depth);
  const float step = config.step_down;
  if (!(step > 1e-6f)) return {target};
  std::vector<float> levels{step <= std::fabs(config.finish_depth) ? -step : target};
  while (levels.back() > target) {
    const float next = std::max(levels.back() - step, target);
    // A step too small to change the level at this magnitude goes straight
    // to the finish depth rather than repeating the level for ever.
    levels.push_back(next < levels.back() ? next : target);
  }
  return levels;
}

std::vector<float> ramped_pass_levels(const gcode::GCodeConfig& config) {
  const float target = -std::fabs(config.finish_depth);
  const float step = config.step_down;
  std::vector<float> levels;
  if (step > 1e-6f && step < std::fabs(config.finish_depth)) {
    // Each level is a multiple of the step instead of a running difference, so rounding does not
    // add up. A level within 1e-6 of the finish depth is left to the push after the loop, which
    // avoids cutting it twice: depth 6 with step 2 gives -2, -4 and then -6 once.
    for (float k = 1;; k += 1) {
      const float level = -k * step;
      if (!(level > target + 1e-6f)) break;
      levels.push_back(level);
    }
  }
  levels.push_back(target);
  return levels;
}

// Depth follows the distance travelled, reaching z_end after ramp_distance. With a ramp of 10 from
// 0 to -2 over segments of 6 and 8, the first ends at -1.2; the second is split at half its
// length, its first 4 going down to -2 and the other 4 staying flat. Segments shorter in total
// than the ramp would end above z_end, which is why callers cap the distance below the loop
// length.
void emit_smooth_pass(std::string& body, const gcode::GCodeConfig& config, FeedState& feed_state,
                      const std::vector<MoveSegment>& segments, float z_start, float z_end, double ramp_distance) {
  // Keeps the division by d defined when the ramp is zero.
  const double d = std::max(ramp_distance, 1e-6);
  double c = 0.0;
  for (const MoveSegment& s : segments) {
    const double c_after = c + s.length;
    if (c_after <= d + 1e-6) {
      const double z = z_start + (static_cast<double>(z_end) - z_start) * std::clamp(c_after / d, 0.0, 1.0);
      emit_move(body, config.decimals, feed_state, s, true, s.sx, s.sy, s.ex, s.ey, static_cast<float>(z),
                config.plunge_rate);
    } else if (c < d - 1e-6) {
      // The segment straddles the end of the ramp; f is the fraction of it still sloping.
      const double f = (d - c) / s.length;
      const MoveSegment head = s.first_part(f);
      const MoveSegment tail = s.last_part(f);
      emit_move(body, config.decimals, feed_state, head, true, head.sx, head.sy, head.ex, head.ey, z_end,
                config.plunge_rate);
      move_flat(body, config, feed_state, tail);
    } else {
      move_flat(body, config, feed_state, s);
    }
    c = c_after;
  }
}

// The caps keep the ramp inside the loop: for a loop of 100 and a set distance of 200, Ramp gets
// 95 and Zigzag 45, so going out and back covers at most 90.
double closed_ramp_distance(const gcode::GCodeConfig& config, RampMode mode, double loop_length) {
  const double e = effective_ramp_distance(config);
  if (mode == RampMode::Ramp) return std::max(std::min(e, 0.95 * loop_length), 1e-6);
  if (mode == RampMode::Zigzag) return std::max(std::min(e, 0.45 * loop_length), 1e-6);
  return 1e-6;
}

std::vector<MoveSegment> build_lead_ramp_segs(const std::vector<MoveSegment>& contour, Vec2 lead_in_start,
                                              Vec2 contour_start) {
  std::vector<MoveSegment> out;
  const MoveSegment lead = line_segment(lead_in_start, contour_start);
  // A lead-in of no length is left out so that no empty segment enters the ramp.
  if (lead.length > 1e-6) out.push_back(lead);
  out.insert(out.end(), contour.begin(), contour.end());
  return out;
}

// Each level starts again from the lead-in start and, after the first, begins with a lift to the
// safe height. The first writes no lift, so the tool must already be raised when this text runs.
// Gives none when the placement holds no leads.
std::optional<LeadPassResult> generate_closed_path_multi_depth_with_leads(const gcode::GCodeConfig& config,
                                                                          std::string_view pass_text, float x0,
                                                                          float y0) {
  LeadPlacement placement = place_leads(config, pass_text, x0, y0);
  if (!placement.leads) return std::nullopt;
  const LeadGeometry& leads = *placement.leads;
  const Vec2 p0{x0, y0};
  const Vec2 start = leads.lead_in_start;
  const MoveSegment lead_line = line_segment(start, p0);
  const double lead_len = lead_line.length;
  const std::vector<MoveSegment> contour = parse_segments(pass_text, x0, y0);
  const std::vector<MoveSegment> with_lead = build_lead_ramp_segs(contour, start, p0);
  const RampMode mode = config.ramp_mode;
  const bool ramped = mode == RampMode::Ramp || mode == RampMode::Zigzag;
  double ramp = 0.0, ramp_on_contour = 0.0;
  if (ramped) {
    // The ramp is measured along lead and contour together. With a ramp of 10 and a lead of 4, the
    // first 6 of the contour are cut sloping.
    ramp = closed_ramp_distance(config, mode, total_length(with_lead));
    ramp_on_contour = std::max(ramp - lead_len, 0.0);
  }
  std::string_view pass = pass_text;
  while (!pass.empty() && pass.back() == '\n') pass.remove_suffix(1);

  const std::vector<float> levels = lead_pass_levels(config);
  std::string body;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const float z = levels[i];
    const bool first = i == 0;
    const bool last = i + 1 == levels.size();
    if (!first) config.write_g0_z(body, config.safe_z);
    config.write_g0_xy(body, static_cast<float>(start.x), static_cast<float>(start.y));
    Vec2 lead_out_shift{0.0, 0.0};
    if (ramped) {
      // Starts afresh at each level, since the lead-out and the rapids in between are written
      // without it.
      FeedState feed_state;
      float z_from = 0.0f;
      if (!first) {
        z_from = levels[i - 1];
        write_g1_z_f(body, config, z_from, config.plunge_rate);
        feed_state.feed = config.plunge_rate;
      } else if (config.safe_z > 1e-6f) {
        write_g1_z_f(body, config, 0.0f, config.plunge_rate);
        feed_state.feed = config.plunge_rate;
      }
      if (mode == RampMode::Ramp) {
        emit_smooth_pass(body, config, feed_state, with_lead, z_from, z, ramp);
        if (last && ramp_on_contour > 1e-6) {
          // The ramped stretch of the contour was cut sloping: cut it once
          // more at full depth.
          const std::vector<MoveSegment> again = collect_prefix(contour, ramp_on_contour);
          for (const MoveSegment& s : again) move_flat(body, config, feed_state, s);
          // The repeated stretch ends beyond the contour start, so the lead-out is moved by the
          // same vector to keep its shape: with the start at (0, 0) and the repeat ending at (6,
          // 0), a lead-out end of (-3, 2) becomes (3, 2).
          if (!again.empty()) lead_out_shift = Vec2{again.back().ex - p0.x, again.back().ey - p0.y};
        }
      } else {
        const std::vector<MoveSegment> prefix = collect_prefix(with_lead, ramp);
        if (total_length(prefix) > 1e-6) {
          emit_out_and_back(body, config.decimals, feed_state, prefix, z_from, z, config.plunge_rate);
          // Going out and back finishes at the lead-in start, so the lead is run again, now flat,
          // to reach the contour.
          if (lead_len > 1e-6) move_flat(body, config, feed_state, lead_line);
        } else if (lead_len > 1e-6) {
          emit_move(body, config.decimals, feed_state, lead_line, true, start.x, start.y, p0.x, p0.y, z,
                    config.plunge_rate);
        }
        for (const MoveSegment& s : contour) move_flat(body, config, feed_state, s);
      }
    } else {
      write_g1_z_f(body, config, z, config.plunge_rate);
      config.write_g1_xy_f(body, x0, y0, config.feed_rate);
      body += pass;
      // Trailing line feeds were removed from the pass, so this puts one back; an empty pass adds
      // no blank line.
      if (body.back() != '\n') body += '\n';
    }
    if (leads.lead_out_end) {
      const Vec2 end{leads.lead_out_end->x + lead_out_shift.x, leads.lead_out_end->y + lead_out_shift.y};
      // Carries no F word, so the lead-out runs at the feed last written.
      body += "G1 X";
      gcode::append_length(body, static_cast<float>(end.x), config.decimals);
      body += " Y";
      gcode::append_length(body, static_cast<float>(end.y), config.decimals);
      body += '\n';
    }
  }
  config.write_g0_z(body, config.safe_z);
  return LeadPassResult{std::move(body), std::move(placement.record)};
}

// The tool stays down from level to level, which works because a closed loop ends where the next
// level starts. The text holds no XY approach and no final lift; both are up to the caller. Gives
// none for Plunge or when the pass holds no segments.
std::optional<std::string> generate_closed_path_multi_depth_ramped(const gcode::GCodeConfig& config,
                                                                   std::string_view pass_text, float x0, float y0) {
  const RampMode mode = config.ramp_mode;
  if (mode == RampMode::Plunge) return std::nullopt;
  const std::vector<MoveSegment> segments = parse_segments(pass_text, x0, y0);
  if (segments.empty()) return std::nullopt;
  const double loop = total_length(segments);

  std::string body;
  write_g1_z_f(body, config, 0.0f, config.plunge_rate);
  FeedState feed_state;
  feed_state.feed = config.plunge_rate;

  // A set distance is read as the entries read it (an inch project still
  // holding the millimetre default ramps over 0.4); none set leaves the
  // cutter diameter.
  double configured = config.ramp_distance > 1e-6f ? static_cast<double>(effective_ramp_distance(config)) : 0.0;
  if (configured <= 1e-6) configured = config.cutter_diameter;
  const std::vector<float> levels = ramped_pass_levels(config);
  float z_prev = 0.0f;

  if (mode == RampMode::Ramp || mode == RampMode::Zigzag) {
    const double share = mode == RampMode::Ramp ? 0.95 : 0.45;
    const double ramp = std::max(std::min(configured, share * loop), 1e-6);
    const std::vector<MoveSegment> prefix = collect_prefix(segments, ramp);
    const bool out_and_back = mode == RampMode::Zigzag && total_length(prefix) > 1e-6;
    for (float z : levels) {
      if (out_and_back) {
        emit_out_and_back(body, config.decimals, feed_state, prefix, z_prev, z, config.plunge_rate);
        for (const MoveSegment& s : segments) move_flat(body, config, feed_state, s);
      } else {
        emit_smooth_pass(body, config, feed_state, segments, z_prev, z, ramp);
      }
      z_prev = z;
    }
    // The slope of one level is passed over again by the next, so only the last leaves a sloping
    // stretch to level. Out-and-back levels have already run the whole loop flat.
    if (mode == RampMode::Ramp) {
      for (const MoveSegment& s : prefix) move_flat(body, config, feed_state, s);
    }
    return body;
  }

  // Helix: each level descends over one whole loop.
  const double whole = std::max(loop, 1e-6);
  // A loop of 40 going from 0 to -2 is at -0.5 after its first 10. These moves use the cutting
  // feed, not the plunge rate.
  for (float z : levels) {
    double c = 0.0;
    for (const MoveSegment& s : segments) {
      c += s.length;
      const double depth = z_prev + (static_cast<double>(z) - z_prev) * std::clamp(c / whole, 0.0, 1.0);
      emit_move(body, config.decimals, feed_state, s, true, s.sx, s.sy, s.ex, s.ey, static_cast<float>(depth),
                config.feed_rate);
    }
    z_prev = z;
  }
  if (segments.back().is_arc()) {
    write_g1_z_f(body, config, levels.back(), config.plunge_rate);
    feed_state.feed = config.plunge_rate;
  }
  // The last turn reaches full depth only at its end, so one more flat loop is needed to level the
  // floor.
  for (const MoveSegment& s : segments) move_flat(body, config, feed_state, s);
  return body;
}

}  // namespace core::gcode::ramp
