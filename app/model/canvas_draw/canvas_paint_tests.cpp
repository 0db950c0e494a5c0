#include "app/model/canvas_draw/canvas_paint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/canvas_draw/gpu_chunks.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas_draw {
namespace canvas_paint_tests {

// Records what the paint steps ask of the GPU.
struct RecordingGpu : CanvasGpu {
  int uploads = 0;
  int uniform_writes = 0;
  int draws = 0;
  int pictures = 0;
  int pictures_over = 0;
  int shows = 0;
  bool picture_fits = true;
  std::optional<ChunkPosition> drawn_over_from;
  // A part of the scene split over chunks: no place within it is known.
  std::optional<std::size_t> split_part;
  std::vector<std::uint32_t> counts;
  std::array<std::uint8_t, 80> last_block{};

  // The parts held since the last upload and what they held then, as the
  // GL side keeps them: a part held again keeps what it had, one without
  // vertices that was not held has nothing.
  std::vector<std::shared_ptr<const TessellatedMesh>> held;
  std::vector<TessellatedMesh> contents;
  std::uint32_t parts_missing = 0;

  bool update_buffers(const GfxCpuMesh& scene) override {
    ++uploads;
    std::vector<TessellatedMesh> now;
    bool whole = true;
    for (const auto& part : scene.parts) {
      const auto found = std::find(held.begin(), held.end(), part);
      if (found != held.end()) {
        now.push_back(contents[static_cast<std::size_t>(found - held.begin())]);
      } else {
        if (part->empty()) whole = false;
        now.push_back(*part);
      }
    }
    if (!whole) ++parts_missing;
    contents = std::move(now);
    counts.clear();
    for (const TessellatedMesh& part : contents) counts.push_back(static_cast<std::uint32_t>(part.indices.size()));
    held = scene.parts;
    return whole;
  }
  void write_uniforms(const std::array<std::uint8_t, 80>& block) override {
    ++uniform_writes;
    last_block = block;
  }
  std::vector<std::uint32_t> chunk_index_counts() const override { return counts; }
  void draw_chunks() override { ++draws; }
  bool draw_picture(const PixelRect&) override {
    if (!picture_fits) return false;
    ++pictures;
    return true;
  }
  bool draw_over_picture(const PixelRect&, ChunkPosition from) override {
    if (!picture_fits) return false;
    ++pictures_over;
    drawn_over_from = from;
    return true;
  }
  std::optional<ChunkPosition> chunk_position(std::size_t part, std::uint32_t index) const override {
    if (part > counts.size() || (index != 0 && (part == counts.size() || split_part == part))) return std::nullopt;
    return ChunkPosition{static_cast<std::uint32_t>(part), index};
  }
  void show_picture() override { ++shows; }
};

GfxCanvasCallback callback_with_serial(std::uint64_t serial) {
  auto part = std::make_shared<TessellatedMesh>();
  part->vertices.resize(3);
  part->indices = {0, 1, 2};
  auto mesh = std::make_shared<GfxCpuMesh>();
  mesh->add(part);
  GfxCanvasCallback cb;
  cb.cpu_mesh = mesh;
  cb.cpu_mesh_serial = serial;
  cb.viewport_size = {640, 480};
  return cb;
}

TEST(CanvasPaint, ASecondFrameWithTheSameSerialUploadsNothing) {
  CallbackResources resources;
  auto gpu = std::make_unique<RecordingGpu>();
  RecordingGpu* seen = gpu.get();
  initialize_gfx_resources(resources, std::move(gpu));
  std::ostringstream first;
  std::ostringstream second;
  prepare_canvas_paint(callback_with_serial(1), resources, &first);
  prepare_canvas_paint(callback_with_serial(1), resources, &second);
  EXPECT_EQ(seen->uploads, 1);
  EXPECT_EQ(seen->uniform_writes, 2);
  EXPECT_EQ(first.str().rfind("[canvas] gfx prepare: upload_buffers=", 0), 0u) << first.str();
  EXPECT_NE(first.str().find("ms (cpu_mesh_serial=1) verts=3 idx=3\n"), std::string::npos) << first.str();
  EXPECT_EQ(second.str().rfind("[canvas] gfx prepare: upload_buffers=0.000ms (skipped; cpu_mesh_serial=1) verts=3 idx=3\n"
                               "[canvas] gfx prepare: uniforms=",
                               0),
            0u)
      << second.str();
  EXPECT_NE(first.str().find("[canvas] gfx prepare: uniforms="), std::string::npos);
  prepare_canvas_paint(callback_with_serial(2), resources, nullptr);
  EXPECT_EQ(seen->uploads, 2);
}

// The scene's meshes go up in their order, each whole, and a new scene
// replaces everything the last one uploaded.
TEST(CanvasPaint, TheScenesMeshesAreUploadedInTheirOrder) {
  CallbackResources resources;
  auto gpu = std::make_unique<RecordingGpu>();
  RecordingGpu* seen = gpu.get();
  initialize_gfx_resources(resources, std::move(gpu));
  auto mesh_of = [](std::size_t triangles) {
    auto part = std::make_shared<TessellatedMesh>();
    part->vertices.resize(3);
    for (std::size_t t = 0; t < triangles; ++t) part->indices.insert(part->indices.end(), {0, 1, 2});
    return part;
  };
  GfxCanvasCallback cb = callback_with_serial(5);
  auto scene = std::make_shared<GfxCpuMesh>();
  for (std::size_t n : {2, 1, 3}) scene->add(mesh_of(n));
  scene->add(std::make_shared<TessellatedMesh>());  // empty: never a part
  cb.cpu_mesh = scene;
  std::ostringstream profile;
  prepare_canvas_paint(cb, resources, &profile);
  EXPECT_EQ(seen->counts, (std::vector<std::uint32_t>{6, 3, 9}));
  EXPECT_NE(profile.str().find("verts=9 idx=18\n"), std::string::npos) << profile.str();
  prepare_canvas_paint(callback_with_serial(6), resources, nullptr);
  EXPECT_EQ(seen->counts, (std::vector<std::uint32_t>{3}));
}

// A second set-up replaces the first; its serial starts again from 0, so
// the next frame uploads even with the serial the old one had.
TEST(CanvasPaint, ASecondInitialisationLeavesOneFreshResource) {
  CallbackResources resources;
  initialize_gfx_resources(resources, std::make_unique<RecordingGpu>());
  prepare_canvas_paint(callback_with_serial(4), resources, nullptr);
  ASSERT_EQ(resources.canvas->uploaded_serial, 4u);
  auto gpu = std::make_unique<RecordingGpu>();
  RecordingGpu* fresh = gpu.get();
  initialize_gfx_resources(resources, std::move(gpu));
  EXPECT_EQ(resources.canvas->gpu.get(), fresh);
  EXPECT_EQ(resources.canvas->uploaded_serial, 0u);
  prepare_canvas_paint(callback_with_serial(4), resources, nullptr);
  EXPECT_EQ(fresh->uploads, 1);
}

TEST(CanvasPaint, NothingIsDrawnWithoutResourcesOrWithOnlyEmptyChunks) {
  const GfxCanvasCallback cb = callback_with_serial(1);
  CallbackResources none;
  prepare_canvas_paint(cb, none, nullptr);
  EXPECT_FALSE(paint_canvas(none, cb, {0, 0, 640, 480}));

  CallbackResources resources;
  auto gpu = std::make_unique<RecordingGpu>();
  RecordingGpu* seen = gpu.get();
  initialize_gfx_resources(resources, std::move(gpu));
  seen->counts = {0, 0};
  EXPECT_FALSE(paint_canvas(resources, cb, {0, 0, 640, 480}));
  EXPECT_EQ(seen->pictures + seen->shows + seen->draws, 0);
  seen->counts = {0, 6};
  EXPECT_TRUE(paint_canvas(resources, cb, {0, 0, 640, 480}));
  EXPECT_EQ(seen->pictures, 1);
  EXPECT_EQ(seen->shows, 1);
}

// Frame after frame: a frame that shows something else than the one
// before it draws the picture and lays it at once; the frames after it lay
// the picture until something changes.
TEST(CanvasPaint, ThePictureIsMadeByTheFrameOfAChangeAndKeptUntilTheNext) {
  CallbackResources resources;
  auto gpu = std::make_unique<RecordingGpu>();
  RecordingGpu* seen = gpu.get();
  initialize_gfx_resources(resources, std::move(gpu));
  struct Frame {
    const char* what;
    std::uint64_t serial;
    float pan_x;
    float zoom;
    float viewport_width;
    int left;
    int pixels_wide;
    bool picture_made;
  };
  const Frame frames[] = {
      {"the first frame", 1, 0, 1, 640, 0, 640, true},
      {"the same again", 1, 0, 1, 640, 0, 640, false},
      {"and again", 1, 0, 1, 640, 0, 640, false},
      {"a pan", 1, 5, 1, 640, 0, 640, true},
      {"the pan held", 1, 5, 1, 640, 0, 640, false},
      {"a zoom", 1, 5, 1.5f, 640, 0, 640, true},
      {"a further zoom", 1, 5, 2, 640, 0, 640, true},
      {"the zoom held", 1, 5, 2, 640, 0, 640, false},
      {"a new scene (an edit, a hover, the theme)", 2, 5, 2, 640, 0, 640, true},
      {"the same scene in a new callback", 2, 5, 2, 640, 0, 640, false},
      {"a wider canvas", 2, 5, 2, 700, 0, 700, true},
      {"a finer framebuffer scale", 2, 5, 2, 700, 0, 1400, true},
      {"still", 2, 5, 2, 700, 0, 1400, false},
      {"the canvas moved in the window", 2, 5, 2, 700, 40, 1400, true},
      {"still", 2, 5, 2, 700, 40, 1400, false},
  };
  int pictures = 0;
  int shows = 0;
  for (const Frame& f : frames) {
    GfxCanvasCallback cb = callback_with_serial(f.serial);
    cb.world_to_canvas = world_to_canvas_matrix(f.zoom, f.zoom, f.pan_x, 0);
    cb.viewport_size = {f.viewport_width, 480};
    prepare_canvas_paint(cb, resources, nullptr);
    EXPECT_TRUE(paint_canvas(resources, cb, {f.left, 0, f.pixels_wide, 480})) << f.what;
    pictures += f.picture_made ? 1 : 0;
    ++shows;
    EXPECT_EQ(seen->pictures, pictures) << f.what;
    EXPECT_EQ(seen->shows, shows) << f.what;
    EXPECT_EQ(seen->draws, 0) << f.what;
    EXPECT_EQ(seen->pictures_over, 0) << f.what;
  }
}

// Without a picture (too large for the driver, say) frames draw straight,
// and each tries the picture again.
TEST(CanvasPaint, WithoutAPictureTheChunksAreDrawnStraight) {
  CallbackResources resources;
  auto gpu = std::make_unique<RecordingGpu>();
  RecordingGpu* seen = gpu.get();
  initialize_gfx_resources(resources, std::move(gpu));
  const GfxCanvasCallback cb = callback_with_serial(1);
  prepare_canvas_paint(cb, resources, nullptr);
  ASSERT_TRUE(paint_canvas(resources, cb, {0, 0, 640, 480}));
  ASSERT_EQ(seen->pictures, 1);
  ASSERT_EQ(seen->draws, 0);
  seen->picture_fits = false;
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_TRUE(paint_canvas(resources, cb, {0, 0, 640, 481}));
    EXPECT_EQ(seen->draws, frame);
    EXPECT_EQ(seen->shows, 1);
  }
  seen->picture_fits = true;
  EXPECT_TRUE(paint_canvas(resources, cb, {0, 0, 640, 481}));
  EXPECT_EQ(seen->pictures, 2);
  EXPECT_EQ(seen->shows, 2);
  EXPECT_EQ(seen->draws, 3);
  EXPECT_TRUE(paint_canvas(resources, cb, {0, 0, 640, 481}));
  EXPECT_EQ(seen->shows, 3);
  EXPECT_EQ(seen->pictures, 2);
}

