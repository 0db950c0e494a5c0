/*
 * Turns the simulator's moves into coloured line segments for one frame. painter_lines copies the
 * paint facts, gets a stride and perhaps a budget from lod_plan, then fills one LineSink in three
 * passes: laser lines, the other visible moves, and the part of the move the playhead is inside.
 * The middle pass goes move by move for small jobs and through draw_range, window by window, for
 * larger ones. The first and last passes are exempt from the budget, so the result can hold more
 * lines than the budget allows.
 */
#include "app/model/sim/line_lod.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/sim_state/toolpath_simulator.hpp"

namespace app::sim {

namespace {

constexpr std::uint64_t kEveryMoveLimit = 180000;

// Truncates rather than rounds, so 97.5 gives 97. The negated test also sends NaN to 0, which
// keeps the cast within range.
std::uint8_t channel(float value) {
  const float t = std::trunc(value);
  if (!(t > 0.0f)) return 0;
  return t >= 255.0f ? 255 : static_cast<std::uint8_t>(t);
}

bool is_cut_kind(SimMoveKind kind) {
  return kind == SimMoveKind::Linear || kind == SimMoveKind::ArcCw || kind == SimMoveKind::ArcCcw;
}

// Rounds up, so 180001 moves over 180000 give 2. b must not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Draws moves one at a time, keeping the line budget.
struct LineSink {
  // Held by reference, so the facts must outlive the sink.
  const PaintFacts& facts;
  std::optional<std::uint64_t> budget;
  std::vector<PainterLine> lines;

