// Repeating one numbered text ("Tag {n}") in a grid of 100 × 100 beside
// the same repeat at 10 × 10. The copies are 100 times as many, so a ratio
// of the times well above that (the target is at most 150) points at work
// that grows with the square of the copies. The line carries both times
// and their ratios (see bench/paired_rounds.hpp).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/model/drawing_ops/grid_repeat.hpp"
#include "app/model/drawing_ops/variable_text.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"

namespace {

void repeat_text(std::uint64_t side) {
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  core::drawing::Text text;
  text.text = "Tag {n}";
  text.font_size = 10.0f;
  drawing.add_shape_as_built(core::drawing::Shape("Tag", 0, text), undo);
  const std::vector<std::size_t> selection{0};
  app::drawing_ops::VariableTextPlan plan;
  plan.digits = 4;
  const auto added = app::drawing_ops::duplicate_shapes_in_grid(drawing, selection, side, side, true, plan, undo,
                                                                20.0f, 10.0f, 1.0f, 1.0f);
  benchmark::DoNotOptimize(added.ok());
  benchmark::DoNotOptimize(drawing.shapes().size());
}

void BM_GridRepeatNumberedText(benchmark::State& state) {
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([] { repeat_text(10); });
    state.SetIterationTime(rounds.measured([] { repeat_text(100); }));
  }
  rounds.report(state);
}
BENCHMARK(BM_GridRepeatNumberedText)->Iterations(bench::kRounds)->UseManualTime();

}  // namespace
