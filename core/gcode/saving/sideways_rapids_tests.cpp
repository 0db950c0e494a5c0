// No saved program drags the tool sideways through the stock at rapid
// speed: every milling generator is saved over shapes of several separate
// parts (a region of islands, a QR code, a line of text) and over joined
// paths of large arcs, and no rapid of the program may move X or Y while
// the tool is below the stock top (Z 0), before or after the move.
//
// Every generator goes through one definition's formatter; every router
// definition then saves one program of several toolpaths over the same
// shapes, so that each definition's rapids, retracts and tool changes are
// read too.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/document/drawing/drawing.hpp"
#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"
#include "core/gcode/text/testing/machine_problems.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace sideways_rapids_tests {

namespace types = post_processor::types;
using core::gcode::testing::sideways_rapids_below_stock;
using drawing::Shape;
using drawing::testing::circle;
using drawing::testing::square_ring;
using project_store::CncParams;
using project_store::DrillParams;
using project_store::FlutingParams;
using project_store::ToolInfo;
using project_store::Toolpath;
using project_store::VCarveParams;

constexpr float kPi = 3.14159265f;

// --- the sheet ---------------------------------------------------------------------------------

enum ShapeIndex : std::uint64_t {
  kIslands,
  kQrCode,
  kText,
  kLens,
  kDumbbell,
  kDumbbellOutline,
  kOpenArcs,
  kHoleA,
  kHoleB,
  kFlute
};

// Three squares apart in one region, the first with a square hole.
Shape islands() {
  drawing::Region region;
  drawing::RegionComponent framed;
  framed.exterior = square_ring(8, 8, 6);
  framed.holes = {square_ring(8, 8, 2.5f)};
  drawing::RegionComponent second;
  second.exterior = square_ring(24, 8, 4);
  drawing::RegionComponent third;
  third.exterior = square_ring(38, 10, 5);
  region.components = {framed, second, third};
  return Shape("islands", 0, region);
}

Shape qr_code() {
  qr_code::StoredQrCode code;
  code.payload = "QUARN";
  code.ecc = qr_code::QrEcLevel::Low;
  code.total_size_mm = 28.0f;
  auto geometry = qr_code::rebuild_qr_region_geometry(code, 70.0f, 14.0f, code.total_size_mm, 0.0f);
  EXPECT_TRUE(geometry.ok()) << geometry.message();
  return Shape("code", 0, std::move(geometry).value());
}

Shape text() {
  drawing::Text t;
  t.text = "Ab8 o";
  t.font_size = 12.0f;
  t.line_height = 1.2f;
  t.center_x = 25.0f;
  t.center_y = 38.0f;
  return Shape("text", 0, t);
}

// The arc of radius r through the points (x0, y), (x0 + chord, y) that
// bows up (or down), as a segment of a joined path run from left to right.
drawing::ArcSegment arc_over_chord(float x0, float y, float chord, float r, bool up) {
  const float half = chord / 2.0f;
  const float rise = std::sqrt(r * r - half * half);
  drawing::ArcSegment a;
  a.center_x = x0 + half;
  a.center_y = up ? y - rise : y + rise;
  a.radius = r;
  const float sweep = std::asin(half / r);
  // From the left end to the right end; a set `clockwise` flag makes the
  // angles grow.
  a.start_angle = up ? kPi / 2 + sweep : 3 * kPi / 2 - sweep;
  a.end_angle = up ? kPi / 2 - sweep : 3 * kPi / 2 + sweep;
  a.clockwise = !up;
  return a;
}

// A lens: an arc of r = 100 over a 50 mm chord and one of r = 400 back
// under it.
Shape lens() {
  drawing::JoinedPath path;
  drawing::ArcSegment back = arc_over_chord(50, 60, 50, 400, false);
  std::swap(back.start_angle, back.end_angle);
  back.clockwise = !back.clockwise;
  path.segments = {arc_over_chord(50, 60, 50, 100, true), back};
  path.closed = true;
  return Shape("lens", 0, path);
}

// Two squares joined by a neck narrower than the cutter: cut inside, it
// parts into two rings. As a joined path of lines, and as a closed
// polyline (the form an imported outline takes) moved up beside it.
const drawing::Point kDumbbellCorners[] = {{60, 80}, {68, 80}, {68, 83.6f}, {72, 83.6f}, {72, 80}, {80, 80},
                                           {80, 88}, {72, 88}, {72, 84.4f}, {68, 84.4f}, {68, 88}, {60, 88}};

