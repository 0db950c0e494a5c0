#pragma once
// The file formats the vector export writes.

#include <cstdint>

namespace app::vector_export {

enum class ExportFormat : std::uint8_t { svg, dxf_r12 };

}  // namespace app::vector_export
