// The sheets view with 20 sheets of 1,000 mixed shapes each: one frame's
// work on the 19 ghosts' outlines. The baseline maps every outline point to
// the screen (what each frame does whatever happens); "rebuilt" first
// builds every ghost's outlines afresh, as a frame did before the outlines
// were kept; "cached" takes them from the ghost cache, as an unchanged
// frame does now. The line reports all three, min and median.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sheets/sheets_view.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"

namespace {

namespace d = core::drawing;
using app::sheets::GhostPath;

// Counts the sheet a new project starts with, so 19 sheets are added and 19 ghosts are expected,
// which the benchmark checks before it times anything.
constexpr std::size_t kSheets = 20;
constexpr std::size_t kShapesPerSheet = 1000;

d::Shape mixed_shape(std::size_t i) {
  // Forty columns 10 apart and 25 rows 8 apart: shape 0 sits at (-200, -100) and shape 999 at
  // (190, 92). As 40 is a multiple of 5, each kind of shape keeps to its own columns.
  const float x = static_cast<float>(i % 40) * 10.0f - 200.0f;
  const float y = static_cast<float>(i / 40) * 8.0f - 100.0f;
  d::ShapeGeometry g;
  switch (i % 5) {
    case 0: g = d::Square{.center_x = x, .center_y = y, .width = 6, .height = 3}; break;
    case 1: g = d::Circle{.center_x = x, .center_y = y, .radius = 3}; break;
    case 2: g = d::Ellipse{.center_x = x, .center_y = y, .radius_x = 4, .radius_y = 2, .rotation = 20}; break;
    case 3: g = d::Polygon{.center_x = x, .center_y = y, .radius = 3, .sides = 6}; break;
    default: {
      d::Polyline p;
      p.points = {{x, y}, {x + 2, y + 2}, {x + 4, y}, {x + 6, y + 2}};
      g = p;
    }
  }
  return d::Shape("Shape", 0, g);
}

core::project_store::Project sheets_project() {
  core::project_store::Project project;
  project.width() = 420.0f;
  project.height() = 220.0f;
  project.show_all_sheets = true;
  // The shapes are added against a local undo manager that ends with this function, so the
  // returned project does not carry what was recorded there.
  core::undo_manager::UndoManager scratch;
  for (std::size_t s = 1; s < kSheets; ++s) project.add_sheet();
  for (std::size_t s = 0; s < kSheets; ++s) {
    // drawing() is called inside the callback so that it gives the drawing of sheet s; fetched
    // outside, it would not follow the loop from sheet to sheet.
    project.with_sheet(s, [&] {
      for (std::size_t i = 0; i < kShapesPerSheet; ++i) project.drawing().add_shape_as_built(mixed_shape(i), scratch);
    });
  }
  return project;
}

app::canvas::CoordinateTransformer view() {
  app::canvas::CoordinateTransformer t;
  t.canvas_rect = {0, 0, 1600, 900};
  // 210 × 110 pixels for 420 × 220 units, so half a pixel per unit on both axes.
  t.material_rect = {700, 400, 910, 510};
  t.fit_rect = t.material_rect;
  t.material_width = 420;
  t.material_height = 220;
  return t;
}

// The per-frame drawing work on one ghost's outlines: every shown point
// mapped to the screen.
std::size_t map_to_screen(const core::project_store::Project& project, const app::sheets::GhostSheet& ghost,
                          const std::vector<GhostPath>& paths, const app::canvas::CoordinateTransformer& t,
                          std::vector<app::canvas::Point>& screen) {
  std::size_t points = 0;
  for (const GhostPath& path : paths) {
    if (!app::sheets::ghost_path_shown(project, path)) continue;
    // Clearing keeps the buffer's capacity. The caller passes the same buffer for all three sides,
    // so none of them pays for growing it again once it has reached the longest path.
    screen.clear();
    for (const app::canvas::Point p : path.points) {
      // The offset is added before the mapping, so it is in drawing units and not in pixels, and
      // the outlines themselves stay as the sheet holds them.
      screen.push_back(t.to_screen({p.x + ghost.display_offset.first, p.y + ghost.display_offset.second}));
    }
    points += screen.size();
  }
  return points;
}

void BM_SheetsViewFrame(benchmark::State& state) {
  const core::project_store::Project project = sheets_project();
  const app::canvas::CoordinateTransformer t = view();
  const std::vector<app::sheets::GhostSheet> ghosts = app::sheets::ghost_sheets(project, t);
  // A skip here does not leave the function: the setup below still runs, but the benchmark loop
  // then makes no rounds.
  if (ghosts.size() != kSheets - 1) state.SkipWithError("not every other sheet is a ghost");
  std::vector<std::vector<GhostPath>> built;
  // Built in the order of ghosts, since the baseline pairs built[g] with ghosts[g].
  for (const auto& ghost : ghosts) built.push_back(app::sheets::ghost_paths(project, ghost.sheet_index));
  app::ui_memory::UiMemory memory;
  // Fills the cache with the same arguments as the timed call, so that the first round already
  // measures kept outlines.
  for (const auto& ghost : ghosts) app::sheets::cached_ghost_paths(memory, project, ghost.sheet_index, 1);
  std::vector<app::canvas::Point> screen;

  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      std::size_t points = 0;
      for (std::size_t g = 0; g < ghosts.size(); ++g) points += map_to_screen(project, ghosts[g], built[g], t, screen);
      benchmark::DoNotOptimize(points);
    });
    rounds.measured("rebuilt", [&] {
      std::size_t points = 0;
      for (const auto& ghost : ghosts) {
        // The vector lives inside the loop, so allocating and freeing the outlines counts towards
        // the rebuilt time.
        const std::vector<GhostPath> paths = app::sheets::ghost_paths(project, ghost.sheet_index);
        points += map_to_screen(project, ghost, paths, t, screen);
      }
      benchmark::DoNotOptimize(points);
    });
    // Only the cached time becomes the iteration time; the rebuilt one shows up through the report
    // alone.
    state.SetIterationTime(rounds.measured("cached", [&] {
      std::size_t points = 0;
      for (const auto& ghost : ghosts) {
        const auto paths = app::sheets::cached_ghost_paths(memory, project, ghost.sheet_index, 1);
        points += map_to_screen(project, ghost, *paths, t, screen);
      }
      benchmark::DoNotOptimize(points);
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_SheetsViewFrame)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
