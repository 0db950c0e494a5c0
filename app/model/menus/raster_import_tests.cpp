/*
 * Walks one background import through its whole life, with the test standing in for the worker.
 * Begin hands a job handle and a progress callback to HeldWorkers, which starts no thread. The
 * test then reports progress and sets the finished flag itself, calling the per-frame handler
 * between these steps. What reaches the placer, the memory slots and the repaint signal is checked
 * after each step, so the order of the steps matters.
 */
#include "app/model/menus/raster_import.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/slots/menu_slots.hpp"

namespace app::menus {
namespace raster_import_tests {

using importers::begin_async_raster_bitmap_import;
using importers::kImportStillRunning;
using importers::RasterImageImportInner;
using importers::RasterImportHandle;
using importers::RasterImportProgress;
using importers::RasterImportWorkers;
using ui_memory::Id;

// Keeps what it was handed; the test plays the worker.
class HeldWorkers final : public RasterImportWorkers {
 public:
  // The handle lets the test finish the job under its mutex; the callback lets it report as a
  // worker would.
  std::vector<std::pair<RasterImportHandle, RasterImportProgress>> started;
  void start(RasterImportHandle job, RasterImportProgress progress) override {
    started.emplace_back(std::move(job), std::move(progress));
  }
};

class RecordingPlacer final : public RasterImportPlacer {
 public:
  std::vector<std::string> placed;
  void place(MenuContext&, const RasterImageImportInner& inner) override { placed.push_back(inner.message); }
};

// The context is built from the members above it. Members are initialised in declaration order, so
// those have to stay declared before it.
struct Import {
  state::StateManager state{std::nullopt};
  ui_memory::UiMemory memory;
  open_documents::Screen screen = open_documents::Screen::project;
  bool tool_library_open = false;
  bool toolpath_panel_open = false;
  MenuContext context{state, memory, screen, tool_library_open, toolpath_panel_open};
  HeldWorkers workers;
  RecordingPlacer placer;
};

TEST(RasterImport, OneJobAtATimeFromStartToPlacement) {
  Import f;
  (void)repaint_signal::take_request();
  // The request flag was emptied just before, so a request left over from earlier code can't be
  // taken for one made here.
  EXPECT_FALSE(handle_raster_image_import(f.context, f.placer).has_value()) << "no job";
  EXPECT_FALSE(repaint_signal::take_request()) << "no job, no frame asked for";

  ASSERT_TRUE(begin_async_raster_bitmap_import(f.memory, f.workers));
  ASSERT_EQ(f.workers.started.size(), 1u);
  EXPECT_TRUE(f.memory.get_or<bool>(slots::raster_image_import_modal_open, false));
  std::optional<RasterImageImportInner> shown = handle_raster_image_import(f.context, f.placer);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->message, "Starting\u2026");
  // Each frame while it runs asks for the next, so that the window keeps
  // drawing whether or not the worker reports.
  EXPECT_TRUE(repaint_signal::take_request());

  // A second import while the first runs is refused and starts nothing.
  const core_types::Status second = begin_async_raster_bitmap_import(f.memory, f.workers);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.message(), kImportStillRunning);
  EXPECT_EQ(f.workers.started.size(), 1u);
  // The refused import has not replaced the first job's handle in the slot.
  EXPECT_EQ(f.memory.get<RasterImportHandle>(slots::raster_image_import_job), f.workers.started[0].first);

  // The worker reports from its own thread.
  std::thread worker([progress = f.workers.started[0].second] { progress("Dithering", 0.5f); });
  // Joined before the next frame is read; otherwise that frame could still see the starting
  // message.
  worker.join();
  shown = handle_raster_image_import(f.context, f.placer);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->message, "Dithering");
  EXPECT_EQ(shown->fraction, 0.5f);
  EXPECT_TRUE(f.placer.placed.empty());

  {
    // Set under the mutex that the handler holds while it copies the state. The message stays
    // "Dithering", which is how the placed result is recognised below.
    std::lock_guard lock(f.workers.started[0].first->mutex);
    f.workers.started[0].first->inner.finished = true;
  }
  EXPECT_FALSE(handle_raster_image_import(f.context, f.placer).has_value());
  EXPECT_EQ(f.placer.placed, (std::vector<std::string>{"Dithering"}));
  EXPECT_FALSE(f.memory.contains(slots::raster_image_import_job));
  EXPECT_FALSE(f.memory.contains(slots::raster_image_import_modal_open));

  // The slot is free again.
  EXPECT_TRUE(begin_async_raster_bitmap_import(f.memory, f.workers));
  EXPECT_EQ(f.workers.started.size(), 2u);
}

}  // namespace raster_import_tests
}  // namespace app::menus