  void draw(const ToolpathSegment& style, const Vec3& a, const Vec3& b, bool current, bool exempt) {
    const bool rapid = style.kind == SimMoveKind::Rapid;
    // Tested before the budget, so a hidden rapid uses up none of it.
    if (rapid && !facts.show_rapids) return;
    if (budget && !exempt) {
      if (*budget == 0) return;
      --*budget;
    }
    float width = rapid ? 1.0f : (style.laser_line ? 2.0f : 1.5f);
    if (current) width = rapid ? 2.0f : 3.0f;
    lines.push_back({a, b, painter_colour(style, facts), width});
  }
  void draw(const ToolpathSegment& s, bool current, bool exempt) { draw(s, s.start, s.end, current, exempt); }
  bool used_up() const { return budget && *budget == 0; }
};

bool is_laser_line(const ToolpathSegment& s) { return s.laser_line && s.kind != SimMoveKind::Rapid; }

bool alike(const ToolpathSegment& a, const ToolpathSegment& b, bool compare_spindle) {
  if (a.kind != b.kind) return false;
  if (a.kind != SimMoveKind::Rapid && a.kind != SimMoveKind::Linear) return false;
  // Fill power and laser_line affect colour and width, so a run that differs in them can't be one
  // line.
  if (a.fill_power != b.fill_power || a.laser_line != b.laser_line) return false;
  return !compare_spindle || a.spindle == b.spindle;
}

// The vector is not normalised; the length comes back separately so that the caller can test for
// zero before dividing.
Vec3 direction(const ToolpathSegment& s, float& length) {
  const Vec3 d{s.end[0] - s.start[0], s.end[1] - s.start[1], s.end[2] - s.start[2]};
  length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  return d;
}

// Alike moves joined end to start and running in one direction.
bool straight_run(const SegmentStore& s, std::uint64_t from, std::uint64_t to, const PaintFacts& f) {
  // Spindle values matter only where painter_colour reads them. Elsewhere a change of spindle need
  // not break a run.
  const bool compare_spindle = f.laser && (f.raster_preview || f.spindle_varies);
  const float join = 0.05f * (f.inch ? kInchScale : 1.0f);
  for (std::uint64_t i = from + 1; i < to; ++i) {
    const ToolpathSegment& prev = s[i - 1];
    const ToolpathSegment& cur = s[i];
    if (!alike(prev, cur, compare_spindle)) return false;
    const float gx = cur.start[0] - prev.end[0], gy = cur.start[1] - prev.end[1], gz = cur.start[2] - prev.end[2];
    // Written as a negated comparison so that a NaN gap counts as not joined.
    if (!(std::sqrt(gx * gx + gy * gy + gz * gz) <= join)) return false;
    float lp = 0.0f, lc = 0.0f;
    const Vec3 dp = direction(prev, lp);
    const Vec3 dc = direction(cur, lc);
    // A move of almost no length has no usable direction. It still had to be alike and joined to
    // get here, so it doesn't break the run.
    if (lp < 1e-6f || lc < 1e-6f) continue;
    const float cosine = (dp[0] * dc[0] + dp[1] * dc[1] + dp[2] * dc[2]) / (lp * lc);
    // A cosine of 0.9999 is a turn of about 0.8 degrees.
    if (!(cosine > 0.9999f)) return false;
  }
  return true;
}

void draw_range(LineSink& sink, const SegmentStore& s, std::uint64_t from, std::uint64_t to,
                std::uint64_t k, std::optional<std::uint64_t> current) {
  if (from >= to) return;
  const std::uint64_t m = to - from;
  // A range of one is the only case that can carry the current highlight, which is why
  // painter_lines splits the current move out of its window.
  if (m == 1) {
    if (!is_laser_line(s[from])) sink.draw(s[from], current == from, false);
    return;
  }
  if (straight_run(s, from, to, sink.facts)) {
    // The last move gives its style to the whole run. Checking it alone for a laser line is
    // enough, because alike demands equal laser_line and kind.
    if (!is_laser_line(s[to - 1])) sink.draw(s[to - 1], s[from].start, s[to - 1].end, false, false);
    return;
  }
  // With 220 moves and k at 32 the step is 7, which draws offsets 0 to 217, or 32 lines.
  const std::uint64_t step = m > k ? std::max<std::uint64_t>(ceil_div(m, k), 1) : 1;
  for (std::uint64_t i = from; i < to; i += step) {
    if (!is_laser_line(s[i])) sink.draw(s[i], false, false);
  }
  // Adds the range's last move when the step jumped past it: for 220 moves, 219 % 7 is 2, so a
  // 33rd line is drawn.
  if ((m - 1) % step != 0 && !is_laser_line(s[to - 1])) sink.draw(s[to - 1], false, false);
}

}  // namespace

Rgb move_colour(const ToolpathSegment& segment) {
  switch (segment.kind) {
    case SimMoveKind::Rapid: return kRapidColour;
    case SimMoveKind::LinearZ: return kPlungeColour;
    default: break;
  }
  // Reached only by kinds other than rapid and plunge, so those keep their colours even inside a
  // pocket pass.
  if (segment.pocket_pass && segment.pocket_pass->pass_kind >= 2) return kFinishColour;
  return kCutColour;
}

Rgb laser_ramp(float p) {
  if (!(p > 0.0f)) p = 0.0f;
  if (p > 1.0f) p = 1.0f;
  return {channel(195.0f - 195.0f * p), channel(232.0f - 170.0f * p), channel(212.0f - 184.0f * p)};
}

PaintFacts paint_facts(const ToolpathSimulator& simulator, bool laser) {
  // Filled by position, so the order must match PaintFacts; swapping two of the bools would still
  // compile.
  return {laser,
          simulator.raster_preview,
          simulator.spindle_varies,
          simulator.max_spindle,
          simulator.laser_power_reference,
          simulator.show_rapids,
          simulator.project_is_inch};
}

Rgb painter_colour(const ToolpathSegment& segment, const PaintFacts& facts) {
  if (!facts.laser) return move_colour(segment);
  const bool rapid = segment.kind == SimMoveKind::Rapid;
  if (facts.raster_preview) {
    if (rapid) return kWhite;
    if (!segment.spindle) return move_colour(segment);
    if (*segment.spindle == 0) return kWhite;
    const float f = segment.fill_power ? std::clamp(*segment.fill_power / 100.0f, 0.01f, 1.0f) : 1.0f;
    // The reference shrinks with the fill. With a reference power of 800 and 50 percent fill, f is
    // 0.5 and a spindle of 400 already gives t = 1. The outer max keeps the divisor at 1 or more.
    const float reference = std::max(std::max(facts.laser_power_reference, 1.0f) * f, 1.0f);
    const float t = std::min(static_cast<float>(*segment.spindle) / reference, 1.0f);
    // Darkness grows with both power and fill. At f = 1 and t = 1, g is 0.15, a grey level of 38.
    const float g = std::clamp(1.0f - (0.55f + 0.45f * f) * t * 0.85f, 0.15f, 1.0f);
    const std::uint8_t level = channel(g * 255.0f);
    return {level, level, level};
  }
  Rgb colour = move_colour(segment);
  if (is_cut_kind(segment.kind) && !segment.pocket_pass && segment.fill_power) {
    colour = laser_ramp(*segment.fill_power / 100.0f);
  }
  // Overrides the fill-only colour above, and also applies to plunges and pocket passes. Fill 100
  // with spindle 500 of 1000 gives a ramp position of 0.5.
  if (!rapid && facts.spindle_varies && segment.spindle) {
    const float fill = segment.fill_power.value_or(100.0f);
    const float share =
        std::min(static_cast<float>(*segment.spindle) / static_cast<float>(std::max<std::uint32_t>(facts.max_spindle, 1)),
                 1.0f);
    colour = laser_ramp(fill * share / 100.0f);
  }
  return colour;
}

std::uint64_t visible_end(const ToolpathSimulator& simulator) {
  const std::uint64_t n = simulator.segment_count();
  const std::uint64_t end = (simulator.playing || simulator.played) ? simulator.playhead_index : n;
  // The playhead may lie past the last move, so it is clamped before being used as a loop bound.
  return std::min(end, n);
}

LodPlan lod_plan(std::uint64_t n, std::uint64_t end, bool playing, bool raster_preview_laser) {
  // Based on the whole job, not the visible part, so the base stride stays the same as playback
  // advances.
  const std::uint64_t base = n < kEveryMoveLimit + 1 ? 1 : ceil_div(n, kEveryMoveLimit);
  LodPlan plan;
  plan.k = raster_preview_laser ? 86 : 32;
  const bool large = raster_preview_laser ? end > (playing ? 210000u : 280000u) : end > 400000u;
  if (!large) {
    plan.stride = base;
  } else {
    const std::uint64_t budget =
        raster_preview_laser ? (playing ? 340000u : 520000u) : (playing ? 175000u : 300000u);
    plan.budget = budget;
    // Each window can yield about k lines, and the factor 3 leaves room to spare. For 400001 moves
    // while playing, 400001 * 96 / 175000 rounds up to 220.
    plan.stride = std::max(ceil_div(std::max<std::uint64_t>(end, 1) * plan.k * 3, budget), base);
  }
  // Applies to small jobs as well: a stride of 1 becomes 2, which sends painter_lines down the
  // windowed path.
  if (raster_preview_laser && playing) plan.stride *= 2;
  return plan;
}

std::vector<PainterLine> painter_lines(const ToolpathSimulator& simulator, bool laser) {
  const PaintFacts facts = paint_facts(simulator, laser);
  if (!simulator.segments) return {};
  const SegmentStore& s = *simulator.segments;
  const std::uint64_t n = s.size();
  const std::uint64_t end = visible_end(simulator);
  const LodPlan plan = lod_plan(n, end, simulator.playing, laser && simulator.raster_preview);
  std::optional<std::uint64_t> current;
  // The current move is the one just before the playhead. It stays empty at index 0 or when that
  // move is not visible, and an empty optional equals no index in the comparisons below.
  if (simulator.playhead_index > 0 && simulator.playhead_index - 1 < end) current = simulator.playhead_index - 1;

  LineSink sink{facts, plan.budget, {}};
  // Laser lines are drawn here in full, so the later passes must skip them or they would appear
  // twice.
  for (std::uint64_t i = 0; i < end; ++i) {
    if (is_laser_line(s[i])) sink.draw(s[i], current == i, true);
  }
  if (end < kEveryMoveLimit + 1 && plan.stride < 2) {
    for (std::uint64_t i = 0; i < end; ++i) {
      if (!is_laser_line(s[i])) sink.draw(s[i], current == i, false);
    }
  } else {
    for (std::uint64_t w = 0; w < end; w += plan.stride) {
      // Only budgeted lines remain in this loop, so nothing more could be added once the budget is
      // gone.
      if (sink.used_up()) break;
      const std::uint64_t stop = std::min(w + plan.stride, end);
      // Splits the window into before, current and after, so the current move is neither thinned
      // away nor merged into a run. Either side may be empty, which draw_range ignores.
      if (current && *current >= w && *current < stop) {
        draw_range(sink, s, w, *current, plan.k, current);
        draw_range(sink, s, *current, *current + 1, plan.k, current);
        draw_range(sink, s, *current + 1, stop, plan.k, current);
      } else {
        draw_range(sink, s, w, stop, plan.k, current);
      }
    }
  }
  // In this state visible_end stops at the playhead, so the move at the playhead has not been
  // drawn by the passes above.
  const bool partial = simulator.playhead_fraction > 1e-6f && (simulator.playing || simulator.played) &&
                       simulator.playhead_index < n;
  if (partial) {
    const ToolpathSegment& m = s[simulator.playhead_index];
    const float t = std::min(simulator.playhead_fraction, 1.0f);
    const Vec3 p{m.start[0] + (m.end[0] - m.start[0]) * t, m.start[1] + (m.end[1] - m.start[1]) * t,
                 m.start[2] + (m.end[2] - m.start[2]) * t};
    sink.draw(m, m.start, p, true, true);
  }
  // A member of a local is not moved implicitly on return; without std::move the whole vector
  // would be copied.
  return std::move(sink.lines);
}

}  // namespace app::sim
