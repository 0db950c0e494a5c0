#pragma once
// Test support: the points a program's cutter centre passes below the
// surface, read from the G0-G3 lines with no help from the code that made
// the program.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/output/testing/plane_segments.hpp"

namespace core::gcode::output::testing {

// Feed moves whose both ends are below the surface, grouped by depth, as
// points every `step` along lines and arcs.
inline std::map<double, std::vector<Pt>> cut_samples(const std::string& program, double step) {
  std::map<double, std::vector<Pt>> by_depth;
  std::istringstream lines(program);
  Pt at;
  double z = 0.0;
  int modal = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '(' || line[0] == ';') continue;
    std::istringstream words(line);
    Pt to = at;
    double i = 0.0, j = 0.0, next_z = z;
    bool moved = false;
    for (std::string w; words >> w;) {
      const double v = std::strtod(w.c_str() + 1, nullptr);
      switch (w[0]) {
        case 'G':
          if (v >= 0.0 && v <= 3.0 && v == std::floor(v)) modal = static_cast<int>(v);
          break;
        case 'X': to.x = v, moved = true; break;
        case 'Y': to.y = v, moved = true; break;
        case 'Z': next_z = v, moved = true; break;
        case 'I': i = v; break;
        case 'J': j = v; break;
        default: break;
      }
    }
    if (!moved) continue;
    if (z < 0.0 && next_z < 0.0 && modal >= 1) {
      // Depth keyed to the micron so a layer reads as one.
      std::vector<Pt>& out = by_depth[std::round(next_z * 1000.0) / 1000.0];
      if (modal == 1) {
        const double len = std::hypot(to.x - at.x, to.y - at.y);
        const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
        for (int k = 0; k <= n; ++k)
          out.push_back({at.x + (to.x - at.x) * k / n, at.y + (to.y - at.y) * k / n});
      } else {
        const Pt c{at.x + i, at.y + j};
        const double radius = std::hypot(i, j);
        const double a0 = std::atan2(at.y - c.y, at.x - c.x);
        double sweep = std::atan2(to.y - c.y, to.x - c.x) - a0;
        if (modal == 3)
          while (sweep <= 1e-12) sweep += 2.0 * std::numbers::pi;
        else
          while (sweep >= -1e-12) sweep -= 2.0 * std::numbers::pi;
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) * radius / step)));
        for (int k = 0; k <= n; ++k) {
          const double a = a0 + sweep * k / n;
          out.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
        }
      }
    }
    at = to;
    z = next_z;
  }
  return by_depth;
}

}  // namespace core::gcode::output::testing
