// The canvas scene with 10,000 mixed shapes: a full rebuild (every shape
// mesh made afresh) as the baseline, and a frame whose inputs did not
// change (the signature only) as the measured side, in the same rounds.
// The line reports both and their ratio; the unchanged frame should cost
// at most 2 % of the rebuild.
//
// The keep-out and ghost case: a frame of a 2,000-shape project (the scene
// and the keep-out overlay) with a keep-out outline of 5,000 points and 500
// QR placement ghosts, against the same frame without them, in the same
// rounds: once idle (nothing changed) and once with the selection changing
// every frame, so that the scene is rebuilt. Each should stay within 1.5
// times its baseline.
//
// The many-toolpaths case: an idle frame (the toolpaths' preview keys as the
// canvas gets them, then the scene) of a 2,000-shape project with 200
// toolpaths of ten shapes each, against the same frame of the project
// without toolpaths, in the same rounds. Beside it, the same idle frame with
// the toolpath panel open, which hands the toolpaths back each frame,
// against the idle frame of the same project with the panel shut.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/canvas_draw/keep_out_overlay.hpp"
#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "app/model/generation_service/generation_keys.hpp"
#include "app/model/toolpath_model/stored_toolpaths.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace {

namespace d = core::drawing;
using app::canvas_draw::GfxCanvas;
using app::canvas_draw::SceneInputs;

