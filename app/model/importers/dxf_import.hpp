#pragma once
// DXF import: lines, circles, arcs, whole ellipses, light-weight and
// old-style polylines (bulges become arc points) and splines of the ENTITIES
// section become shapes of one vector group at real size. Block contents,
// paper space, invisible and tilted entities are left out; so is an entity
// with a coordinate, radius or other value it is drawn from that is no
// finite number (NaN, an infinity, beyond a double), and the batch tells it
// (ImportBatch::left_out), as does the message when nothing else is left.
// The batch is not placed here; the caller centres it on the material, best
// before it is stored (read_dxf_file_import_batch).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/importers/dxf_reader.hpp"
#include "app/model/importers/import_steps.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/result.hpp"

namespace app::importers {

inline constexpr std::uint64_t kMaxDxfFileBytes = std::uint64_t{256} << 20;
inline constexpr std::string_view kDxfNothingToImport =
    "No supported DXF entities found in model space (lines, circles, arcs, polylines, splines).";

// Millimetres per drawing unit of a $INSUNITS code; 0 (unitless) gives 1
// and unknown codes count as feet.
double dxf_unit_millimetres(long insunits);

// The points replacing one polyline segment from `start` to `end` with the
// bulge, the start not included.
std::vector<core::drawing::Point> bulge_arc_segment_points(core::drawing::Point start, core::drawing::Point end,
                                                           double bulge);

// The points of a SPLINE entity in project units (`scale` per drawing
// unit); none when it has too few points to draw.
std::optional<std::vector<core::drawing::Point>> dxf_spline_to_polyline(const dxf_reader::Entity& spline,
                                                                        float scale);

// The shapes of DXF text gathered, not stored yet, under a vector group
// taken for them; a message when the text cannot be read or holds nothing
// to import (the group is taken all the same once it is read).
// `progress`, when given, is told the fraction of the entities read now
// and then.
core_types::Result<ImportBatch> read_dxf_import_batch(core::project_store::Project& project, std::string_view text,
                                                      const std::string& import_name,
                                                      const std::function<void(float)>& progress = {});

// The same for a file, read through the outside-file reader. `stop`, when
// given, is asked before each piece of the file (a megabyte, some ten
// thousand entities); once it answers yes the read ends with an error.
core_types::Result<ImportBatch> read_dxf_file_import_batch(core::project_store::Project& project,
                                                           const std::filesystem::path& path,
                                                           std::uint64_t max_bytes = kMaxDxfFileBytes,
                                                           const std::function<void(float)>& progress = {},
                                                           const std::function<bool()>& stop = {});

}  // namespace app::importers