// A scene of `parts` one-triangle-a-part meshes (each a chunk of the
// recording GPU) that says what it added to the scene of serial `after`.
GfxCanvasCallback scene_of(std::uint64_t serial, std::size_t parts, std::optional<SceneAppended> appended) {
  GfxCanvasCallback cb = callback_with_serial(serial);
  auto scene = std::make_shared<GfxCpuMesh>();
  for (std::size_t k = 0; k < parts; ++k) scene->add(cb.cpu_mesh->parts.front());
  cb.cpu_mesh = scene;
  cb.appended = appended;
  return cb;
}

// Shapes arriving over several frames: a scene that only added to the
// one the picture shows is drawn over the picture from where the added
// parts begin; every other new scene or view draws the whole picture.
TEST(CanvasPaint, ASceneThatOnlyAddedIsDrawnOverThePicture) {
  struct Frame {
    const char* what;
    std::uint64_t serial;
    std::size_t parts;
    std::optional<SceneAppended> appended;
    float pan_x;
    std::optional<std::size_t> split_part;
    std::optional<ChunkPosition> drawn_over_from;  // none: the whole picture drawn
  };
  const Frame frames[] = {
      {"the first shapes", 1, 2, std::nullopt, 0, std::nullopt, std::nullopt},
      {"more shapes in new parts", 2, 4, SceneAppended{1, 2, 0}, 0, std::nullopt, ChunkPosition{2, 0}},
      {"the last part grown", 3, 4, SceneAppended{2, 3, 3}, 0, std::nullopt, ChunkPosition{3, 3}},
      {"a scene that does not say it added", 4, 5, std::nullopt, 0, std::nullopt, std::nullopt},
      {"added to a scene never uploaded", 5, 6, SceneAppended{3, 5, 0}, 0, std::nullopt, std::nullopt},
      {"added, but the part grown is split", 6, 6, SceneAppended{5, 5, 3}, 0, 5, std::nullopt},
      {"added to the scene before, with a pan", 7, 7, SceneAppended{6, 6, 0}, 4, std::nullopt, std::nullopt},
      {"added again, the pan held", 8, 8, SceneAppended{7, 7, 0}, 4, std::nullopt, ChunkPosition{7, 0}},
  };
  CallbackResources resources;
  auto gpu = std::make_unique<RecordingGpu>();
  RecordingGpu* seen = gpu.get();
  initialize_gfx_resources(resources, std::move(gpu));
  int pictures = 0;
  int over = 0;
  for (const Frame& f : frames) {
    seen->split_part = f.split_part;
    GfxCanvasCallback cb = scene_of(f.serial, f.parts, f.appended);
    cb.world_to_canvas = world_to_canvas_matrix(1, 1, f.pan_x, 0);
    prepare_canvas_paint(cb, resources, nullptr);
    std::ostringstream profile;
    EXPECT_TRUE(paint_canvas(resources, cb, {0, 0, 640, 480}, &profile)) << f.what;
    pictures += f.drawn_over_from ? 0 : 1;
    over += f.drawn_over_from ? 1 : 0;
    EXPECT_EQ(seen->pictures, pictures) << f.what;
    EXPECT_EQ(seen->pictures_over, over) << f.what;
    if (f.drawn_over_from) {
      EXPECT_EQ(seen->drawn_over_from, f.drawn_over_from) << f.what;
      EXPECT_NE(profile.str().find("picture drawn on="), std::string::npos) << profile.str();
    }
    // The next frame keeps the picture, however it was made.
    EXPECT_TRUE(paint_canvas(resources, cb, {0, 0, 640, 480})) << f.what;
    EXPECT_EQ(seen->pictures + seen->pictures_over, pictures + over) << f.what;
  }
  // A picture that could not be drawn over is drawn whole.
  seen->picture_fits = false;
  GfxCanvasCallback cb = scene_of(9, 9, SceneAppended{8, 8, 0});
  cb.world_to_canvas = world_to_canvas_matrix(1, 1, 4, 0);
  prepare_canvas_paint(cb, resources, nullptr);
  EXPECT_TRUE(paint_canvas(resources, cb, {0, 0, 640, 480}));
  EXPECT_EQ(seen->pictures_over, over);
  EXPECT_EQ(seen->draws, 1);
}

