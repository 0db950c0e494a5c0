#include "app/model/canvas_draw/toolpath_preview_pass.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/saving/export_issues.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::canvas_draw {
namespace toolpath_preview_pass_tests {

namespace ps = core::project_store;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;
using core_types::units::Unit;
using ProfileType = core::gcode::tool_compensation::ProfileType;

// A service that hands out bodies set per toolpath name and counts what is
// asked of it.
class FakeService : public PreviewService {
 public:
  std::map<std::string, std::string> bodies;
  std::map<std::string, std::uint64_t> keys;
  std::vector<std::string> generated;  // names, in order asked
  std::uint64_t preview_key(const Toolpath& t, const ps::Project&) override {
    const auto it = keys.find(t.name);
    return it == keys.end() ? 1 : it->second;
  }
  generation_service::Body canvas_preview(const Toolpath& t, const ps::Project&) override {
    generated.push_back(t.name);
    const auto it = bodies.find(t.name);
    return std::make_shared<const std::string>(it == bodies.end() ? std::string{} : it->second);
  }
  bool is_vbit_pair_roughing(const Toolpath&, const ps::Project&) override { return false; }
  std::map<std::string, std::string> left_out;  // V-carves' lines by name
  std::vector<std::string> planned;             // V-carves, in order asked
  std::string vcarve_left_out_lines(const Toolpath& t, const ps::Project&) override {
    planned.push_back(t.name);
    const auto it = left_out.find(t.name);
    return it == left_out.end() ? std::string{} : it->second;
  }
};

canvas::GfxCoordinateTransformer view() {
  canvas::GfxCoordinateTransformer t;
  t.canvas_rect = {0, 0, 200, 200};
  t.material_rect = t.canvas_rect;
  t.fit_rect = t.canvas_rect;
  t.material_width = 100;
  t.material_height = 100;
  return t;
}

std::string pocket_body(float second_start_x, const char* extra_rapid, const char* note);

const std::string kProfileBody = "G0 X0 Y0\nG1 Z-1\nG1 X20 Y0\nG1 X20 Y20\nG1 X0 Y20\nG1 X0 Y0\nG0 Z5\n";

struct Pass {
  ps::Project project;
  FakeService service;
  GfxCanvas canvas;
  ToolpathMap store;
  PreviewPassInputs in;

  Pass() {
    project.drawing().add_shape(core::drawing::testing::square(10.0f, 10.0f, 20.0f), project.undo_manager());
    in.project = &project;
    in.transformer = view();
    in.service = &service;
    in.zoom_bucket = 600;
  }
  Toolpath& add(std::string name, std::string body = kProfileBody) {
    Toolpath t = Toolpath::new_for_unit(name, Unit::Millimeter);
    t.shape_indices = {0};
    service.bodies[name] = std::move(body);
    return store.insert_or_assign(name, std::move(t)).first.value();
  }
  std::size_t run(TessellatedMesh* mesh = nullptr, PreviewPassStats* stats = nullptr) {
    TessellatedMesh scratch;
    return tessellate_toolpaths_inner_sorted(canvas, toolpaths_sorted_by_name(store), in, mesh ? *mesh : scratch, stats);
  }
};

TEST(ToolpathPreviewPass, ToolpathsAreDrawnInNameOrder) {
  Pass p;
  p.add("Beta");
  p.add("Alpha");
  EXPECT_EQ(p.run(), 2u);
  EXPECT_EQ(p.service.generated, (std::vector<std::string>{"Alpha", "Beta"}));
  const auto sorted = toolpaths_sorted_by_name(p.store);
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].name, "Alpha");
}

