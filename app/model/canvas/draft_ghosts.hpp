#pragma once
// What the canvas paints under the shapes each frame: the letterbox around
// the material, the material sheet, the previews of the polyline, arc and
// measure tools and of a placed text's caret, and the grid. Worked out here
// as a list of screen-space marks; the window layer paints them in order.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/rulers.hpp"
#include "app/model/theme/theme_style.hpp"

namespace core::project_store {
class Project;
}
namespace app::state {
struct UiState;
}

namespace app::canvas::ghosts {

using theme::Color32;

struct GhostMark {
  enum class Kind : std::uint8_t {
    fill_rect,    // points[0] top-left, points[1] bottom-right
    frame_rect,   // the same, outlined `width` wide in the style's border colour
    line,         // points[0] to points[1]
    dashed_line,  // points[0] to points[1], dashes of 5 and gaps of 2
    ring,         // circle outline about points[0], `radius`
    disc,         // filled circle about points[0], `radius`
    polyline,     // open, through `points`
  };
  Kind kind = Kind::line;
  std::vector<Point> points;
  Color32 color;
  float width = 0.0f;
  float radius = 0.0f;
};

inline constexpr Color32 kLetterboxDark{45, 46, 55, 255};
inline constexpr Color32 kLetterboxLight{242, 244, 247, 255};

// Every mark of the frame, in painting order. The pointer counts when known
// and inside the canvas (edges included); without it only the fixed points
// of the drafts are marked.
std::vector<GhostMark> plan_letterbox_and_draft_ghosts(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                                                       const core::project_store::Project& project,
                                                       const state::UiState& ui, bool dark);

// The grid's lines alone, in painting order (vertical major, horizontal
// major, vertical minor, horizontal minor).
std::vector<GhostMark> grid_marks(const CanvasFrameContext& ctx, const core::project_store::Project& project, bool dark);
// The same for a given ruler row (step and subdivisions): minor lines only
// when a subdivision is more than 3 pixels and there are at least two.
std::vector<GhostMark> grid_marks(const CanvasFrameContext& ctx, RulerInterval row, bool dark);

}  // namespace app::canvas::ghosts
