#pragma once
// The transform tool's memory between frames, kept under
// "transform_tool_state": whether it is on, the handle being dragged, the
// shapes its box covers and the copies a drag works from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/shapes/shape.hpp"

namespace app::canvas::transform_tool {

// A box in world units (y up): a point (x, y) in box coordinates lies at
// (center_x + x·cos − y·sin, center_y + x·sin + y·cos), rotation in degrees.
struct Obb {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float half_width = 0.0f;
  float half_height = 0.0f;
  float rotation_deg = 0.0f;
  bool operator==(const Obb&) const = default;
};

// Handle codes; the numbering is also the hit-test priority.
enum class TransformHandle : std::uint8_t {
  TopLeft = 0,
  TopRight = 1,
  BottomLeft = 2,
  BottomRight = 3,
  Top = 4,
  Right = 5,
  Bottom = 6,
  Left = 7,
  Move = 8,
  Rotate = 9,
  None = 10,
};

inline bool is_resize_handle(TransformHandle handle) { return static_cast<std::uint8_t>(handle) <= 7; }

struct WorldVector {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const WorldVector&) const = default;
};

struct TransformState {
  bool active = false;
  bool auto_activated = false;
  TransformHandle active_handle = TransformHandle::None;
  TransformHandle hovered_handle = TransformHandle::None;
  std::optional<std::size_t> anchor_index;
  std::vector<std::size_t> member_indices;
  std::optional<std::vector<std::pair<std::size_t, core::drawing::Shape>>> snapshots;
  std::optional<Obb> drag_start_box;
  std::optional<WorldVector> drag_start_pointer;  // window pixels
  std::optional<float> drag_start_rotation;
  std::optional<WorldVector> rotation_pivot;
  std::optional<WorldVector> last_pointer_vector;
  float accumulated_rotation = 0.0f;
  float applied_rotation = 0.0f;
  std::optional<Obb> group_box;
  std::optional<WorldVector> kept_pivot;
  float kept_angle = 0.0f;
  bool polyline_rotated = false;
  bool region_rotated = false;
  std::optional<float> qr_base_size;
  std::optional<float> qr_live_scale;
  // While a resize drag stretches a remembered group box: that box as the
  // drag has stretched it so far; it becomes the group box on release.
  std::optional<Obb> resized_group_box;

  // What a drag checks every frame to notice that the drawing changed under
  // it (an undo, a delete, a sheet switch): the shape count and the caller's
  // document generation at the press, and the revision each snapshot's shape
  // carries in the drawing now (the last one the drag wrote).
  std::size_t drag_shape_count = 0;
  std::uint64_t drag_generation = 0;
  std::vector<std::uint64_t> live_revisions;

  // Ends a drag on the record; the shapes are left as the last frame wrote
  // them (see `abort_transform_drag` for putting them back).
  void clear_drag();
};

}  // namespace app::canvas::transform_tool