// The matrix puts the world origin where transform_point does, y down.
TEST(CanvasPaint, TheCallbackMatrixMapsWorldPointsLikeTransformPoint) {
  GfxCoordinateTransformer t;
  t.canvas_rect = {25, 25, 825, 625};
  t.material_rect = {100, 150, 500, 350};
  t.material_width = 200;
  t.material_height = 100;
  t.offset = {12, -7};
  GfxCanvas canvas;
  canvas.cpu_mesh_serial = 3;
  const GfxCanvasCallback cb = make_canvas_callback(canvas, t);
  const auto& m = cb.world_to_canvas;
  for (const canvas::Point w : {canvas::Point{0, 0}, canvas::Point{40, -20}, canvas::Point{-100, 50}}) {
    const canvas::Point expected = t.transform_point(w);
    EXPECT_NEAR(m[0] * w.x + m[4] * w.y + m[12], expected.x, 1e-3);
    EXPECT_NEAR(m[1] * w.x + m[5] * w.y + m[13], expected.y, 1e-3);
  }
  EXPECT_EQ(cb.viewport_size[0], 800.0f);
  EXPECT_EQ(cb.viewport_size[1], 600.0f);
  EXPECT_EQ(cb.cpu_mesh_serial, 3u);
}

// ---- Runs that let go of their vertices once the GPU holds them -------------

