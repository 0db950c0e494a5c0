// The toolpath layers of the scene rebuild: laser fills under the shapes,
// the rest over them, made on this thread or baked in the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/canvas_draw/preview_meshes.hpp"
#include "app/model/canvas_draw/toolpath_preview_bake.hpp"
#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "app/model/slots/transform_state.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::canvas_draw {
namespace scene_toolpaths_tests {

namespace ps = core::project_store;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;
using core_types::units::Unit;

class FakeService : public PreviewService {
 public:
  int calls = 0;
  int key_calls = 0;
  std::uint64_t key = 7;
  // Bodies of named toolpaths, each under the key plus its revision here;
  // the others share one body.
  std::map<std::string, std::pair<std::string, std::uint64_t>> bodies;
  // When set, bodies wait for it, so a bake is surely still running.
  std::shared_future<void> gate;
  std::uint64_t preview_key(const Toolpath& t, const ps::Project&) override {
    ++key_calls;
    const auto it = bodies.find(t.name);
    return it == bodies.end() ? key : key + 1000 * it->second.second;
  }
  generation_service::Body canvas_preview(const Toolpath& t, const ps::Project&) override {
    ++calls;
    if (gate.valid()) gate.wait();
    const auto it = bodies.find(t.name);
    return std::make_shared<const std::string>(it == bodies.end() ? "G0 X0 Y0\nG1 X20 Y0\nG1 X20 Y20\n"
                                                                  : it->second.first);
  }
  bool is_vbit_pair_roughing(const Toolpath&, const ps::Project&) override { return false; }
  std::string vcarve_left_out_lines(const Toolpath&, const ps::Project&) override { return {}; }
};

struct SceneWithToolpaths {
  ps::Project project;
  ToolpathMap store;
  FakeService service;
  SceneInputs in;

  SceneWithToolpaths() {
    project.drawing().add_shape(core::drawing::testing::square(10.0f, 10.0f, 20.0f), project.undo_manager());
    in.transformer.canvas_rect = {0, 0, 200, 200};
    in.transformer.material_rect = in.transformer.canvas_rect;
    in.transformer.fit_rect = in.transformer.canvas_rect;
    in.transformer.material_width = 100;
    in.transformer.material_height = 100;
    in.layer_visibility = {true};
    in.project = &project;
    in.toolpaths = &store;
    in.preview_service = &service;
  }
  SceneInputs inputs() {
    SceneInputs copy = in;
    copy.shapes = &project.drawing().shapes();
    copy.toolpath_preview_keys = share_preview_keys(toolpath_preview_keys(store, project, &service));
    return copy;
  }
  Toolpath& add(Toolpath t) {
    t.shape_indices = {0};
    const std::string name = t.name;
    return store.insert_or_assign(name, std::move(t)).first.value();
  }
};

// The index of the first vertex of the colour, or the vertex count.
std::size_t first_of(const TessellatedMesh& mesh, const Rgba& colour) {
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    if (mesh.vertices[i].color == colour) return i;
  }
  return mesh.vertices.size();
}

// The scene's inputs carry every toolpath's preview key; a rebuild looks
// them up instead of making them again, and draws the same.
TEST(SceneToolpaths, ARebuildTakesThePreviewKeysFromItsInputs) {
  SceneWithToolpaths s;
  s.add(Toolpath::new_for_unit("Profile", Unit::Millimeter));
  Toolpath fill = Toolpath::new_laser("Fill", "Fill");
  fill.power = 100.0f;
  s.add(fill);
  GfxCanvas canvas;
  for (int i = 0; i < 3; ++i) canvas.tessellate_shapes(s.inputs());
  const TessellatedMesh before = canvas.cpu_mesh->joined();
  s.in.highlighted = {0};
  const SceneInputs next = s.inputs();
  s.service.key_calls = 0;
  SceneStats stats;
  canvas.tessellate_shapes(next, &stats);
  ASSERT_TRUE(stats.rebuilt);
  EXPECT_EQ(stats.toolpaths_drawn, 2u);
  EXPECT_EQ(s.service.key_calls, 0);
  // A key that moved still makes the preview again.
  s.service.bodies["Profile"] = {"G0 X0 Y0\nG1 X30 Y0\n", 1};
  const SceneInputs moved = s.inputs();
  const int made = s.service.calls;
  canvas.tessellate_shapes(moved, &stats);
  EXPECT_GT(s.service.calls, made);
  EXPECT_NE(canvas.cpu_mesh->joined(), before);
}