TEST(ToolpathPreviewPass, AWarmPassHandsOnTheCachedMeshesThemselves) {
  Pass p;
  p.add("Beta", "G0 X0 Y0\nG1 Z-1\nG1 X40 Y0\nG1 X40 Y30\n");
  p.add("Alpha");
  Toolpath& pocket = p.add("Gamma", pocket_body(0, "", ""));
  pocket.profile_type = ProfileType::Pocket;
  // What the scene holds before the pass: the previews go after it.
  TessellatedMesh drawn;
  drawn.vertices.resize(3);
  drawn.indices = {0, 1, 2};
  const TessellatedMesh before = drawn;
  ASSERT_EQ(p.run(&drawn), 3u);

  PreviewMeshes meshes;
  PreviewPassStats stats;
  EXPECT_EQ(collect_toolpath_previews_sorted(p.canvas, toolpaths_sorted_by_name(p.store), p.in, meshes, &stats), 3u);
  EXPECT_EQ(stats.generated, 0u);
  const auto& cache = p.canvas.toolpath_mesh_cache;
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(meshes[0].get(), cache.at("Alpha").mesh.get());
  EXPECT_EQ(meshes[1].get(), cache.at("Beta").mesh.get());
  EXPECT_EQ(meshes[2].get(), cache.at("Gamma").mesh.get());
  // Copied one after another behind what was there, they are the picture
  // the appending pass drew.
  TessellatedMesh again = before;
  for (const auto& mesh : meshes) again.append(*mesh);
  EXPECT_EQ(again, drawn);
}

TEST(ToolpathPreviewPass, LaserFillsAreTintedByPowerAndDrawnInLayerZeroOnly) {
  Pass p;
  Toolpath fill = Toolpath::new_laser("Fill", "Fill");
  fill.shape_indices = {0};
  fill.power = 50.0f;
  fill.laser_raster_angle = 45.0f;  // not a QR bitmap
  p.store.insert_or_assign("Fill", fill);
  p.service.bodies["Fill"] = kProfileBody;
  const Rgba tint = toolpath_preview_color(fill);
  EXPECT_FLOAT_EQ(tint[0], 97.5f / 255.0f);
  EXPECT_FLOAT_EQ(tint[1], 120.0f / 255.0f);
  EXPECT_FLOAT_EQ(tint[2], 147.0f / 255.0f);
  EXPECT_EQ(tint[3], 1.0f);

  p.in.layer = 1;
  TessellatedMesh layer1;
  EXPECT_EQ(p.run(&layer1), 0u);
  EXPECT_TRUE(layer1.empty());
  p.in.layer = 0;
  TessellatedMesh layer0;
  EXPECT_EQ(p.run(&layer0), 1u);
  ASSERT_FALSE(layer0.vertices.empty());
  // A laser toolpath has no arrowheads: every vertex is the tint.
  for (const ShapeVertex& v : layer0.vertices) EXPECT_EQ(v.color, tint);
  // A milling toolpath in layer 0 draws nothing.
  p.add("Mill");
  TessellatedMesh again;
  p.run(&again);
  EXPECT_EQ(again, layer0);
}

TEST(ToolpathPreviewPass, CacheEntriesFollowVisibilitySelectionKindAndNames) {
  Pass p;
  p.add("Hidden");
  p.add("Carve");
  p.add("Loose");
  p.add("Old");
  ASSERT_EQ(p.run(), 4u);
  ASSERT_EQ(p.canvas.toolpath_mesh_cache.size(), 4u);

  p.in.toolpath_visibility["Hidden"] = false;
  p.store.at("Carve").machining = toolpath_model::Machining::vcarve;
  p.store.at("Carve").shape_indices.clear();
  p.store.at("Loose").shape_indices.clear();
  Toolpath renamed = p.store.at("Old");
  renamed.name = "New";
  p.store.erase("Old");
  p.store.insert_or_assign("New", renamed);
  p.service.bodies["New"] = kProfileBody;
  p.service.generated.clear();

  TessellatedMesh mesh;
  EXPECT_EQ(p.run(&mesh), 1u);  // only "New"
  EXPECT_EQ(p.service.generated, (std::vector<std::string>{"New"}));
  const auto& cache = p.canvas.toolpath_mesh_cache;
  EXPECT_TRUE(cache.contains("Hidden"));   // kept for when it is shown again
  EXPECT_FALSE(cache.contains("Carve"));   // a V-carve has no canvas preview
  EXPECT_TRUE(cache.contains("Loose"));    // no shapes: skipped, entry kept
  EXPECT_FALSE(cache.contains("Old"));     // renamed away
  EXPECT_TRUE(cache.contains("New"));

  // Shown again, the hidden one comes from its entry without generating.
  p.in.toolpath_visibility["Hidden"] = true;
  p.service.generated.clear();
  EXPECT_EQ(p.run(), 2u);
  EXPECT_TRUE(p.service.generated.empty());
}

