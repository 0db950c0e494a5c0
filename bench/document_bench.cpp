// Reading and writing large documents: a drawing of many shapes through the
// record layer, a large mesh through its stored text, and a project file of
// about 20 MB saved and opened beside a plain JSON library doing the same
// with the same text.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/paired_rounds.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project_file.hpp"
#include "core/document/project/sample_project.hpp"
#include "core/shapes/mesh/mesh.hpp"
#include "core/shapes/mesh/storage.hpp"
#include "core_types/json/record.hpp"

namespace {

using core::drawing::Drawing;
using core::undo_manager::UndoManager;

Drawing make_drawing(int shapes) {
  Drawing d;
  UndoManager undo = UndoManager::collecting();
  for (int k = 0; k < shapes; ++k) {
    float x = static_cast<float>(k % 100);
    float y = static_cast<float>(k / 100);
    if (k % 2) {
      d.add_circle("Circle", x, y, 0.4f, false, 0, 0, undo);
    } else {
      d.add_polyline("Polyline", {{x, y}, {x + 0.5f, y}, {x + 0.5f, y + 0.5f}, {x, y + 0.5f}}, 0, undo);
    }
  }
  return d;
}

void BM_WriteDrawing(benchmark::State& state) {
  Drawing d = make_drawing(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(core_types::json::to_text(d));
}
BENCHMARK(BM_WriteDrawing)->Arg(10000);

void BM_ReadDrawingFromText(benchmark::State& state) {
  std::string text = core_types::json::to_text(make_drawing(static_cast<int>(state.range(0)))).value();
  for (auto _ : state) benchmark::DoNotOptimize(core_types::json::from_text<Drawing>(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadDrawingFromText)->Arg(10000);

core::mesh::Mesh make_grid_mesh(int n) {
  std::vector<core::mesh::Vec3> points;
  std::vector<core::mesh::Triangle> triangles;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      float x = static_cast<float>(i), y = static_cast<float>(j);
      points.push_back({x, y, std::sin(x * 0.1f) * std::cos(y * 0.1f)});
    }
  }
  auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return core::mesh::Mesh::create(std::move(points), std::move(triangles)).value();
}

void BM_MeshDecode(benchmark::State& state) {
  auto mesh = make_grid_mesh(static_cast<int>(state.range(0)));
  std::string text = core::mesh::storage::encode(mesh);
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::mesh::storage::decode(text, mesh.positions().size(), mesh.triangles().size()));
  }
}
BENCHMARK(BM_MeshDecode)->Arg(450);  // about 400k triangles

void BM_MeshDecimate(benchmark::State& state) {
  auto mesh = make_grid_mesh(450);
  for (auto _ : state) benchmark::DoNotOptimize(mesh.decimated(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_MeshDecimate)->Arg(50000);

// --- project files ---------------------------------------------------------------
//
// The project of every kind of content at about 20 MB. Each round times the
// baseline and then our step on the same text; the counters give the
// minimum and median of both and their ratios (bench/paired_rounds.hpp).

using core::project_store::Project;

const Project& large_project() {
  static const Project project = [] {
    Project p = core::project_store::sample_project(100);
    core::project_store::update_reader_requirement(p);
    return p;
  }();
  return project;
}

const std::string& large_project_text() {
  static const std::string text = core::project_store::project_file_text(large_project()).value();
  return text;
}

// project_file_text against nlohmann-json's dump(2) of the same document,
// parsed once beforehand. Target: ratio at most 2. Beside it ("reserved_"),
// the same dump into a buffer reserved beforehand, as ours is: growing the
// text costs more than writing it on some machines.
void BM_SaveProjectFile(benchmark::State& state) {
  const Project& project = large_project();
  const nlohmann::json document = nlohmann::json::parse(large_project_text());
  bench::PairedRounds rounds, reserved;
  for (auto _ : state) {
    rounds.baseline([&] {
      std::string dumped = document.dump(2);
      benchmark::DoNotOptimize(dumped);
    });
    reserved.baseline([&] {
      std::string into;
      into.reserve(large_project_text().size());
      nlohmann::detail::serializer<nlohmann::json> dump(nlohmann::detail::output_adapter<char>(into), ' ');
      dump.dump(document, true, false, 2);
      benchmark::DoNotOptimize(into);
    });
    const double ours = rounds.measured([&] {
      auto text = core::project_store::project_file_text(project);
      benchmark::DoNotOptimize(text);
    });
    reserved.add_measured("", ours);
    state.SetIterationTime(ours);
  }
  rounds.report(state);
  reserved.report(state, "reserved_");
  state.counters["file_MB"] = static_cast<double>(large_project_text().size()) / 1e6;
}
BENCHMARK(BM_SaveProjectFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

// Opening the text (strict read into a project) against nlohmann-json's
// parse of it. Target: ratio at most 1.5.
void BM_OpenProjectFile(benchmark::State& state) {
  const std::string& text = large_project_text();
  bench::PairedRounds rounds;
  for (auto _ : state) {
    rounds.baseline([&] {
      auto parsed = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(parsed);
    });
    state.SetIterationTime(rounds.measured([&] {
      auto opened = core::project_store::deserialize_project_tolerant(text);
      if (!opened.ok()) state.SkipWithError(opened.message().c_str());
      benchmark::DoNotOptimize(opened);
    }));
  }
  rounds.report(state);
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_OpenProjectFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::kRounds);

}  // namespace
