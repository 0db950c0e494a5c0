#pragma once
// The rulers along the canvas's top and left edges, and the grid they
// define. The step between numbered ticks follows the zoom: each unit has a
// table of preferred steps, and the first one at least 45 pixels long on
// screen is taken. Points snap to the same grid (step / subdivisions).
//
// Everything here is a pure function returning lists; the window layer
// only paints them. Without a usable scale (not finite or not above 0) no
// tick is made and no point moves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/slots/canvas_view.hpp"
#include "core_types/units.hpp"

namespace app::canvas {

// A ruler step in project units and the number of pieces it is cut into.
struct RulerInterval {
  float step = 0.0f;
  std::uint32_t subdivisions = 0;
  bool operator==(const RulerInterval&) const = default;
};

// The first row of the unit's table whose step is at least 45 pixels long
// at `pixels_per_unit`; the last row (10000 mm or 100 in) when none is.
RulerInterval compute_ruler_intervals(core_types::units::Unit unit, float pixels_per_unit);

// The grid the rulers show: step / subdivisions (0 or 1 subdivisions count
// as 1).
float grid_spacing(core_types::units::Unit unit, float pixels_per_unit);

// Each coordinate rounded to the grid anchored at the world origin, halves
// away from zero. Unchanged when snapping is off or the scale is unusable.
Point snap_point_to_grid(bool enabled, core_types::units::Unit unit, Point world, float pixels_per_unit);

// --- the strips ------------------------------------------------------------------

inline constexpr float kRulerThickness = 25.0f;
inline constexpr float kMajorTickLength = 10.5f;
inline constexpr float kMinorTickLength = 7.5f;
inline constexpr float kMajorTickWidth = 1.0f;
inline constexpr float kMinorTickWidth = 0.5f;
inline constexpr float kRulerLabelSize = 9.0f;

// A label's text: the nearest whole number when the value lies within 0.01
// of it, else one decimal. `minus_below_zero` is the style of the left strip
// for the top reference points, whose values grow downward: 0 reads "0",
// anything else a minus sign and the magnitude.
std::string ruler_label_text(double value, bool minus_below_zero = false);

struct RulerTick {
  Point from;  // on the strip's inner edge
  Point to;    // towards the outer edge
  bool major = false;
};

struct RulerLabel {
  Point center;  // the text is centred here
  std::string text;
};

struct RulerStrip {
  Rect rect;
  std::vector<RulerTick> ticks;  // majors and minors in the order made
  std::vector<RulerLabel> labels;
  // The two border lines: the inner edge and the end next to the corner.
  std::vector<std::pair<Point, Point>> borders;
};

struct RulerInputs {
  Rect canvas;  // the canvas with the ruler band
  Rect material;  // the material on screen at the current zoom, before the pan
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
  core_types::units::ReferencePoint reference_point = core_types::units::ReferencePoint::Center;
  std::optional<Point> label_origin;  // world point the labels count from; none for the canvas
  float material_width = 0.0f;
  float material_height = 0.0f;
  float scale_x = 0.0f;  // pixels per unit across
  float scale_y = 0.0f;  // pixels per unit down
  Point material_center;  // on screen, before the pan; the origin of Center
  Point pan;
};

struct RulerLayout {
  RulerStrip top;
  RulerStrip left;
};

// The two strips with their ticks and labels. A tick whose position lies
// outside its strip (ends included) is left out.
RulerLayout ruler_layout(const RulerInputs& in);

}  // namespace app::canvas