TEST(SceneToolpaths, FillsGoUnderTheShapesAndTheRestOver) {
  SceneWithToolpaths s;
  s.add(Toolpath::new_for_unit("Profile", Unit::Millimeter));
  Toolpath fill = Toolpath::new_laser("Fill", "Fill");
  fill.laser_raster_angle = 30.0f;
  fill.power = 100.0f;
  s.add(fill);
  GfxCanvas canvas;
  // The first two rebuilds are forced (a new view and unit): previews come
  // from the caches, which are empty; the third makes them.
  SceneStats stats;
  for (int i = 0; i < 2; ++i) {
    canvas.tessellate_shapes(s.inputs(), &stats);
    EXPECT_TRUE(stats.previews_deferred);
    EXPECT_EQ(stats.toolpaths_drawn, 0u);
  }
  canvas.tessellate_shapes(s.inputs(), &stats);
  EXPECT_FALSE(stats.previews_deferred);
  ASSERT_TRUE(canvas.cpu_mesh);
  EXPECT_EQ(stats.toolpaths_drawn, 2u);
  const TessellatedMesh mesh = canvas.cpu_mesh->joined();
  const std::size_t fill_at = first_of(mesh, toolpath_preview_color(fill));
  const std::size_t profile_at = first_of(mesh, kMillingPreviewColor);
  const std::size_t arrow_at = first_of(mesh, kArrowheadColor);
  ASSERT_LT(fill_at, mesh.vertices.size());
  ASSERT_LT(profile_at, mesh.vertices.size());
  ASSERT_LT(arrow_at, mesh.vertices.size());
  EXPECT_EQ(fill_at, 0u);
  // The shape outline lies between the fill and the profile.
  std::size_t shape_vertices = 0;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Rgba& c = mesh.vertices[i].color;
    if (c != toolpath_preview_color(fill) && c != kMillingPreviewColor && c != kArrowheadColor) {
      ++shape_vertices;
      EXPECT_LT(i, profile_at);
    }
  }
  EXPECT_GT(shape_vertices, 0u);
}

// The scene hands the cached previews on as parts of its own: the fill,
// the shapes, the other toolpaths in name order, then the highlight. A
// toolpath whose body changed shows its new mesh, never the old one.
TEST(SceneToolpaths, CachedPreviewsAreDrawnInTheirPlaceAndNeverStale) {
  SceneWithToolpaths s;
  s.service.bodies["Beta"] = {"G0 X0 Y0\nG1 X40 Y0\nG1 X40 Y30\n", 1};
  s.service.bodies["Alpha"] = {"G0 X5 Y5\nG1 X15 Y5\n", 1};
  s.add(Toolpath::new_for_unit("Beta", Unit::Millimeter));
  s.add(Toolpath::new_for_unit("Alpha", Unit::Millimeter));
  Toolpath fill = Toolpath::new_laser("Fill", "Fill");
  fill.laser_raster_angle = 30.0f;
  s.add(fill);
  s.in.highlighted = {0};
  GfxCanvas canvas;
  for (int i = 0; i < 3; ++i) canvas.tessellate_shapes(s.inputs());
  const auto& cache = canvas.toolpath_mesh_cache;
  ASSERT_TRUE(canvas.cpu_mesh);
  const auto& parts = canvas.cpu_mesh->parts;
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0], cache.at("Fill").mesh);
  // The shapes' own mesh, without previews or highlight; the highlight last.
  EXPECT_EQ(first_of(*parts[1], kMillingPreviewColor), parts[1]->vertices.size());
  EXPECT_EQ(first_of(*parts[1], selection_blue(false)), parts[1]->vertices.size());
  EXPECT_EQ(parts[2], cache.at("Alpha").mesh);
  EXPECT_EQ(parts[3], cache.at("Beta").mesh);
  EXPECT_LT(first_of(*parts[4], selection_blue(false)), parts[4]->vertices.size());

  // Beta's body changes: the next scene holds its new mesh in its place.
  const std::shared_ptr<const TessellatedMesh> old_beta = parts[3];
  s.service.bodies["Beta"] = {"G0 X0 Y0\nG1 X60 Y0\n", 2};
  canvas.tessellate_shapes(s.inputs());
  const auto& next = canvas.cpu_mesh->parts;
  ASSERT_EQ(next.size(), 5u);
  EXPECT_EQ(next[2], cache.at("Alpha").mesh);
  EXPECT_EQ(next[3], cache.at("Beta").mesh);
  EXPECT_NE(next[3], old_beta);
  float reach = 0.0f;
  for (const ShapeVertex& v : canvas.cpu_mesh->joined().vertices) reach = std::max(reach, v.position[0]);
  EXPECT_GT(reach, 59.0f) << "the new Beta is drawn";
}

