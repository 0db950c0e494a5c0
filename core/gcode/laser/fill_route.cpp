// Installs the route by which shape fills trace a shape's on-line cut. The
// fill lives in a lower layer than the CNC writers and the program reader,
// so it cannot call them itself; this file does the wiring when the program
// starts. The build forces this object into every program that links the
// G-code layer (see the anchor symbol below and cmake/LayerLinks.cmake), so
// no program of ours fills without its route.

#include "core/gcode/laser/fill_route.hpp"

#include <cmath>
#include <string>

#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/laser/cnc_bridge.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/joined_path_sampling.hpp"
#include "core/shape_geometry/shape_fill.hpp"

namespace core::laser::fill_route {

namespace text = core::gcode::text;
namespace program_reader = core::gcode::program_reader;

std::optional<std::vector<PointF32>> gcode_xy_to_point_ring_stripped(std::string_view text, float arc_tolerance) {
  std::vector<PointF32> pts;
  int mode = 1;
  PointF32 cur{0.0f, 0.0f};
  bool after_rapid = false;
  // Where the cut began when a rapid brought the tool there.
  std::optional<PointF32> cut_start;

  program_reader::for_each_line(text, [&](std::string_view line) {
    if (text::trim(line).empty() || program_reader::starts_with_comment(line)) return;

    std::optional<float> x, y;
    float i = 0.0f, j = 0.0f;
    program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
      const std::optional<float> v = word.read_float();
      if (!v) return;
      switch (word.letter) {
        case 'G':
          if (*v >= 0.0f && *v <= 3.0f) mode = static_cast<int>(std::lround(*v));
          break;
        case 'I': i = *v; break;
        case 'J': j = *v; break;
        case 'X': x = *v; break;
        case 'Y': y = *v; break;
        default: break;
      }
    });

    const PointF32 target{x.value_or(cur.x), y.value_or(cur.y)};
    if (mode >= 1 && mode <= 3 && pts.empty() && after_rapid) cut_start = cur;
    after_rapid = mode == 0;
    if (mode == 1) {
      pts.push_back(target);
    } else if (mode == 2 || mode == 3) {
      std::vector<PointF32> arc = shape_fill::sample_g2g3_arc_to_points(mode == 2, 20, cur, target, i, j, arc_tolerance);
      pts.insert(pts.end(), arc.begin(), arc.end());
    }
    cur = target;
  });

  auto near = [](PointF32 a, PointF32 b) { return std::fabs(a.x - b.x) <= 0.0001f && std::fabs(a.y - b.y) <= 0.0001f; };
  // A cut that does not come back to where it began (an open path) keeps
  // its first point; a closed one needs it only once, as its last.
  if (cut_start && !pts.empty() && !near(pts.back(), *cut_start)) pts.insert(pts.begin(), *cut_start);
  if (pts.size() < 3) return std::nullopt;
  const PointF32 first = pts.front(), last = pts.back();
  if (near(last, first)) {
    pts.pop_back();
    if (pts.size() == 2) return std::nullopt;
  }
  pts.push_back(pts.front());
  return pts;
}

std::optional<std::vector<PointF32>> on_line_cut_ring(const core::drawing::Shape& shape,
                                                      const LaserOutputSettings& settings) {
  const double millimetre = core::geometry::kMillimeterClipperMultiplier /
                            core::geometry::clipper_multiplier_for_unit_text(settings.unit_text);
  return gcode_xy_to_point_ring_stripped(cnc_bridge::on_line_cnc_path_xy_stripped_for_raster(shape, settings),
                                         shape_fill::kJoinedArcToleranceMm * static_cast<float>(millimetre));
}

}  // namespace core::laser::fill_route

namespace {

const bool route_installed = [] {
  core::shape_fill::set_on_line_cut_route(&core::laser::fill_route::on_line_cut_ring);
  return true;
}();

}  // namespace

// The symbol the linker is told to require.
extern "C" const bool quarn_laser_fill_route = route_installed;
