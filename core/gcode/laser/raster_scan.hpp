#pragma once
// How the laser head sweeps a grey grid: one horizontal line per grid row,
// bottom row first, alternating direction, each line cut into runs of equal
// power with its blank ends dropped, and optional overscan before and after
// the burning span so that the head is at speed where it burns.
//
// Power follows the darkness of a cell through the gamma curve, quantised to
// sixteenths of full power (at least one power unit a step). Cells whose
// power falls under the white threshold stay off, unless the image is clearly
// two-toned and the cell belongs to its dark class (see image_white_gate).

#include <cstdint>
#include <span>
#include <vector>

#include "core/gcode/laser/image_grid.hpp"

namespace core::laser::image_engrave {

struct LaserMotion {
  float start_x = 0.0f;
  float start_y = 0.0f;
  float start_z = 0.0f;  // always 0
  float end_x = 0.0f;
  float end_y = 0.0f;
  float end_z = 0.0f;  // always 0
  float feed = 0.0f;
  std::uint32_t power = 0;  // S value
  bool rapid = false;
  bool operator==(const LaserMotion&) const = default;
};

struct RasterScanSettings {
  std::uint32_t max_power_value = 1000;  // S value of full power
  bool invert = false;                   // luma itself is the darkness
  float power_percent = 100.0f;          // clamped to 0..100
  float gamma = 1.0f;                    // clamped to 0.05..20
  float threshold = 0.0f;                // white cut-off as a power fraction, clamped to 0..1
  float cut_feed = 0.0f;                 // project units per minute
  float travel_feed = 0.0f;
  float overscan = 0.0f;  // project units beyond each end of a burning span; negative or NaN: none
};

struct RasterScanGrid {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::span<const std::uint8_t> luma;  // a cell past the end reads as white
  WorldBounds bounds{};
};

// Receives the motions one by one, in machine order.
class MotionSink {
 public:
  virtual void add(const LaserMotion& motion) = 0;

 protected:
  ~MotionSink() = default;
};

// Plans the sweep and hands each motion to the sink; returns the highest
// power of any motion (0 when nothing burns).
std::uint32_t scan_raster_motions(const RasterScanGrid& grid, const RasterScanSettings& settings, MotionSink& sink);

struct LaserMotionPlan {
  std::vector<LaserMotion> motions;  // empty when nothing burns
  std::uint32_t max_power = 0;
};

// The whole sweep as a list. The first motion starts at X 0, Y 0 and is a
// rapid to the first lead-in; later approaches are power-0 cuts.
LaserMotionPlan laser_image_bitmap_simulator_motions_from_luma(const RasterScanGrid& grid,
                                                               const RasterScanSettings& settings);

}  // namespace core::laser::image_engrave
