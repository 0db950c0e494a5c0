// Letters carved raised inside a frame, with and without a clearance end
// mill, in millimetres and inches: the V-bit's cone never reaches into the
// letters or the frame, and the end mill keeps off them by its radius and
// the carve radius.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/vcarve/clearance_pocket.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/vcarve/raised_carving.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::vcarve {
namespace raised_frame_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::ToolInfo;

// The same walls are seen from both sides here: an outline of a letter is a hole of the field, and
// a hole of a letter is the exterior of a counter.
struct Layout {
  PolygonF64 field;                   // inside the frame, the letters as holes
  std::vector<PolygonF64> counters;   // the holes inside the letters
  std::vector<PolygonF64> regions;    // everything cut: field and counters
};

// "DO" 20 mm high in a frame, scaled by `s`.
Layout frame_with_letters(double s) {
  // The frame leaves 6 units below and above the letters, which stand from 0 to 20. The letters
  // are moved by their unscaled coordinates first and scaled together with the frame, so the
  // layout keeps its proportions in inches.
  Layout l;
  auto scaled = [s](RingF64 ring) {
    for (PointF64& p : ring) p = {p.x * s, p.y * s};
    return ring;
  };
  l.field.exterior = scaled({{-6, -6}, {33, -6}, {33, 26}, {-6, 26}, {-6, -6}});
  std::vector<PolygonF64> letters = testing::glyph_outline('D', 0, 0, 20);
  for (const PolygonF64& p : testing::glyph_outline('O', 15, 0, 20)) letters.push_back(p);
  for (const PolygonF64& letter : letters) {
    l.field.holes.push_back(scaled(letter.exterior));
    for (const RingF64& hole : letter.holes) l.counters.push_back({scaled(hole), {}});
  }
  // The field must come first: the milling part of the test below treats index 0 differently from
  // the counters.
  l.regions.push_back(l.field);
  for (const PolygonF64& c : l.counters) l.regions.push_back(c);
  return l;
}

// Distance to the nearest wall, negative inside standing material.
double signed_clearance(const Layout& l, PointF64 p) {
  // The distance is taken to the rings of all regions, not just the one the point lies in. A point
  // in no region is in a letter or beyond the frame, and its distance is returned as a negative
  // number.
  double d = std::numeric_limits<double>::infinity();
  bool inside = false;
  for (const PolygonF64& region : l.regions) {
    auto rings = region.holes;
    rings.push_back(region.exterior);
    for (const RingF64& ring : rings) d = std::min(d, line_string_distance(p, ring));
    inside = inside || core::geometry::point_in_filled_area(p, region);
  }
  return inside ? d : -d;
}

struct Sample {
  PointF64 p;
  double z;
};

// Points along every feed move and arc below `top`, at most `step` apart.
std::vector<Sample> cutting_points(const std::string& body, double top, double step) {
  // Replays the program as a machine would: a word missing from a line keeps its last value. The
  // position starts as not a number, so nothing is sampled until a start point is known.
  std::vector<Sample> out;
  double x = NAN, y = NAN, z = NAN;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 2 || line[0] != 'G' || line[1] < '0' || line[1] > '3') continue;
    const char g = line[1];
    double nx = x, ny = y, nz = z, i = 0.0, j = 0.0;
    std::istringstream words(line.substr(2));
    for (std::string w; words >> w;) {
      const double v = std::stod(w.substr(1));
      if (w[0] == 'X') nx = v;
      if (w[0] == 'Y') ny = v;
      if (w[0] == 'Z') nz = v;
      if (w[0] == 'I') i = v;
      if (w[0] == 'J') j = v;
    }
    // Rapids only move the position on. A feed move counts when either of its ends is below `top`;
    // the samples are filtered one by one afterwards, so a ramp contributes just its lower part.
    if (g != '0' && !std::isnan(nx) && !std::isnan(x) && (nz < top || z < top)) {
      if (g == '1') {
        // The length is measured in the plane. A straight plunge has a length of 0 and still gets
        // one interval, so both its ends are sampled.
        const double len = std::hypot(nx - x, ny - y);
        const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
        for (int k = 0; k <= n; ++k) {
          const double t = static_cast<double>(k) / n;
          const double zz = z + (nz - z) * t;
          if (zz < top) out.push_back({{x + (nx - x) * t, y + (ny - y) * t}, zz});
        }
      } else {
        const double cx = x + i, cy = y + j;
        const double r = std::hypot(i, j);
        const double a0 = std::atan2(y - cy, x - cx);
        // The difference of two angles can have the wrong sign for the direction, so a full turn
        // is added or taken away. A G2 from 0 to 90 degrees gives +90 and becomes -270. A sweep of
        // zero turns into a full circle, which is how an arc ending at its own start is read.
        double sweep = std::atan2(ny - cy, nx - cx) - a0;
        if (g == '2' && sweep >= 0) sweep -= 2 * M_PI;
        if (g == '3' && sweep <= 0) sweep += 2 * M_PI;
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) * r / step)));
        for (int k = 0; k <= n; ++k) {
          const double t = static_cast<double>(k) / n;
          // Height changes evenly along the arc, so helical moves are sampled correctly as well.
          const double zz = z + (nz - z) * t;
          if (zz < top) out.push_back({{cx + r * std::cos(a0 + sweep * t), cy + r * std::sin(a0 + sweep * t)}, zz});
        }
      }
    }
    x = nx;
    y = ny;
    z = nz;
  }
  return out;
}

