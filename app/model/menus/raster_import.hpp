#pragma once
// The hand-over of a finished background raster image import to the
// interface, once a frame.

#include <optional>

#include "app/model/importers/raster_import_job.hpp"
#include "app/model/menus/file_menu.hpp"

namespace app::menus {

// Places a finished import's result.
class RasterImportPlacer {
 public:
  virtual ~RasterImportPlacer() = default;
  virtual void place(MenuContext&, const importers::RasterImageImportInner&) {}
};

// Once a frame: a finished job's result is placed and the slot and the flag
// removed. Returns the progress of a job still running, for the interface to
// show, and asks for the next frame; none without one.
std::optional<importers::RasterImageImportInner> handle_raster_image_import(MenuContext& context,
                                                                            RasterImportPlacer& placer);

}  // namespace app::menus
