// Importing the vector paths of a generated one-page PDF of 20,000 filled
// and stroked paths (lines, curves and rectangles under nested matrices, and
// one form drawn 50 times), shapes placed, measured against a bare loop
// that reads every token of the same page's decoded content with the PDF
// library's lexer, in the same rounds. The line reports both and their
// ratio; the import should cost at most 4 times the bare loop.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/pdf_import.hpp"
#include "app/model/importers/testing/pdf_fixtures.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"

namespace {

constexpr int kFormPaths = 20;
constexpr int kFormDraws = 50;
constexpr int kPagePaths = 20000 - kFormPaths * kFormDraws;

std::string path_text(int i) {
  const std::string x = std::to_string(i % 500), y = std::to_string((i / 500) % 700);
  switch (i % 4) {
    case 0: return x + " " + y + " m 6 0 l 6 4 l S\n";
    case 1: return x + " " + y + " m " + x + " 12 4 12 8 0 c 3 -6 1 -4 0 0 c h B\n";
    case 2: return "q 1 0 0 1 " + x + " " + y + " cm q 0.5 0.1 -0.1 0.5 2 3 cm 0 0 10 5 re f Q Q\n";
    default: return x + " " + y + " m 5 5 l 10 0 5 5 v 0 10 2 2 y b\n";
  }
}

std::string generated_pdf() {
  std::string page;
  for (int i = 0; i < kPagePaths; ++i) {
    page += path_text(i);
    if (i % (kPagePaths / kFormDraws) == 0) {
      page += "q 1 0 0 1 " + std::to_string(i % 400) + " " + std::to_string(i % 600) + " cm /Tile Do Q\n";
    }
  }
  std::string form;
  for (int i = 0; i < kFormPaths; ++i) form += path_text(i);
  return app::importers::testing::one_page_pdf(
      page, "/Resources << /XObject << /Tile 5 0 R >> >>",
      {app::importers::testing::pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", form)});
}

void BM_PdfImportAgainstBareTokens(benchmark::State& state) {
  const std::string pdf = generated_pdf();
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      const auto tokens = app::importers::pdf::count_pdf_page1_tokens(pdf);
      if (!tokens.ok()) state.SkipWithError(tokens.message().c_str());
      benchmark::DoNotOptimize(tokens.ok() ? *tokens : 0);
    });
    state.SetIterationTime(rounds.measured([&] {
      core::project_store::Project project;
      project.width() = 2000;
      project.height() = 2000;
      {
        // One undo step for the import, as the import dispatch records it.
        const app::importers::ImportHistory history(project);
        app::importers::Placement placed;
        const auto result = app::importers::pdf::import_pdf_vector_bytes(project, pdf, "bench", &placed);
        if (!result.ok()) state.SkipWithError(result.message().c_str());
        benchmark::DoNotOptimize(placed.factor);
      }
      benchmark::DoNotOptimize(project.drawing().shapes().size());
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_PdfImportAgainstBareTokens)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