Shape dumbbell() {
  const std::size_t n = std::size(kDumbbellCorners);
  drawing::JoinedPath path;
  for (std::size_t k = 0; k < n; ++k) {
    path.segments.push_back(drawing::LineSegment{kDumbbellCorners[k], kDumbbellCorners[(k + 1) % n]});
  }
  path.closed = true;
  return Shape("dumbbell", 0, path);
}

Shape dumbbell_outline() {
  drawing::Polyline line;
  for (const drawing::Point& p : kDumbbellCorners) line.points.push_back({p.x + 25.0f, p.y});
  line.points.push_back(line.points.front());
  return Shape("dumbbell outline", 0, line);
}

// An open path of an arc of r = 400 and one of r = 100, end to end.
Shape open_arcs() {
  drawing::JoinedPath path;
  path.segments = {arc_over_chord(5, 75, 40, 400, true), arc_over_chord(45, 75, 30, 100, false)};
  return Shape("open arcs", 0, path);
}

Shape flute_line() {
  drawing::Polyline line;
  line.points = {{60, 40}, {90, 45}};
  return Shape("flute", 0, line);
}

drawing::Drawing sheet() {
  drawing::Drawing out;
  auto undo = core::undo_manager::UndoManager::collecting();
  for (Shape shape : {islands(), qr_code(), text(), lens(), dumbbell(), dumbbell_outline(), open_arcs(),
                      circle(100, 60, 1.5f), circle(100, 70, 1.5f), flute_line()}) {
    out.add_shape(std::move(shape), undo);
  }
  return out;
}

// --- the toolpaths -----------------------------------------------------------------------------

ToolInfo cutter(std::string name, float diameter, float step_down = 1.0f) {
  ToolInfo t;
  t.name = std::move(name);
  t.diameter = diameter;
  t.feed_rate = 1000.0f;
  t.plunge_rate = 300.0f;
  t.step_down = step_down;
  t.step_over = diameter * 0.45f;
  t.spindle_speed = 18000.0f;
  return t;
}

ToolInfo vbit() {
  ToolInfo t = cutter("60 V-bit", 6.0f);
  t.included_angle_deg = 60.0f;
  return t;
}

const std::vector<std::uint64_t> kClosed = {kIslands, kQrCode, kText, kLens, kDumbbell, kDumbbellOutline};

Toolpath milling(std::string name, std::string side, std::vector<std::uint64_t> shapes,
                 std::string strategy = "Offset") {
  Toolpath p;
  p.name = std::move(name);
  CncParams cnc;
  cnc.profile_type = std::move(side);
  cnc.finish_depth = -2.0f;
  cnc.tool = cutter("1mm end mill", 1.0f);
  cnc.milling_direction = "Climb";
  cnc.pocket_strategy = std::move(strategy);
  p.params = cnc;
  p.shape_indices = std::move(shapes);
  return p;
}

Toolpath vcarving(std::string name, bool clearance, std::vector<std::uint64_t> shapes = kClosed) {
  Toolpath p;
  p.name = std::move(name);
  VCarveParams v;
  v.tool = vbit();
  v.finish_depth = -1.0f;
  v.restrict_depth_enabled = true;
  v.milling_direction = "Conventional";
  v.clearance_enabled = clearance;
  if (clearance) v.clearance_tool = cutter("1mm end mill", 1.0f, 0.5f);
  p.params = v;
  p.shape_indices = std::move(shapes);
  return p;
}

Toolpath inlay(std::string name, project_store::InlayRole role) {
  Toolpath p = vcarving(std::move(name), true, {kIslands});
  p.inlay = project_store::InlayToolpath{role, {2.0f, 0.2f, 1.0f, 2.0f, 0.0f}};
  return p;
}

Toolpath drilling() {
  Toolpath p;
  p.name = "Holes";
  DrillParams d;
  d.finish_depth = -4.0f;
  d.tool = cutter("2mm drill", 2.0f, 1.5f);
  d.peck_enabled = true;
  d.peck_retract_mode = "PreviousPeck";
  p.params = d;
  p.shape_indices = {kHoleA, kHoleB};
  return p;
}

Toolpath fluting() {
  Toolpath p;
  p.name = "Flutes";
  FlutingParams f;
  f.finish_depth = 2.0f;
  f.tool = cutter("2mm ball nose", 2.0f);
  f.tool.ball_nose = true;
  f.settings.ramp_length = 8.0f;
  p.params = f;
  p.shape_indices = {kFlute, kOpenArcs};
  return p;
}

