#pragma once
// What a 3D view hands the line renderer each frame: a line set uploaded
// once per id and reused while it stays the same, how much of it to draw
// (the playhead), a highlight list written every frame, the passes and the
// camera. Each view owns its own GPU buffers, so two views drawing
// different sets in one frame do not overwrite each other.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/sim3d/gpu_blocks.hpp"
#include "app/model/slots/canvas_view.hpp"

namespace app::sim3d {

enum class LineOwner : std::uint8_t { simulator, simulator_stock, material_removal, canvas };

struct LineSet {
  std::shared_ptr<const std::vector<LineInstance>> instances;
  std::uint64_t id = 0;  // from a process-wide counter, first 1; never repeats
  std::optional<Box3> bounds;  // of every a and b, NaN ignored; none when empty

  // Takes the list; any thread may make sets.
  static LineSet make(std::vector<LineInstance> instances);
  std::size_t size() const { return instances ? instances->size() : 0; }
};

struct LinesCall {
  LineSet set;
  std::size_t draw_limit = 0;  // instances of the set drawn, from the first
  std::vector<LineInstance> highlight;
  bool depth_tested = false;
  float hidden_alpha = 0.0f;
  Projection projection;
  float depth_min = -1.0f;
  float depth_max = 1.0f;
  canvas::Rect rect;
  float pixels_per_point = 1.0f;
  float depth_bias = 0.0f;
  bool show_rapids = true;
  LineOwner owner = LineOwner::simulator;
};

// What one owner's buffers hold between frames.
struct OwnerLines {
  std::optional<std::uint64_t> uploaded_set;
  std::size_t uploaded = 0;  // instances in the lines buffer
};

// One frame's preparation for an owner.
struct LinesPrepare {
  bool upload = false;  // write the set into the lines buffer
  std::size_t draw_count = 0;
};

// Uploads a set only when its id is not the one in the buffer (a set above
// the upload limit goes up empty), and draws at most `draw_limit` of what
// the buffer holds. Updates `owner`.
LinesPrepare prepare_lines(OwnerLines& owner, const LinesCall& call);

}  // namespace app::sim3d
