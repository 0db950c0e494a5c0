/*
 * Appends V-bit passes along a pocket's centrelines, for places too narrow for the cone to reach
 * full depth. The configuration is turned into the tool and settings the carving code takes, the
 * medial axis supplies the lines, and the resulting runs go to the end of the caller's text.
 */
#include "core/gcode/pocket/vbit_valleys.hpp"

#include <algorithm>
#include <cmath>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/carving/depth_model.hpp"
#include "core/gcode/carving/medial_axis.hpp"
#include "core/gcode/carving/region_carving.hpp"

namespace core::gcode::pocket {

using core::gcode::gcode::GCodeConfig;
using core::project_store::ToolInfo;
namespace vcarve = core::gcode::vcarve;

void append_vbit_pocket_valleys(std::string& body, const PolygonF64& polygon, const GCodeConfig& config) {
  const float h = std::fabs(config.finish_depth);
  // Written as negated comparisons so that NaN is turned away too.
  if (!(config.vbit_angle > 0.001f) || !(h > 0.0001f)) return;

  ToolInfo vbit;
  vbit.diameter = config.tool_diameter > 1e-6f ? config.tool_diameter : config.cutter_diameter;
  vbit.feed_rate = 200.0f;
  vbit.step_over = 1.0f;
  vbit.clearance_step_over = 0.0f;
  vbit.step_down = 1.0f;
  vbit.plunge_rate = 100.0f;
  vbit.spindle_speed = 10000.0f;
  vbit.included_angle_deg = config.vbit_angle;
  vbit.tip_diameter = config.tip_diameter;
  vbit.ball_nose = config.tapered_ball_nose;

  vcarve::VCarveEmitConfig settings;
  settings.units = config.unit_text();
  settings.decimals = static_cast<std::size_t>(config.decimals);
  // Points at the local tool, so settings must not outlive this function.
  settings.tool = &vbit;
  settings.start_depth = 0.0f;
  settings.finish_depth = h;
  settings.safe_z = config.safe_z;
  settings.feed_rate = config.feed_rate;
  settings.plunge_rate = config.plunge_rate;
  settings.step_down = config.step_down;
  settings.rest_diameter = 0.0f;
  settings.pocket_zigzag_angle = 0.0f;
  settings.quality = vcarve::VCarveEmitQuality::Fine;
  settings.end_mill_cleared = false;
  settings.follow_valleys = false;
  settings.climb = config.climb;

  const double r = vcarve::VBitShape::of(vbit).radius_at_depth(h);
  const double contact = config.contact_diameter_at_cut_depth(h);
  // The smallest of three radii, less a small margin: a contact diameter of 4, a cone radius of 2
  // and a bit diameter of 3 give 1.5 − 0.001 = 1.499.
  const double reach = std::min({contact / 2.0, r, static_cast<double>(vbit.diameter) / 2.0}) - 0.001;
  if (!(reach > 1e-6)) return;

  const std::string runs =
      vcarve::depth_runs_of(vcarve::medial_axis::polylines(polygon, false), polygon, settings, reach,
                            std::max(static_cast<double>(config.pocket_full_depth_overcut), 0.0));
  // Leaves before body is touched, so no heading appears without runs.
  if (runs.empty()) return;
  if (!body.empty() && body.back() != '\n') body += '\n';
  body += "(V-bit valleys \xe2\x80\x94 centreline where the cone cannot reach full depth)\n";
  body += runs;
}

}  // namespace core::gcode::pocket
