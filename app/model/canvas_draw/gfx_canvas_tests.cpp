#include "app/model/canvas_draw/gfx_canvas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/persisted_luma_codec.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/stored_qr_code.hpp"

namespace app::canvas_draw {
namespace gfx_canvas_tests {

namespace d = core::drawing;
using canvas::Rect;
using core_types::units::Unit;

// A 200 × 100 material shown 400 × 200 pixels: 2 pixels a unit, so one
// pixel is 0.5 units and the outline 1 unit wide.
GfxCoordinateTransformer view_of(float width_px = 400, float height_px = 200) {
  GfxCoordinateTransformer t;
  t.canvas_rect = {0, 0, 600, 400};
  t.material_rect = {100, 100, 100 + width_px, 100 + height_px};
  t.fit_rect = t.material_rect;
  t.material_width = 200;
  t.material_height = 100;
  return t;
}

d::Shape square_shape(float cx, float cy, float size, std::uint64_t layer, std::uint64_t revision) {
  d::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = size;
  s.height = size;
  d::Shape shape("Square", layer, s);
  shape.geometry_revision = revision;
  return shape;
}

struct Scene {
  std::vector<d::Shape> shapes;
  QrCodeGroups groups;
  SceneInputs in;

  Scene() {
    in.transformer = view_of();
    in.layer_colors = {{173, 216, 230, 255}, {200, 40, 40, 255}};
    in.layer_visibility = {true, true};
    shapes.push_back(square_shape(0, 0, 10, 0, 1));
    shapes.push_back(square_shape(30, 0, 10, 1, 2));
    in.shapes = &shapes;
    in.qr_code_groups = &groups;
  }
  SceneInputs inputs() const {
    SceneInputs copy = in;
    copy.shapes = &shapes;
    copy.qr_code_groups = &groups;
    return copy;
  }
};

// Frames until the forced rebuilds of the first frame have passed.
GfxCanvas settled(const SceneInputs& in) {
  GfxCanvas canvas;
  for (int i = 0; i < 4; ++i) canvas.tessellate_shapes(in);
  return canvas;
}

SceneStats frame(GfxCanvas& canvas, const SceneInputs& in, bool* again = nullptr) {
  SceneStats stats;
  const bool more = canvas.tessellate_shapes(in, &stats);
  if (again) *again = more;
  return stats;
}

bool same_colour(const Rgba& a, const Rgba& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
  }
  return true;
}

// The vertices of one colour, or their largest x.
std::size_t count_of(const GfxCpuMesh& mesh, const Rgba& colour) {
  std::size_t n = 0;
  for (const ShapeVertex& v : mesh.joined().vertices) n += same_colour(v.color, colour) ? 1 : 0;
  return n;
}
float largest_x_of(const GfxCpuMesh& mesh, const Rgba& colour) {
  float x = -std::numeric_limits<float>::infinity();
  for (const ShapeVertex& v : mesh.joined().vertices) {
    if (same_colour(v.color, colour)) x = std::max(x, v.position[0]);
  }
  return x;
}

TEST(SceneRebuild, AChangeRebuildsOnceAndAnUnchangedFrameKeepsTheSerial) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  const std::uint64_t serial = canvas.cpu_mesh_serial;
  scene.shapes[1].geometry_revision = 9;
  EXPECT_TRUE(frame(canvas, scene.inputs()).rebuilt);
  EXPECT_EQ(canvas.cpu_mesh_serial, serial + 1);
  const auto mesh = canvas.cpu_mesh;
  bool again = true;
  EXPECT_FALSE(frame(canvas, scene.inputs(), &again).rebuilt);
  EXPECT_FALSE(again);
  EXPECT_EQ(canvas.cpu_mesh_serial, serial + 1);
  EXPECT_EQ(canvas.cpu_mesh, mesh);
}

// The scene of a drawing's shapes, given with their stamp: after each kind
// of edit the kept canvas draws what a new one draws (an edit and its undo
// and redo leave the scene as it was), and a frame with the stamp unchanged
// does not look at the shapes at all.
TEST(SceneRebuild, EveryEditOfTheDrawingIsDrawnUnderItsStamp) {
  using Edit = std::function<void(d::Drawing&, core::undo_manager::UndoManager&)>;
  struct Case {
    const char* name;
    Edit edit;
    bool redrawn;
  };
  const auto moved = [](const d::Drawing& drawing, std::size_t i, float dx) {
    d::Shape shape = drawing.shapes()[i];
    std::get<d::Square>(shape.geometry).center_x += dx;
    return shape;
  };
  const Case cases[] = {
      {"added", [](d::Drawing& dr, auto& u) { dr.add_shape(square_shape(60, 0, 5, 0, 0), u); }, true},
      {"run added", [](d::Drawing& dr, auto& u) { dr.add_shapes_as_one_step({square_shape(60, 0, 5, 1, 0)}, u); }, true},
      {"moved", [&](d::Drawing& dr, auto& u) { dr.modify_shape(1, moved(dr, 1, 7), u); }, true},
      {"removed", [](d::Drawing& dr, auto& u) { dr.remove_shape(0, u); }, true},
      {"undone", [](d::Drawing& dr, auto& u) { dr.undo_last_action(u); }, true},
      {"undone and redone",
       [](d::Drawing& dr, auto& u) {
         dr.undo_last_action(u);
         dr.redo_last_action(u);
       },
       false},
      {"layers relabelled", [](d::Drawing& dr, auto&) { dr.relabel_layers([](std::uint64_t l) { return 1 - l; }); }, true},
      {"every geometry changed",
       [](d::Drawing& dr, auto&) {
         dr.change_every_geometry([](d::ShapeGeometry& g) { std::get<d::Square>(g).width *= 2; });
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::undo_manager::UndoManager undo;
    d::Drawing drawing;
    drawing.add_shape(square_shape(0, 0, 10, 0, 0), undo);
    drawing.add_shape(square_shape(30, 0, 10, 1, 0), undo);
    drawing.modify_shape(0, moved(drawing, 0, 3), undo);
    Scene scene;
    const auto of_drawing = [&] {
      SceneInputs in = scene.inputs();
      in.shapes = &drawing.shapes();
      in.shapes_stamp = drawing.shapes_stamp();
      return in;
    };
    GfxCanvas canvas = settled(of_drawing());
    c.edit(drawing, undo);
    EXPECT_EQ(frame(canvas, of_drawing()).rebuilt, c.redrawn);
    const GfxCanvas fresh = settled(of_drawing());
    EXPECT_EQ(canvas.cpu_mesh->joined().vertices, fresh.cpu_mesh->joined().vertices);
    EXPECT_FALSE(frame(canvas, of_drawing()).rebuilt);
  }

  // Under an unchanged stamp the shapes are taken as they were.
  Scene scene;
  scene.in.shapes_stamp = 1;
  GfxCanvas canvas = settled(scene.inputs());
  scene.shapes[0].geometry_revision = 40;
  EXPECT_FALSE(frame(canvas, scene.inputs()).rebuilt);
  scene.in.shapes_stamp = 2;
  EXPECT_TRUE(frame(canvas, scene.inputs()).rebuilt);
}

// The next rebuild fills the scene's meshes again in place only when no
// frame still holds the last scene: one the GPU side holds stays as it was.
TEST(SceneRebuild, AHeldSceneStaysAsItWasWhileTheNextIsBuilt) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  SceneInputs in = scene.inputs();
  in.highlighted = {0};
  frame(canvas, in);
  const std::shared_ptr<const GfxCpuMesh> held = canvas.cpu_mesh;
  const TessellatedMesh drawn = held->joined();
  in.highlighted = {1};
  scene.shapes[0].geometry_revision = 5;
  ASSERT_TRUE(frame(canvas, in).rebuilt);
  EXPECT_EQ(held->joined(), drawn);
  EXPECT_NE(canvas.cpu_mesh->joined(), drawn);
  // Once let go, the next rebuilds show what a fresh canvas would.
  const TessellatedMesh latest = canvas.cpu_mesh->joined();
  in.highlighted = {0};
  ASSERT_TRUE(frame(canvas, in).rebuilt);
  in.highlighted = {1};
  ASSERT_TRUE(frame(canvas, in).rebuilt);
  EXPECT_EQ(canvas.cpu_mesh->joined(), latest);
}

// Two forced rebuilds ask for more frames; the third follows from the
// signature, which records whether rebuilds were forced.
TEST(SceneRebuild, ACanvasResizeRebuildsThreeTimesThenStops) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  scene.in.transformer = view_of(500, 250);
  const std::uint64_t cancel = toolpath_preview_bake_cancel().load();
  struct Expect {
    bool rebuilt;
    bool again;
  };
  const Expect expected[] = {{true, true}, {true, true}, {true, false}, {false, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    bool again = false;
    const SceneStats stats = frame(canvas, scene.inputs(), &again);
    EXPECT_EQ(stats.rebuilt, expected[i].rebuilt) << "call " << i + 1;
    EXPECT_EQ(again, expected[i].again) << "call " << i + 1;
    EXPECT_EQ(stats.view_changed, i == 0) << "call " << i + 1;
  }
  EXPECT_EQ(toolpath_preview_bake_cancel().load(), cancel + 1);
}

// Many new shapes are drawn over several frames, a budget of meshes each,
// and the last of them shows what one frame without a budget shows.
TEST(SceneRebuild, NewShapesBeyondTheBudgetWaitForTheNextFrames) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  canvas.shape_mesh_budget.meshes = 2;
  for (int i = 0; i < 5; ++i) scene.shapes.push_back(square_shape(-60.0f + 12.0f * i, 30, 8, 0, 10 + i));
  struct Expect {
    bool rebuilt;
    std::uint32_t made;
    std::size_t deferred;
    bool again;
  };
  const Expect expected[] = {{true, 2, 3, true}, {true, 2, 1, true}, {true, 1, 0, false}, {false, 0, 0, false}};
  std::size_t vertices = canvas.cpu_mesh->vertex_count();
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    bool again = false;
    const SceneStats stats = frame(canvas, scene.inputs(), &again);
    EXPECT_EQ(stats.rebuilt, expected[i].rebuilt) << "frame " << i + 1;
    EXPECT_EQ(stats.cache_misses, expected[i].made) << "frame " << i + 1;
    EXPECT_EQ(stats.shapes_deferred, expected[i].deferred) << "frame " << i + 1;
    EXPECT_EQ(again, expected[i].again) << "frame " << i + 1;
    if (expected[i].made > 0) {
      EXPECT_GT(canvas.cpu_mesh->vertex_count(), vertices) << "frame " << i + 1;
    }
    vertices = canvas.cpu_mesh->vertex_count();
  }
  const GfxCanvas whole = settled(scene.inputs());
  EXPECT_EQ(canvas.cpu_mesh->joined(), whole.cpu_mesh->joined());
}

