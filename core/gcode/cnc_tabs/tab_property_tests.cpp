// Random closed contours cut by the closed multi-depth writer with every
// entry mode, then given holding tabs: replaying the body, the tool never
// goes below a tab's top inside the tab on the passes deeper than it (below
// the triangular profile for triangular tabs), and outside the tabs the
// deepest pass reaches the finish depth everywhere along the loop.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "core/gcode/cnc_tabs/tab_pass_writer.hpp"
#include "core/gcode/cnc_tabs/tab_rewrite.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core_types/units.hpp"

namespace core::gcode::cnc_tabs {
namespace tab_property_tests {

namespace pl = core::tabs::placement;
using ramp::RampMode;

double r3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Three decimals match the settings the test gives both the writer and the tab rewrite.
std::string fmt(double v) {
  std::string s;
  append_fixed(s, v, 3);
  return s;
}

// A closed loop: `pass` holds its move lines, starting from (sx, sy) and ending there again.
struct Shape {
  std::string kind;
  double sx = 0.0, sy = 0.0;
  std::string pass;
};

Shape random_rectangle(std::mt19937& rng) {
  std::uniform_real_distribution<double> size(15.0, 80.0), origin(-20.0, 20.0), frac(0.1, 0.9);
  const double x0 = r3(origin(rng)), y0 = r3(origin(rng)), w = r3(size(rng)), h = r3(size(rng));
  // The start lies between 10 and 90 percent along the bottom side, so the seam falls inside a
  // straight edge and not on a corner.
  Shape s{"rectangle", r3(x0 + w * frac(rng)), y0, ""};
  std::vector<std::pair<double, double>> pts = {{x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
  // Half of the rectangles run the other way round. Both lists begin with a bottom corner, so the
  // first move runs along the side that holds the start point.
  if (rng() % 2) pts = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
  pts.emplace_back(s.sx, s.sy);
  for (const auto& [x, y] : pts) s.pass += "G1 X" + fmt(r3(x)) + " Y" + fmt(r3(y)) + "\n";
  return s;
}

Shape random_circle(std::mt19937& rng) {
  std::uniform_real_distribution<double> radius(8.0, 40.0), origin(-20.0, 20.0);
  const double cx = r3(origin(rng)), cy = r3(origin(rng)), r = r3(radius(rng));
  const bool cw = rng() % 2;
  Shape s{"circle", cx + r, cy, ""};
  // Ends of the four quarter arcs relative to the centre, beginning from the rightmost point; the
  // direction only swaps the bottom and top entries.
  const double qx[4] = {0, -r, 0, r}, qy_cw[4] = {-r, 0, r, 0}, qy_ccw[4] = {r, 0, -r, 0};
  double px = s.sx, py = s.sy;
  for (int i = 0; i < 4; ++i) {
    const double ex = cx + qx[i], ey = cy + (cw ? qy_cw[i] : qy_ccw[i]);
    s.pass += std::string(cw ? "G2" : "G3") + " X" + fmt(ex) + " Y" + fmt(ey) + " I" + fmt(cx - px) + " J" +
              fmt(cy - py) + "\n";
    px = ex;
    py = ey;
  }
  return s;
}

Shape random_polyline(std::mt19937& rng) {
  std::uniform_real_distribution<double> radius(12.0, 40.0), origin(-20.0, 20.0), jitter(0.0, 0.4);
  const int n = 3 + static_cast<int>(rng() % 7);
  // Corners around the centre with every gap below half a turn: a simple
  // polygon.
  std::vector<double> angles;
  // Neighbouring corners are at most 1.4/n of a turn apart; for n = 3 that is about 0.47, still
  // under half.
  for (int i = 0; i < n; ++i) angles.push_back(6.283185307179586 * (i + jitter(rng)) / n);
  const double cx = r3(origin(rng)), cy = r3(origin(rng));
  std::vector<std::pair<double, double>> pts;
  for (const double a : angles) {
    const double r = radius(rng);
    pts.emplace_back(r3(cx + r * std::cos(a)), r3(cy + r * std::sin(a)));
  }
  if (rng() % 2) std::reverse(pts.begin(), pts.end());
  Shape s{"polyline", pts[0].first, pts[0].second, ""};
  // The index runs from 1 to the size and wraps, so the last line returns to the first corner and
  // closes the loop.
  for (std::size_t i = 1; i <= pts.size(); ++i) {
    const auto& p = pts[i % pts.size()];
    s.pass += "G1 X" + fmt(p.first) + " Y" + fmt(p.second) + "\n";
  }
  return s;
}

struct Sample {
  double x, y, z;
};

// The tool positions along the body's moves, every 0.05 of XY travel.
std::vector<Sample> replay(const std::string& body) {
  std::vector<Sample> out;
  double x = 0.0, y = 0.0, z = 5.0;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string head;
    words >> head;
    // Lines whose first blank-separated word is not exactly one of these four are ignored, so a
    // motion written as G01 would be skipped.
    if (head != "G0" && head != "G1" && head != "G2" && head != "G3") continue;
    double nx = x, ny = y, nz = z, i = 0.0, j = 0.0;
    std::string w;
    while (words >> w) {
      const double v = std::atof(w.c_str() + 1);
      switch (w[0]) {
        case 'X': nx = v; break;
        case 'Y': ny = v; break;
        case 'Z': nz = v; break;
        case 'I': i = v; break;
        case 'J': j = v; break;
        default: break;
      }
    }
    if (head == "G2" || head == "G3") {
      const double cx = x + i, cy = y + j, r = std::hypot(i, j);
      const double a0 = std::atan2(y - cy, x - cx), a1 = std::atan2(ny - cy, nx - cx);
      double sweep = head == "G3" ? a1 - a0 : a0 - a1;
      while (sweep < 0) sweep += 2 * M_PI;
      // Ends at the same angle are read as a whole circle, so an arc piece collapsed by rounding
      // would show up here as a full turn at its depth.
      if (sweep < 1e-9) sweep = 2 * M_PI;
      const int n = std::max(2, static_cast<int>(r * sweep / 0.05));
      for (int k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / n;
        const double a = head == "G3" ? a0 + t * sweep : a0 - t * sweep;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a), z + t * (nz - z)});
      }
    } else {
      // The count is rounded down, so the spacing can exceed 0.05: a move of 0.14 gets 2 steps of
      // 0.07. A pure Z move gives just its two ends.
      const int n = std::max(1, static_cast<int>(std::hypot(nx - x, ny - y) / 0.05));
      for (int k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / n;
        out.push_back({x + t * (nx - x), y + t * (ny - y), z + t * (nz - z)});
      }
    }
    x = nx;
    y = ny;
    z = nz;
  }
  return out;
}

