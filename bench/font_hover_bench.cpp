// Hovering names in the font picker: each rested hover publishes a preview
// and the canvas lays the text out again in the hovered font, with a font
// registry of its own. 30 hovers with the process-wide face cache warm are
// timed beside the same 30 with it cold (emptied before the fonts are
// first used, which also makes the installed-font list be read again);
// target: warm costs at most 1/10 of cold (ratio_min ≤ 0.1).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "bench/paired_rounds.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"

namespace {

using namespace app;
namespace tl = core::fonts::text_layout;

constexpr std::size_t kHovers = 30;

std::vector<core::fonts::FontType> installed_fonts() {
  core::fonts::FontManager::discover_system_font_metadata_sync();
  core::fonts::FontManager fonts;
  return fonts.all_fonts();
}

// One rested hover: the preview is published, then the draft is laid out
// in the previewed font as the canvas does.
std::size_t hover_and_draw(ui_memory::UiMemory& memory, const core::fonts::FontType& font, double& now) {
  const auto target = drawing_ops::FontPickerTarget::new_text();
  drawing_ops::update_debounced_hover_preview(memory, font, target, now);
  now += drawing_ops::kFontHoverDebounceSeconds;
  drawing_ops::update_debounced_hover_preview(memory, font, target, now);
  now += 0.05;
  tl::TextLayoutParams params;
  params.text = "Quarn CNC 0123";
  params.font_type = drawing_ops::new_text_hover_font(memory, core::fonts::OpenSansRegular{});
  params.font_size = 20.0f;
  params.line_height = 1.0f;
  core::fonts::FontManager fonts;
  return tl::layout_text_glyphs(fonts, params).glyphs.size();
}

// 30 hovers over the fonts in turn; with `cold`, the caches are emptied
// before each pass over the list, so every font's face is loaded afresh.
std::size_t thirty_hovers(const std::vector<core::fonts::FontType>& fonts, bool cold) {
  ui_memory::UiMemory memory;
  double now = 0.0;
  std::size_t glyphs = 0;
  for (std::size_t i = 0; i < kHovers; ++i) {
    if (cold && i % fonts.size() == 0) core::fonts::detail::reset_font_state();
    glyphs += hover_and_draw(memory, fonts[i % fonts.size()], now);
  }
  return glyphs;
}

void BM_FontHoverWarmAgainstCold(benchmark::State& state) {
  const std::vector<core::fonts::FontType> fonts = installed_fonts();
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { benchmark::DoNotOptimize(thirty_hovers(fonts, true)); });
    // Untimed: every face loaded once more, whatever the cold pass left.
    benchmark::DoNotOptimize(thirty_hovers(fonts, false));
    state.SetIterationTime(rounds.measured([&] { benchmark::DoNotOptimize(thirty_hovers(fonts, false)); }));
  }
  state.counters["fonts"] = static_cast<double>(fonts.size());
  rounds.report(state);
}
BENCHMARK(BM_FontHoverWarmAgainstCold)->Iterations(bench::kRounds)->UseManualTime();

}  // namespace
