// Regions whose components touch, cut as the pieces of material they make:
// the programs are measured on a fine grid against the module pattern they
// were drawn from, independent of the generators. A grid point is under the
// tool when a cutter position at depth comes within the cutter radius of it
// (less a 0.03 mm tolerance); it is left uncut when none comes within the
// radius plus the tolerance.

#include "core/gcode/output/region_parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/gcode/output/testing/profile_config.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/profile/test_support/path_trace.hpp"
#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"

namespace core::gcode::output {
namespace region_parts_tests {

using core::drawing::Region;
using core::drawing::Shape;
using profile::test_support::Move;
using profile::test_support::Vec;
using profile::test_support::cross;
using tool_compensation::ProfileType;

// Dark modules as '#', rows from the top; the module's top left corner of
// row r, column c lies at (c·m, −r·m).
using Pattern = std::vector<std::string>;

// The pattern as a QR code's region is made: one closed rectangle for each
// run of dark modules of a row.
Region region_of(const Pattern& rows, float m) {
  Region region;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t a = 0; a < rows[r].size();) {
      if (rows[r][a] != '#') {
        ++a;
        continue;
      }
      std::size_t b = a;
      while (b < rows[r].size() && rows[r][b] == '#') ++b;
      const float x0 = m * static_cast<float>(a), x1 = m * static_cast<float>(b);
      const float y1 = -m * static_cast<float>(r), y0 = y1 - m;
      region.components.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}});
      a = b;
    }
  }
  return region;
}

bool dark(const Pattern& rows, double m, double x, double y) {
  const double c = std::floor(x / m), r = std::floor(-y / m);
  if (c < 0 || r < 0 || r >= static_cast<double>(rows.size())) return false;
  const auto& row = rows[static_cast<std::size_t>(r)];
  return c < static_cast<double>(row.size()) && row[static_cast<std::size_t>(c)] == '#';
}

// The distance from the point to the nearest light module, counting
// everything beyond the pattern as light.
double distance_to_light(const Pattern& rows, double m, double x, double y) {
  std::size_t width = 0;
  for (const std::string& row : rows) width = std::max(width, row.size());
  double best = 1e300;
  for (long r = -1; r <= static_cast<long>(rows.size()); ++r) {
    for (long c = -1; c <= static_cast<long>(width); ++c) {
      const double cx = (static_cast<double>(c) + 0.5) * m, cy = -(static_cast<double>(r) + 0.5) * m;
      if (dark(rows, m, cx, cy)) continue;
      const double dx = std::max(std::fabs(x - cx) - m / 2, 0.0), dy = std::max(std::fabs(y - cy) - m / 2, 0.0);
      best = std::min(best, std::hypot(dx, dy));
    }
  }
  return best;
}

// Positions of the cutter centre on the feed moves below the surface, every
// 0.02 mm or closer.
std::vector<Vec> cutter_positions(const std::string& body) {
  std::vector<Vec> out;
  Vec at;
  double z = 0.0;
  int modal = 0;
  program_reader::for_each_line(body, [&](std::string_view line) {
    Move m;
    m.from = at;
    m.to = at;
    double i = 0.0, j = 0.0, next_z = z;
    program_reader::for_each_word(line, [&](const program_reader::WordView& w) {
      const double v = w.read().value_or(0.0);
      switch (w.letter) {
        case 'G':
          if (v >= 0 && v <= 3) modal = static_cast<int>(v);
          break;
        case 'X': m.to.x = v; break;
        case 'Y': m.to.y = v; break;
        case 'Z': next_z = v; break;
        case 'I': i = v; break;
        case 'J': j = v; break;
        default: break;
      }
    });
    m.g = modal;
    m.centre = at + Vec{i, j};
    if (modal >= 1 && std::min(z, next_z) < 0.0) {
      const double length = m.is_arc() ? m.radius() * m.sweep() : profile::test_support::norm(m.to - m.from);
      const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.02)));
      for (int k = 0; k <= steps; ++k) out.push_back(m.at(static_cast<double>(k) / steps));
    }
    at = m.to;
    z = next_z;
  });
  return out;
}