core::drawing::Shape square_at(float x, std::uint64_t layer, std::uint64_t revision) {
  core::drawing::Square s;
  s.center_x = x;
  s.center_y = 0;
  s.width = 8;
  s.height = 8;
  core::drawing::Shape shape("Square", layer, s);
  shape.geometry_revision = revision;
  return shape;
}

// Seven squares on two layers, in runs of three, each frame made and then
// painted through a recording GPU as the interface paints it; beside it a
// twin canvas made from the same inputs each frame whose runs keep their
// vertices.
struct PaintedCanvas {
  std::vector<core::drawing::Shape> shapes;
  SceneInputs in;
  std::uint64_t stamp = 1;
  GfxCanvas canvas;
  GfxCanvas twin;
  CallbackResources resources;
  RecordingGpu* gpu = nullptr;

  PaintedCanvas() {
    for (int k = 0; k < 7; ++k) {
      shapes.push_back(square_at(12.0f * static_cast<float>(k), static_cast<std::uint64_t>(k % 2), k + 1));
    }
    in.transformer.canvas_rect = {0, 0, 600, 400};
    in.transformer.material_rect = {100, 100, 500, 300};
    in.transformer.fit_rect = in.transformer.material_rect;
    in.transformer.material_width = 200;
    in.transformer.material_height = 100;
    in.layer_colors = {{173, 216, 230, 255}, {200, 40, 40, 255}};
    in.layer_visibility = {true, true};
    canvas.shape_run_length = 3;
    twin.shape_run_length = 3;
    twin.upload_note = nullptr;
    auto made = std::make_unique<RecordingGpu>();
    gpu = made.get();
    initialize_gfx_resources(resources, std::move(made));
  }
  SceneInputs inputs() const {
    SceneInputs copy = in;
    copy.shapes = &shapes;
    copy.shapes_stamp = stamp;
    return copy;
  }
  SceneStats frame() {
    SceneStats stats;
    canvas.tessellate_shapes(inputs(), &stats);
    twin.tessellate_shapes(inputs());
    const GfxCanvasCallback cb = make_canvas_callback(canvas, in.transformer);
    prepare_canvas_paint(cb, resources, nullptr);
    paint_canvas(resources, cb, {0, 0, 600, 400});
    return stats;
  }
  // The twin's runs.
  std::vector<TessellatedMesh> runs_kept_whole() const {
    std::vector<TessellatedMesh> runs;
    for (const ShapeRun& run : twin.shape_runs) runs.push_back(run.mesh ? *run.mesh : TessellatedMesh{});
    return runs;
  }
  std::size_t runs_released() const {
    return static_cast<std::size_t>(std::count_if(canvas.shape_runs.begin(), canvas.shape_runs.end(),
                                                  [](const ShapeRun& run) { return run.released; }));
  }
};

