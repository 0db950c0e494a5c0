#pragma once
// A laser fill of one QR code engraved as a bitmap of its modules: each
// module row gets a whole number of scan lines. Used when a fill toolpath
// selects exactly one unturned QR region and scans at angle 0; otherwise the
// ordinary polygon fill applies.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/document/drawing/drawing.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/shape_geometry/laser/config.hpp"
#include "core/shape_geometry/qr/qr_geometry.hpp"
#include "core_types/units.hpp"

namespace core::laser::qr_fill {

// The module bitmap of the selection's QR code; none unless the selection is
// exactly one region of a QR group whose rotation is within 0.001° of a
// whole turn and whose code can be rebuilt.
std::optional<qr_code::QrLumaBitmap> try_qr_bitmap_for_fill_scaled(const core::drawing::Drawing& drawing,
                                                                   std::span<const std::uint64_t> shape_indices,
                                                                   bool apply_scale, float scale);
std::optional<qr_code::QrLumaBitmap> try_qr_bitmap_for_fill(const core::drawing::Drawing& drawing,
                                                            std::span<const std::uint64_t> shape_indices,
                                                            float scale);

// Whether a fill at `raster_angle_degrees` over the selection is made as a
// QR bitmap raster.
bool qr_fill_uses_bitmap_raster(const core::drawing::Drawing& drawing, std::span<const std::uint64_t> shape_indices,
                                float raster_angle_degrees);

// The output settings of a laser toolpath; none for any other kind.
std::optional<LaserOutputSettings> laser_config_from_toolpath(const project_store::Toolpath& toolpath,
                                                              core_types::units::Unit unit);

// The raster body of a module bitmap: every module row repeated for as many
// scan lines as the line spacing asks (at least one, and no more than keeps
// the grid within 64,000,000 cells), in grey-free full-power runs.
std::string generate_qr_bitmap_fill_gcode(const qr_code::QrLumaBitmap& bitmap, const LaserOutputSettings& settings);

// The body of a "Fill" or "Raster Engrave" laser toolpath at raster angle 0
// over one QR code, once whatever the passes, inside M8/M9 with air assist;
// none when the toolpath is not such a fill.
std::optional<std::string> try_generate_qr_fill_toolpath_gcode(const project_store::Toolpath& toolpath,
                                                               const core::drawing::Drawing& drawing,
                                                               core_types::units::Unit unit);

}  // namespace core::laser::qr_fill
