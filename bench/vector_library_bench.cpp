// Opening the vector library with every built-in icon, against a same-run
// baseline of the 30 icons the library held before it was stocked (the
// hand-drawn ones, taken from the same compiled table). Two pairs a round:
//  - the catalogue's first build: the built-in tree made from the compiled
//    table and the catalogue built from it (no user folder);
//  - the dialog's first frame, model side: headless ImGui, no window, the
//    "All" grid with fresh preview images rendered from the icons' SVG (as
//    the window does before it uploads them), for the first frame and for
//    the first three (the scroll area learns its height on the first),
//    and the fourth alone, when every preview in sight is made (each frame
//    copies the cached catalogue and searches it, as the window does).
// Each reports min and median (ms) and the ratios to the baseline.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/model/slots/vector_library_slots.hpp"
#include "app/platform/app_icon.hpp"
#include "app/ui/vector_library/library_dialog_view.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "bench/paired_rounds.hpp"

namespace {

namespace cat = app::vector_library::catalog;
namespace view = app::vector_library_view;

// The library's icons before it was stocked.
const std::set<std::string_view> kHandDrawn{
    "Animals/fish.svg",         "Animals/snail.svg",         "Blanks/circle-blank.svg",
    "Blanks/rounded-square.svg", "Business/briefcase.svg",    "Decor/diamond-frame.svg",
    "Electronics/battery.svg",  "Engineering/gear-simple.svg", "Food_Drink/cup.svg",
    "Frames/oval-frame.svg",    "Hobbies/kite.svg",          "Holidays/star-ornament.svg",
    "Home/01-wall-clock.svg",   "Home/house.svg",            "Kids/balloon.svg",
    "Kitchen/alarm-clock.svg",  "Manufacturing/bolt.svg",    "Medical/cross.svg",
    "Nature_Outdoors/pine-tree.svg", "Patterns/checker.svg", "People/person.svg",
    "School/pencil.svg",        "Space/planet-ring.svg",     "Sports/ball.svg",
    "Symbols/arrow-right.svg",  "Tools/hammer.svg",          "Transport/bicycle.svg",
    "Travel/suitcase.svg",      "Weather/sun.svg",           "Workshop/saw.svg",
    "Zodiac/aries.svg"};

std::vector<cat::BundledFile> files(bool all) {
  std::vector<cat::BundledFile> out;
  for (const cat::BundledFile& f : cat::bundled_vector_library_files()) {
    if (all || kHandDrawn.contains(f.path)) out.push_back(f);
  }
  return out;
}

cat::VectorLibraryCatalog first_build(const std::vector<cat::BundledFile>& table) {
  return cat::VectorLibraryCatalog::build(cat::bundled_tree_from_files(table), std::nullopt);
}

// `frames` frames of a newly opened dialog: a fresh interface and fresh
// previews, as on the dialog's first opening in a run. Each frame takes its
// copy of the cached catalogue, as the window does. Returns the seconds of
// the last frame.
double open_dialog(const cat::VectorLibraryCatalog& catalog, int frames) {
  app::widgets::HeadlessUi ui(false, {1400.0f, 900.0f});
  app::ui_memory::UiMemory memory;
  memory.set(app::slots::vector_library_catalog, catalog);
  app::input::InputSnapshot input;
  std::map<std::string, app::app_icon::IconImage> previews;
  view::LibraryView v;
  v.paint_preview = [&](const cat::VectorLibraryEntry& e, const app::widgets::Rect&) {
    if (previews.contains(e.id)) return true;
    auto image = app::app_icon::render_svg_fitted(
        {reinterpret_cast<const std::uint8_t*>(e.svg_bytes->data()), e.svg_bytes->size()}, 120);
    if (!image.ok()) return false;
    previews.emplace(e.id, std::move(*image));
    return true;
  };
  std::string category(cat::kAllCategories), search;
  double last = 0.0;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ui.frame([&](app::widgets::Region& r) {
      const cat::VectorLibraryCatalog held = cat::VectorLibraryCatalog::cached(memory);
      v.catalog = &held;
      r.set_min_size({1232.0f, 738.0f});
      r.set_max_width(1232.0f);
      benchmark::DoNotOptimize(view::show_vector_library_content(r, {memory, input}, v, category, search));
    });
    last = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return last;
}

void BM_VectorLibraryFirstBuild(benchmark::State& state) {
  const auto few = files(false), all = files(true);
  state.counters["base_icons"] = static_cast<double>(few.size());
  state.counters["icons"] = static_cast<double>(all.size());
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] { benchmark::DoNotOptimize(first_build(few)); });
    state.SetIterationTime(rounds.measured([&] { benchmark::DoNotOptimize(first_build(all)); }));
  }
  rounds.report(state);
}
BENCHMARK(BM_VectorLibraryFirstBuild)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VectorLibraryDialogFirstFrame(benchmark::State& state) {
  const cat::VectorLibraryCatalog few = first_build(files(false)), all = first_build(files(true));
  bench::PairedRounds first, opening, later;
  for (auto _ : state) {
    first.baseline([&] { open_dialog(few, 1); });
    state.SetIterationTime(first.measured([&] { open_dialog(all, 1); }));
    opening.baseline([&] { open_dialog(few, 3); });
    opening.measured([&] { open_dialog(all, 3); });
    later.add_baseline(open_dialog(few, 4));
    later.add_measured("", open_dialog(all, 4));
  }
  first.report(state);
  opening.report(state, "three_frames_");
  later.report(state, "fourth_frame_");
}
BENCHMARK(BM_VectorLibraryDialogFirstFrame)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