// The frames that make waiting meshes keep the runs before the first
// waiting shape without looking at them, and past every kept mesh count
// the shapes as waiting without looking either; a kept mesh among the
// waiting shapes is still drawn. The last frame shows what one frame
// without a budget shows.
TEST(SceneRebuild, FramesOfWaitingShapesLookOnlyAtTheWaitingOnes) {
  struct Expect {
    std::uint32_t looked_up;
    std::uint32_t made;
    std::size_t waiting;
  };
  // Frame after frame as expected, ending on what one frame without a budget shows.
  auto check_frames = [](GfxCanvas& canvas, Scene& scene, std::span<const Expect> expected) {
    for (std::size_t f = 0; f < expected.size(); ++f) {
      const SceneStats stats = frame(canvas, scene.inputs());
      EXPECT_EQ(stats.cache_hits, expected[f].looked_up) << "frame " << f + 1;
      EXPECT_EQ(stats.cache_misses, expected[f].made) << "frame " << f + 1;
      EXPECT_EQ(stats.shapes_deferred, expected[f].waiting) << "frame " << f + 1;
    }
    EXPECT_EQ(canvas.cpu_mesh->joined(), settled(scene.inputs()).cpu_mesh->joined());
  };
  {
    SCOPED_TRACE("six new shapes after two kept ones");
    Scene scene;
    GfxCanvas canvas;
    canvas.shape_run_length = 2;
    for (int i = 0; i < 4; ++i) canvas.tessellate_shapes(scene.inputs());
    canvas.shape_mesh_budget.meshes = 2;
    for (int i = 0; i < 6; ++i) scene.shapes.push_back(square_shape(-60.0f + 12.0f * i, 30, 8, 0, 10 + i));
    const Expect expected[] = {{2, 2, 4}, {0, 2, 2}, {0, 2, 0}};
    check_frames(canvas, scene, expected);
  }
  {
    SCOPED_TRACE("four changed shapes before two kept ones");
    Scene scene;
    scene.shapes.clear();
    for (int i = 0; i < 6; ++i) scene.shapes.push_back(square_shape(-60.0f + 12.0f * i, 30, 8, 0, 10 + i));
    GfxCanvas canvas;
    canvas.shape_run_length = 2;
    for (int i = 0; i < 4; ++i) canvas.tessellate_shapes(scene.inputs());
    canvas.shape_mesh_budget.meshes = 2;
    for (int i = 0; i < 4; ++i) scene.shapes[i].geometry_revision += 100;
    const Expect expected[] = {{2, 2, 2}, {2, 2, 0}};
    check_frames(canvas, scene, expected);
  }
}

// Once joined, a shape's mesh is its part of its run's mesh, not a copy
// beside it; a run joined again takes the unchanged shapes from the old
// one and draws what a new canvas draws.
TEST(SceneRebuild, ShapeMeshesLieInTheMeshOfTheirRun) {
  Scene scene;
  for (int i = 0; i < 3; ++i) scene.shapes.push_back(square_shape(-60.0f + 12.0f * i, 30, 8, 0, 10 + i));
  GfxCanvas canvas;
  canvas.shape_run_length = 2;
  for (int i = 0; i < 4; ++i) canvas.tessellate_shapes(scene.inputs());
  ASSERT_EQ(canvas.shape_runs.size(), 3u);
  std::size_t vertices = 0;
  for (std::size_t i = 0; i < scene.shapes.size(); ++i) {
    const CachedShapeMesh& entry = canvas.shape_mesh_cache.at(i);
    EXPECT_EQ(entry.mesh, canvas.shape_runs[i / 2].mesh) << "shape " << i;
    vertices += entry.slice.vertex_count;
  }
  EXPECT_EQ(vertices, canvas.cpu_mesh->vertex_count());

  const std::uint64_t kept_serial = canvas.shape_mesh_cache.at(2).serial;
  scene.shapes[3].geometry_revision = 50;
  std::get<d::Square>(scene.shapes[3].geometry).width = 3;
  const SceneStats stats = frame(canvas, scene.inputs());
  EXPECT_EQ(stats.cache_misses, 1u);
  EXPECT_EQ(stats.shape_runs_joined, 1u);
  EXPECT_EQ(canvas.shape_mesh_cache.at(2).serial, kept_serial);
  EXPECT_EQ(canvas.shape_mesh_cache.at(2).mesh, canvas.shape_runs[1].mesh);
  EXPECT_EQ(canvas.cpu_mesh->joined(), settled(scene.inputs()).cpu_mesh->joined());
}

