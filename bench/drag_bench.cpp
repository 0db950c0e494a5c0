// One frame of a shape drag over a drawing of 10,000 mixed shapes: with
// Shift the first selected shape aligns with every other shape, the
// material and the guidelines; the baseline in the same rounds is the same
// frame without Shift (free mode). The line reports both and their ratio
// (the aim is at most five times the baseline).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/shape_drag.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace {

namespace d = core::drawing;
using app::canvas::CanvasFrameContext;
using app::canvas::Point;

constexpr std::size_t kShapes = 10000;
constexpr std::size_t kSelected = 100;  // a group being moved

// Lays the shapes out 100 to a row on a grid of 4 units, offset by 2, so the anchor points run
// from 2 to 398 both ways. Shape 257, for example, is in column 57 of row 2, at (230, 10), and 257
// % 5 = 2 makes it an ellipse.
d::Drawing mixed_drawing() {
  d::Drawing drawing;
  // The undo manager used for building is local and ends with this function, so the benchmark's
  // own one starts without these 10,000 additions.
  core::undo_manager::UndoManager scratch = core::undo_manager::UndoManager::collecting();
  for (std::size_t i = 0; i < kShapes; ++i) {
    const float x = static_cast<float>(i % 100) * 4.0f + 2.0f;
    const float y = static_cast<float>(i / 100) * 4.0f + 2.0f;
    d::ShapeGeometry g;
    switch (i % 5) {
      case 0: g = d::Square{.center_x = x, .center_y = y, .width = 3, .height = 1.5f, .rotation = 15}; break;
      case 1: g = d::Circle{.center_x = x, .center_y = y, .radius = 0.8f}; break;
      case 2: g = d::Ellipse{.center_x = x, .center_y = y, .radius_x = 1.5f, .radius_y = 0.7f, .rotation = 20}; break;
      case 3: g = d::Polygon{.center_x = x, .center_y = y, .radius = 0.9f, .sides = 6}; break;
      default: {
        d::Polyline p;
        p.points = {{x, y}, {x + 1, y + 0.8f}, {x + 2, y}, {x + 3, y + 0.8f}};
        g = p;
      }
    }
    drawing.add_shape_as_built(d::Shape("Shape", 0, g), scratch);
  }
  return drawing;
}

// Four pixels per unit over a 400 × 400 unit sheet.
CanvasFrameContext frame(const std::vector<std::size_t>& selection, Point at, Point delta, bool pressed) {
  CanvasFrameContext ctx;
  ctx.transformer.canvas_rect = {0, 0, 1600, 1600};
  ctx.transformer.fit_rect = ctx.transformer.canvas_rect;
  ctx.transformer.material_rect = ctx.transformer.canvas_rect;
  ctx.transformer.material_width = 400;
  ctx.transformer.material_height = 400;
  ctx.transformer.reference_point = core_types::units::ReferencePoint::BottomLeft;
  // The reference point and material size are held both here and in the transformer; change them
  // together.
  ctx.reference_point = ctx.transformer.reference_point;
  ctx.material_width = 400;
  ctx.material_height = 400;
  // Must agree with the rectangles above: 1600 pixels across 400 units is 4.
  ctx.pixels_per_unit = 4.0f;
  ctx.hover = at;
  ctx.pointer_delta = delta;
  ctx.pointer_inside = true;
  // True only for the frame that starts the drag; later frames pass false while the button stays
  // down.
  ctx.primary_pressed = pressed;
  ctx.primary_down = true;
  ctx.shape_drag_in_progress = true;
  ctx.selection = selection;
  return ctx;
}

void BM_ShiftDragFrame(benchmark::State& state) {
  d::Drawing drawing = mixed_drawing();
  core::undo_manager::UndoManager undo;
  app::ui_memory::UiMemory memory;
  std::vector<std::size_t> selection;
  // The step of 37 spreads the group over rows 0 to 36 and takes 20 shapes of each kind. The
  // largest product is 99 * 37 = 3663, so the modulo never wraps and no index repeats; a larger
  // kSelected or step could change that. Shape 0, a square, comes first.
  for (std::size_t i = 0; i < kSelected; ++i) selection.push_back(i * 37 % kShapes);
  const app::canvas::shape_drag::DragDocument doc{drawing, undo, false, core_types::units::Unit::Millimeter, {}, true};
  app::input::InputSnapshot free_input;
  app::input::InputSnapshot shift_input;
  shift_input.held.shift = true;
  // The press frame runs once, outside the timing, and shares its memory with the frames below, so
  // the rounds time a drag under way rather than its start.
  app::canvas::shape_drag::process_shape_dragging(frame(selection, {800, 800}, {}, true), memory, free_input, doc);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    // Building the context, with its copy of the 100 indices, is timed on both sides and so weighs
    // on the ratio equally.
    rounds.baseline([&] {
      benchmark::DoNotOptimize(app::canvas::shape_drag::process_shape_dragging(
          frame(selection, {801, 800}, {1, 0}, false), memory, free_input, doc));
    });
    // Only the Shift frame's time goes to the library as the iteration time; the baseline shows up
    // through the report after the loop.
    state.SetIterationTime(rounds.measured([&] {
      benchmark::DoNotOptimize(app::canvas::shape_drag::process_shape_dragging(
          frame(selection, {802, 800}, {1, 0}, false), memory, shift_input, doc));
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_ShiftDragFrame)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
