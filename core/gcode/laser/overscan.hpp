#pragma once
// Overscan: how far the laser head runs past each end of a burning span so
// that it burns only at full speed.

#include "core/document/toolpath/toolpath.hpp"
#include "core_types/units.hpp"

namespace core::laser::overscan {

// The braking distance at `feed_mm_per_min` along a scan line at
// `angle_degrees`, with a 10% margin, from the laser machine's X and Y
// accelerations: rounded up to the next 0.1 mm and at least 0.5 mm; 0 for a
// feed that is not a finite value above 0.
float auto_distance_mm(float feed_mm_per_min, float angle_degrees);

// The overscan of a raster toolpath in project units: 0 when switched off;
// the distance covered at the cut speed in the set percentage of a second;
// the automatic distance at angle 0 when the percentage is not above 0.
// A cut speed that is not a finite value above 0 gives 0.
float raster_overscan_distance(const project_store::Toolpath& toolpath, const project_store::LaserParams& laser,
                               core_types::units::Unit unit);

}  // namespace core::laser::overscan