// The meshes are kept by shape index: removing shapes from the end drops
// theirs, and the count follows every drop, also of shapes never drawn.
TEST(SceneRebuild, RemovedShapesLeaveNoMeshBehind) {
  Scene scene;
  for (int i = 0; i < 4; ++i) scene.shapes.push_back(square_shape(-60.0f + 12.0f * i, 30, 8, 0, 10 + i));
  scene.in.layer_visibility = {true, false};  // shape 1 lies on a hidden layer
  GfxCanvas canvas;
  for (int i = 0; i < 4; ++i) canvas.tessellate_shapes(scene.inputs());
  ASSERT_EQ(canvas.shape_mesh_cache.size(), 5u);
  EXPECT_FALSE(canvas.shape_mesh_cache.contains(1));
  canvas.forget_shape_mesh(1);  // holds none: nothing to drop
  canvas.forget_shape_mesh(0);
  EXPECT_EQ(canvas.shape_mesh_cache.size(), 4u);

  scene.shapes.resize(3);
  canvas.tessellate_shapes(scene.inputs());
  EXPECT_EQ(canvas.shape_mesh_cache.size(), 2u) << "shape 0 made again, shape 2; shapes 3 to 5 gone";
  EXPECT_TRUE(canvas.shape_mesh_cache.contains(0));
  EXPECT_FALSE(canvas.shape_mesh_cache.contains(3));
  EXPECT_THROW((void)canvas.shape_mesh_cache.at(4), std::out_of_range);
  scene.shapes.push_back(square_shape(0, 0, 8, 0, 99));
  canvas.tessellate_shapes(scene.inputs());
  EXPECT_EQ(canvas.shape_mesh_cache.at(3).geometry_revision, 99u);
}

// Entries never move while others are added, however far on, and the
// entries dropped from the end let go of their meshes: a shape that comes
// back at a dropped index starts with an empty entry, also within the
// list its old entry lay in.
TEST(SceneRebuild, ShapeMeshEntriesStayPutAndDropCleanly) {
  constexpr std::size_t n = ShapeMeshCache::kBlockLength;
  ShapeMeshCache cache;
  CachedShapeMesh& first = cache[5];
  first.serial = 7;
  for (const std::size_t far : {n - 1, n, 3 * n + 1}) cache[far].serial = far + 100;
  EXPECT_EQ(cache.find(5), &first);
  EXPECT_EQ(first.serial, 7u);
  EXPECT_EQ(cache.size(), 4u);
  EXPECT_EQ(cache.find(2 * n), nullptr) << "an index in a list never made";

  auto mesh = std::make_shared<const TessellatedMesh>();
  const std::weak_ptr<const TessellatedMesh> watched = mesh;
  cache[n + 2].mesh = std::move(mesh);
  cache.erase_from(n + 1);
  EXPECT_TRUE(watched.expired()) << "a dropped entry's mesh is let go";
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_FALSE(cache.contains(3 * n + 1));
  EXPECT_EQ(cache.at(n).serial, n + 100);
  EXPECT_EQ(cache[n + 2].mesh, nullptr);
  EXPECT_EQ(cache[3 * n + 1].serial, 0u);
  EXPECT_EQ(cache.size(), 5u);

  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_FALSE(cache.contains(5));
}

// A rebuild that changes no shape's mesh, such as a new highlight, hands the
// shapes on as the last scene drew them, even while that scene is held.
TEST(SceneRebuild, ANewHighlightHandsTheShapesOnWithoutCopyingThem) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  const std::shared_ptr<const GfxCpuMesh> held = canvas.cpu_mesh;
  ASSERT_FALSE(held->parts.empty());
  SceneInputs in = scene.inputs();
  in.highlighted = {1};
  const SceneStats stats = frame(canvas, in);
  ASSERT_TRUE(stats.rebuilt);
  EXPECT_EQ(stats.highlighted_drawn, 1u);
  EXPECT_EQ(canvas.cpu_mesh->parts.front(), held->parts.front());
  EXPECT_EQ(stats.shape_vertices_joined, 0u);
}

// While new shapes are made over several frames, each frame joins the
// meshes it made and hands the runs it did not touch on as they were.
TEST(SceneRebuild, FramesOfNewShapesJoinOnlyWhatTheyMade) {
  Scene scene;
  GfxCanvas canvas;
  canvas.shape_run_length = 2;
  for (int i = 0; i < 4; ++i) canvas.tessellate_shapes(scene.inputs());
  const std::shared_ptr<const TessellatedMesh> first_run = canvas.cpu_mesh->parts.front();
  canvas.shape_mesh_budget.meshes = 2;
  for (int i = 0; i < 5; ++i) scene.shapes.push_back(square_shape(-60.0f + 12.0f * i, 30, 8, 0, 10 + i));
  const std::vector<std::vector<std::size_t>> made_in_frame{{2, 3}, {4, 5}, {6}};
  for (std::size_t f = 0; f < made_in_frame.size(); ++f) {
    const SceneStats stats = frame(canvas, scene.inputs());
    std::size_t made_vertices = 0;
    for (std::size_t i : made_in_frame[f]) made_vertices += canvas.shape_mesh_cache.at(i).slice.vertex_count;
    EXPECT_GT(made_vertices, 0u);
    EXPECT_EQ(stats.shape_vertices_joined, made_vertices) << "frame " << f + 1;
    EXPECT_EQ(canvas.cpu_mesh->parts.front(), first_run) << "frame " << f + 1;
  }
  const GfxCanvas whole = settled(scene.inputs());
  EXPECT_EQ(canvas.cpu_mesh->joined(), whole.cpu_mesh->joined());
}

// The triangles a scene draws, in order, each as its three vertices.
std::vector<ShapeVertex> triangles_of(const GfxCpuMesh& scene) {
  std::vector<ShapeVertex> out;
  for (const auto& part : scene.parts) {
    for (const std::uint32_t i : part->indices) out.push_back(part->vertices.at(i));
  }
  return out;
}

// Whether `scene` says it draws `before` first and then more, and does:
// the triangles of `before` lead its own, up to the place it names.
void expect_drawn_after(const GfxCpuMesh& before, std::uint64_t before_serial, const GfxCanvas& canvas,
                        const std::string& what) {
  ASSERT_TRUE(canvas.cpu_mesh_appended.has_value()) << what;
  const SceneAppended& appended = *canvas.cpu_mesh_appended;
  EXPECT_EQ(appended.after_serial, before_serial) << what;
  const GfxCpuMesh& scene = *canvas.cpu_mesh;
  ASSERT_LE(appended.part, scene.parts.size()) << what;
  std::size_t indices = appended.index;
  for (std::size_t k = 0; k < appended.part; ++k) indices += scene.parts[k]->indices.size();
  const std::vector<ShapeVertex> was = triangles_of(before);
  const std::vector<ShapeVertex> now = triangles_of(scene);
  EXPECT_EQ(was.size(), indices) << what;
  ASSERT_LE(was.size(), now.size()) << what;
  EXPECT_TRUE(std::equal(was.begin(), was.end(), now.begin())) << what;
}

