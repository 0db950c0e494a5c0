// Memory held by the undo history of a toolpath with a large G-code body:
// fifty recorded changes of its settings against the size of the body itself,
// both measured in the same run.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <string>
#include <unordered_set>

#include "core/document/project/project.hpp"

namespace {

using core::project_store::PersistedLaserLuma;
using core::project_store::Project;
using core::project_store::Toolpath;
using core::undo_manager::ToolpathUpdated;
using core::undo_manager::UndoAction;

constexpr std::size_t kBodyBytes = std::size_t{10} << 20;
constexpr int kModifications = 50;

// Bytes the allocator has handed out and not taken back, mapped blocks
// included (a 10 MB body is one).
std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

std::string make_body(std::size_t bytes) {
  std::string body;
  body.reserve(bytes);  // exactly: the buffer is the body's whole cost
  for (std::size_t k = 0;; ++k) {
    const std::string line = "G1 X" + std::to_string(k % 1000) + " Y" + std::to_string(k % 777) + " F1200\n";
    if (body.size() + line.size() > bytes) break;
    body += line;
  }
  body.resize(bytes, '\n');
  return body;
}

// Bytes of distinct bodies and images reachable from the toolpaths and the
// history: each buffer counted once, however many copies point at it.
struct Reachable {
  std::unordered_set<const void*> seen;
  std::size_t bytes = 0;

  void add(const Toolpath& t) {
    if (!t.gcode.empty() && seen.insert(t.gcode.data()).second) bytes += t.gcode.size();
    for (const auto* image : {&t.laser_raster_image, &t.laser_raster_preview}) {
      if (*image && !(*image)->luma().empty() && seen.insert((*image)->luma().data()).second) {
        bytes += (*image)->luma().size();
      }
    }
  }
  void add(const UndoAction& step) {
    if (step.is<ToolpathUpdated>()) {
      add(step.as<ToolpathUpdated>().old_toolpath);
      add(step.as<ToolpathUpdated>().new_toolpath);
    }
  }
};

// Fifty settings edits of one toolpath, each recorded as the project screen
// records it: the toolpath before and after, in one step. The baseline,
// one_toolpath, is what the project holds before the edits: the 10 MB body, a
// 64 KB grey image and the project's own small allocations; held_after_50 is
// what project and history hold after them. reachable_bodies counts the
// distinct body and image buffers that the toolpaths and the history point at.
void BM_UndoHistoryOfLargeBody(benchmark::State& state) {
  std::size_t body_heap = 0;
  std::size_t held_heap = 0;
  std::size_t reachable = 0;
  for (auto _ : state) {
    const std::size_t start = heap_in_use();
    Project project;
    {
      Toolpath t;
      t.name = "Profile";
      t.gcode = make_body(kBodyBytes);
      t.laser_raster_image = PersistedLaserLuma(256, 256, std::vector<std::uint8_t>(256 * 256, 128));
      project.toolpaths().insert({t.name, std::move(t)});
    }
    body_heap = heap_in_use() - start;

    for (int k = 0; k < kModifications; ++k) {
      Toolpath& current = project.toolpaths().find("Profile").value();
      Toolpath before = current;
      current.cnc_tab_length += 1.0f;
      project.undo_manager().add_toolpath_updated_action("Profile", "Profile", std::move(before), current, true, true,
                                                       false, false, 0);
    }
    held_heap = heap_in_use() - start;

    Reachable r;
    for (const auto& [name, t] : project.toolpaths()) r.add(t);
    for (const auto& step : project.undo_manager().undo_stack) r.add(step);
    reachable = r.bytes;
    benchmark::DoNotOptimize(project);
  }
  const auto figure = [](double v) { return benchmark::Counter(v, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024); };
  state.counters["one_toolpath"] = figure(static_cast<double>(body_heap));
  state.counters["held_after_50"] = figure(static_cast<double>(held_heap));
  state.counters["ratio"] = static_cast<double>(held_heap) / static_cast<double>(body_heap);
  state.counters["reachable_bodies"] = figure(static_cast<double>(reachable));
  state.counters["reachable_ratio"] = static_cast<double>(reachable) / static_cast<double>(body_heap);
}
BENCHMARK(BM_UndoHistoryOfLargeBody)->Unit(benchmark::kMillisecond);

}  // namespace
