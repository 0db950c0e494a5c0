// Importing a generated SVG of 50,000 paths (polylines, circles drawn as
// cubic curves and rounded rectangles, in transformed groups) through the
// icon entry, measured against the XML parser's bare load of the same
// bytes in the same rounds. The line reports both and their ratio; the
// import should cost at most 10 times the bare load.

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>

#include "app/model/importers/svg_import.hpp"
#include "bench/paired_rounds.hpp"
#include "core/document/project/project.hpp"

namespace {

std::string generated_svg(int paths) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\">\n";
  for (int i = 0; i < paths; ++i) {
    if (i % 100 == 0) {
      if (i > 0) svg += "</g>\n";
      svg += "<g transform=\"translate(" + std::to_string(i % 1000) + "," + std::to_string(i / 50) +
             ") rotate(" + std::to_string(i % 360) + ") scale(1.5)\">\n";
    }
    const std::string x = std::to_string(i % 97);
    const std::string y = std::to_string(i % 89);
    switch (i % 3) {
      case 0:
        svg += "<path d=\"M" + x + " " + y + " l5 0 l2 4 l-3 6 l-6 -2 l-1 -5 z\"/>\n";
        break;
      case 1:
        svg += "<path d=\"M" + x + " " + y +
               " m10 0 c0 5.52 -4.48 10 -10 10 c-5.52 0 -10 -4.48 -10 -10 c0 -5.52 4.48 -10 10 -10 "
               "c5.52 0 10 4.48 10 10 z\"/>\n";
        break;
      default:
        svg += "<rect x=\"" + x + "\" y=\"" + y + "\" width=\"20\" height=\"12\" rx=\"3\"/>\n";
    }
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

void BM_SvgImportAgainstBareParse(benchmark::State& state) {
  const std::string svg = generated_svg(50000);
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      pugi::xml_document document;
      benchmark::DoNotOptimize(document.load_buffer(svg.data(), svg.size()));
    });
    state.SetIterationTime(rounds.measured([&] {
      core::project_store::Project project;
      project.width() = 2000;
      project.height() = 2000;
      app::importers::RecordingRasterFillInstaller rasters;
      const auto result = app::importers::import_svg_bytes_into_project(project, rasters, svg, "bench");
      if (!result.ok()) state.SkipWithError(result.message().c_str());
      benchmark::DoNotOptimize(project.drawing().shapes().size());
    }));
  }
  rounds.report(state);
}
BENCHMARK(BM_SvgImportAgainstBareParse)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
