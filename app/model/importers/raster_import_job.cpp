/*
 * Runs a background import around one job that the interface and the worker share by handle.
 * Beginning an import puts the job in a memory slot and hands it to the worker with a progress
 * callback. Cancelling raises an atomic flag for the worker to poll and changes the shown message
 * under the job's mutex.
 */
#include "app/model/importers/raster_import_job.hpp"

#include <optional>
#include <utility>

#include "app/model/slots/menu_slots.hpp"

namespace app::importers {

RasterImportProgress raster_import_progress_callback(RasterImportHandle job) {
  // The closure keeps its own share of the job, so the job outlives its removal from the slot.
  return [job = std::move(job)](std::string_view message, float fraction) {
    std::lock_guard lock(job->mutex);
    // A job being cancelled keeps saying so.
    if (!job->inner.cancelling) job->inner.message.assign(message);
    job->inner.fraction = fraction;
  };
}

ImportStop import_stop_of(RasterImportHandle job) {
  return [job = std::move(job)] { return job && job->stop_requested.load(std::memory_order_relaxed); };
}

void cancel_async_import(ui_memory::UiMemory& memory) {
  const std::optional<RasterImportHandle> job = memory.get<RasterImportHandle>(slots::raster_image_import_job);
  if (!job || !*job) return;
  (*job)->stop_requested.store(true, std::memory_order_relaxed);
  std::lock_guard lock((*job)->mutex);
  (*job)->inner.cancelling = true;
  (*job)->inner.message = "Cancelling\u2026";
}

bool import_cancelled(const RasterImportHandle& job) {
  return job && job->stop_requested.load(std::memory_order_relaxed);
}

core_types::Status begin_async_raster_bitmap_import(ui_memory::UiMemory& memory, RasterImportWorkers& workers) {
  if (memory.contains(slots::raster_image_import_job)) return core_types::Status::fail(std::string(kImportStillRunning));
  auto job = std::make_shared<RasterImageImportJob>();
  job->inner.message = "Starting\u2026";
  // Filled before the worker starts, so a second call is refused from here on.
  memory.set<RasterImportHandle>(slots::raster_image_import_job, job);
  memory.set<bool>(slots::raster_image_import_modal_open, true);
  workers.start(job, raster_import_progress_callback(job));
  return core_types::Status::success();
}

}  // namespace app::importers
