#include "app/model/menus/raster_import.hpp"
#include "app/model/slots/menu_slots.hpp"

namespace app::menus {

using ui_memory::Id;

RasterImportProgress raster_import_progress_callback(RasterImportHandle job) {
  return [job = std::move(job)](std::string_view message, float fraction) {
    std::lock_guard lock(job->mutex);
    job->inner.message.assign(message);
    job->inner.fraction = fraction;
  };
}

core_types::Status begin_async_raster_bitmap_import(ui_memory::UiMemory& memory, RasterImportWorkers& workers) {
  if (memory.contains(slots::raster_image_import_job)) return core_types::Status::fail(std::string(kImportStillRunning));
  auto job = std::make_shared<RasterImageImportJob>();
  job->inner.message = "Starting\u2026";
  memory.set<RasterImportHandle>(slots::raster_image_import_job, job);
  memory.set<bool>(slots::raster_image_import_modal_open, true);
  workers.start(job, raster_import_progress_callback(job));
  return core_types::Status::success();
}

std::optional<RasterImageImportInner> handle_raster_image_import(MenuContext& context, RasterImportPlacer& placer) {
  const std::optional<RasterImportHandle> job = context.memory.get<RasterImportHandle>(slots::raster_image_import_job);
  if (!job || !*job) return std::nullopt;
  RasterImageImportInner seen;
  {
    std::lock_guard lock((*job)->mutex);
    seen = (*job)->inner;
  }
  if (!seen.finished) return seen;
  placer.place(context, seen);
  context.memory.remove(slots::raster_image_import_job);
  context.memory.remove(slots::raster_image_import_modal_open);
  return std::nullopt;
}

}  // namespace app::menus
