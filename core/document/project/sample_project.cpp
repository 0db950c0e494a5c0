/*
 * Builds a fixed project for comparing and timing saved forms. sample_project draws its scattered
 * values from one Numbers object, whose seed is a constant, and hands it by reference through
 * every helper, so each value depends on how many were drawn before it. For each round, shapes go
 * in first, then groups, then toolpaths, because the toolpaths pick their shape indices from the
 * shapes already on that sheet. The rounds are shared out between the active sheet and a second
 * one, which is filled while with_sheet holds it active. An added, removed or reordered draw
 * changes the content that follows it.
 */
#include "core/document/project/sample_project.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/shapes/mesh/mesh.hpp"

namespace core::project_store {

namespace {

using namespace core::drawing;

// Coordinates as a person draws them: thousandths, scattered over the sheet.
class Numbers {
 public:
  // The state advances by a multiply and an add that wrap modulo 2^64. Its top 53 bits, divided by
  // 2^53, give a double in [0, 1), so unit 0.5 turns next(5, 50) into 27.5. Rounding to
  // thousandths can land exactly on `high`: with next(0, 1), a unit of 0.9996 gives 1.0.
  float next(float low, float high) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    const double unit = static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53);
    return std::round(static_cast<float>(low + (high - low) * unit) * 1000.0f) / 1000.0f;
  }
  // The factor 0.999 keeps the result below `count` even when next returns 1.0: for 4 items, 3.996
  // is cut down to 3. A count of 0 gives 0, which is no valid index, so callers need at least one
  // item.
  std::size_t index(std::size_t count) { return static_cast<std::size_t>(next(0.0f, 1.0f) * 0.999f * count); }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

// A closed outline with five waves around the centre. The radius swings by a tenth either way plus
// up to 0.05 of noise, so radius 30 stays between about 26.95 and 33.05. `points` must be at least
// 1, since the closing step reads the first point.
Ring wavy_ring(Numbers& n, float cx, float cy, float radius, std::size_t points) {
  Ring ring;
  ring.reserve(points + 1);
  for (std::size_t k = 0; k < points; ++k) {
    const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(points);
    const float r = radius * (1.0f + 0.1f * std::sin(5.0f * angle)) + n.next(-0.05f, 0.05f);
    ring.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  // The first point is copied rather than computed again, because fresh noise would leave the ring
  // open. A ring of 400 points therefore holds 401 entries.
  ring.push_back(ring.front());
  return ring;
}

// The body has three opening lines, `lines` moves and two closing lines, so 900 gives 905 lines.
// The remainders mix the line forms: move 0 is a G0 with X, Y, Z and F, move 1 a plain G1 with X
// and Y, and move 5 a G1 that also has a Z.
std::string gcode_body(Numbers& n, std::size_t lines) {
  std::string body = "G21\nG90\nG0 Z5.000\n";
  for (std::size_t k = 0; k < lines; ++k) {
    body += k % 7 == 0 ? "G0" : "G1";
    body += " X" + std::to_string(n.next(0.0f, 600.0f)) + " Y" + std::to_string(n.next(0.0f, 400.0f));
    if (k % 5 == 0) body += " Z-" + std::to_string(n.next(0.1f, 6.0f));
    if (k % 11 == 0) body += " F1200";
    body += '\n';
  }
  body += "M5\nM30\n";
  return body;
}

// A wavy height field on a grid of 16 by 16 cells, with 17 by 17 = 289 points and 512 triangles.
// Heights stay between 1 and 3, as the sine and cosine product is added to 2.
mesh::storage::MeshData small_mesh() {
  std::vector<mesh::Vec3> points;
  std::vector<mesh::Triangle> triangles;
  constexpr int kSide = 16;
  for (int j = 0; j <= kSide; ++j) {
    for (int i = 0; i <= kSide; ++i) {
      const float x = static_cast<float>(i), y = static_cast<float>(j);
      points.push_back({x, y, 2.0f + std::sin(x * 0.4f) * std::cos(y * 0.3f)});
    }
  }
  // Points are stored row by row, 17 to a row, so at(3, 2) is 2 * 17 + 3 = 37. This has to match
  // the loop order above.
  auto at = [](int i, int j) { return static_cast<std::uint32_t>(j * (kSide + 1) + i); };
  for (int j = 0; j < kSide; ++j) {
    for (int i = 0; i < kSide; ++i) {
      // Both halves of a cell run counter-clockwise seen from above, which keeps the facing of
      // neighbouring triangles consistent.
      triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return mesh::storage::MeshData(mesh::Mesh::create(std::move(points), std::move(triangles)).value());
}

// A square of diagonal stripes, one byte per pixel, row by row. The value wraps at 256: pixel (10,
// 20) is 130, while (63, 63) gives 630 and is stored as 118.
PersistedLaserLuma grey_image(std::uint32_t side) {
  std::vector<std::uint8_t> luma(static_cast<std::size_t>(side) * side);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) luma[y * side + x] = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
  }
  return PersistedLaserLuma(side, side, std::move(luma));
}

// The diameter goes into the name through std::to_string, which writes six decimals: 6 gives "End
// Mill 6.000000 mm". Feeds, speeds and tool number are the same for every diameter.
ToolInfo end_mill(float diameter) {
  ToolInfo tool;
  tool.name = "End Mill " + std::to_string(diameter) + " mm";
  tool.manufacturer = "Generic";
  tool.diameter = diameter;
  tool.feed_rate = 1200.0f;
  tool.step_over = 0.4f;
  tool.step_down = 1.5f;
  tool.plunge_rate = 300.0f;
  tool.spindle_speed = 18000.0f;
  tool.tool_number = 2;
  return tool;
}

// Starts from an end mill to inherit its feeds and speeds, then replaces the name and adds the
// angle and tip that a plain end mill leaves unset.
ToolInfo v_bit() {
  ToolInfo tool = end_mill(12.7f);
  tool.name = "60° V-bit";
  tool.included_angle_deg = 60.0f;
  tool.tip_diameter = 0.2f;
  return tool;
}

// One round of every shape kind on `drawing`, with long polylines.
void add_shapes(Numbers& n, Drawing& drawing, UndoManager& undo, const mesh::storage::MeshData& mesh,
                std::size_t round) {
  // The round number is appended to each shape name. A round adds 12 shapes, and 13 when the round
  // is a multiple of 8.
  const std::string tag = " " + std::to_string(round);
  const float x = n.next(20.0f, 580.0f), y = n.next(20.0f, 380.0f);
  auto add = [&](std::string name, std::uint64_t layer, ShapeGeometry geometry) {
    drawing.add_shape(Shape(std::move(name) + tag, layer, std::move(geometry)), undo);
  };

  Square square{.center_x = x, .center_y = y, .width = n.next(5, 50), .height = n.next(5, 50)};
  square.corner_radius = {1.5f, 0.0f, 2.0f, 0.0f};
  square.internal_corners = {false, false, true, false};
  square.fillet_type[1] = FilletType::DogBone;
  square.rotation = n.next(-90, 90);
  add("Rectangle", 0, square);
  add("Circle", 0, Circle{.center_x = x + 10, .center_y = y, .radius = n.next(1, 30), .use_diameter = true});
  add("Ellipse", 1, Ellipse{.center_x = x, .center_y = y + 5, .radius_x = n.next(1, 30), .radius_y = n.next(1, 20)});
  Polygon polygon;
  polygon.center_x = x;
  polygon.center_y = y;
  polygon.radius = n.next(3, 20);
  polygon.sides = 6;
  // Corner 0 has a fillet radius but no entry in the type map, while corner 3 has both, so the two
  // maps differ in their keys.
  polygon.corner_fillets = {{0, 0.5f}, {3, 1.25f}};
  polygon.fillet_type = {{3, FilletType::TBoneEntry}};
  add("Hexagon", 0, polygon);
  // Both outlines get the same name, on layers 0 and 1. Shape names may repeat, unlike toolpath
  // names, which are map keys.
  for (int k = 0; k < 2; ++k) {
    Polyline line;
    line.points = wavy_ring(n, x, y, n.next(10, 60), 400);
    line.corner_fillets = {{2, 0.3f}};
    line.fillet_type = {{2, FilletType::TBoneExit}};
    line.start_point_index = 4;
    add("Outline", k, std::move(line));
  }
  add("Arc", 0, Arc{.center_x = x, .center_y = y, .radius = n.next(2, 9), .start_angle = 0.25f, .end_angle = 2.5f,
                    .clockwise = true});
  JoinedPath path;
  // Every third segment is an arc, so the twelve segments are eight lines and four arcs.
  for (int k = 0; k < 12; ++k) {
    const float px = x + static_cast<float>(k) * 2.0f;
    if (k % 3 == 2) {
      path.segments.push_back(ArcSegment{.center_x = px, .center_y = y, .radius = 1.0f, .start_angle = 3.1415927f,
                                         .end_angle = 0.0f, .clockwise = true});
    } else {
      path.segments.push_back(LineSegment{{px, y}, {px + 2.0f, y + n.next(-1, 1)}});
    }
  }
  add("Joined", 0, std::move(path));
  Text text;
  // The quotes, tab and line break are characters that a JSON string has to escape.
  text.text = "Sign \"" + std::to_string(round) + "\"\tline\nnext";
  text.font_type = fonts::SystemFont{"DejaVu Sans", std::nullopt, fonts::FontFaceStyle::Bold};
  text.font_size = 12.0f;
  text.center_x = x;
  text.center_y = y;
  text.curved = true;
  text.curve_path = TextCurvePath{wavy_ring(n, x, y, 30.0f, 60), true, true};
  text.curve_path_start = 4.5f;
  add("Text", 0, std::move(text));
  // A second text that sets little beyond its content, size and x, so fields left at their
  // defaults occur beside the fully set text above.
  Text label;
  label.text = "Plain";
  label.font_size = 8.0f;
  label.center_x = x;
  add("Label", 1, std::move(label));
  add("Picture", 0, RasterImage{.min_x = x, .min_y = y, .width = 40.0f, .height = 30.0f, .opacity = 0.8f,
                                .mirrored = round % 2 == 1, .quarter_turns = 1});
  Region region;
  // Two parts 40 apart, each with one hole. The outer rings reach at most 16.55 from their
  // centres, so they don't touch, and a hole reaches at most 5.55, well inside the outer ring's
  // minimum of 13.45.
  for (int k = 0; k < 2; ++k) {
    RegionComponent part;
    part.exterior = wavy_ring(n, x + 40.0f * static_cast<float>(k), y, 15.0f, 48);
    part.holes.push_back(wavy_ring(n, x + 40.0f * static_cast<float>(k), y, 5.0f, 24));
    region.components.push_back(std::move(part));
  }
  region.rotation = 15.0f;
  add("Region", 0, std::move(region));
  // The model comes on rounds 0, 8, 16 and so on. Round 0 belongs to the active sheet and round 8
  // to the other, so both hold a model from scale 9 upwards.
  if (round % 8 == 0) {
    mesh::model::Model3d model;
    model.name = "Relief" + tag;
    model.mesh = mesh;
    model.center = {x, y};
    model.size = {40.0f, 40.0f, 4.0f};
    model.rotation = 30.0f;
    model.zero = mesh::model::ModelZero::StockBottom;
    add("Relief", 0, Model3d{std::move(model)});
  }
}

void add_groups(Numbers& n, Drawing& drawing, std::size_t round) {
  // Ids come from the round so they do not repeat within a map; emplace would silently keep the
  // older entry for a repeated id.
  const auto id = static_cast<std::uint32_t>(1000 + round);
  core::qr_code::StoredQrCode qr;
  qr.payload = "https://example.invalid/" + std::to_string(round);
  qr.total_size_mm = 30.0f;
  qr.center_x = n.next(0, 300);
  drawing.qr_code_groups.emplace(id, qr);
  core::material_test::StoredMaterialTest grid;
  grid.rows = 5;
  grid.cols = 7;
  grid.cell_size = 5.0f;
  grid.max_power_percent = 80.0f;
  grid.max_speed = 3000.0f;
  grid.show_labels = true;
  drawing.material_test_groups.emplace(id + 5000, grid);
}

// One toolpath of every kind in `toolpaths`, on shapes of a drawing of
// `shape_count` shapes.
void add_toolpaths(Numbers& n, ToolpathMap& toolpaths, std::size_t shape_count, std::size_t round,
                   ToolpathFlags& visibility) {
  const std::string tag = " " + std::to_string(round);
  // Picks four indices below `shape_count`, possibly with repeats. The drawing must already hold a
  // shape.
  auto shapes = [&] {
    std::vector<std::uint64_t> picked;
    for (int k = 0; k < 4; ++k) picked.push_back(n.index(shape_count));
    return picked;
  };
  auto add = [&](std::string name, ToolpathParams params, std::size_t lines) {
    Toolpath t;
    t.name = std::move(name) + tag;
    t.params = std::move(params);
    t.shape_indices = shapes();
    t.gcode = gcode_body(n, lines);
    // The size before insertion numbers the toolpaths 0, 1, 2 in the order they are added to this
    // sheet.
    t.creation_order = toolpaths.size();
    // Toolpaths of rounds divisible by 3 are hidden. Those rounds all fall on the active sheet, so
    // the second sheet's toolpaths are all visible.
    visibility[t.name] = round % 3 != 0;
    // The returned pointer leads into the map. Each caller below finishes with it before the next
    // add, so nothing depends on where values live once the map grows.
    return &toolpaths.insert_or_assign(t.name, std::move(t)).first.value();
  };

  CncParams profile;
  profile.profile_type = "Outside";
  profile.tool = end_mill(6.0f);
  profile.milling_direction = "Climb";
  profile.finish_depth = 6.0f;
  Toolpath* cut = add("Profile", profile, 900);
  cut->cnc_tabs_enabled = true;
  cut->cnc_tabs_manual = {{10.5f, 20.25f}, {30.0f, 40.125f}};

  CncParams pocket;
  pocket.profile_type = "Pocket";
  pocket.tool = end_mill(3.175f);
  pocket.milling_direction = "Conventional";
  pocket.pocket_strategy = "Zigzag";
  pocket.finish_depth = 3.0f;
  Toolpath* cleared = add("Pocket", pocket, 900);
  cleared->inlay = InlayToolpath{InlayRole::Pocket, InlaySettings{3.0f, 0.2f, 1.0f, 2.0f, 0.1f}};
  cleared->pocket_manual_toggles.push_back({{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {}, false});

  add("Drill", DrillParams{.finish_depth = 10.0f, .tool = end_mill(4.0f), .peck_enabled = true,
                           .peck_retract_mode = "AboveStart"},
      300);
  VCarveParams carve;
  carve.finish_depth = 4.0f;
  carve.tool = v_bit();
  carve.milling_direction = "Climb";
  carve.clearance_enabled = true;
  carve.clearance_tool = end_mill(6.0f);
  carve.clearance_prior_tools = {end_mill(12.0f)};
  add("V-Carve", carve, 900);
  FlutingParams flutes;
  flutes.finish_depth = 2.0f;
  flutes.tool = end_mill(6.0f);
  add("Flutes", flutes, 300);

  LaserParams laser;
  laser.operation = core_types::machine::RasterEngrave{0.1f, 45.0f};
  laser.power = 60.0f;
  laser.max_power_value = 1000;
  laser.cut_speed = 3000.0f;
  laser.travel_speed = 6000.0f;
  laser.passes = 1;
  Toolpath* burn = add("Engrave", laser, 300);
  burn->laser_tabs_enabled = true;
  burn->laser_tabs_manual = {{1.0f, 2.0f}};
  if (round % 5 == 0) {
    // A laser image: its body is made again from the stored bitmap, so the
    // file carries only the note.
    LaserParams engrave = laser;
    // Copies the laser settings only; the tabs set through `burn` belong to that toolpath and
    // don't carry over.
    engrave.operation = core_types::machine::VectorEngrave{};
    Toolpath* image = add("Image", engrave, 600);
    image->laser_raster_world_bounds = std::array<float, 4>{0.0f, 0.0f, 64.0f, 64.0f};
    image->laser_raster_image = grey_image(64);
    image->laser_raster_preview = grey_image(16);
    image->laser_ui_operation = "Image";
    image->laser_image_dither = image_dither::ImageDitherMode::FloydSteinberg;
    image->laser_image_adjust = {0.1f, -0.2f, 0.5f};
  }
}

}  // namespace

Project sample_project(std::size_t scale) {
  Numbers n;
  Project project;
  project.name = "Sample";
  project.width() = 600.0f;
  project.height() = 400.0f;
  project.thickness() = 18.0f;
  // The layer lists run in parallel and each already holds an entry for the first layer, so one
  // push on each describes layer 1. The keep-out list starts empty and is therefore assigned
  // whole.
  project.layers.push_back("Engraving");
  project.layer_colors.push_back({200, 40, 40, 255});
  project.layer_visibility.push_back(true);
  project.layer_locked.push_back(false);
  project.layer_keep_out = {false, true};
  project.keep_out_clearance = 2.5f;
  project.laser_machine_id = "diode-10w";
  project.plunge_height = 2.0f;
  project.guidelines().push_back(Guideline{"centre", 300.0f, 0.0f, 300.0f, 400.0f, true});

  const mesh::storage::MeshData mesh = small_mesh();
  // Takes the undo steps of the added shapes, so they don't fill the sheets' own histories.
  UndoManager scratch;
  // Two thirds of the rounds on the active sheet, the rest on a stored one.
  auto fill = [&](bool active) {
    for (std::size_t round = 0; round < scale; ++round) {
      // With scale 6, the first pass takes rounds 0, 1, 3 and 4 and the second takes 2 and 5.
      // Numbers carries on between the passes, so the second sheet doesn't repeat the first one's
      // values.
      if ((round % 3 != 2) != active) continue;
      add_shapes(n, project.drawing(), scratch, mesh, round);
      add_groups(n, project.drawing(), round);
      add_toolpaths(n, project.toolpaths(), project.drawing().shapes().size(), round, project.toolpath_visibility());
    }
  };
  fill(true);
  // This creates the entry whether or not the toolpath exists. "Profile 0" needs a scale of at
  // least 1, and "Pocket 2" on the second sheet needs at least 3.
  project.toolpath_tool_is_imperial()["Profile 0"] = true;

  project.add_sheet();
  project.rename_sheet(0, "Front");
  project.rename_sheet(1, "Back");
  // Within this call the second sheet is the active one, so `fill` writes to it through the same
  // accessors. The first sheet is active again afterwards.
  project.with_sheet(1, [&] {
    project.width() = 500.0f;
    project.height() = 300.0f;
    project.thickness() = 12.0f;
    project.guidelines().push_back(Guideline{"edge", 0.0f, 10.0f, 500.0f, 10.0f, false});
    fill(false);
    project.toolpath_tool_is_imperial()["Pocket 2"] = true;
  });
  // As a project stands after it was opened.
  project.has_unsaved_changes = false;
  return project;
}

}  // namespace core::project_store
