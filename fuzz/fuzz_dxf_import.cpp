// libFuzzer entry: any bytes as DXF text imported into a fresh project and
// placed on the material. Nothing may crash, hang or write out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/model/importers/dxf_import.hpp"
#include "app/model/importers/import_steps.hpp"
#include "core/document/project/project.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::project_store::Project project;
  if (size % 2 == 0) project.unit = core_types::units::Unit::Inch;
  auto batch = app::importers::read_dxf_import_batch(
      project, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!batch.ok()) return 0;
  batch->append_to(project);
  app::importers::place_imported_vectors_at_real_size(project, 0);
  return 0;
}