TEST(CanvasRunsLetGo, OnceUploadedEveryRunLetsGoOfItsVerticesAndIsDrawnFromTheGpu) {
  PaintedCanvas p;
  for (int i = 0; i < 4; ++i) p.frame();
  ASSERT_EQ(p.canvas.shape_runs.size(), 3u);
  const std::vector<std::uint32_t> uploaded = p.gpu->counts;
  const int uploads = p.gpu->uploads;
  p.frame();
  EXPECT_EQ(p.runs_released(), 3u);
  for (const ShapeRun& run : p.canvas.shape_runs) {
    EXPECT_TRUE(run.mesh->vertices.empty() && run.mesh->indices.empty());
    EXPECT_GT(run.index_count, 0u);
  }
  // The published scene still lists every run, and the GPU keeps drawing
  // what it holds.
  EXPECT_EQ(p.canvas.cpu_mesh->parts.size(), 3u);
  EXPECT_EQ(p.gpu->uploads, uploads);
  EXPECT_EQ(p.gpu->counts, uploaded);
  // A new highlight publishes a scene around the same runs: nothing missing.
  p.in.highlighted = {2};
  p.frame();
  EXPECT_EQ(p.gpu->parts_missing, 0u);
  EXPECT_EQ(p.canvas.cpu_mesh->parts.size(), 4u);
  EXPECT_EQ(std::vector<std::uint32_t>(p.gpu->counts.begin(), p.gpu->counts.begin() + 3), uploaded);
}