// Shapes made over several frames, in short runs: each frame's scene says
// it draws the last one's and more after it, and does.
TEST(SceneRebuild, AFrameOfArrivingShapesSaysItDrawsTheLastSceneFirst) {
  Scene scene;
  for (int i = 0; i < 9; ++i) scene.shapes.push_back(square_shape(-60.0f + 12.0f * i, 30, 8, i % 2, 10 + i));
  GfxCanvas canvas;
  canvas.shape_run_length = 3;
  canvas.shape_mesh_budget.meshes = 2;
  bool more = true;
  canvas.tessellate_shapes(scene.inputs());
  EXPECT_FALSE(canvas.cpu_mesh_appended.has_value()) << "the first scene follows none";
  for (int f = 2; more; ++f) {
    ASSERT_LT(f, 12);
    const std::shared_ptr<const GfxCpuMesh> before = canvas.cpu_mesh;
    const std::uint64_t serial = canvas.cpu_mesh_serial;
    frame(canvas, scene.inputs(), &more);
    expect_drawn_after(*before, serial, canvas, "frame " + std::to_string(f));
  }
}

// Once the shapes are in, a change says it only adds when it does: a new
// highlight is drawn after every shape; any other change draws something
// else among what was drawn, or less.
TEST(SceneRebuild, OnlyAChangeThatAddsAfterEverythingSaysItAdds) {
  struct Case {
    std::string what;
    std::function<void(Scene&)> apply;
    bool adds;
  };
  const std::vector<Case> cases = {
      {"a highlight", [](Scene& s) { s.in.highlighted = {1}; }, true},
      {"a rebuild that changes nothing", [](Scene& s) { s.in.preview_key = 1; }, true},
      {"a shape moved", [](Scene& s) { s.shapes[1].geometry_revision += 1; }, false},
      {"a shape hidden", [](Scene& s) { s.in.hidden_shapes = {0}; }, false},
      {"a layer's colour", [](Scene& s) { s.in.layer_colors[0] = {10, 20, 30, 255}; }, false},
      {"a shape removed from the end", [](Scene& s) { s.shapes.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    GfxCanvas canvas = settled(scene.inputs());
    const std::shared_ptr<const GfxCpuMesh> before = canvas.cpu_mesh;
    const std::uint64_t serial = canvas.cpu_mesh_serial;
    c.apply(scene);
    ASSERT_TRUE(frame(canvas, scene.inputs()).rebuilt) << c.what;
    if (c.adds) {
      expect_drawn_after(*before, serial, canvas, c.what);
    } else {
      EXPECT_FALSE(canvas.cpu_mesh_appended.has_value()) << c.what;
    }
  }
  // Taking the highlight away again draws less.
  Scene scene;
  scene.in.highlighted = {0};
  GfxCanvas canvas = settled(scene.inputs());
  scene.in.highlighted.clear();
  frame(canvas, scene.inputs());
  EXPECT_FALSE(canvas.cpu_mesh_appended.has_value());
}

void fill_toolpath_caches(GfxCanvas& canvas) {
  canvas.toolpath_mesh_cache["Profile 1"] = {};
  canvas.laser_fill_region_cache["Laser 1"] = {};
  canvas.chunk_mesh_cache[3] = nullptr;
  canvas.chunk_segment_cache[4] = nullptr;
  canvas.font_preview_mesh_cache[5] = {};
}

TEST(SceneRebuild, AUnitSwitchDropsToolpathCachesAndKeepsShapeMeshes) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  fill_toolpath_caches(canvas);
  const auto shape_mesh = canvas.shape_mesh_cache.at(0).mesh;
  const std::uint64_t cancel = toolpath_preview_bake_cancel().load();
  scene.in.unit = Unit::Inch;
  bool again = false;
  EXPECT_TRUE(frame(canvas, scene.inputs(), &again).rebuilt);
  EXPECT_TRUE(again);
  EXPECT_TRUE(canvas.toolpath_mesh_cache.empty());
  EXPECT_TRUE(canvas.laser_fill_region_cache.empty());
  EXPECT_TRUE(canvas.chunk_mesh_cache.empty());
  EXPECT_TRUE(canvas.chunk_segment_cache.empty());
  EXPECT_EQ(canvas.font_preview_mesh_cache.size(), 1u);
  EXPECT_EQ(canvas.shape_mesh_cache.at(0).mesh, shape_mesh);
  EXPECT_EQ(toolpath_preview_bake_cancel().load(), cancel + 1);
}

TEST(SceneRebuild, ANewFontHoverRebuildsTheScene) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  scene.in.font_hover_preview = true;
  scene.in.font_hover_key = 7;
  EXPECT_TRUE(frame(canvas, scene.inputs()).rebuilt);
  EXPECT_FALSE(frame(canvas, scene.inputs()).rebuilt);
  scene.in.font_hover_key = 8;
  EXPECT_TRUE(frame(canvas, scene.inputs()).rebuilt);
}

class FontPreviewCache : public core::fonts::test::FontFixture {
 protected:
  // The scene's two squares and a text "Quarn" (index 2).
  Scene scene;
  d::Text text;

  void SetUp() override {
    FontFixture::SetUp();
    text.text = "Quarn";
    text.font_type = core::fonts::OpenSansRegular{};
    text.font_size = 10.0f;
    text.line_height = 1.0f;
    d::Shape shape("Text", 0, text);
    shape.geometry_revision = 3;
    scene.shapes.push_back(shape);
  }
  // The text drawn in `font` as its panel's picker hovers it.
  SceneInputs hovering(const core::fonts::FontType& font, std::uint64_t key) {
    d::Text live = text;
    live.font_type = font;
    scene.in.live_texts = {{2, live, font}};
    scene.in.font_hover_preview = true;
    scene.in.font_hover_key = key;
    return scene.inputs();
  }
};

TEST_F(FontPreviewCache, AHoveredFontIsLaidOutOnceAndDrawnFromTheCacheAfter) {
  GfxCanvas canvas = settled(scene.inputs());
  const std::size_t stored_vertices = canvas.shape_mesh_cache.at(2).slice.vertex_count;
  const core::fonts::FontType bold = core::fonts::OpenSansBold{};
  const core::fonts::FontType regular = core::fonts::OpenSansRegular{};

  SceneStats first = frame(canvas, hovering(bold, 1));
  EXPECT_EQ(first.cache_misses, 1u);
  ASSERT_EQ(canvas.font_preview_mesh_cache.size(), 1u);
  const std::size_t bold_vertices = canvas.font_preview_mesh_cache.begin()->second.vertices.size();
  EXPECT_NE(bold_vertices, stored_vertices) << "drawn in the hovered font";
  EXPECT_EQ(canvas.shape_mesh_cache.at(2).slice.vertex_count, stored_vertices) << "the stored mesh is kept";

  EXPECT_EQ(frame(canvas, hovering(regular, 2)).cache_misses, 1u);
  EXPECT_EQ(canvas.font_preview_mesh_cache.size(), 2u);
  // Back on the first font: every shape, the text included, from a cache.
  const SceneStats again = frame(canvas, hovering(bold, 1));
  EXPECT_TRUE(again.rebuilt);
  EXPECT_EQ(again.cache_misses, 0u);
  EXPECT_EQ(again.cache_hits, 3u);

  // A pending edit of the text makes its hovered meshes stale.
  canvas.forget_shape_mesh(2);
  EXPECT_TRUE(canvas.font_preview_mesh_cache.empty());
  EXPECT_EQ(frame(canvas, hovering(bold, 1)).cache_misses, 1u);
}

