// One resize frame of the transform tool over a selection of 5,000 shapes
// of every kind, against one move frame over the same selection in the
// same rounds. The line reports both and their ratio (the aim is at most
// three times the move).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/transform_tool.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace {

namespace d = core::drawing;
namespace tt = app::canvas::transform_tool;
using app::canvas::Point;

constexpr std::size_t kShapes = 5000;

// The kind follows from i % 10, so 5,000 shapes give 500 of each. (x, y) is the centre for some
// kinds and a corner or the first point for others, so shapes do not all lie evenly around their
// grid point.
d::ShapeGeometry shape_kind(std::size_t i, float x, float y) {
  switch (i % 10) {
    case 0: return d::Square{.center_x = x, .center_y = y, .width = 3, .height = 1.5f, .rotation = 15};
    case 1: return d::Circle{.center_x = x, .center_y = y, .radius = 0.8f};
    case 2: return d::Ellipse{.center_x = x, .center_y = y, .radius_x = 1.5f, .radius_y = 0.7f, .rotation = 20};
    case 3: return d::Polygon{.center_x = x, .center_y = y, .radius = 0.9f, .sides = 6};
    case 4: return d::Arc{.center_x = x, .center_y = y, .radius = 1, .start_angle = 0, .end_angle = 2};
    case 5: {
      d::JoinedPath path;
      path.segments.emplace_back(d::LineSegment{{x, y}, {x + 1, y}});
      // Starts at angle -π/2 from the centre (x + 1, y + 0.5), which is (x + 1, y), the end of the
      // line before it, so the two segments join. The other end is (x + 1, y + 1), which leaves
      // the path open.
      path.segments.emplace_back(d::ArcSegment{.center_x = x + 1, .center_y = y + 0.5f, .radius = 0.5f,
                                               .start_angle = -1.5707964f, .end_angle = 1.5707964f,
                                               .clockwise = true});
      return path;
    }
    case 6: return d::RasterImage{.min_x = x, .min_y = y, .width = 2, .height = 1};
    case 7: {
      d::Region region;
      region.components.push_back({{{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}}, {}});
      return region;
    }
    case 8: {
      d::Text text;
      text.text = "A";
      text.font_size = 2;
      text.center_x = x;
      text.center_y = y;
      return text;
    }
    default: {
      d::Polyline p;
      p.points = {{x, y}, {x + 1, y + 0.8f}, {x + 2, y}, {x + 3, y + 0.8f}};
      return p;
    }
  }
}

d::Drawing mixed_drawing() {
  d::Drawing drawing;
  core::undo_manager::UndoManager scratch = core::undo_manager::UndoManager::collecting();
  for (std::size_t i = 0; i < kShapes; ++i) {
    // A hundred columns and fifty rows, 4 units apart: shape 0 is at (2, 2) and shape 4,999 at
    // (398, 198), so the selection fills about half of the sheet's height.
    const float x = static_cast<float>(i % 100) * 4.0f + 2.0f;
    const float y = static_cast<float>(i / 100) * 4.0f + 2.0f;
    drawing.add_shape_as_built(d::Shape("Shape", 0, shape_kind(i, x, y)), scratch);
  }
  return drawing;
}

// Four pixels per unit over a 400 × 400 unit sheet.
app::canvas::CoordinateTransformer view() {
  app::canvas::CoordinateTransformer t;
  t.canvas_rect = {0, 0, 1600, 1600};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 400;
  t.material_height = 400;
  t.reference_point = core_types::units::ReferencePoint::BottomLeft;
  return t;
}

// held and inside are set for every frame, so a drag never ends here; pressed alone tells the
// frame that starts it from those that continue it.
tt::TransformFrameInput pointer(Point at, Point delta, bool pressed) {
  tt::TransformFrameInput in;
  in.pointer = at;
  in.pointer_delta = delta;
  in.pressed = pressed;
  in.held = true;
  in.inside = true;
  return in;
}

// A tool with every shape selected and a drag started on the handle that
// `pick` chooses from the layout; returns the press point.
struct Session {
  // Each session owns its drawing, undo manager and memory, so the move and the resize cannot
  // disturb each other's drag or shapes.
  d::Drawing drawing = mixed_drawing();
  core::undo_manager::UndoManager undo;
  app::ui_memory::UiMemory memory;
  Point press;

  template <class Pick>
  explicit Session(Pick pick) {
    tt::TransformState on;
    on.active = true;
    // The active state and the selection both have to be in memory before the first update: that
    // call is handed neither, and its layout is dereferenced at once.
    tt::write_state(memory, on);
    std::vector<std::size_t> all(kShapes);
    for (std::size_t i = 0; i < kShapes; ++i) all[i] = i;
    memory.set<std::vector<std::size_t>>(app::ui_memory::Id("canvas_selected_indices"), all);
    // A frame with no button down, its pointer off the canvas at (-50, -50), serves only to obtain
    // the layout.
    tt::TransformFrameInput idle;
    idle.pointer = Point{-50, -50};
    idle.inside = true;
    const tt::TransformLayout layout = *tt::update_transform_tool(memory, drawing, 0, view(), idle, undo).layout;
    press = pick(layout);
    // Pressing exactly on the picked point starts the drag; the frames timed later carry on from
    // it through the same memory.
    tt::update_transform_tool(memory, drawing, 0, view(), pointer(press, {}, true), undo);
  }
  void frame(Point at, Point delta) {
    benchmark::DoNotOptimize(tt::update_transform_tool(memory, drawing, 0, view(), pointer(at, delta, false), undo));
  }
};

void BM_ResizeFrame(benchmark::State& state) {
  // The same selection is grabbed at its centre for the move and at an edge handle for the resize,
  // so the two sides differ only in what the drag does.
  Session move([](const tt::TransformLayout& l) { return l.center; });
  Session resize([](const tt::TransformLayout& l) { return l.edge_handles[1]; });
  bench::PairedRounds rounds;
  float step = 0.0f;
  for (auto _ : state) {
    step += 1.0f;
    // The offset runs from 21 to 39, drops to 20 at step 20 and climbs again, so no round repeats
    // the pointer position of the one before. Both sides use the same offset, while the delta
    // passed stays (1, 0) even where the offset drops back.
    const float x = 20.0f + static_cast<float>(static_cast<int>(step) % 20);
    rounds.baseline([&] { move.frame({move.press.x + x, move.press.y}, {1, 0}); });
    state.SetIterationTime(rounds.measured([&] { resize.frame({resize.press.x + x, resize.press.y}, {1, 0}); }));
  }
  rounds.report(state);
}
BENCHMARK(BM_ResizeFrame)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