std::vector<d::Shape> mixed_shapes(std::size_t count) {
  std::vector<d::Shape> shapes;
  shapes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(i % 100) * 4.0f - 200.0f;
    const float y = static_cast<float>(i / 100) * 2.0f - 100.0f;
    d::ShapeGeometry g;
    switch (i % 5) {
      case 0: g = d::Square{.center_x = x, .center_y = y, .width = 3, .height = 1.5f}; break;
      case 1: g = d::Circle{.center_x = x, .center_y = y, .radius = 0.8f}; break;
      case 2: g = d::Ellipse{.center_x = x, .center_y = y, .radius_x = 1.5f, .radius_y = 0.7f, .rotation = 20}; break;
      case 3: g = d::Polygon{.center_x = x, .center_y = y, .radius = 0.9f, .sides = 6}; break;
      default: {
        d::Polyline p;
        p.points = {{x, y}, {x + 1, y + 0.8f}, {x + 2, y}, {x + 3, y + 0.8f}};
        g = p;
      }
    }
    d::Shape shape("Shape", i % 3, g);
    shape.geometry_revision = i + 1;
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

SceneInputs inputs_for(const std::vector<d::Shape>& shapes) {
  SceneInputs in;
  in.shapes = &shapes;
  in.transformer.canvas_rect = {0, 0, 1600, 900};
  in.transformer.material_rect = {100, 50, 1500, 750};
  in.transformer.fit_rect = in.transformer.material_rect;
  in.transformer.material_width = 400;
  in.transformer.material_height = 200;
  in.layer_colors = {{173, 216, 230, 255}, {200, 40, 40, 255}, {40, 200, 40, 255}};
  in.layer_visibility = {true, true, true};
  in.highlighted = {1, 2, 3, 500, 9000};
  return in;
}

void BM_CanvasSceneUnchangedFrame(benchmark::State& state) {
  const std::vector<d::Shape> shapes = mixed_shapes(10000);
  const SceneInputs in = inputs_for(shapes);
  GfxCanvas settled;
  for (int i = 0; i < 4; ++i) settled.tessellate_shapes(in);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      GfxCanvas fresh;
      fresh.tessellate_shapes(in);
      benchmark::DoNotOptimize(fresh.cpu_mesh);
    });
    state.SetIterationTime(rounds.measured([&] {
      app::canvas_draw::SceneStats stats;
      settled.tessellate_shapes(in, &stats);
      if (stats.rebuilt) state.SkipWithError("an unchanged frame rebuilt the scene");
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_CanvasSceneUnchangedFrame)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// A project of `count` mixed shapes on three layers and a fourth layer that
// keeps out; with `keep_out_points`, a wavy closed outline of that many
// points lies on it.
core::project_store::Project keep_out_project(std::size_t count, std::size_t keep_out_points) {
  core::project_store::Project project;
  project.layers = {"A", "B", "C", "Keep out"};
  project.layer_colors = {{173, 216, 230, 255}, {200, 40, 40, 255}, {40, 200, 40, 255}, {214, 69, 65, 255}};
  project.layer_visibility = {true, true, true, true};
  project.layer_keep_out = {false, false, false, true};
  project.keep_out_enabled = true;
  for (d::Shape& shape : mixed_shapes(count)) project.drawing().add_shape(std::move(shape), project.undo_manager());
  if (keep_out_points > 0) {
    d::Ring ring;
    for (std::size_t i = 0; i < keep_out_points; ++i) {
      const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(keep_out_points);
      const double r = 80.0 + 8.0 * std::sin(40.0 * a);
      ring.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    project.drawing().add_polyline("zone", std::move(ring), 3, project.undo_manager());
  }
  return project;
}

struct CanvasFrame {
  const core::project_store::Project* project = nullptr;
  SceneInputs in;
  GfxCanvas scene;

  explicit CanvasFrame(const core::project_store::Project& p, std::size_t ghosts) : project(&p) {
    in = inputs_for(p.drawing().shapes());
    in.layer_colors = p.layer_colors;
    in.layer_visibility = p.layer_visibility;
    for (std::size_t i = 0; i < ghosts; ++i) {
      const float x = static_cast<float>(i % 25) * 15.0f - 180.0f;
      const float y = static_cast<float>(i / 25) * 9.0f - 90.0f;
      in.qr_code_preview_rects.push_back({x, y, 10.0f, 6.0f});
    }
    run();
  }
  // One frame: the scene, then the keep-out overlay over it.
  void run() {
    scene.tessellate_shapes(in);
    const app::canvas::KeepOutPaint& paint =
        scene.keep_out_overlay.paint(*project, in.document_generation, in.transformer, in.transformer.canvas_rect);
    benchmark::DoNotOptimize(paint.polygons.size());
  }
};

void BM_CanvasFrameKeepOutAndGhosts(benchmark::State& state) {
  const core::project_store::Project plain = keep_out_project(2000, 0);
  const core::project_store::Project busy = keep_out_project(2000, 5000);
  CanvasFrame plain_frame(plain, 0);
  CanvasFrame busy_frame(busy, 500);
  bench::PairedRounds idle;
  bench::PairedRounds rebuilt;
  std::size_t selected = 0;
  for (auto _ : state) {
    idle.baseline([&] { plain_frame.run(); });
    state.SetIterationTime(idle.measured([&] { busy_frame.run(); }));
    // A new selection every frame: the scene is made again.
    ++selected;
    plain_frame.in.highlighted = {selected % 2000};
    busy_frame.in.highlighted = {selected % 2000};
    rebuilt.baseline([&] { plain_frame.run(); });
    rebuilt.measured([&] { busy_frame.run(); });
  }
  idle.report(state, "idle_");
  rebuilt.report(state, "rebuild_");
}
BENCHMARK(BM_CanvasFrameKeepOutAndGhosts)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// Real preview keys, but one short body for every preview: the case times
// the idle frame, not the making of previews.
class ShortBodies final : public app::canvas_draw::PreviewService {
 public:
  std::uint64_t preview_key(const app::toolpath_model::Toolpath& t, const core::project_store::Project& p) override {
    return app::generation_service::hash_toolpath_gfx_preview_key(t, p);
  }
  app::generation_service::Body canvas_preview(const app::toolpath_model::Toolpath&,
                                               const core::project_store::Project&) override {
    return std::make_shared<const std::string>("G0 X0 Y0\nG1 X2 Y0\nG1 X2 Y2\n");
  }
  bool is_vbit_pair_roughing(const app::toolpath_model::Toolpath&, const core::project_store::Project&) override {
    return false;
  }
  std::string vcarve_left_out_lines(const app::toolpath_model::Toolpath&,
                                    const core::project_store::Project&) override {
    return {};
  }
};

struct ToolpathFrame {
  core::project_store::Project project;
  app::toolpath_model::StoredToolpaths toolpaths;
  ShortBodies service;
  SceneInputs in;
  GfxCanvas scene;

  ToolpathFrame(std::size_t shapes, std::size_t count) {
    for (d::Shape& shape : mixed_shapes(shapes)) project.drawing().add_shape(std::move(shape), project.undo_manager());
    for (std::size_t i = 0; i < count; ++i) {
      auto t = app::toolpath_model::Toolpath::new_for_unit("Profile " + std::to_string(i + 1),
                                                            core_types::units::Unit::Millimeter);
      for (std::size_t k = 0; k < 10; ++k) t.shape_indices.push_back((i * 10 + k) % shapes);
      toolpaths.edit().insert_or_assign(t.name, std::move(t));
    }
    in = inputs_for(project.drawing().shapes());
    in.project = &project;
    in.toolpaths = &toolpaths.map();
    in.preview_service = &service;
    for (int i = 0; i < 4; ++i) run();
  }
  // One frame as the canvas makes it: the preview keys, then the scene.
  bool run() {
    in.toolpath_preview_keys = scene.kept_preview_keys.keys(toolpaths, project);
    app::canvas_draw::SceneStats stats;
    scene.tessellate_shapes(in, &stats);
    return stats.rebuilt;
  }
};

void BM_CanvasIdleFrameManyToolpaths(benchmark::State& state) {
  ToolpathFrame plain(2000, 0);
  ToolpathFrame busy(2000, 200);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { plain.run(); });
    state.SetIterationTime(rounds.measured([&] {
      if (busy.run()) state.SkipWithError("an idle frame rebuilt the scene");
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_CanvasIdleFrameManyToolpaths)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// The open panel works on a copy of the toolpaths and hands it back at the
// end of its frame; nothing was touched, so the canvas should keep its keys.
void BM_CanvasIdleFramePanelOpen(benchmark::State& state) {
  ToolpathFrame shut(2000, 200);
  ToolpathFrame open(2000, 200);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { shut.run(); });
    state.SetIterationTime(rounds.measured([&] {
      app::toolpath_model::ToolpathMap copy = open.toolpaths.map();
      if (!(copy == open.toolpaths.map())) open.toolpaths = std::move(copy);
      open.run();
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_CanvasIdleFramePanelOpen)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
