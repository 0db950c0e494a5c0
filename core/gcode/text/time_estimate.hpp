#pragma once
// How long a machine takes to run a G-code text. The model is a motion
// controller with a look-ahead planner: every move runs at its feed (rapids
// at the axis-limited rate) with trapezoidal acceleration, slows for corners
// by the junction-deviation rule, plans no further ahead than its buffer of
// moves, and cannot run faster than lines arrive over its serial link.
//
// Two process-wide records hold the limits: one for CNC routers, which the
// application stores every frame from the user's motion settings, and one
// for laser machines, of which only the defaults are used.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::gcode::time_estimate {

// Speeds in millimetres per minute, accelerations in millimetres per second
// squared; axes in the order x, y, z. A default-made record holds the router
// defaults.
struct MachineLimits {
  std::optional<float> stream_rate = 11520.0f;  // bytes per second of the link; none for no limit
  std::size_t planner_blocks = 15;              // moves the controller plans ahead
  std::array<float, 3> max_rate{3000.0f, 3000.0f, 1000.0f};
  std::array<float, 3> acceleration{200.0f, 200.0f, 50.0f};
  float junction_deviation = 0.01f;  // corner tolerance, mm

  bool operator==(const MachineLimits&) const = default;
};

// 11520 bytes/s, 15 blocks, 3000/3000/1000 mm/min, 200/200/50 mm/s², 0.01 mm.
MachineLimits default_cnc_limits();
// 11520 bytes/s, 15 blocks, 6000/6000/1000 mm/min, 1000/1000/100 mm/s², 0.01 mm.
MachineLimits default_laser_limits();

// Stores the router limits for every later estimate.
void set_current_cnc_limits(const MachineLimits& limits);
// Copies of the stored records, or the defaults when nothing was stored.
MachineLimits current_cnc_limits();
MachineLimits current_machine_limits();

struct JobTimeEstimate {
  // One entry per counted line (lines with something left once comments are
  // removed, "%" lines excepted): the running time in seconds when that line
  // is done.
  std::vector<float> line_end_times;
  float total_seconds = 0.0f;

  bool operator==(const JobTimeEstimate&) const = default;
};

// Reads G0 to G3 moves (G2/G3 with I and J), G4 dwells (P, S or X seconds),
// F feeds, G20/G21 units and G90/G91 distance modes; the text starts in
// millimetres, absolute, at a feed of 1000 mm/min. Linear in the number of
// lines.
JobTimeEstimate estimate_job_time(std::string_view gcode, const MachineLimits& limits);

// What format_duration shows for a total it cannot count.
inline constexpr std::string_view kNoDuration = "\u2014";

// "59 s" below a minute, "2 min" below an hour (to the nearest minute,
// halves up), "1 h 05 min" beyond; negative seconds count as 0. A total that
// could not be computed (not a number, or endless) shows as kNoDuration, an
// em dash.
std::string format_duration(float seconds);

}  // namespace core::gcode::time_estimate
