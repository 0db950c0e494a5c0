#include "app/model/menus/raster_import.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/slots/menu_slots.hpp"

namespace app::menus {

std::optional<importers::RasterImageImportInner> handle_raster_image_import(MenuContext& context,
                                                                            RasterImportPlacer& placer) {
  const std::optional<importers::RasterImportHandle> job =
      context.memory.get<importers::RasterImportHandle>(slots::raster_image_import_job);
  if (!job || !*job) return std::nullopt;
  importers::RasterImageImportInner seen;
  {
    std::lock_guard lock((*job)->mutex);
    seen = (*job)->inner;
  }
  if (!seen.finished) {
    // The window keeps drawing while the job runs, its progress moving,
    // rather than waiting for input or for the worker's last word.
    repaint_signal::request_repaint();
    return seen;
  }
  placer.place(context, seen);
  context.memory.remove(slots::raster_image_import_job);
  context.memory.remove(slots::raster_image_import_modal_open);
  return std::nullopt;
}

}  // namespace app::menus
