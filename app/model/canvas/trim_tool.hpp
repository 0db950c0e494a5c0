#pragma once
// The trim tool: the span of a line between its neighbouring intersections
// shows in red under the pointer, and a click removes it (a line that
// crosses nothing goes whole). The geometry is the kernel's; this is the
// per-frame hover and click, the overlay, and the history of one click.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/model/slots/canvas_view.hpp"

namespace core::project_store {
class ProjectStore;
}
namespace core::geometry::trim {
struct TrimOutcome;
}
namespace app::toolpath_sync {
struct ToolpathStore;
}
namespace app::state {
struct TrimDraftState;
}

namespace app::canvas::trim_tool {

inline constexpr float kTrimPickPixels = 12.0f;

struct TrimInput {
  std::optional<Point> pointer;  // window pixels
  // False while the pointer is off the drawing area, a dialog blocks the
  // canvas or the view is being panned.
  bool may_act = false;
  bool clicked = false;
  bool join = true;  // false while Ctrl (or Command) is held at the click
};

struct TrimFrame {
  std::optional<std::vector<std::size_t>> selection;  // the pieces that remain, after a trim
  bool busy = false;                                  // the tool owns the pointer
  bool changed = false;
  bool pointing_hand = false;  // a span is previewed; otherwise a crosshair while busy
};

TrimFrame update_trim_tool(const TrimInput& input, std::optional<state::TrimDraftState>& state,
                           core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& store,
                           const CoordinateTransformer& transform);

// One trim click on the active sheet as one step of its history: the shape
// edits and the toolpaths renumbered after removed shapes, so that a single
// undo puts both back. The toolpath store is written into the project first
// and rebuilt from it afterwards.
core::geometry::trim::TrimOutcome trim_on_project(core::project_store::ProjectStore& project,
                                                  toolpath_sync::ToolpathStore& store, bool join, float x, float y,
                                                  float pick_tolerance);

struct TrimStroke {
  std::vector<Point> points;  // window pixels, one open polyline
  float width = 2.6f;
};
inline constexpr unsigned char kTrimRed[3] = {230, 64, 64};

// The previewed span, or none without a preview of at least two points.
std::optional<TrimStroke> trim_overlay(const std::optional<state::TrimDraftState>& state,
                                       const CoordinateTransformer& transform);

}  // namespace app::canvas::trim_tool
