#pragma once
// The editing state of the node-edit tool for one shape: its knots, the
// corner data they carry, the knot being dragged and the shape as it was
// when the gesture began. Kept in the interface state while the tool is on;
// node_edit.hpp works on it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/node_edit/node_edit_points.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas::node_edit {

enum class HandleKind : std::uint8_t { none, corner, mid_edge };

// A handle under the pointer: corner handle `index` (a knot) or the
// midpoint handle of segment `index`.
struct HandleHit {
  std::size_t index = 0;
  HandleKind kind = HandleKind::none;
  bool operator==(const HandleHit&) const = default;
};

struct KnotDrag {
  std::size_t knot = 0;
  PointF32 start;  // where the knot was when the drag began, world
  bool operator==(const KnotDrag&) const = default;
};

struct NodeEditSession {
  std::size_t shape_index = 0;
  std::vector<PointF32> knots;  // world, y up
  NodeEditMeta meta;
  bool closed = false;
  bool smooth = false;
  // Set once a drag step or an insertion changed the knots; a rebuilt
  // session starts clear.
  bool modified = false;
  std::optional<KnotDrag> drag;
  // The shape when the current gesture began; put back before the undo
  // step is recorded.
  std::optional<core::drawing::Shape> shape_before;
  // The geometry the session was built from or last wrote: a different one
  // means someone else changed the shape.
  std::optional<core::drawing::ShapeGeometry> geometry_snapshot;
  HandleHit hover;
};

}  // namespace app::canvas::node_edit