// Runs four combinations of unit and tooling. All lengths are millimetres times `mm`, so both
// units describe the same physical job and share the same tolerances.
TEST(RaisedFrame, ConeAndMillKeepOffTheLettersAndTheFrame) {
  for (const bool inch : {false, true}) {
    for (const bool mill : {false, true}) {
      SCOPED_TRACE(std::string(inch ? "inch" : "mm") + (mill ? ", with mill" : ", V-bit only"));
      const double mm = inch ? 1.0 / 25.4 : 1.0;
      // The multiplier applies to the calling thread while this object lives. It is set before the
      // first polygon is built and has to last through the whole pass of the loop.
      core::geometry::ClipperMultiplierScope precision(inch ? core::geometry::kInchClipperMultiplier
                                                            : core::geometry::kMillimeterClipperMultiplier);
      const Layout l = frame_with_letters(mm);

      ToolInfo bit;
      bit.name = "V-bit 90";
      bit.included_angle_deg = 90.0f;
      bit.diameter = static_cast<float>(6.0 * mm);
      bit.step_over = static_cast<float>(0.3 * mm);
      ToolInfo end_mill;
      end_mill.name = "End Mill 3";
      end_mill.diameter = static_cast<float>(3.0 * mm);
      end_mill.feed_rate = 800.0f;
      end_mill.plunge_rate = 200.0f;
      end_mill.step_over = static_cast<float>(1.2 * mm);
      end_mill.step_down = static_cast<float>(1.5 * mm);
      end_mill.spindle_speed = 18000.0f;

      VCarveEmitConfig s;
      s.units = inch ? "in" : "mm";
      s.decimals = inch ? 4 : 3;
      // The settings keep a pointer, so the bit has to outlive every use of `s` below.
      s.tool = &bit;
      // At 90 degrees a depth of 1.5 mm gives a carve radius of 1.5 mm, half of what the 6 mm bit
      // could reach.
      s.finish_depth = static_cast<float>(-1.5 * mm);
      s.safe_z = static_cast<float>(5.0 * mm);
      s.feed_rate = 500.0f;
      s.plunge_rate = 100.0f;
      s.step_down = static_cast<float>(0.5 * mm);
      s.end_mill_cleared = mill;
      s.rest_diameter = mill ? end_mill.diameter : 0.0f;
      const double a = s.r_max();
      const VBitShape cone = VBitShape::of(bit);

      std::string vbit_body;
      emit_raised_vcarve(vbit_body, l.regions, s);
      // The limit lies a hair below the surface, so moves exactly at the top are not counted as
      // cuts.
      const std::vector<Sample> points = cutting_points(vbit_body, s.top_z() - 1e-6, 0.1 * mm);
      // Guards against passing for nothing: an empty or almost empty program would satisfy every
      // check that follows.
      ASSERT_GT(points.size(), 100u);
      double worst = -1e9;
      for (const Sample& p : points) {
        // Positive when the cone is wider at this depth than the room to the nearest wall. At 1.5
        // mm deep and 1.45 mm from a wall it is 0.05 mm, within the 0.1 mm allowed.
        const double over = cone.radius_at_depth(static_cast<float>(s.top_z() - p.z)) - signed_clearance(l, p.p);
        worst = std::max(worst, over);
        if (over > 0.1 * mm) {
          ADD_FAILURE() << "cone at (" << p.p.x << ", " << p.p.y << ", " << p.z << ") reaches " << over / mm
                        << " mm into the wall";
          // Reports the first offending point and stops, since one bad pass would otherwise
          // produce thousands of failures.
          break;
        }
      }

      if (!mill) continue;
      core::gcode::gcode::GCodeConfig pocket;
      pocket.unit = core::gcode::gcode::unit_of_text(s.units);
      pocket.decimals = s.decimals;
      // The pocket settings take the depth as a positive number, while the carve settings above
      // hold it as a negative height.
      pocket.finish_depth = static_cast<float>(1.5 * mm);
      pocket.safe_z = s.safe_z;
      pocket.tool_diameter = end_mill.diameter;
      pocket.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
      pocket.is_pocket = true;
      pocket.pocket_area_clear = true;
      pocket.pocket_inner_clearing = true;
      pocket.pocket_finishing_pass = true;
      std::string mill_body;
      for (std::size_t i = 0; i < l.regions.size(); ++i) {
        // The carve radius is passed along so that the mill leaves room for the bevel the V-bit
        // cuts afterwards.
        emit_clearance_pocket(mill_body, l.regions[i], end_mill, true, pocket, false, i == 0, a);
      }
      const std::vector<Sample> centres = cutting_points(mill_body, -1e-6, 0.1 * mm);
      ASSERT_GT(centres.size(), 100u);
      // The mill's radius of 1.5 mm plus the carve radius of 1.5 mm, less 0.05 mm for rounding,
      // requires its centre to stay 2.95 mm from any wall. Inside a letter the clearance is
      // negative, so a centre there fails as well.
      const double keep = end_mill.diameter / 2.0 + a - 0.05 * mm;
      for (const Sample& c : centres) {
        const double d = signed_clearance(l, c.p);
        if (d < keep) {
          ADD_FAILURE() << "end mill centre at (" << c.p.x << ", " << c.p.y << ") only " << d / mm
                        << " mm from a wall";
          break;
        }
      }
    }
  }
}

}  // namespace raised_frame_tests
}  // namespace core::gcode::vcarve
