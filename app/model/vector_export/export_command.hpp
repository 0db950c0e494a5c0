#pragma once
// The export command: asks where to save, builds the export shapes in
// millimetres and writes an SVG or DXF file atomically, so a failed export
// leaves an existing file whole. Every message goes to a native message
// dialog titled "Export"; a successful export shows none.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/vector_export/export_format.hpp"
#include "app/model/vector_export/export_items.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"

namespace app::vector_export {

inline constexpr std::string_view kNoVectorsToExport = "There are no vectors to export.";
inline constexpr std::string_view kNoOutlines = "The selected shapes have no vector outlines to export.";
inline constexpr std::string_view kNoGeometry = "No geometry to export.";

// The Export submenu's entries and their hover texts.
inline constexpr std::string_view kSvgEntry = "SVG\u2026";
inline constexpr std::string_view kSvgEntryHover =
    "For design and laser software. Real size in millimetres; text becomes outlines.";
inline constexpr std::string_view kDxfEntry = "DXF\u2026";
inline constexpr std::string_view kDxfEntryHover =
    "For CAD and CAM software. R12 DXF in millimetres, one DXF layer per Quarn layer.";

// The base of the proposed file name: the one exported shape's name, else
// the project file's stem, else "vectors", with the characters file systems
// refuse turned into "_".
std::string default_export_file_base(const core::project_store::ProjectStore& store,
                                     const std::vector<std::size_t>& indices);

// The export shapes of the indices (past the end skipped), in millimetres.
std::vector<ExportShape> build_export_shapes(const core::project_store::Project& project,
                                             const std::vector<std::size_t>& indices);

// Runs one export to completion.
void export_with_save_dialog(const core::project_store::ProjectStore& store, const std::vector<std::size_t>& indices,
                             ExportFormat format, native_dialogs::NativeDialogs& dialogs);

}  // namespace app::vector_export