TEST_F(FontPreviewCache, AFullCacheIsEmptiedBeforeTheNextMeshIsKept) {
  GfxCanvas canvas = settled(scene.inputs());
  for (std::uint64_t k = 0; k < kFontPreviewCacheLimit; ++k) canvas.font_preview_mesh_cache[1000 + k] = {};
  frame(canvas, hovering(core::fonts::OpenSansBold{}, 1));
  EXPECT_EQ(canvas.font_preview_mesh_cache.size(), 1u);
  canvas.font_preview_mesh_cache.erase(canvas.font_preview_mesh_cache.begin());
  for (std::uint64_t k = 0; k + 1 < kFontPreviewCacheLimit; ++k) canvas.font_preview_mesh_cache[1000 + k] = {};
  frame(canvas, hovering(core::fonts::OpenSansRegular{}, 2));
  EXPECT_EQ(canvas.font_preview_mesh_cache.size(), kFontPreviewCacheLimit) << "47 kept and one more";
}

TEST(SceneRebuild, ADocumentChangeDropsEveryCache) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  fill_toolpath_caches(canvas);
  const auto shape_mesh = canvas.shape_mesh_cache.at(0).mesh;
  const std::uint64_t cancel = toolpath_preview_bake_cancel().load();
  scene.in.document_generation = 1;
  EXPECT_TRUE(frame(canvas, scene.inputs()).rebuilt);
  EXPECT_TRUE(canvas.toolpath_mesh_cache.empty());
  EXPECT_TRUE(canvas.laser_fill_region_cache.empty());
  EXPECT_TRUE(canvas.chunk_mesh_cache.empty());
  EXPECT_TRUE(canvas.chunk_segment_cache.empty());
  EXPECT_TRUE(canvas.font_preview_mesh_cache.empty());
  // The shape meshes were dropped and made afresh.
  EXPECT_NE(canvas.shape_mesh_cache.at(0).mesh, shape_mesh);
  EXPECT_EQ(toolpath_preview_bake_cancel().load(), cancel + 1);
}

TEST(SceneRebuild, TheEndOfAShapeDragForcesTwoRebuilds) {
  Scene scene;
  scene.in.shape_drag_active = true;
  GfxCanvas canvas = settled(scene.inputs());
  scene.in.shape_drag_active = false;
  for (int i = 0; i < 2; ++i) {
    bool again = false;
    EXPECT_TRUE(frame(canvas, scene.inputs(), &again).rebuilt) << i;
    EXPECT_TRUE(again) << i;
  }
  EXPECT_TRUE(frame(canvas, scene.inputs()).rebuilt);
  EXPECT_FALSE(frame(canvas, scene.inputs()).rebuilt);
}

// Removed shapes lose their cached meshes; unchanged ones are reused.
TEST(SceneRebuild, ShapeMeshesAreReusedWhileRevisionStyleAndZoomHold) {
  Scene scene;
  GfxCanvas canvas = settled(scene.inputs());
  scene.shapes[0].geometry_revision = 7;
  SceneStats stats = frame(canvas, scene.inputs());
  EXPECT_EQ(stats.cache_hits, 1u);
  EXPECT_EQ(stats.cache_misses, 1u);
  scene.in.layer_colors[1] = {10, 200, 10, 255};
  stats = frame(canvas, scene.inputs());
  EXPECT_EQ(stats.cache_hits, 1u);
  EXPECT_EQ(stats.cache_misses, 1u);
  scene.shapes.pop_back();
  frame(canvas, scene.inputs());
  EXPECT_FALSE(canvas.shape_mesh_cache.contains(1));
}

// Every input the scene draws from changes the signature, so a settled
// canvas rebuilds; an unchanged frame does not.
TEST(SceneSignature, EveryListedInputRebuildsAndNothingElseDoes) {
  using Change = std::function<void(Scene&)>;
  struct Case {
    const char* name;
    Change change;
  };
  const Case cases[] = {
      {"nothing", [](Scene&) {}},
      {"shape revision", [](Scene& s) { s.shapes[0].geometry_revision = 40; }},
      {"shape layer", [](Scene& s) { s.shapes[0].layer_index = 1; }},
      {"shape added", [](Scene& s) { s.shapes.push_back(square_shape(60, 0, 5, 0, 3)); }},
      {"layer visibility", [](Scene& s) { s.in.layer_visibility[1] = false; }},
      {"layer colour", [](Scene& s) { s.in.layer_colors[0][2] = 1; }},
      {"primary shape", [](Scene& s) { s.in.primary_shape = 0; }},
      {"selection", [](Scene& s) { s.in.highlighted = {1}; }},
      {"toolpath panel", [](Scene& s) { s.in.toolpath_panel_open = true; }},
      {"toolpath visibility", [](Scene& s) { s.in.toolpath_visibility["Profile"] = false; }},
      {"toolpath added", [](Scene& s) { s.in.toolpath_preview_keys = share_preview_keys({{"Profile", 0}}); }},
      {"current layer", [](Scene& s) { s.in.current_layer = 1; }},
      {"theme", [](Scene& s) { s.in.light_theme = true; }},
      {"unit", [](Scene& s) { s.in.unit = Unit::Inch; }},
      {"view size", [](Scene& s) { s.in.transformer = view_of(402, 200); }},
      {"transform tool", [](Scene& s) { s.in.transform_tool_active = true; }},
      {"qr placement", [](Scene& s) { s.in.qr_code_preview_rects.push_back({1, 2, 3, 4}); }},
      {"text-wrap hover", [](Scene& s) { s.in.text_wrap_host = 0; }},
      {"hidden shape", [](Scene& s) { s.in.hidden_shapes = {1}; }},
      {"preview key", [](Scene& s) { s.in.preview_key = 7; }},
      {"square draft", [](Scene& s) { s.in.drafts.square = state::SquareDraft{1, 2, 3, 4}; }},
      {"circle draft", [](Scene& s) { s.in.drafts.circle = state::CircleDraft{1, 2, 3, false}; }},
      {"ellipse draft", [](Scene& s) { s.in.drafts.ellipse = state::EllipseDraft{1, 2, 3, 4}; }},
      {"polygon draft", [](Scene& s) { s.in.drafts.polygon = state::PolygonDraft{1, 2, 3, false, 6}; }},
      {"star draft", [](Scene& s) { s.in.drafts.star = state::StarDraft{5, 1, 2, 3, 1, 0}; }},
      {"polyline draft", [](Scene& s) { s.in.drafts.polyline = std::vector<PointF32>{{1, 2}}; }},
      {"text draft", [](Scene& s) { s.in.drafts.text = state::TextDraftState{}; }},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.in.drafts.text = std::nullopt;
    GfxCanvas canvas = settled(scene.inputs());
    c.change(scene);
    EXPECT_EQ(frame(canvas, scene.inputs()).rebuilt, std::string(c.name) != "nothing") << c.name;
  }

  // Each field of a present draft counts, not only its presence.
  struct DraftField {
    const char* name;
    Change change;
  };
  const DraftField fields[] = {
      {"square x", [](Scene& s) { s.in.drafts.square->center_x = 9; }},
      {"square y", [](Scene& s) { s.in.drafts.square->center_y = 9; }},
      {"square width", [](Scene& s) { s.in.drafts.square->width = 9; }},
      {"square height", [](Scene& s) { s.in.drafts.square->height = 9; }},
      {"circle radius", [](Scene& s) { s.in.drafts.circle->radius = 9; }},
      {"circle diameter", [](Scene& s) { s.in.drafts.circle->use_diameter = true; }},
      {"ellipse rx", [](Scene& s) { s.in.drafts.ellipse->radius_x = 9; }},
      {"ellipse ry", [](Scene& s) { s.in.drafts.ellipse->radius_y = 9; }},
      {"polygon sides", [](Scene& s) { s.in.drafts.polygon->sides = 7; }},
      {"polygon radius", [](Scene& s) { s.in.drafts.polygon->radius = 9; }},
      {"star points", [](Scene& s) { s.in.drafts.star->points = 6; }},
      {"star inner", [](Scene& s) { s.in.drafts.star->inner_radius = 2; }},
      {"star rotation", [](Scene& s) { s.in.drafts.star->rotation = 10; }},
      {"polyline point", [](Scene& s) { (*s.in.drafts.polyline)[0].x = 5; }},
      {"polyline middle point", [](Scene& s) { (*s.in.drafts.polyline)[1].y = 5; }},
      {"text", [](Scene& s) { s.in.drafts.text->text = "B"; }},
      {"text shown", [](Scene& s) { s.in.drafts.text->anchored = false; }},
      {"text size", [](Scene& s) { s.in.drafts.text->size = 12; }},
      {"text spacing", [](Scene& s) { s.in.drafts.text->letter_spacing = 1; }},
      {"text line height", [](Scene& s) { s.in.drafts.text->line_height = 2; }},
      {"text anchor", [](Scene& s) { s.in.drafts.text->anchor.x = 3; }},
      {"text font", [](Scene& s) { s.in.drafts.text->font = core::fonts::OpenSansBold{}; }},
  };
  for (const DraftField& f : fields) {
    Scene scene;
    scene.in.drafts.square = state::SquareDraft{1, 2, 3, 4};
    scene.in.drafts.circle = state::CircleDraft{1, 2, 3, false};
    scene.in.drafts.ellipse = state::EllipseDraft{1, 2, 3, 4};
    scene.in.drafts.polygon = state::PolygonDraft{1, 2, 3, false, 6};
    scene.in.drafts.star = state::StarDraft{5, 1, 2, 3, 1, 0};
    scene.in.drafts.polyline = std::vector<PointF32>{{1, 2}, {3, 4}, {5, 6}};
    state::TextDraftState text;
    text.text = "A";
    text.anchored = true;
    text.size = 10;
    scene.in.drafts.text = text;
    GfxCanvas canvas = settled(scene.inputs());
    f.change(scene);
    EXPECT_TRUE(frame(canvas, scene.inputs()).rebuilt) << f.name;
  }
}

