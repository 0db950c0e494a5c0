// libFuzzer entry: any bytes as an SVG icon imported into a fresh project.
// Nothing may crash, hang or write out of bounds; messages are fine.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/model/importers/svg_import.hpp"
#include "core/document/project/project.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::project_store::Project project;
  project.machine_type = (size % 2 == 0) ? core_types::machine::MachineType::LaserCutter
                                         : core_types::machine::MachineType::CNCRouter;
  app::importers::RecordingRasterFillInstaller rasters;
  const auto result = app::importers::import_svg_bytes_into_project(
      project, rasters, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  (void)result;
  return 0;
}