std::vector<Toolpath> every_generator() {
  Toolpath outside_with_tabs = milling("Outside with tabs and leads", "Outside", kClosed);
  outside_with_tabs.cnc_tabs_enabled = true;
  outside_with_tabs.cnc_tab_count = 2;
  std::get<CncParams>(outside_with_tabs.params).lead_in_enabled = true;
  std::get<CncParams>(outside_with_tabs.params).lead_length = 2.0f;
  Toolpath inside_ramped = milling("Inside ramped", "Inside", kClosed);
  std::get<CncParams>(inside_ramped.params).ramp_mode = "Ramp";
  return {milling("Outside", "Outside", kClosed),
          outside_with_tabs,
          milling("Inside", "Inside", kClosed),
          inside_ramped,
          milling("On the line", "On-line", {kIslands, kQrCode, kText, kLens, kDumbbell, kDumbbellOutline, kOpenArcs}),
          milling("Offset pocket", "Pocket", kClosed),
          milling("Zigzag pocket", "Pocket", kClosed, "Zigzag"),
          vcarving("V-carve", false),
          vcarving("V-carve and clearance", true),
          inlay("Inlay pocket", project_store::InlayRole::Pocket),
          inlay("Inlay plug", project_store::InlayRole::Plug),
          drilling(),
          fluting()};
}

// --- saving ------------------------------------------------------------------------------------

GcodeExportResult saved(std::span<const Toolpath> toolpaths, const drawing::Drawing& drawing,
                        const types::PostProcessor& post) {
  ExportJob job;
  job.shapes = drawing.shapes();
  job.drawing = &drawing;
  job.post = &post;
  job.job_name = "Sideways rapids";
  job.safe_z = 5.0f;
  job.plunge_height = 1.0f;
  job.use_plunge_height = true;
  return format_multiple_toolpaths_with_post_processor_export(toolpaths, job);
}

// The offending lines of `program`, each after the line before it, for a
// failure message: the first three and the last three.
std::string described(const std::string& program, const std::vector<std::string>& problems) {
  const auto lines = testing::lines_of(program);
  std::string out;
  for (std::size_t k = 0; k < problems.size(); ++k) {
    if (k == 3 && problems.size() > 6) out += "  … " + std::to_string(problems.size() - 6) + " more\n";
    if (k >= 3 && k + 3 < problems.size()) continue;
    const std::size_t number = std::stoul(problems[k].substr(5));  // "line N: …"
    out += "  " + problems[k];
    if (number >= 2 && number <= lines.size()) {
      out += ": " + std::string(lines[number - 2]) + " -> " + std::string(lines[number - 1]);
    }
    out += "\n";
  }
  return out;
}

std::vector<const types::PostProcessor*> router_posts() {
  std::vector<const types::PostProcessor*> out;
  for (const auto& definition : post_processor::builtin::definitions()) {
    const types::PostProcessor& post = testing::builtin_named(definition.name);
    if (post.meta.target != types::PostProcessorTarget::Laser) out.push_back(&post);
  }
  return out;
}

TEST(SidewaysRapids, NoGeneratorRapidsAcrossTheStockBetweenParts) {
  const drawing::Drawing drawing = sheet();
  const types::PostProcessor& post = testing::builtin_named("GRBL 1.1");
  for (const Toolpath& toolpath : every_generator()) {
    const GcodeExportResult result = saved(std::span(&toolpath, 1), drawing, post);
    ASSERT_FALSE(result.gcode.empty()) << toolpath.name << (result.issues.empty() ? "" : ": " + result.issues[0]);
    const auto problems = sideways_rapids_below_stock(result.gcode);
    EXPECT_TRUE(problems.empty()) << toolpath.name << ":\n" << described(result.gcode, problems);
  }
}

// The parts of one region pocketed, carved and cut out, the modules of a QR
// code and the letters of a text cut out and two holes drilled: four
// toolpaths and their tool changes, through every router definition.
TEST(SidewaysRapids, NoRouterDefinitionRapidsAcrossTheStock) {
  const drawing::Drawing drawing = sheet();
  const std::vector<Toolpath> job = {milling("Pocket", "Pocket", {kIslands}), vcarving("Carve", true, {kIslands}),
                                     milling("Outside", "Outside", {kIslands, kQrCode, kText}), drilling()};
  const auto posts = router_posts();
  ASSERT_GE(posts.size(), 20u);
  for (const types::PostProcessor* post : posts) {
    const GcodeExportResult result = saved(job, drawing, *post);
    ASSERT_FALSE(result.gcode.empty()) << post->meta.name;
    const auto problems = sideways_rapids_below_stock(result.gcode);
    EXPECT_TRUE(problems.empty()) << post->meta.name << ":\n" << described(result.gcode, problems);
  }
}

}  // namespace sideways_rapids_tests
}  // namespace core::gcode::format_toolpaths_for_saving