// The signature takes the preview keys' digest rather than the keys: any
// other name or key rebuilds, the same keys handed in a new set do not.
TEST(SceneSignature, ThePreviewKeysCountByTheirContent) {
  using Keys = std::map<std::string, std::uint64_t>;
  const Keys kept = {{"Pocket", 7}, {"Profile", 9}};
  struct Case {
    const char* name;
    Keys keys;
    bool rebuilds;
  };
  const Case cases[] = {
      {"the same keys in a new set", kept, false},
      {"a key changed", {{"Pocket", 7}, {"Profile", 10}}, true},
      {"the keys swapped between names", {{"Pocket", 9}, {"Profile", 7}}, true},
      {"a toolpath renamed", {{"Pocket", 7}, {"Profile 2", 9}}, true},
      {"a toolpath removed", {{"Pocket", 7}}, true},
      {"every toolpath removed", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.in.toolpath_preview_keys = share_preview_keys(kept);
    GfxCanvas canvas = settled(scene.inputs());
    scene.in.toolpath_preview_keys = share_preview_keys(c.keys);
    EXPECT_EQ(frame(canvas, scene.inputs()).rebuilt, c.rebuilds);
  }
}

// A picture and a laser image toolpath over it, which the scene draws in
// the toolpath's tones; the preview keys are made as the canvas makes them.
struct ImageScene {
  core::project_store::Project project;
  toolpath_model::ToolpathMap toolpaths;
  SceneInputs in;

  ImageScene() {
    d::RasterImage image;
    image.min_x = 10;
    image.min_y = 10;
    image.width = 20;
    image.height = 10;
    project.drawing().add_shape(d::Shape("Picture", 0, image), project.undo_manager());
    toolpath_model::Toolpath t = toolpath_model::Toolpath::new_laser("Image 1", "Image");
    t.shape_indices = {0};
    t.laser_raster_image = core::project_store::PersistedLaserLuma(2, 1, {60, 200});
    toolpaths.insert_or_assign(t.name, t);
    in.transformer = view_of();
    in.layer_colors = {{173, 216, 230, 255}};
    in.layer_visibility = {true};
    in.shapes = &project.drawing().shapes();
    in.project = &project;
    in.toolpaths = &toolpaths;
    in.toolpath_visibility[t.name] = true;
  }
  SceneInputs inputs() {
    in.toolpath_preview_keys = share_preview_keys(toolpath_preview_keys(toolpaths, project));
    return in;
  }
};

std::vector<Rgba> colours_of(const GfxCanvas& canvas) {
  std::vector<Rgba> out;
  for (const ShapeVertex& v : canvas.cpu_mesh->joined().vertices) out.push_back(v.color);
  return out;
}

// A kept scene is the scene drawn afresh after a change of the image's
// tones (an undo that puts the old ones back, say).
TEST(SceneContent, ALaserImageIsDrawnAgainInItsNewTones) {
  const std::vector<std::pair<const char*, std::function<void(toolpath_model::Toolpath&)>>> changes = {
      {"gamma", [](toolpath_model::Toolpath& t) { t.laser_image_gamma = 3.0f; }},
      {"invert", [](toolpath_model::Toolpath& t) { t.laser_image_invert = !t.laser_image_invert; }},
      {"dither",
       [](toolpath_model::Toolpath& t) { t.laser_image_dither = core::image_dither::ImageDitherMode::Threshold; }},
      {"white threshold", [](toolpath_model::Toolpath& t) { t.laser_image_white_threshold = 0.9f; }},
      {"brightness", [](toolpath_model::Toolpath& t) { t.laser_image_adjust.brightness = 40.0f; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    ImageScene scene;
    // The threshold case starts from the dithered picture.
    if (std::string(name) == "white threshold") {
      scene.toolpaths.at("Image 1").laser_image_dither = core::image_dither::ImageDitherMode::Threshold;
    }
    GfxCanvas canvas = settled(scene.inputs());
    const std::vector<Rgba> before = colours_of(canvas);
    change(scene.toolpaths.at("Image 1"));
    const SceneInputs changed = scene.inputs();
    EXPECT_TRUE(frame(canvas, changed).rebuilt);
    const GfxCanvas fresh = settled(changed);
    ASSERT_NE(colours_of(fresh), before) << "the change should show";
    EXPECT_EQ(colours_of(canvas), colours_of(fresh));
  }
}

TEST(SceneContent, AHiddenLayerIsNeitherDrawnNorHighlightedAndAnUnlistedLayerShows) {
  Scene scene;
  scene.shapes = {square_shape(0, 0, 10, 1, 1)};
  scene.in.layer_visibility = {true, false};
  scene.in.highlighted = {0};
  GfxCanvas canvas;
  frame(canvas, scene.inputs());
  ASSERT_NE(canvas.cpu_mesh, nullptr);
  EXPECT_EQ(canvas.cpu_mesh->vertex_count(), 0u);

  // Layer 5 has neither a visibility entry nor a colour: shown, in the
  // default layer colour of the theme.
  scene.shapes = {square_shape(0, 0, 10, 5, 1)};
  for (const bool light : {false, true}) {
    scene.in.light_theme = light;
    frame(canvas, scene.inputs());
    const LayerColor c = default_layer_color(light);
    const Rgba expected{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
    EXPECT_GT(count_of(*canvas.cpu_mesh, expected), 0u) << light;
  }
}

TEST(SceneContent, APreviewReplacesTheShapesItHidesInTheirLayersColour) {
  Scene scene;
  const Rgba layer1{200 / 255.0f, 40 / 255.0f, 40 / 255.0f, 1.0f};
  GfxCanvas canvas;
  frame(canvas, scene.inputs());
  EXPECT_FLOAT_EQ(largest_x_of(*canvas.cpu_mesh, layer1), 35.5f);  // the second square's right edge
  scene.in.hidden_shapes = {1};
  scene.in.preview_geometry = {d::Circle{.center_x = 30, .center_y = 0, .radius = 20}};
  scene.in.preview_key = 1;
  frame(canvas, scene.inputs());
  EXPECT_NEAR(largest_x_of(*canvas.cpu_mesh, layer1), 50.5f, 0.1f);  // the circle, not the square
  scene.in.preview_geometry.clear();
  scene.in.preview_key = 2;
  frame(canvas, scene.inputs());
  EXPECT_EQ(count_of(*canvas.cpu_mesh, layer1), 0u);  // hidden, and nothing drawn instead
}

TEST(SceneContent, ASquareDraftShowsAGhostFromTheSmallestDraftedSize) {
  for (const float width : {0.04f, 0.05f}) {
    Scene scene;
    scene.shapes.clear();
    scene.in.current_layer = 1;
    scene.in.drafts.square = state::SquareDraft{0, 0, width, 1};
    GfxCanvas canvas;
    frame(canvas, scene.inputs());
    const Rgba ghost{200 / 255.0f, 40 / 255.0f, 40 / 255.0f, 180 / 255.0f};
    EXPECT_EQ(count_of(*canvas.cpu_mesh, ghost) > 0, width >= 0.05f) << width;
    EXPECT_EQ(canvas.cpu_mesh->vertex_count(), count_of(*canvas.cpu_mesh, ghost)) << width;
  }
}

TEST(SceneContent, AStarDraftShowsAGhostOfItsOutline) {
  struct Case {
    float outer_radius;
    bool shown;
  };
  for (const Case c : {Case{0.04f, false}, Case{10.0f, true}}) {
    Scene scene;
    scene.shapes.clear();
    scene.in.current_layer = 1;
    scene.in.drafts.star = state::StarDraft{5, 0, 0, c.outer_radius, 0.5f, 0};
    GfxCanvas canvas;
    frame(canvas, scene.inputs());
    const Rgba ghost{200 / 255.0f, 40 / 255.0f, 40 / 255.0f, 180 / 255.0f};
    EXPECT_EQ(count_of(*canvas.cpu_mesh, ghost) > 0, c.shown) << c.outer_radius;
    EXPECT_EQ(canvas.cpu_mesh->vertex_count(), count_of(*canvas.cpu_mesh, ghost)) << c.outer_radius;
  }
}

// The ghosts are kept between rebuilds; after each change to what they are
// made from the scene equals one made afresh. Every change alters the
// scene, so ghosts kept from before would fail the case. The current layer
// is one without a colour of its own, so the theme's stands in.
TEST(SceneContent, KeptGhostsEqualFreshOnesAfterEveryChangeToTheirMaking) {
  struct Case {
    const char* name;
    std::function<void(SceneInputs&)> change;
  };
  const Case cases[] = {
      {"a draft moved", [](SceneInputs& in) { in.drafts.square->center_x += 3.0f; }},
      {"a draft added", [](SceneInputs& in) { in.drafts.circle = state::CircleDraft{5, 5, 4, false}; }},
      {"a placement added", [](SceneInputs& in) { in.qr_code_preview_rects.push_back({-20, 0, 6, 6}); }},
      {"a placement moved", [](SceneInputs& in) { in.qr_code_preview_rects[0][0] = 45.0f; }},
      {"another current layer", [](SceneInputs& in) { in.current_layer = 1; }},
      {"the other theme", [](SceneInputs& in) { in.light_theme = !in.light_theme; }},
      {"zoomed", [](SceneInputs& in) { in.transformer = view_of(1600, 800); }},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.in.current_layer = 5;
    scene.in.drafts.square = state::SquareDraft{0, 0, 8, 6};
    scene.in.qr_code_preview_rects = {{40, 20, 10, 10}};
    GfxCanvas canvas = settled(scene.inputs());
    const TessellatedMesh before = canvas.cpu_mesh->joined();
    c.change(scene.in);
    for (int i = 0; i < 4; ++i) frame(canvas, scene.inputs());
    const TessellatedMesh made = settled(scene.inputs()).cpu_mesh->joined();
    EXPECT_NE(made, before) << c.name << ": the change alters nothing";
    EXPECT_EQ(canvas.cpu_mesh->joined(), made) << c.name;
  }
}

// Squares 1 unit wide every 10 units along x: the highlight reaches shape
// 2047 and no further.
TEST(SceneContent, OnlyThe2048LowestSelectedIndicesAreHighlighted) {
  Scene scene;
  scene.shapes.clear();
  for (std::size_t i = 0; i < 3000; ++i) scene.shapes.push_back(square_shape(10.0f * i, 0, 1, 0, i + 1));
  for (std::size_t i = 3000; i-- > 0;) scene.in.highlighted.push_back(i);
  scene.in.highlighted.push_back(5);  // a repeat does not take a place
  GfxCanvas canvas;
  const SceneStats stats = frame(canvas, scene.inputs());
  EXPECT_EQ(stats.highlighted_drawn, 2048u);
  const float reach = largest_x_of(*canvas.cpu_mesh, selection_blue(false));
  EXPECT_GT(reach, 10.0f * 2047);
  EXPECT_LT(reach, 10.0f * 2047 + 5);
}

// One pixel is 0.5 units: the core line reaches 0.5 beyond the edge, the
// halo 3.5 times as far, in the theme's halo alpha.
TEST(SceneContent, TheHaloIsThreeAndAHalfTimesTheCoreInTheThemesAlpha) {
  for (const bool light : {false, true}) {
    Scene scene;
    scene.shapes = {square_shape(0, 0, 10, 0, 1)};
    scene.in.highlighted = {0};
    scene.in.light_theme = light;
    GfxCanvas canvas;
    frame(canvas, scene.inputs());
    Rgba halo = selection_blue(light);
    halo[3] = light ? 0.22f : 0.30f;
    const float core_reach = largest_x_of(*canvas.cpu_mesh, selection_blue(light)) - 5.0f;
    const float halo_reach = largest_x_of(*canvas.cpu_mesh, halo) - 5.0f;
    ASSERT_GT(core_reach, 0.0f) << light;
    EXPECT_NEAR(halo_reach / core_reach, 3.5f, 0.01f) << light;
  }
  EXPECT_FLOAT_EQ(halo_alpha(false), 0.30f);
}

d::Shape text_shape(std::string text) {
  d::Text g;
  g.text = std::move(text);
  g.font_size = 10;
  g.line_height = 1.2f;
  g.alignment = d::TextAlignment::Center;
  d::Shape shape("Text", 0, g);
  shape.geometry_revision = 1;
  return shape;
}

float largest_x(const GfxCpuMesh& mesh) {
  float x = -std::numeric_limits<float>::infinity();
  for (const ShapeVertex& v : mesh.joined().vertices) x = std::max(x, v.position[0]);
  return x;
}

// The view of view_of() shows x in [-150, 150]; a long text is drawn out to
// half a view past that (300) and no further, until the view leaves that
// box. A text wholly inside is drawn whole and does not follow the view.
TEST(SceneContent, ALongTextIsDrawnAroundTheViewAndFollowsItPastHalfAView) {
  Scene scene;
  scene.shapes = {text_shape(std::string(100, 'M'))};  // about 1,000 units wide, centred on 0
  GfxCanvas canvas = settled(scene.inputs());
  ASSERT_TRUE(canvas.cpu_mesh);
  EXPECT_GT(largest_x(*canvas.cpu_mesh), 250.0f);
  EXPECT_LT(largest_x(*canvas.cpu_mesh), 320.0f);

  // 100 pixels are 50 units: still inside the drawn box.
  scene.in.transformer.offset = {-100, 0};
  EXPECT_FALSE(frame(canvas, scene.inputs()).rebuilt);

  // 400 pixels are 200 units: the view reaches 350, past it.
  scene.in.transformer.offset = {-400, 0};
  const SceneStats moved = frame(canvas, scene.inputs());
  EXPECT_TRUE(moved.rebuilt);
  EXPECT_EQ(moved.cache_misses, 1u);
  EXPECT_GT(largest_x(*canvas.cpu_mesh), 450.0f);
  EXPECT_FALSE(frame(canvas, scene.inputs()).rebuilt);

  // Selected, its highlight is cut to the same box.
  scene.in.highlighted = {0};
  frame(canvas, scene.inputs());
  const float drawn_to = largest_x(*canvas.cpu_mesh);
  EXPECT_GT(drawn_to, 450.0f);
  EXPECT_LT(drawn_to, 520.0f);

  scene.shapes = {text_shape("Short")};
  scene.shapes[0].geometry_revision = 2;
  scene.in.highlighted.clear();
  frame(canvas, scene.inputs());
  ASSERT_TRUE(canvas.shape_mesh_cache.contains(0));
  EXPECT_EQ(canvas.shape_mesh_cache.drawn_box(0), nullptr);
  scene.in.transformer.offset = {-4000, 0};
  EXPECT_FALSE(frame(canvas, scene.inputs()).rebuilt) << "a whole text does not follow the view";
}

d::Shape qr_shape() {
  d::Region region;
  // Nine separate modules: outlined one by one they would give nine rings.
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      d::RegionComponent module;
      const float x0 = 2.0f * x;
      const float y0 = 2.0f * y;
      module.exterior = {{x0, y0}, {x0 + 1, y0}, {x0 + 1, y0 + 1}, {x0, y0 + 1}, {x0, y0}};
      region.components.push_back(module);
    }
  }
  d::Shape shape("QR", 0, region);
  shape.vector_group_id = 4;
  shape.geometry_revision = 1;
  return shape;
}

TEST(SceneContent, ASelectedQrCodeGetsOneRectangleAndNoneUnderTheTransformTool) {
  Scene scene;
  scene.shapes = {qr_shape()};
  scene.groups[4] = core::qr_code::StoredQrCode{};
  scene.in.highlighted = {0};
  GfxCanvas canvas;
  frame(canvas, scene.inputs());
  ShapeTessellator t;
  t.set_view({2, 2}, 1.0f, 1);
  const TessellatedMesh box = t.tessellate_square(2.5f, 2.5f, 5, 5, 0, selection_blue(false), true);
  EXPECT_EQ(count_of(*canvas.cpu_mesh, selection_blue(false)), box.vertices.size());

  scene.in.transform_tool_active = true;
  frame(canvas, scene.inputs());
  EXPECT_EQ(count_of(*canvas.cpu_mesh, selection_blue(false)), 0u);
}

TEST(SceneContent, A3dModelShowsItsFootprintOnlyWhenSelected) {
  d::Model3d model;
  model.model->center = {10, 10};
  model.model->size = {8, 4, 2};
  Scene scene;
  scene.shapes = {d::Shape("Model", 0, model)};
  GfxCanvas canvas;
  frame(canvas, scene.inputs());
  EXPECT_EQ(canvas.cpu_mesh->vertex_count(), 0u);
  scene.in.highlighted = {0};
  frame(canvas, scene.inputs());
  EXPECT_GT(count_of(*canvas.cpu_mesh, selection_blue(false)), 0u);
}

// A material size that is not finite and above 0 gives no scene, and the
// canvas recovers once the size is usable again.
TEST(SceneContent, NoViewMeansNoScene) {
  for (const float size : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Scene scene;
    GfxCanvas canvas = settled(scene.inputs());
    scene.in.transformer.material_width = size;
    bool again = true;
    frame(canvas, scene.inputs(), &again);
    EXPECT_EQ(canvas.cpu_mesh, nullptr) << size;
    EXPECT_FALSE(again) << size;
    EXPECT_FALSE(canvas.zoom_level && (*canvas.zoom_level < -1000 || *canvas.zoom_level > 1000)) << size;
    scene.in.transformer.material_width = 200;
    frame(canvas, scene.inputs());
    ASSERT_NE(canvas.cpu_mesh, nullptr) << size;
    EXPECT_NE(canvas.cpu_mesh->vertex_count(), 0u) << size;
  }
}

// The level moves only 6 % past a power of two.
TEST(ZoomLevel, ChangesOnlyPastTheHysteresis) {
  struct Case {
    double scale;
    std::optional<std::int32_t> previous;
    std::int32_t level;
  };
  const Case cases[] = {
      {3.0, std::nullopt, 1}, {4.1, 1, 1}, {4.25, 1, 2}, {3.9, 2, 2}, {3.7, 2, 1}, {0.5, std::nullopt, -1},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt, -40},
  };
  for (const Case& c : cases) EXPECT_EQ(zoom_level_for_scale(c.scale, c.previous), c.level) << c.scale;
}

// The open toolpath panel's shapes win, even when it has none; then the
// canvas selection; then the primary shape.
TEST(SceneHighlight, PanelShapesThenCanvasSelectionThenThePrimaryShape) {
  using List = std::vector<std::size_t>;
  struct Case {
    const char* name;
    bool panel_open;
    List panel;
    List canvas;
    std::optional<std::size_t> primary;
    List expected;
  };
  const Case cases[] = {
      {"panel", true, {4, 2}, {1}, 7, {4, 2}},
      {"panel without shapes", true, {}, {1}, 7, {}},
      {"canvas selection", false, {4}, {1, 3}, 7, {1, 3}},
      {"primary shape", false, {4}, {}, 7, {7}},
      {"nothing", false, {4}, {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene_highlight(c.panel_open, c.panel, c.canvas, c.primary), c.expected) << c.name;
  }
}

TEST(CanvasProfile, OnlyAnEmptyOrZeroValueLeavesTimingOff) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {" 0 ", false}, {"\t0\n", false},
                        {"00", true},     {"false", true}, {"1", true}, {" yes", true}};
  for (const Case& c : cases) EXPECT_EQ(profile_switch_from(c.value), c.on) << (c.value ? c.value : "unset");
}

}  // namespace gfx_canvas_tests
}  // namespace app::canvas_draw
