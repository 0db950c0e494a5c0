// Hovering fonts in the text panel's font list over a text of 600
// characters: each rested hover makes the canvas draw the text in the
// hovered font, one scene rebuild a hover. 30 hovers going back and forth
// over six installed fonts, with the meshes of hovered fonts kept between
// hovers (measured), against the same 30 with that cache emptied before
// every frame, so that every hover lays the text out again (baseline), in
// the same rounds. Argument 1: the text is selected, as it is while its
// panel is open, so each rebuild also draws its highlight afresh; 0: it is
// not.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "bench/paired_rounds.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shapes/shape.hpp"

namespace {

namespace d = core::drawing;
using app::canvas_draw::GfxCanvas;
using app::canvas_draw::SceneInputs;

constexpr std::size_t kHovers = 30;
constexpr std::size_t kFonts = 6;

std::vector<core::fonts::FontType> hover_fonts() {
  core::fonts::FontManager::discover_system_font_metadata_sync();
  core::fonts::FontManager fonts;
  std::vector<core::fonts::FontType> all = fonts.all_fonts();
  if (all.size() > kFonts) all.resize(kFonts);
  return all;
}

d::Text long_text() {
  d::Text t;
  const std::string line = "The quick brown fox jumps over the lazy dog 0123456789. ";
  while (t.text.size() < 600) t.text += line;
  t.text.resize(600);
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = 4.0f;
  t.line_height = 1.0f;
  t.center_x = -150.0f;
  return t;
}

SceneInputs inputs_for(const std::vector<d::Shape>& shapes, bool selected) {
  SceneInputs in;
  in.shapes = &shapes;
  in.transformer.canvas_rect = {0, 0, 1600, 900};
  in.transformer.material_rect = {100, 50, 1500, 750};
  in.transformer.fit_rect = in.transformer.material_rect;
  in.transformer.material_width = 400;
  in.transformer.material_height = 200;
  in.layer_colors = {{173, 216, 230, 255}};
  in.layer_visibility = {true};
  if (selected) {
    in.primary_shape = 0;
    in.highlighted = {0};
  }
  return in;
}

// 30 hovers back and forth over the fonts; `cached` keeps the meshes of
// hovered fonts between frames.
std::size_t thirty_hovers(GfxCanvas& canvas, SceneInputs in, const d::Text& text,
                          const std::vector<core::fonts::FontType>& fonts, bool cached) {
  std::size_t vertices = 0;
  const std::size_t turn = fonts.size() * 2 - 2;
  for (std::size_t i = 0; i < kHovers; ++i) {
    const std::size_t step = turn == 0 ? 0 : i % turn;
    const std::size_t at = step < fonts.size() ? step : turn - step;
    d::Text live = text;
    live.font_type = fonts[at];
    in.live_texts = {{0, live, fonts[at]}};
    in.font_hover_preview = true;
    in.font_hover_key = at + 1;
    if (!cached) canvas.font_preview_mesh_cache.clear();
    canvas.tessellate_shapes(in);
    vertices += canvas.cpu_mesh ? canvas.cpu_mesh->vertex_count() : 0;
  }
  return vertices;
}

void BM_HoverFontsOverALongText(benchmark::State& state) {
  const std::vector<core::fonts::FontType> fonts = hover_fonts();
  std::vector<d::Shape> shapes;
  const d::Text text = long_text();
  shapes.emplace_back("Text", 0, text);
  const SceneInputs in = inputs_for(shapes, state.range(0) != 0);
  GfxCanvas uncached;
  GfxCanvas cached;
  // Untimed: the faces loaded and the cached side filled once.
  benchmark::DoNotOptimize(thirty_hovers(uncached, in, text, fonts, false));
  benchmark::DoNotOptimize(thirty_hovers(cached, in, text, fonts, true));
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { benchmark::DoNotOptimize(thirty_hovers(uncached, in, text, fonts, false)); });
    state.SetIterationTime(
        rounds.measured([&] { benchmark::DoNotOptimize(thirty_hovers(cached, in, text, fonts, true)); }));
  }
  state.counters["fonts"] = static_cast<double>(fonts.size());
  rounds.report(state);
}
BENCHMARK(BM_HoverFontsOverALongText)->Arg(0)->Arg(1)->Iterations(bench::kRounds)->UseManualTime();

}  // namespace