// A change after the runs let go joins the runs it touches again from
// their shapes, as a canvas that kept every vertex would have them: a shape
// not changed is made for the view it was made for, though the view moved
// since within the zoom level.
TEST(CanvasRunsLetGo, AChangeMakesTheRunsItTouchesAgainFromTheirShapes) {
  struct Case {
    const char* what;
    std::function<void(PaintedCanvas&)> change;
    std::size_t runs_joined;
  };
  const Case cases[] = {
      {"one shape moved", [](PaintedCanvas& p) {
         p.shapes[4] = square_at(50, 0, 40);
       }, 1},
      {"a shape added after the last", [](PaintedCanvas& p) { p.shapes.push_back(square_at(90, 1, 41)); }, 1},
      {"a layer hidden", [](PaintedCanvas& p) { p.in.layer_visibility[1] = false; }, 2},
      {"a layer's colour changed", [](PaintedCanvas& p) { p.in.layer_colors[0] = {10, 200, 90, 255}; }, 3},
      {"a small zoom, then one shape moved",
       [](PaintedCanvas& p) {
         p.in.transformer.material_rect = {100, 100, 520, 310};
         p.frame();
         p.frame();
         p.shapes[4] = square_at(50, 0, 40);
       },
       1},
  };
  for (const Case& c : cases) {
    PaintedCanvas p;
    for (int i = 0; i < 5; ++i) p.frame();
    ASSERT_EQ(p.runs_released(), 3u) << c.what;
    c.change(p);
    ++p.stamp;
    EXPECT_EQ(p.frame().shape_runs_joined, c.runs_joined) << c.what;
    const std::vector<TessellatedMesh> expected = p.runs_kept_whole();
    ASSERT_EQ(p.canvas.shape_runs.size(), expected.size()) << c.what;
    std::size_t compared = 0;
    for (std::size_t r = 0; r < expected.size(); ++r) {
      const ShapeRun& run = p.canvas.shape_runs[r];
      if (run.released) continue;
      EXPECT_EQ(*run.mesh, expected[r]) << c.what << ", run " << r;
      ++compared;
    }
    EXPECT_EQ(compared, c.runs_joined) << c.what;
    EXPECT_EQ(p.gpu->parts_missing, 0u) << c.what;
    p.frame();
    EXPECT_EQ(p.runs_released(), p.canvas.cpu_mesh->parts.size()) << c.what;
  }
}