TEST(SceneToolpaths, AHoveredFontKeepsThePreviewsAsTheyAre) {
  SceneWithToolpaths s;
  s.add(Toolpath::new_for_unit("Profile", Unit::Millimeter));
  GfxCanvas canvas;
  for (int i = 0; i < 3; ++i) canvas.tessellate_shapes(s.inputs());
  ASSERT_EQ(s.service.calls, 1);
  const TessellatedMesh drawn = canvas.cpu_mesh->joined();
  // The toolpath changed, but while a font is hovered its old mesh shows.
  s.service.key = 8;
  s.in.font_hover_preview = true;
  SceneStats hovered;
  canvas.tessellate_shapes(s.inputs(), &hovered);
  EXPECT_TRUE(hovered.rebuilt);
  EXPECT_TRUE(hovered.previews_deferred);
  EXPECT_EQ(hovered.toolpaths_drawn, 1u);
  EXPECT_EQ(s.service.calls, 1);
  EXPECT_EQ(canvas.cpu_mesh->joined(), drawn);
  s.in.font_hover_preview = false;
  s.in.highlighted = {0};  // anything that rebuilds
  canvas.tessellate_shapes(s.inputs());
  EXPECT_EQ(s.service.calls, 2);
}

TEST(SceneToolpaths, HeavyPreviewsAreBakedWhileTheSceneDrawsWhatItHas) {
  join_toolpath_preview_bake();
  SceneWithToolpaths s;
  Toolpath& pocket = s.add(Toolpath::new_for_unit("Pocket", Unit::Millimeter));
  pocket.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  pocket.tool.name = "6 mm end mill";
  ui_memory::UiMemory memory;
  s.in.bake_slot = toolpath_preview_bake_result_slot(memory);
  std::promise<void> release;
  s.service.gate = release.get_future().share();
  GfxCanvas canvas;
  for (int i = 0; i < 2; ++i) canvas.tessellate_shapes(s.inputs());  // forced
  SceneStats first;
  const bool again = canvas.tessellate_shapes(s.inputs(), &first);
  EXPECT_TRUE(first.bake_started);
  EXPECT_TRUE(first.previews_deferred);
  EXPECT_EQ(first.toolpaths_drawn, 0u);  // never drawn: nothing yet
  EXPECT_TRUE(again) << "a running bake asks for another frame";
  release.set_value();
  join_toolpath_preview_bake();
  EXPECT_EQ(s.service.calls, 1);
  // The next frames take the result and draw it without generating.
  SceneStats taken;
  canvas.tessellate_shapes(s.inputs(), &taken);
  EXPECT_TRUE(taken.bake_taken);
  EXPECT_TRUE(taken.rebuilt);
  for (int i = 0; i < 4; ++i) canvas.tessellate_shapes(s.inputs());
  SceneStats settled;
  canvas.tessellate_shapes(s.inputs(), &settled);
  EXPECT_EQ(s.service.calls, 1);
  ASSERT_TRUE(canvas.cpu_mesh);
  EXPECT_LT(first_of(canvas.cpu_mesh->joined(), kMillingPreviewColor), canvas.cpu_mesh->vertex_count());
  EXPECT_FALSE(settled.bake_started);

  // While shapes are dragged no bake starts.
  s.in.shape_drag_active = true;
  canvas.toolpath_mesh_cache.clear();
  canvas.scene_signature = kNoSignature;
  SceneStats dragging;
  canvas.tessellate_shapes(s.inputs(), &dragging);
  EXPECT_FALSE(dragging.bake_started);
  join_toolpath_preview_bake();
}