TEST(ToolpathPreviewPass, EntriesAreReusedWhileTheirStampsMatch) {
  Pass p;
  p.add("A");
  TessellatedMesh first;
  p.run(&first);
  ASSERT_EQ(p.service.generated.size(), 1u);
  // Same key and zoom: the cached mesh.
  TessellatedMesh second;
  p.run(&second);
  EXPECT_EQ(p.service.generated.size(), 1u);
  EXPECT_EQ(second, first);
  // Another zoom bucket: redrawn from the kept segments, not generated.
  p.in.transformer.material_rect = {0, 0, 400, 400};
  p.in.zoom_bucket = 601;
  TessellatedMesh zoomed;
  p.run(&zoomed);
  EXPECT_EQ(p.service.generated.size(), 1u);
  EXPECT_NE(zoomed, first);
  EXPECT_EQ(p.canvas.toolpath_mesh_cache.at("A").zoom_bucket, 601u);
  // A failed generation (empty body) draws nothing and leaves no entry.
  p.service.keys["A"] = 2;
  p.service.bodies["A"] = "";
  EXPECT_EQ(p.run(), 0u);
  EXPECT_FALSE(p.canvas.toolpath_mesh_cache.contains("A"));
}

TEST(ToolpathPreviewPass, ReuseFlagShowsTheOldMeshUntilItClears) {
  Pass p;
  p.add("A");
  TessellatedMesh old_mesh;
  p.run(&old_mesh);
  p.service.keys["A"] = 2;
  p.service.bodies["A"] = "G0 X0 Y0\nG1 X50 Y0\n";
  p.in.reuse_cached_previews = true;
  TessellatedMesh during;
  p.run(&during);
  EXPECT_EQ(during, old_mesh);
  EXPECT_EQ(p.service.generated.size(), 1u);
  p.in.reuse_cached_previews = false;
  TessellatedMesh after;
  p.run(&after);
  EXPECT_EQ(p.service.generated.size(), 2u);
  EXPECT_NE(after, old_mesh);
}

// A pocket body of three sections.
std::string pocket_body(float second_start_x, const char* extra_rapid, const char* note) {
  std::string body;
  for (int k = 0; k < 3; ++k) {
    const float y = 30.0f * k;
    const float start = k == 1 ? second_start_x : 0.0f;
    body += "(Pocket clearing - zigzag clearing " + std::to_string(k) + ")\n";
    body += std::string(note) + "\n";
    body += "G0 Z5\n" + std::string(extra_rapid) + "\n";
    body += "G0 X" + std::to_string(start) + " Y" + std::to_string(y) + "\nG0 Z1\n";
    body += "G1 Z-1 F100\nG1 X20 Y" + std::to_string(y) + "\nG1 X20 Y" + std::to_string(y + 10) + "\n";
  }
  return body;
}

TEST(ToolpathPreviewPass, PocketsAreCachedPerSectionOverWhatTheSectionDraws) {
  Pass p;
  Toolpath& t = p.add("Pocket", pocket_body(0, "G0 X50 Y50", "(first)"));
  t.profile_type = ProfileType::Pocket;
  EXPECT_EQ(split_pocket_chunks(pocket_body(0, "", "")).size(), 3u);
  PreviewPassStats stats;
  TessellatedMesh first;
  ASSERT_EQ(p.run(&first, &stats), 1u);
  EXPECT_EQ(stats.chunk_meshes_made, 3u);
  EXPECT_EQ(p.canvas.chunk_mesh_cache.size(), 3u);

  // Other rapids in between and other notes: all three sections reused.
  p.service.keys["Pocket"] = 2;
  p.service.bodies["Pocket"] = pocket_body(0, "G0 X70 Y10", "(second)");
  TessellatedMesh second;
  p.run(&second, &stats);
  EXPECT_EQ(stats.generated, 1u);
  EXPECT_EQ(stats.chunk_meshes_reused, 3u);
  EXPECT_EQ(stats.chunk_meshes_made, 0u);
  EXPECT_EQ(second, first);

  // The middle section's cut starts elsewhere: that section is made again.
  p.service.keys["Pocket"] = 3;
  p.service.bodies["Pocket"] = pocket_body(5, "G0 X70 Y10", "(second)");
  TessellatedMesh third;
  p.run(&third, &stats);
  EXPECT_EQ(stats.chunk_meshes_reused, 2u);
  EXPECT_EQ(stats.chunk_meshes_made, 1u);
  EXPECT_NE(third, first);
}