// Distance the short way round: positions 1 and 99 on a loop of 100 are 2 apart. Both must lie
// between 0 and the loop length.
double circular_gap(double a, double b, double loop) {
  const double d = std::fabs(a - b);
  return std::min(d, loop - d);
}

TEST(TabProperty, TabsHoldAndEverythingElseIsCut) {
  // The fixed seed makes the rounds repeatable. All choices draw from this one generator, so
  // adding, removing or reordering a draw changes every later case.
  std::mt19937 rng(20261214);
  const RampMode modes[] = {RampMode::Plunge, RampMode::Ramp, RampMode::Zigzag, RampMode::Helix};
  int checked = 0;
  for (int round = 0; round < 400; ++round) {
    Shape shape = round % 3 == 0 ? random_rectangle(rng) : round % 3 == 1 ? random_circle(rng) : random_polyline(rng);
    gcode::GCodeConfig c;
    c.unit = core_types::units::Unit::Millimeter;
    c.decimals = 3;
    c.plunge_rate = 300.0f;
    c.feed_rate = 1000.0f;
    c.safe_z = 5.0f;
    c.cutter_diameter = 3.0f;
    c.tool_diameter = 3.0f;
    const int passes = 1 + static_cast<int>(rng() % 4);
    c.finish_depth = static_cast<float>(2 + rng() % 7);
    // The finish depth is divided evenly: depth 6 in 3 passes gives a step of 2.
    c.step_down = c.finish_depth / static_cast<float>(passes);
    c.ramp_mode = modes[rng() % 4];
    const bool leads = rng() % 3 == 0;
    if (leads) {
      c.lead_in_enabled = true;
      c.lead_out_enabled = rng() % 2;
      c.lead_length = 5.0f;
      c.lead_angle_deg = 45.0f;
      c.lead_out_angle_deg = 45.0f;
    }
    const std::string body =
        "G0 X" + fmt(shape.sx) + " Y" + fmt(shape.sy) + " Z5.000\n" +
        multi_depth_functions::generate_multi_depth_gcode(
            c, geometry::PointF32{static_cast<float>(shape.sx), static_cast<float>(shape.sy)},
            [&] { return shape.pass; });

    CncTabSpec settings;
    settings.units = "mm";
    settings.decimals = 3;
    settings.enabled = true;
    settings.count = 1 + static_cast<std::uint32_t>(rng() % 10);
    settings.length = static_cast<float>(1 + rng() % 5);
    // The thickness stays below the depth, from 0.5 up to 0.5 + 0.9 * (depth - 1): at most 1.4 for
    // depth 2 and 6.8 for depth 8. The tab top therefore lies above the finish depth, as asserted
    // further down.
    settings.thickness = static_cast<float>(0.5 + (rng() % 10) * 0.1 * (c.finish_depth - 1.0));
    settings.tool_diameter = c.tool_diameter;
    settings.finish_depth = c.finish_depth;
    settings.plunge_rate = c.plunge_rate;
    settings.ramp_mode = c.ramp_mode;
    settings.lead_in_enabled = c.lead_in_enabled;
    settings.lead_out_enabled = c.lead_out_enabled;
    settings.style = rng() % 2 ? CncTabStyle::ThreeD : CncTabStyle::Regular;
    settings.auto_offset = rng() % 2 ? static_cast<float>((rng() % 1000) / 1000.0) : 0.0f;

    // Goes into the failure messages, so that a failing random case can be recognised by its round
    // and parameters.
    std::ostringstream what;
    what << "round " << round << " " << shape.kind << " mode " << int(c.ramp_mode) << " leads " << leads
         << " passes " << passes << " depth " << c.finish_depth << " tabs " << settings.count << " length "
         << settings.length << " thickness " << settings.thickness << " style " << int(settings.style) << " offset "
         << settings.auto_offset;

    const std::string out = apply_cnc_tabs_to_body(body, settings);
    // No Z marker may be left in the finished program.
    ASSERT_EQ(out.find('\x01'), std::string::npos) << what.str();

    // The layout the rewrite works to, over the deepest pass.
    const bool arcs_are_entries = c.ramp_mode == RampMode::Ramp || c.ramp_mode == RampMode::Zigzag;
    // The tab positions come from the body before the rewrite, so the check does not depend on how
    // the rewritten moves were split.
    const ParsedBody parsed = pl::parse_body_internal(body, true, arcs_are_entries);
    const TabBodyLayout layout = layout_tab_body(parsed, settings);
    ASSERT_FALSE(layout.groups.empty()) << what.str();
    const Contour* ref = nullptr;
    const TabGroupLayout* group = nullptr;
    for (const std::size_t item : layout.tab_contours) {
      const Contour& k = std::get<Contour>(parsed.items[item]);
      // Picks the deepest tab-carrying contour; among equally deep ones the last wins.
      if (k.entry_z && (!ref || *k.entry_z <= *ref->entry_z)) {
        ref = &k;
        group = &layout.groups[*layout.group_of_item[item]];
      }
    }
    ASSERT_TRUE(ref) << what.str();
    const LoopBounds bounds = detect_profile_loop_bounds(*ref, settings);
    const double total = group->total;
    const double zt = tab_top_z(settings);
    const double zf = -static_cast<double>(c.finish_depth);
    ASSERT_LT(zf, zt) << what.str();

    auto loop_position = [&](const Sample& s) -> std::optional<double> {
      std::optional<double> best;
      double at = 0.0, best_pos = 0.0;
      for (std::size_t i = 0; i < ref->moves.size(); ++i) {
        // The sample is projected onto every move, and the nearest one gives its position along
        // the contour. The strict comparison keeps the earlier move when two are equally near, as
        // at a shared corner.
        const auto [along, d2] = ref->moves[i].project(ref->move_start(i), PointF64{s.x, s.y});
        if (!best || d2 < *best) {
          best = d2;
          best_pos = at + along;
        }
        at += ref->moves[i].length;
      }
      // The distance is squared, so 1e-4 accepts samples within 0.01 of the path. Samples on a
      // lead, or away from the contour, get no position and are left out of both checks.
      if (!best || *best > 1e-4) return std::nullopt;
      if (best_pos < bounds.lead_in - 1e-6 || best_pos > bounds.lead_in + bounds.loop + 1e-6) return std::nullopt;
      return pl::wrap_position(best_pos - bounds.lead_in, total);
    };

    const double w = settings.length + settings.tool_diameter;
    // Must follow the step length of the triangular tabs in emit_contour_with_tabs, as the slack
    // below is derived from it.
    const double step = std::max(0.25, w / 8.0);
    // Positions reached at the finish depth, in buckets 0.05 wide, so the later search looks at a
    // few neighbours and not at all samples.
    std::vector<std::vector<double>> deep_at(static_cast<std::size_t>(total / 0.05) + 2);
    for (const Sample& s : replay(out)) {
      const auto p = loop_position(s);
      if (!p) continue;
      if (s.z <= zf + 1e-3) deep_at[static_cast<std::size_t>(*p / 0.05)].push_back(*p);
      if (s.z >= zt - 1e-3) continue;
      for (const auto& iv : group->intervals) {
        // The outer 0.02 of a tab is not tested, because rounded coordinates can shift a sample
        // slightly over its edge.
        if (!(*p > iv.first + 0.02 && *p < iv.second - 0.02)) continue;
        if (settings.style == CncTabStyle::Regular) {
          FAIL() << what.str() << ": below the tab top at " << *p << " (" << s.x << ", " << s.y << ", " << s.z
                 << ") in [" << iv.first << ", " << iv.second << "]\n"
                 << out;
        }
        const double u = (*p - iv.first) / (iv.second - iv.first);
        // The profile from the finish depth serves for shallower passes as well: theirs climbs
        // from a higher depth to the same top, so it is nowhere lower.
        const double profile = zf + (zt - zf) * (1.0 - std::fabs(2.0 * u - 1.0));
        // The written path joins points of the profile by straight lines and may cut off its peak.
        // The slack is the slope times half a step, plus 0.002 for rounding: a tab 7 wide and 2
        // high with step 0.875 gives 4/7 * 0.4375 + 0.002 = 0.252.
        const double slack = 2.0 * (zt - zf) / (iv.second - iv.first) * step / 2.0 + 2e-3;
        if (s.z < profile - slack) {
          FAIL() << what.str() << ": below the triangular profile at " << *p << " (" << s.x << ", " << s.y << ", " << s.z << " < " << profile
                 << ") in [" << iv.first << ", " << iv.second << "] of " << total << "\n"
                 << out;
        }
      }
    }
    // Outside the tabs the finish depth is reached all along the loop.
    const double reach = std::min(total, bounds.loop);
    for (double p = 0.0; p < reach; p += 0.25) {
      bool near_tab = false;
      for (const auto& iv : group->intervals) {
        if (p > iv.first - 0.1 && p < iv.second + 0.1) near_tab = true;
        // The distance round the loop also catches a tab edge on the other side of the seam, which
        // the plain comparison above misses.
        if (circular_gap(p, iv.first, total) < 0.1 || circular_gap(p, iv.second, total) < 0.1) near_tab = true;
      }
      if (near_tab) continue;
      bool reached = false;
      const auto bucket = static_cast<long>(p / 0.05);
      // The tolerance of 0.15 spans three buckets, so four are searched on each side.
      for (long b = bucket - 4; b <= bucket + 4 && !reached; ++b) {
        // Adding the size first keeps the remainder from going negative for buckets before the
        // seam, such as -4 at p = 0.
        const auto wrapped = static_cast<std::size_t>((b + static_cast<long>(deep_at.size())) %
                                                      static_cast<long>(deep_at.size()));
        for (const double q : deep_at[wrapped]) {
          if (circular_gap(q, p, total) <= 0.15) reached = true;
        }
      }
      if (!reached) FAIL() << what.str() << ": the finish depth is not reached at " << p << "\n" << out;
    }
    ++checked;
  }
  // A failed check returns from the test at once, so the count reaches 400 only if every round
  // passed both checks.
  EXPECT_EQ(checked, 400);
}

}  // namespace tab_property_tests
}  // namespace core::gcode::cnc_tabs