// Areas in mm² on a 0.05 mm grid.
struct Coverage {
  double dark_under_tool = 0;  // material of the part the tool takes away
  double light_under_tool = 0;  // cut outside the part
  double reachable_left = 0;  // part a disc of the cutter fits in, left uncut
};

Coverage coverage(const Pattern& rows, double m, double cutter, const std::string& body) {
  constexpr double kGrid = 0.05, kTolerance = 0.03;
  const double r = cutter / 2;
  std::size_t width = 0;
  for (const std::string& row : rows) width = std::max(width, row.size());
  const double min_x = -r - 1, max_x = static_cast<double>(width) * m + r + 1;
  const double max_y = r + 1, min_y = -static_cast<double>(rows.size()) * m - r - 1;
  const int nx = static_cast<int>((max_x - min_x) / kGrid) + 1, ny = static_cast<int>((max_y - min_y) / kGrid) + 1;
  const auto x_of = [&](int i) { return min_x + i * kGrid; };
  const auto y_of = [&](int j) { return min_y + j * kGrid; };
  std::vector<char> under(static_cast<std::size_t>(nx) * ny, 0), near(under.size(), 0), reach(under.size(), 0);
  // Marks the grid points within `radius` of (x, y).
  auto disc = [&](std::vector<char>& marks, double x, double y, double radius) {
    const int i0 = std::max(0, static_cast<int>(std::floor((x - radius - min_x) / kGrid)));
    const int i1 = std::min(nx - 1, static_cast<int>(std::ceil((x + radius - min_x) / kGrid)));
    const int j0 = std::max(0, static_cast<int>(std::floor((y - radius - min_y) / kGrid)));
    const int j1 = std::min(ny - 1, static_cast<int>(std::ceil((y + radius - min_y) / kGrid)));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        if (std::hypot(x_of(i) - x, y_of(j) - y) <= radius) marks[static_cast<std::size_t>(j) * nx + i] = 1;
  };
  for (const Vec& p : cutter_positions(body)) {
    disc(under, p.x, p.y, r - kTolerance);
    disc(near, p.x, p.y, r + kTolerance);
  }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      if (dark(rows, m, x_of(i), y_of(j)) && distance_to_light(rows, m, x_of(i), y_of(j)) >= r) {
        disc(reach, x_of(i), y_of(j), r);
      }
  Coverage c;
  const double cell = kGrid * kGrid;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * nx + i;
      const bool is_dark = dark(rows, m, x_of(i), y_of(j));
      if (under[k]) (is_dark ? c.dark_under_tool : c.light_under_tool) += cell;
      if (is_dark && reach[k] && !near[k]) c.reachable_left += cell;
    }
  }
  return c;
}

// One pass 2 mm deep; pockets clear their area at 40 % step-over.
gcode::GCodeConfig config_for(ProfileType side, float cutter) {
  gcode::GCodeConfig c = testing::profile_config(side, cutter);
  if (side == ProfileType::Pocket) {
    c.step_over = 0.4f * cutter;
    c.is_pocket = true;
    c.pocket_area_clear = true;
    c.pocket_inner_clearing = true;
  }
  return c;
}

std::string body_of(const Shape& shape, gcode::GCodeConfig config) {
  return cnc_output::generate_cnc_output_for_shape(shape, config).text;
}

// Outside the tool takes nothing of the part; inside and in a pocket it
// stays on the part and takes all of it that it fits in.
TEST(RegionParts, TouchingRunsAreCutAsOnePieceOfMaterial) {
  struct Case {
    const char* name;
    Pattern rows;
    ProfileType side;
    float cutter;
  };
  const Case cases[] = {
      // Rows meeting around a light module; a module one module below the
      // rest, nearer than the tool is wide; one further off.
      {"outside", {"###.#", "#.###", "###..", ".....", "..#....#"}, ProfileType::Outside, 3.175f},
      // Two runs, each narrower than the tool, making a square it fits in.
      {"inside", {"##", "##"}, ProfileType::Inside, 3.175f},
      // A ring of three rows: the middle row is two single modules.
      {"pocket", {"####", "#..#", "####"}, ProfileType::Pocket, 1.0f},
  };
  constexpr double kModule = 2.0;
  for (const Case& c : cases) {
    const Shape shape("code", 0, region_of(c.rows, static_cast<float>(kModule)));
    const std::string body = body_of(shape, config_for(c.side, c.cutter));
    const Coverage got = coverage(c.rows, kModule, c.cutter, body);
    if (c.side == ProfileType::Outside) {
      EXPECT_EQ(got.dark_under_tool, 0.0) << c.name << "\n" << body;
    } else {
      EXPECT_EQ(got.light_under_tool, 0.0) << c.name << "\n" << body;
      EXPECT_LT(got.reachable_left, 0.05) << c.name << "\n" << body;
    }
  }
}