// While shapes arrive over several frames, the run that waits for some of
// them keeps its vertices, so that it grows by the new ones and the scene
// says it only drew more.
TEST(CanvasRunsLetGo, ARunWaitingForShapesKeepsItsVerticesUntilTheyArrive) {
  PaintedCanvas p;
  p.canvas.shape_mesh_budget.meshes = 4;
  p.frame();
  ASSERT_TRUE(p.canvas.shape_runs[1].waiting);
  p.frame();
  EXPECT_TRUE(p.canvas.shape_runs[0].released);
  ASSERT_TRUE(p.canvas.cpu_mesh_appended.has_value());
  EXPECT_EQ(p.canvas.cpu_mesh_appended->part, 1u);
  EXPECT_GT(p.canvas.cpu_mesh_appended->index, 0u);
  EXPECT_EQ(*p.canvas.shape_runs[1].mesh, p.runs_kept_whole()[1]);
}

// When the GPU goes without the runs it held (its resources made again,
// another canvas drawn through them), the canvas makes them again.
TEST(CanvasRunsLetGo, RunsTheGpuNoLongerHoldsAreMadeAgain) {
  struct Case {
    const char* what;
    std::function<void(PaintedCanvas&)> lose;
  };
  const Case cases[] = {
      {"the resources made again",
       [](PaintedCanvas& p) {
         auto made = std::make_unique<RecordingGpu>();
         p.gpu = made.get();
         initialize_gfx_resources(p.resources, std::move(made));
       }},
      {"another canvas drawn",
       [](PaintedCanvas& p) {
         // Its serials apart from the first canvas's: the resources tell
         // scenes apart by serial.
         PaintedCanvas other;
         other.canvas.cpu_mesh_serial = 1000;
         for (int i = 0; i < 4; ++i) other.canvas.tessellate_shapes(other.inputs());
         const GfxCanvasCallback cb = make_canvas_callback(other.canvas, other.in.transformer);
         prepare_canvas_paint(cb, p.resources, nullptr);
       }},
      {"a scene the GPU could not hold", [](PaintedCanvas& p) { p.gpu->held.clear(); }},
  };
  for (const Case& c : cases) {
    PaintedCanvas p;
    for (int i = 0; i < 5; ++i) p.frame();
    ASSERT_EQ(p.runs_released(), 3u) << c.what;
    c.lose(p);
    // A new scene around the runs finds the GPU without them, or the
    // canvas already knows.
    p.in.highlighted = {1};
    std::size_t joined = p.frame().shape_runs_joined;
    joined += p.frame().shape_runs_joined;
    EXPECT_EQ(joined, 3u) << c.what;
    const std::vector<TessellatedMesh> expected = p.runs_kept_whole();
    ASSERT_EQ(p.gpu->contents.size(), expected.size() + 1) << c.what;
    for (std::size_t r = 0; r < expected.size(); ++r) {
      EXPECT_EQ(p.gpu->contents[r], expected[r]) << c.what << ", run " << r;
    }
    p.frame();
    EXPECT_EQ(p.runs_released(), 3u) << c.what;
  }
}

}  // namespace canvas_paint_tests
}  // namespace app::canvas_draw
