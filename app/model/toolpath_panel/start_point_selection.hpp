#pragma once
// Picking where profile cuts start. While the simulator shows its Top view
// and start-position selection is on, every start anchor of the profile
// toolpaths it shows is a dot; the dot under the pointer is highlighted and
// a click makes it the start of that shape's cut. Applying picks records
// them in the shapes (one undo step per batch), in single-shape toolpaths
// and in interface memory, and regenerates the toolpaths they concern.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_model/profile_start_anchors.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"

namespace app::start_point_selection {

using core::geometry::PointF32;
using toolpath_model::ProfileStartAnchor;
using toolpath_sync::ToolpathStore;

// The simulator's selection text that shows every toolpath.
inline constexpr std::string_view kAllToolpaths = "All Toolpaths";

struct StartPointAnchorPick {
  std::string toolpath_name;
  std::uint64_t shape_index = 0;
  std::uint64_t anchor_index = 0;
  bool mid_edge = false;
  bool operator==(const StartPointAnchorPick&) const = default;
};

// The identity of the highlighted anchor, kept in interface memory.
struct HoveredAnchor {
  std::string toolpath_name;
  std::uint64_t shape_index = 0;
  std::uint64_t anchor_index = 0;
  bool mid_edge = false;
  bool operator==(const HoveredAnchor&) const = default;
};

// What the simulator tells this frame: whether it plays, its view (0 Top,
// 1 Isometric, 2 Front, 3 Side), the toolpath it shows (a name or "All
// Toolpaths") and where a point of the job appears on the screen.
struct SimulatorView {
  bool playback_running = false;
  std::uint8_t view_preset = 0;
  std::optional<std::string> selected_toolpath;
  std::function<PointF32(float x, float y, float z)> project_toolpath_3d_to_2d;
};

// The pointer over the simulator view this frame, in the view's coordinates.
struct PointerFacts {
  bool view_hovered = false;
  std::optional<PointF32> position;
  bool primary_clicked = false;
  bool drag_started = false;
};

struct ViewRect {
  PointF32 min;
  PointF32 max;
  bool contains(PointF32 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// The name again when the store holds a toolpath of that name that can take
// a start point: a laser "Line", or a cut that is not a drill, fluting,
// V-carve or pocket. "All Toolpaths" is never a name.
std::optional<std::string> profile_toolpath_name_if_valid(const std::string& name,
                                                          const toolpath_model::ToolpathMap& toolpaths);

// The toolpaths the simulator's selection shows that can take a start point:
// for "All Toolpaths" every one in creation order, else the one named.
std::vector<std::string> loaded_profile_toolpath_names(const std::optional<std::string>& selection,
                                                       const ToolpathStore& store);

// The anchors of those toolpaths' shapes, each named after its toolpath, in
// toolpath order, then shape order, then anchor order.
std::vector<ProfileStartAnchor> collect_loaded_anchors(const core::project_store::Project& project,
                                                       const std::optional<std::string>& selection,
                                                       const ToolpathStore& store);

// The anchor nearest the pointer, strictly closer than 12 points; the
// earlier one of equals. None when the pointer is not over the view.
std::optional<ProfileStartAnchor> hovered_start_anchor(const std::vector<ProfileStartAnchor>& anchors,
                                                       const SimulatorView& simulator, const PointerFacts& pointer,
                                                       const ViewRect& view);

// Hover and click, once per frame: notes the hovered anchor and, on a click
// that starts no drag, applies it (optimisation switched off, selection left
// on). True when the pointing-hand cursor is to show.
bool handle_start_point_selection(const SimulatorView& simulator, const PointerFacts& pointer,
                                  ui_memory::UiMemory& memory, core::project_store::ProjectStore& project,
                                  const ViewRect& view, ToolpathStore& store);

// One dot of the overlay, in screen points; alpha of 255.
struct StartPointDot {
  PointF32 center;
  float radius = 4.0f;
  std::uint8_t alpha = 115;
  bool operator==(const StartPointDot&) const = default;
};
inline constexpr std::uint8_t kDotRed = 0, kDotGreen = 200, kDotBlue = 100;

// The dots to paint after the view's content: one per anchor inside the
// view, then the hovered one larger and opaque. None unless selection is on,
// the simulator is still and shows its Top view.
std::vector<StartPointDot> start_point_overlay_dots(const SimulatorView& simulator, const ui_memory::UiMemory& memory,
                                                    const core::project_store::Project& project,
                                                    const ViewRect& view, const ToolpathStore& store);

void apply_start_point_pick(ui_memory::UiMemory& memory, core::project_store::ProjectStore& project,
                            const std::string& toolpath_name, std::uint64_t shape_index, std::uint64_t anchor_index,
                            bool mid_edge, ToolpathStore& store);

// Applies a batch of picks: one click's or the start-position optimiser's.
// The shapes' changes are one undo step; each toolpath concerned is
// generated once.
void apply_start_point_picks(ui_memory::UiMemory& memory, core::project_store::ProjectStore& project,
                             const std::vector<StartPointAnchorPick>& picks, ToolpathStore& store);

}  // namespace app::start_point_selection