TEST(ToolpathPreviewPass, ChunkKeysTakeRunStartsLevelsAndMarkers) {
  // The rapid between the two cuts is short, so the level holds.
  const std::string base = "G0 X0 Y0\n(Level 1)\nG1 X5 Y0\nG0 Z5\nG0 X5.5 Y0\nG1 X12 Y0\n";
  const std::uint64_t key = pocket_chunk_content_key(base);
  struct Case {
    const char* what;
    std::string text;
    bool same;
  };
  const std::vector<Case> cases = {
      {"rapids that end where they began",
       "G0 X0 Y0\nG0 X0.5 Y0\nG0 X0 Y0\n(Level 1)\nG1 X5 Y0\nG0 Z9\nG0 X5.5 Y0\nG1 X12 Y0\n", true},
      {"a plain note", "(hello)\n" + base, true},
      {"blank lines and blanks", "\n  G0 X0 Y0\n(Level 1)\nG1 X5 Y0\n\nG0 Z5\nG0 X5.5 Y0  \nG1 X12 Y0\n", true},
      {"a run starting elsewhere", "G0 X0 Y0\n(Level 1)\nG1 X5 Y0\nG0 Z5\nG0 X5.8 Y0\nG1 X12 Y0\n", false},
      {"a run starting at an unknown point", "(Level 1)\nG1 X5 Y0\nG0 Z5\nG0 X5.5 Y0\nG1 X12 Y0\n", false},
      {"another level", "G0 X0 Y0\n(Level 2)\nG1 X5 Y0\nG0 Z5\nG0 X5.5 Y0\nG1 X12 Y0\n", false},
      {"a hole", "G0 X0 Y0\n(Level 1 Hole)\nG1 X5 Y0\nG0 Z5\nG0 X5.5 Y0\nG1 X12 Y0\n", false},
      {"a long rapid that ends the level",
       "G0 X0 Y0\n(Level 1)\nG1 X5 Y0\nG0 Z5\nG0 X50 Y0\nG0 X5.5 Y0\nG1 X12 Y0\n", false},
      {"a mirroring marker", "(Circle pocket)\n" + base, false},
      {"another cut", "G0 X0 Y0\n(Level 1)\nG1 X6 Y0\nG0 Z5\nG0 X5.5 Y0\nG1 X12 Y0\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pocket_chunk_content_key(c.text) == key, c.same) << c.what;
}

TEST(ToolpathPreviewPass, QrFillsAreDrawnFromTheirBitmap) {
  Pass p;
  core::qr_code::StoredQrCode code;
  code.payload = "hello";
  code.ecc = core::qr_code::QrEcLevel::Low;
  code.total_size_mm = 10.0f;
  auto geometry = core::qr_code::rebuild_qr_region_geometry(code, 50.0f, 50.0f, 10.0f, 0.0f);
  ASSERT_TRUE(geometry.ok()) << geometry.message();
  core::drawing::Shape qr("QR", 0, std::move(geometry).value());
  qr.vector_group_id = 7;
  p.project.drawing().add_shape(std::move(qr), p.project.undo_manager());
  p.project.drawing().qr_code_groups[7] = code;
  Toolpath fill = Toolpath::new_laser("QR fill", "Fill");
  fill.shape_indices = {1};
  p.store.insert_or_assign("QR fill", fill);
  p.in.layer = 0;
  TessellatedMesh out;
  ASSERT_EQ(p.run(&out), 1u);
  EXPECT_TRUE(p.service.generated.empty());  // no body asked for
  ASSERT_FALSE(out.vertices.empty());
  // Only the dark modules have cells.
  for (const ShapeVertex& v : out.vertices) {
    EXPECT_EQ(v.color[0], 0.0f);
    EXPECT_NEAR(v.color[3], 0.92f, 1e-6f);
  }
  const CachedToolpathMesh& entry = p.canvas.toolpath_mesh_cache.at("QR fill");
  EXPECT_EQ(entry.arrows, 2u);
  const auto mesh = entry.mesh;
  // The next pass takes the entry as it is.
  TessellatedMesh again;
  ASSERT_EQ(p.run(&again), 1u);
  EXPECT_EQ(again, out);
  EXPECT_EQ(p.canvas.toolpath_mesh_cache.at("QR fill").mesh, mesh);
  // Turned off the grid, the fill is previewed from its body instead.
  p.store.at("QR fill").laser_raster_angle = 30.0f;
  p.service.bodies["QR fill"] = kProfileBody;
  ASSERT_EQ(p.run(), 1u);
  EXPECT_EQ(p.service.generated, (std::vector<std::string>{"QR fill"}));
}

// A body's lines for one shape a writer left out, as the writers put them.
std::string skipped(const std::string& shape) {
  return "(Profile skipped \xE2\x80\x94 tool too large for this circle)\n(Warning: Shape \"" + shape +
         "\" skipped: tool too large for this circle.)\n";
}
std::string skipped_message(const std::string& toolpath, const std::string& shape) {
  return "Toolpath \"" + toolpath + "\": Shape \"" + shape + "\" skipped: tool too large for this circle.";
}

TEST(ToolpathPreviewWarnings, FollowTheBodiesTheStoreAndVisibility) {
  Pass p;
  Toolpath& carve = p.add("Carve");
  carve.machining = toolpath_model::Machining::vcarve;
  p.service.left_out["Carve"] = skipped("Flat");
  p.add("Cut", kProfileBody + skipped("Dot"));
  // Every shape left out: nothing to draw, and only the warning to show.
  p.add("Nothing", skipped("Speck"));
  p.add("Clean");
  EXPECT_EQ(p.run(), 2u);
  EXPECT_FALSE(p.canvas.toolpath_mesh_cache.contains("Nothing"));
  const std::vector<std::string> all{skipped_message("Carve", "Flat"), skipped_message("Cut", "Dot"),
                                     skipped_message("Nothing", "Speck")};
  EXPECT_EQ(shown_toolpath_warnings(p.canvas, p.store, {}), all);

  // Hidden: not shown, yet kept for when it is shown again. An unchanged
  // key does not plan the V-carve again.
  EXPECT_EQ(shown_toolpath_warnings(p.canvas, p.store, {{"Cut", false}}),
            (std::vector<std::string>{all[0], all[2]}));
  p.run();
  EXPECT_EQ(p.service.planned, (std::vector<std::string>{"Carve"}));
  EXPECT_EQ(shown_toolpath_warnings(p.canvas, p.store, {}), all);

  // Fixed shapes give new keys and bodies without the lines.
  p.service.keys["Nothing"] = 2;
  p.service.bodies["Nothing"] = kProfileBody;
  p.service.keys["Carve"] = 2;
  p.service.left_out.erase("Carve");
  p.run();
  EXPECT_EQ(shown_toolpath_warnings(p.canvas, p.store, {}), (std::vector<std::string>{all[1]}));

  // A removed toolpath shows nothing at once, and its entry goes with the
  // next pass; so do the warnings of one without shapes, or whose body
  // failed.
  p.store.erase("Cut");
  EXPECT_TRUE(shown_toolpath_warnings(p.canvas, p.store, {}).empty());
  p.service.bodies["Nothing"] = skipped("Speck");
  p.service.keys["Nothing"] = 3;
  p.run();
  EXPECT_FALSE(p.canvas.toolpath_warning_cache.contains("Cut"));
  EXPECT_EQ(shown_toolpath_warnings(p.canvas, p.store, {}), (std::vector<std::string>{all[2]}));
  p.store.at("Nothing").shape_indices.clear();
  p.run();
  EXPECT_TRUE(shown_toolpath_warnings(p.canvas, p.store, {}).empty());
  p.store.at("Nothing").shape_indices = {0};
  p.run();
  ASSERT_EQ(shown_toolpath_warnings(p.canvas, p.store, {}).size(), 1u);
  p.service.keys["Nothing"] = 4;
  p.service.bodies["Nothing"] = "";
  p.run();
  EXPECT_TRUE(shown_toolpath_warnings(p.canvas, p.store, {}).empty());
}

// The real generators behind the pass: what the canvas shows for a
// toolpath is what the save report says of its body.
struct RealPass {
  ps::Project project;
  GfxCanvas canvas;
  ToolpathMap store;
  PreviewPassInputs in;

  RealPass() {
    in.project = &project;
    in.transformer = view();
    in.zoom_bucket = 600;
  }
  std::size_t add_shape(core::drawing::Shape shape, std::string name) {
    shape.name = std::move(name);
    project.drawing().add_shape(std::move(shape), project.undo_manager());
    return project.drawing().shapes().size() - 1;
  }
  Toolpath& add(Toolpath t, std::vector<std::uint64_t> shapes) {
    t.shape_indices = std::move(shapes);
    const std::string name = t.name;
    return store.insert_or_assign(name, std::move(t)).first.value();
  }
  std::vector<std::string> shown() {
    TessellatedMesh scratch;
    tessellate_toolpaths_inner_sorted(canvas, toolpaths_sorted_by_name(store), in, scratch);
    return shown_toolpath_warnings(canvas, store, {});
  }
  // What saving the toolpath reports of its body.
  std::vector<std::string> save_report(const Toolpath& t) {
    return core::gcode::format_toolpaths_for_saving::body_warning_messages(
        t.name, *generation_service::generate_toolpath_raw_cached(t, project));
  }
};

Toolpath cnc(std::string name, ProfileType type) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), Unit::Millimeter);
  t.profile_type = type;
  t.tool.diameter = 6.0f;
  t.tool.step_over = 2.4f;
  t.tool.step_down = 3.0f;
  t.start_depth = 0.0f;
  t.finish_depth = 2.0f;
  return t;
}

