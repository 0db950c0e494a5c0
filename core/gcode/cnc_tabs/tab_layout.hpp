#pragma once
// Holding tab settings of one toolpath and their layout over a body: which
// contours carry tabs, the arc length tabs are spread along, where the tab
// centres fall and the tab intervals, with the stretch kept clear of a ramp
// entry and the loop seam kept clear for helix entries.
//
// Positions are arc lengths (64-bit, project units) along a contour from its
// start, or along the profile loop from the loop start. A tab covers the
// bridge width plus one tool diameter of tool-centre path: its half span is
// h = max(length + tool diameter, 0) / 2.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/tabs/placement.hpp"
#include "core/shapes/kinds/cnc_tabs.hpp"
#include "core/shapes/kinds/ramp.hpp"
#include "core_types/result.hpp"

namespace core::gcode::cnc_tabs {

using core::tabs::placement::Contour;
using core::tabs::placement::Intervals;
using core::tabs::placement::Item;
using core::tabs::placement::ParsedBody;
using core::tabs::placement::PointF64;

// A stretch of the loop that must hold no tab: [start, start + length]
// taken around the loop.
struct KeepOut {
  double length = 0.0;
  double start = 0.0;
};

// (lead-in length, loop length, lead-out length): the profile loop runs from
// position lead_in to lead_in + loop.
struct LoopBounds {
  double lead_in = 0.0;
  double loop = 0.0;
  double lead_out = 0.0;
};

// The tab settings of one toolpath (or of one chunk of a body).
struct CncTabSpec {
  std::vector<std::pair<float, float>> manual_points;  // world coordinates, project units
  std::string units;                                   // "mm" or "in"
  std::uint64_t decimals = 3;
  float length = 0.0f;     // bridge width along the path
  float thickness = 0.0f;  // material left above the finish depth
  std::uint32_t count = 0;
  std::uint32_t max_count = 0;  // spacing mode's limit per loop; 0: none
  float spacing = 0.0f;
  float auto_offset = 0.0f;  // fraction of the loop
  float finish_depth = 0.0f;
  float start_depth = 0.0f;
  float plunge_rate = 0.0f;  // feed of every Z move written for tabs
  float ramp_distance = 0.0f;
  float tool_diameter = 0.0f;
  bool enabled = false;
  CncTabStyle style = CncTabStyle::Regular;
  bool automatic = true;
  bool auto_by_spacing = false;
  bool lead_in_enabled = false;
  bool lead_out_enabled = false;
  ramp::RampMode ramp_mode = ramp::RampMode::Plunge;

  bool is_inch() const { return units == "in"; }
  double half_span() const;
  // Two points are the same when their squared distance is at most this.
  double same_point_tolerance2() const;
  bool same_point(PointF64 a, PointF64 b) const;
  bool zigzag_with_lead_in() const { return ramp_mode == ramp::RampMode::Zigzag && lead_in_enabled; }
  core::tabs::placement::PlacementSettings placement() const;

  // The stretch a linear ramp or zig-zag entry needs clear of tabs, over the
  // body's items and a group's layout total.
  std::optional<KeepOut> ramp_keep_out(const std::vector<Item>& items, double total) const;
  // Tab centres from the placement settings (or the manual positions), kept
  // clear of the keep-out stretch or, for helix entries, of the seam.
  std::vector<double> resolved_tab_centers_with_keep(const std::vector<double>& manual_positions, double total,
                                                     const std::optional<KeepOut>& keep) const;
  Intervals tab_intervals_with_keep(const std::vector<double>& centres, const std::optional<KeepOut>& keep,
                                    double total) const;
};

// The tab settings of a stored toolpath with the given manual points. A laser
// toolpath has no tool and gives the tool's error.
core_types::Result<CncTabSpec> cnc_tab_spec_from_toolpath(const core::project_store::Toolpath& toolpath,
                                                          std::uint64_t decimals,
                                                          std::vector<std::pair<float, float>> manual_points,
                                                          bool inch);

LoopBounds detect_profile_loop_bounds(const Contour& contour, const CncTabSpec& settings);

// The arc length tabs are spread along for a group of contours.
double tab_layout_total(const std::vector<const Contour*>& contours, const CncTabSpec& settings);

// For each item, the shape it cuts: the body is cut at its rapids with X or
// Y, and each piece whose extent meets that of the shape before it belongs
// to that shape (passes of one loop, a plate with its holes).
std::vector<std::size_t> shape_of_items(const std::vector<Item>& items);

// Indices (into `items`, ascending) of the contours that carry tabs: the
// long ones, measured over the body or, for a shape that measure leaves
// without any, over that shape's own; helical descents (runs whose arcs
// carry Z) never.
std::vector<std::size_t> tab_modulation_contours(const std::vector<Item>& items, const CncTabSpec& settings);
// The same with the shapes given per item.
std::vector<std::size_t> tab_modulation_contours(const std::vector<Item>& items,
                                                 const std::vector<std::size_t>& shape_of_item,
                                                 const CncTabSpec& settings);

// Per contour, the loop positions of the manual points nearest to it; points
// nearest to a lead-in or lead-out are dropped.
std::vector<std::vector<double>> manual_local_for_loop_contours(const std::vector<const Contour*>& contours,
                                                                const std::vector<std::pair<float, float>>& points,
                                                                const CncTabSpec& settings);

// The manual positions a group uses: those of its long contour with the most.
std::vector<double> tab_layout_manual_local(const std::vector<const Contour*>& contours,
                                            const std::vector<const std::vector<double>*>& positions,
                                            const CncTabSpec& settings, double total);

// --- layout of one body -------------------------------------------------------

// Contours sharing a start point: passes of one loop at successive depths.
struct TabGroupLayout {
  std::vector<std::size_t> items;  // indices of the group's contours in the parsed items
  double total = 0.0;
  std::optional<KeepOut> keep;
  std::vector<double> centres;
  Intervals intervals;
};

struct TabBodyLayout {
  std::vector<std::size_t> tab_contours;  // item indices of the contours that carry tabs
  std::vector<TabGroupLayout> groups;
  // For each item, the group its contour belongs to (contours that carry tabs only).
  std::vector<std::optional<std::size_t>> group_of_item;
  // A group's loop would carry more than core_types::work_limits::
  // kMaxTabsPerLoop tabs (that group then has none).
  bool too_many_tabs = false;
};

// Lays out the tab-carrying contours of the parsed body: for a helix entry
// one group over all of them with no keep-out stretch; otherwise grouped by
// start point. Tabs are counted before they are placed.
TabBodyLayout layout_tab_body(const ParsedBody& parsed, const CncTabSpec& settings);

}  // namespace core::gcode::cnc_tabs
