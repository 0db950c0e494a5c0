// One frame of the V-carve panel's depth and V-bit sections on an unchanged
// selection of 40 letters beside one planning of the same selection.
//
// Measured: the planned depth from the memo (an entry found), the carve
// depth lines, the widest groove and the V-bit lines, as a redrawn panel
// computes them. Baseline: `planned_max_depth` of the same selection and
// V-bit. The line carries both times and "ratio frame/plan" (medians).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_panel/operation_sections.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/gcode/vcarve/testing/glyph_outlines.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace {

namespace tp = app::toolpath_panel;
namespace glyphs = core::gcode::vcarve::testing;

core::drawing::Ring ring_of(const core::geometry::RingF64& ring) {
  core::drawing::Ring out;
  for (const auto& p : ring) out.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  return out;
}

void BM_VCarvePanelFrameOnFortyLetters(benchmark::State& state) {
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  std::vector<std::uint64_t> indices;
  const double size = 10.0;
  for (std::size_t i = 0; i < 40; ++i) {
    const char c = glyphs::kGlyphAlphabet[i % glyphs::kGlyphAlphabet.size()];
    for (const auto& polygon : glyphs::glyph_outline(c, static_cast<double>(i) * 0.85 * size, 0.0, size)) {
      std::vector<core::drawing::Ring> holes;
      for (const auto& h : polygon.holes) holes.push_back(ring_of(h));
      indices.push_back(drawing.shapes().size());
      drawing.add_shape(core::drawing::testing::region_shape(ring_of(polygon.exterior), std::move(holes)), undo);
    }
  }
  app::toolpath_model::ToolInfo tool;
  tool.name = "60 deg V-bit";
  tool.tool_type = app::toolpath_model::ToolType::v_bit;
  tool.diameter = 12.0f;
  tool.included_angle_deg = 60.0f;
  tool.display_included_angle_deg = 60.0f;
  const core::gcode::vbit::Cone cone = tp::cone_of(tool);
  const core::gcode::vcarve::VBitDescription vbit{cone.tip_radius, cone.included_angle_deg, cone.ball_tip};
  const auto unit = core_types::units::Unit::Millimeter;

  app::ui_memory::UiMemory memory;
  (void)tp::vcarve_planned_depth_memo(memory, drawing, unit, indices, cone, tool.diameter);

  bench::PairedRounds rounds;
  std::size_t text_bytes = 0;
  for (auto _ : state) {
    rounds.baseline([&] {
      benchmark::DoNotOptimize(
          core::gcode::vcarve::planned_max_depth(drawing.shapes(), indices, false, vbit, tool.diameter));
    });
    state.SetIterationTime(rounds.measured([&] {
      const auto planned = tp::vcarve_planned_depth_memo(memory, drawing, unit, indices, cone, tool.diameter);
      const auto lines = tp::carve_depth_lines(planned, 12.0f, 0.0f, 0.0f, false, cone.included_angle_deg, 3, "mm");
      const float depth = tp::groove_carve_depth(false, 0.0f, 0.0f, planned);
      const auto vbit_lines = tp::vbit_section_lines(tool, depth, 3, "mm");
      text_bytes = lines.calculated.value_or("").size() + vbit_lines.back().size();
      benchmark::DoNotOptimize(text_bytes);
    }));
  }
  rounds.report(state);
  state.counters["ratio frame/plan"] = state.counters["ratio_med"];
  state.counters["shapes"] = static_cast<double>(indices.size());
}
BENCHMARK(BM_VCarvePanelFrameOnFortyLetters)
    ->Iterations(bench::kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
