#pragma once
// Holding tabs written into finished toolpath bodies: the deepest passes of
// each profile loop ride over the tabs laid out over the body. The body is
// parsed into raw lines and contours; each line is copied, adjusted or
// dropped and each contour written again move by move, split at the tab
// edges, with Z moves up to the tab height and back. Nothing here fails:
// whenever tabs cannot apply, the body comes back unchanged.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/cnc_tabs/tab_layout.hpp"

namespace core::gcode::cnc_tabs {

// Tabs of a stored toolpath: CNC toolpaths other than pockets with tabs
// switched on; every other body comes back unchanged.
std::string apply_cnc_tabs_to_toolpath_body(std::string_view body, const core::project_store::Toolpath& toolpath,
                                            std::uint64_t decimals, bool inch);

// The same over the bodies of a toolpath's shapes (shape index, body), joined
// in order; shapes in `without_tabs` are copied unchanged and manual points go
// to the nearest of the other shapes.
std::string apply_cnc_tabs_to_shape_bodies(const std::vector<std::pair<std::size_t, std::string>>& bodies,
                                           const core::project_store::Toolpath& toolpath, std::uint64_t decimals,
                                           bool inch, const std::set<std::size_t>& without_tabs);

std::string apply_cnc_tabs_to_body(std::string_view body, const CncTabSpec& settings);
std::string apply_cnc_tabs_to_body_inner(std::string_view chunk, const CncTabSpec& settings);

struct BodyChunk {
  std::string text;
  CncTabSpec settings;
};
// One chunk unless the entry is a helix; then the body is cut at its rapids
// into pieces of disjoint extent, each with the manual points nearest to it.
std::vector<BodyChunk> spiral_shape_chunks(std::string_view body, const CncTabSpec& settings);

// Removes the Z-move markers and puts the cutting feed back on the first
// cutting move after each marked Z move.
std::string restore_feeds_after_tab_moves(std::string_view text, std::uint64_t decimals);

}  // namespace core::gcode::cnc_tabs