// The hole of a part is a cut of the other side: cut outside, the lead-in
// and climb milling keep to the hole's waste and run round it the other
// way than round the outline; cut inside, they keep to the part around it.
TEST(RegionParts, LeadsAndDirectionInAPartsHoleKeepToItsWaste) {
  const Pattern ring = {"#####", "#...#", "#...#", "#...#", "#####"};
  constexpr double kModule = 2.0;
  constexpr float kCutter = 1.0f;
  const Shape shape("ring", 0, region_of(ring, static_cast<float>(kModule)));
  for (const ProfileType side : {ProfileType::Outside, ProfileType::Inside}) {
    gcode::GCodeConfig config = config_for(side, kCutter);
    config.climb = true;
    config.lead_in_enabled = true;
    config.lead_length = 1.5f;
    const std::string body = body_of(shape, config);
    const Coverage got = coverage(ring, kModule, kCutter, body);
    const bool outside = side == ProfileType::Outside;
    EXPECT_EQ(outside ? got.dark_under_tool : got.light_under_tool, 0.0) << (outside ? "outside" : "inside") << "\n"
                                                                        << body;
    // The signed areas of the cuts at depth, one each between retracts:
    // the outline's and the hole's have opposite signs.
    std::vector<double> areas;
    bool cutting = false;
    Vec at;
    double z = 5.0;
    program_reader::for_each_line(body, [&](std::string_view line) {
      Vec to = at;
      double next_z = z;
      program_reader::for_each_word(line, [&](const program_reader::WordView& w) {
        const double v = w.read().value_or(0.0);
        if (w.letter == 'X') to.x = v;
        if (w.letter == 'Y') to.y = v;
        if (w.letter == 'Z') next_z = v;
      });
      if (next_z < 0.0 && !cutting) areas.push_back(0.0);
      cutting = next_z < 0.0;
      if (cutting && z < 0.0) areas.back() += cross(at, to) / 2.0;
      at = to;
      z = next_z;
    });
    ASSERT_EQ(areas.size(), 2u) << body;
    EXPECT_LT(areas[0] * areas[1], 0.0) << (outside ? "outside" : "inside") << ": " << areas[0] << ", " << areas[1];
  }
}

// A QR code is its group's region; "QUARN" spans 21 modules, 12 mm gives
// 0.571 mm modules.
TEST(RegionParts, QrCodeCutWithAToolWiderThanAModuleIsWarnedAbout) {
  qr_code::StoredQrCode record;
  record.payload = "QUARN";
  record.ecc = qr_code::QrEcLevel::Low;
  auto built = qr_code::rebuild_qr_region_geometry(record, 40.0f, 20.0f, 12.0f, 0.0f);
  ASSERT_TRUE(built.ok()) << built.message();
  const std::string wider =
      "Shape \"code\": the 0.600 mm tool is wider than the QR code's 0.571 mm modules, so small details will be "
      "lost.";
  struct Case {
    const char* name;
    float cutter;
    bool grouped;
    ProfileType side;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"tool wider, outside", 0.6f, true, ProfileType::Outside, {wider}},
      {"tool wider, pocket", 0.6f, true, ProfileType::Pocket, {wider}},
      {"tool narrower", 0.55f, true, ProfileType::Outside, {}},
      {"region of no group", 0.6f, false, ProfileType::Outside, {}},
  };
  for (const Case& c : cases) {
    Shape shape("code", 0, built.value());
    if (c.grouped) shape.vector_group_id = 3;
    EXPECT_EQ(body_warnings::warnings_of(body_of(shape, config_for(c.side, c.cutter))), c.warnings) << c.name;
  }
}

}  // namespace region_parts_tests
}  // namespace core::gcode::output
