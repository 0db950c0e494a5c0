// Toolpath previews of 40 pocket toolpaths over 200 shapes.
//
// BM_PreviewFrameWhileBaking: a scene rebuild on the interface thread
// while the background bake generates and strokes every preview (the
// generation caches emptied at each round's start, so the bake has real
// work), against the same rebuild with no bake running, in the same rounds.
// The ratio should stay at or below 1.5.
//
// BM_PreviewWarmPass: a preview pass over a canvas whose caches hold every
// toolpath, against a cold pass on an empty canvas (the bodies themselves
// come from the generation caches in both, so the cold pass measures
// reading and stroking). Both hand their meshes on as the scene takes them,
// shared rather than copied. The ratio should stay at or below 0.05. Its
// "copied" side is the same warm pass copying the meshes into one buffer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/canvas_draw/toolpath_preview_bake.hpp"
#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace {

namespace d = core::drawing;
namespace cd = app::canvas_draw;
using app::toolpath_model::Toolpath;

struct Job {
  core::project_store::Project project;
  app::toolpath_model::ToolpathMap toolpaths;
};

// 200 squares on a 20 × 10 grid; 40 pockets of 5 squares each.
Job pockets() {
  Job job;
  job.project.width() = 420.0f;
  job.project.height() = 220.0f;
  for (int i = 0; i < 200; ++i) {
    d::Square s;
    s.center_x = static_cast<float>(i % 20) * 20.0f - 190.0f;
    s.center_y = static_cast<float>(i / 20) * 20.0f - 90.0f;
    s.width = 16.0f;
    s.height = 12.0f;
    job.project.drawing().add_shape(d::Shape("Square", 0, s), job.project.undo_manager());
  }
  for (int t = 0; t < 40; ++t) {
    Toolpath pocket = Toolpath::new_for_unit("Pocket " + std::to_string(t), core_types::units::Unit::Millimeter);
    pocket.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
    pocket.tool.name = "3 mm end mill";
    pocket.tool.diameter = 3.0f;
    pocket.tool.step_over = 1.2f;
    pocket.finish_depth = 3.0f;
    for (int k = 0; k < 5; ++k) pocket.shape_indices.push_back(static_cast<std::uint64_t>(t * 5 + k));
    job.toolpaths.insert_or_assign(pocket.name, pocket);
  }
  return job;
}

cd::SceneInputs inputs_for(const Job& job) {
  cd::SceneInputs in;
  in.shapes = &job.project.drawing().shapes();
  in.transformer.canvas_rect = {0, 0, 1600, 900};
  in.transformer.material_rect = {100, 50, 1500, 783};
  in.transformer.fit_rect = in.transformer.material_rect;
  in.transformer.material_width = 420;
  in.transformer.material_height = 220;
  in.layer_colors = {{173, 216, 230, 255}};
  in.layer_visibility = {true};
  in.project = &job.project;
  in.toolpaths = &job.toolpaths;
  in.toolpath_preview_keys = cd::share_preview_keys(cd::toolpath_preview_keys(job.toolpaths, job.project));
  return in;
}

// A canvas whose frames have settled and whose caches hold every preview.
cd::GfxCanvas warm_canvas(const cd::SceneInputs& in) {
  cd::GfxCanvas canvas;
  for (int i = 0; i < 4; ++i) canvas.tessellate_shapes(in);
  return canvas;
}

// One rebuild: the highlight changes, so the signature does.
void rebuild(cd::GfxCanvas& canvas, cd::SceneInputs& in) {
  in.highlighted = {in.highlighted.empty() ? std::size_t{0} : (in.highlighted.front() + 1) % 200};
  canvas.tessellate_shapes(in);
  benchmark::DoNotOptimize(canvas.cpu_mesh);
}

void BM_PreviewFrameWhileBaking(benchmark::State& state) {
  const Job job = pockets();
  cd::SceneInputs in = inputs_for(job);
  cd::GfxCanvas canvas = warm_canvas(in);
  app::ui_memory::UiMemory memory;
  const cd::BakeSlot slot = cd::toolpath_preview_bake_result_slot(memory);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { rebuild(canvas, in); });
    app::generation_service::clear_caches();
    const cd::GfxCanvas empty;
    if (!cd::try_spawn_toolpath_preview_background_bake(empty, job.project, job.toolpaths, in.transformer, {}, 600,
                                                        slot)) {
      state.SkipWithError("no bake started");
      break;
    }
    // Frames on this thread while the bake works: the previews come from
    // the canvas's caches.
    state.SetIterationTime(rounds.measured([&] { rebuild(canvas, in); }));
    if (!cd::toolpath_preview_bake_running().load()) state.SkipWithError("the bake ended before the frame");
    cd::join_toolpath_preview_bake();
    std::lock_guard lock(slot->mutex);
    slot->done.reset();
  }
  rounds.report(state);
}
BENCHMARK(BM_PreviewFrameWhileBaking)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PreviewWarmPass(benchmark::State& state) {
  const Job job = pockets();
  const cd::SceneInputs scene = inputs_for(job);
  cd::PreviewPassInputs in;
  in.project = &job.project;
  in.transformer = scene.transformer;
  in.layer = 1;
  in.zoom_bucket = 600;
  cd::GfxCanvas warm;
  cd::PreviewMeshes first;
  cd::collect_toolpath_previews_sorted(warm, cd::toolpaths_sorted_by_name(job.toolpaths), in, first);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      cd::GfxCanvas cold;
      cd::PreviewMeshes meshes;
      cd::collect_toolpath_previews_sorted(cold, cd::toolpaths_sorted_by_name(job.toolpaths), in, meshes);
      benchmark::DoNotOptimize(meshes);
    });
    state.SetIterationTime(rounds.measured([&] {
      cd::PreviewMeshes meshes;
      cd::PreviewPassStats stats;
      cd::collect_toolpath_previews_sorted(warm, cd::toolpaths_sorted_by_name(job.toolpaths), in, meshes, &stats);
      if (stats.generated != 0) state.SkipWithError("a warm pass generated a body");
      benchmark::DoNotOptimize(meshes);
    }));
    rounds.measured("copied", [&] {
      cd::TessellatedMesh out;
      cd::PreviewPassStats stats;
      cd::tessellate_toolpaths_inner_sorted(warm, cd::toolpaths_sorted_by_name(job.toolpaths), in, out, &stats);
      if (stats.generated != 0) state.SkipWithError("a warm pass generated a body");
      benchmark::DoNotOptimize(out);
    });
  }
  rounds.report(state);
}
BENCHMARK(BM_PreviewWarmPass)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