TEST(ToolpathPreviewWarnings, NameTheShapesTheGeneratorsLeaveOut) {
  using core::drawing::testing::circle;
  using core::drawing::testing::rectangle;
  using core::drawing::testing::square;
  struct Case {
    const char* what;
    Toolpath toolpath;
    core::drawing::Shape bad;  // left out
    core::drawing::Shape good;  // what it is fixed into
  };
  Toolpath carve = Toolpath::new_vcarve_for_unit("Carve", Unit::Millimeter);
  const Case cases[] = {
      {"a profile inside a circle narrower than the tool", cnc("Inside", ProfileType::Inside), circle(50, 50, 1.0f),
       circle(50, 50, 20.0f)},
      {"a pocket of a circle narrower than the tool", cnc("Pocket", ProfileType::Pocket), circle(50, 50, 2.0f),
       circle(50, 50, 20.0f)},
      {"a V-carve of a rectangle without height", carve, rectangle(50, 50, 30, 0.0f), rectangle(50, 50, 30, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RealPass p;
    const std::size_t kept = p.add_shape(square(20, 20, 20), "Kept");
    const std::size_t bad = p.add_shape(c.bad, "Bad");
    const Toolpath& t = p.add(c.toolpath, {kept, bad});
    const std::vector<std::string> shown = p.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("Toolpath \"" + t.name + "\": Shape \"Bad\" skipped: ")) << shown[0];
    EXPECT_EQ(shown, p.save_report(t));

    // Alone, the shape leaves nothing to draw; it is still named.
    p.store.at(t.name).shape_indices = {bad};
    ASSERT_EQ(p.shown().size(), 1u) << p.shown().front();

    // Fixed, the warning goes; so it does with the toolpath.
    core::drawing::Shape fixed = c.good;
    fixed.name = "Bad";
    ASSERT_TRUE(p.project.drawing().modify_shape(bad, fixed, p.project.undo_manager()));
    EXPECT_EQ(p.shown(), std::vector<std::string>{});
    core::drawing::Shape broken = c.bad;
    broken.name = "Bad";
    ASSERT_TRUE(p.project.drawing().modify_shape(bad, broken, p.project.undo_manager()));
    ASSERT_EQ(p.shown().size(), 1u);
    p.store.erase(t.name);
    EXPECT_EQ(p.shown(), std::vector<std::string>{});
    EXPECT_TRUE(p.canvas.toolpath_warning_cache.empty());
  }
}

}  // namespace toolpath_preview_pass_tests
}  // namespace app::canvas_draw
