#pragma once
// Holding tabs on the canvas: the tab spans and markers of every visible
// CNC profile toolpath, and clicks that add and remove the hand-placed tab
// points of the toolpath open in the settings panel while its canvas
// placement is switched on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/slots/canvas_view.hpp"
#include "core/gcode/cnc_tabs/tab_layout.hpp"

namespace core::project_store {
class Project;
}
namespace app::toolpath_model {
struct Toolpath;
}
namespace app::toolpath_sync {
struct ToolpathStore;
}
namespace app::ui_memory {
class UiMemory;
}

namespace app::canvas::tab_placement {

using TabPoint = std::pair<float, float>;
using core::gcode::cnc_tabs::CncTabSpec;

// Removing a hand-placed point and placing one on a cut, in pixels.
inline constexpr float kTabRemovePixels = 12.0f;
inline constexpr float kTabPlacePixels = 32.0f;

// Whether tabs can exist at all: not a laser, drill, fluting or V-carve
// toolpath, not a pocket, tabs switched on.
bool toolpath_takes_tabs(const toolpath_model::Toolpath& toolpath);

// The tab record of the toolpath, or none when it takes no tabs or the tab
// length is not above 0. `force_manual` keeps it off automatic placement.
std::optional<CncTabSpec> cnc_tab_spec(const toolpath_model::Toolpath& toolpath,
                                       const core::project_store::Project& project, bool force_manual);

// The hand-placed points to use; with nested shapes skipped in manual
// placement, all of them while a shape outside the nested set has a cut
// path, none otherwise.
std::vector<TabPoint> manual_points_for_tabs(const toolpath_model::Toolpath& toolpath,
                                             const core::project_store::Project& project);

// The nearest point within `radius` (squared distance at most radius²).
std::optional<std::size_t> nearest_manual_index(const std::vector<TabPoint>& points, float x, float y, float radius);

// --- drawing ---------------------------------------------------------------------

using Rgb = std::array<std::uint8_t, 3>;

struct TabSpanLine {
  std::vector<Point> points;  // window pixels
  float width = 0.0f;
  Rgb colour{};
};
struct TabMarker {
  Point centre;  // window pixels
  float half = 0.0f;
  Rgb fill{};
};
inline constexpr Rgb kTabMarkerEdge{20, 60, 140};

struct TabMarks {
  std::vector<TabSpanLine> spans;
  std::vector<TabMarker> markers;  // only those inside the canvas rectangle
};

// Everything the canvas paints for tabs this frame. The toolpaths are copied
// out of the store before any body is generated.
TabMarks tab_markers(const ui_memory::UiMemory& memory, const CoordinateTransformer& transform,
                     const core::project_store::Project& project, const toolpath_sync::ToolpathStore& store);

// A click in world units; `pixel` is the world length of one pixel. True
// when the focused toolpath's hand-placed points changed.
bool handle_tab_placement_click(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                toolpath_sync::ToolpathStore& store, float x, float y, float pixel);

}  // namespace app::canvas::tab_placement
