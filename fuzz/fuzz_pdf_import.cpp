// libFuzzer entry: any bytes as a PDF file imported into a fresh project:
// the vector route, and when it finds nothing the search for the largest
// embedded picture. MuPDF reads the document inside. Nothing may crash,
// hang or write out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/pdf_import.hpp"
#include "core/document/project/project.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::project_store::Project project;
  if (size % 2 == 0) project.unit = core_types::units::Unit::Inch;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!app::importers::pdf::has_pdf_marker(bytes)) return 0;
  const auto result = app::importers::pdf::import_pdf_vector_bytes(project, bytes, "fuzz");
  if (result.ok()) {
    app::importers::place_imported_vectors_at_real_size(project, 0);
  } else {
    (void)app::importers::pdf::decode_largest_pdf_embedded_image(bytes);
  }
  return 0;
}