// The smallest x of the QR fill's dark cells in the scene.
float qr_cells_left(const GfxCpuMesh& mesh) {
  float left = std::numeric_limits<float>::infinity();
  for (const ShapeVertex& v : mesh.joined().vertices) {
    if (v.color[0] == 0.0f && std::fabs(v.color[3] - 0.92f) < 1e-6f) left = std::min(left, v.position[0]);
  }
  return left;
}

TEST(SceneToolpaths, WhileTheTransformToolTurnsAQrCodeItsFillPreviewWaits) {
  SceneWithToolpaths s;
  core::qr_code::StoredQrCode code;
  code.payload = "hello";
  code.total_size_mm = 10.0f;
  auto geometry = core::qr_code::rebuild_qr_region_geometry(code, 50.0f, 50.0f, 10.0f, 0.0f);
  ASSERT_TRUE(geometry.ok()) << geometry.message();
  core::drawing::Shape qr("QR", 0, std::move(geometry).value());
  qr.vector_group_id = 7;
  core::drawing::Drawing& drawing = s.project.drawing();
  drawing.add_shape(std::move(qr), s.project.undo_manager());
  drawing.qr_code_groups[7] = code;
  s.add(Toolpath::new_laser("QR fill", "Fill")).shape_indices = {1};
  GfxCanvas canvas;
  for (int i = 0; i < 3; ++i) canvas.tessellate_shapes(s.inputs());
  const float left = qr_cells_left(*canvas.cpu_mesh);
  ASSERT_TRUE(std::isfinite(left));

  // The code as the drag leaves it, 20 to the right; its preview key moves on.
  drawing.modify_shape(1, drawing.shapes()[1].offset(20, 0), s.project.undo_manager());
  s.service.key = 8;
  canvas::transform_tool::TransformState tool;
  tool.active = true;
  tool.active_handle = canvas::transform_tool::TransformHandle::Rotate;
  s.in.shape_drag_active = true;
  take_transform_tool_state(s.in, tool);
  canvas.tessellate_shapes(s.inputs());
  EXPECT_FLOAT_EQ(qr_cells_left(*canvas.cpu_mesh), left) << "the cached cells, during the turn";

  tool.active_handle = canvas::transform_tool::TransformHandle::Move;
  take_transform_tool_state(s.in, tool);
  s.in.highlighted = {1};  // anything that rebuilds
  canvas.tessellate_shapes(s.inputs());
  EXPECT_NEAR(qr_cells_left(*canvas.cpu_mesh), left + 20.0f, 1e-3) << "any other drag redraws them";
}

TEST(SceneToolpaths, TheSceneTakesTheTransformToolOnlyWhileItIsOn) {
  canvas::transform_tool::TransformState tool;
  tool.active_handle = canvas::transform_tool::TransformHandle::Rotate;
  tool.qr_live_scale = 1.5f;
  SceneInputs in;
  take_transform_tool_state(in, tool);
  EXPECT_FALSE(in.transform_tool_active);
  EXPECT_FALSE(in.transform_rotate_dragged);
  EXPECT_FALSE(in.transform_qr_live_scale);
  tool.active = true;
  take_transform_tool_state(in, tool);
  EXPECT_TRUE(in.transform_tool_active);
  EXPECT_TRUE(in.transform_rotate_dragged);
  EXPECT_EQ(in.transform_qr_live_scale, 1.5f);
}

}  // namespace scene_toolpaths_tests
}  // namespace app::canvas_draw
