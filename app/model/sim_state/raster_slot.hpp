#pragma once
// The image of a laser raster engraving: its horizontal lines painted into
// pixels up to the playhead, shown as one textured rectangle instead of
// millions of moves. The slot belongs to one simulator record; a copy of the
// record starts with an empty slot.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"

namespace app::sim {

// Where the image's texture lives. The 3D view gives the real one; tests
// record what was asked.
class RasterTextureHost {
 public:
  virtual ~RasterTextureHost() = default;
  // A new RGBA texture of cols × rows pixels, row 0 at the top.
  virtual std::uint64_t create_texture(std::uint64_t cols, std::uint64_t rows,
                                       std::span<const std::uint8_t> rgba) = 0;
  // Rows [first_row, first_row + row count) replaced by `rgba`.
  virtual void update_rows(std::uint64_t texture, std::uint64_t first_row, std::uint64_t cols,
                           std::span<const std::uint8_t> rgba) = 0;
  virtual void release_texture(std::uint64_t texture) = 0;
};

struct RasterSimImage {
  std::optional<std::uint64_t> texture;
  RasterTextureHost* host = nullptr;  // the host that made the texture
  std::vector<std::uint8_t> pixels;   // RGBA, row 0 the top row (largest y)
  std::uint64_t cols = 0;
  std::uint64_t rows = 0;
  std::uint64_t line_px = 1;
  std::uint64_t drawn = 0;
  std::optional<std::array<std::uint64_t, 2>> dirty_rows;  // half-open
  float x0 = 0.0f;
  float y_top = 0.0f;
  float z = 0.0f;
  float cell = 1.0f;
  float power_reference = 1.0f;
};

struct RasterQuad {
  std::uint64_t texture = 0;
  std::array<Vec3, 4> corners{};
};

class RasterImageSlot {
 public:
  RasterImageSlot() = default;
  ~RasterImageSlot();
  // A copy starts empty; it never shares or takes the image.
  RasterImageSlot(const RasterImageSlot&) {}
  RasterImageSlot& operator=(const RasterImageSlot& other);
  RasterImageSlot(RasterImageSlot&& other) noexcept;
  RasterImageSlot& operator=(RasterImageSlot&& other) noexcept;

  // Paints the raster moves of `segments` up to `visible_count` and answers
  // the textured rectangle, or none when the list is not a raster.
  std::optional<RasterQuad> prepare(RasterTextureHost& host, const SegmentList& segments, std::uint64_t visible_count,
                                    float power_reference);

  // Empties the slot; a texture is released.
  void clear();

  bool empty() const;
  // A copy of the image for inspection, none when there is none.
  std::optional<RasterSimImage> image() const;

 private:
  void clear_locked();

  mutable std::mutex mutex_;
  // The list the slot was built for, held so that its address is never
  // reused by another list while the slot remembers it.
  SegmentList source_;
  bool built_ = false;
  std::optional<RasterSimImage> image_;
};

// Whether a move is painted into the image: a Linear move with a non-zero S.
bool is_raster_segment(const ToolpathSegment& segment);

// The image of a list, or none when the list is not a raster.
std::optional<RasterSimImage> build_raster_image(const SegmentStore& segments, float power_reference);

// Paints one move; non-raster moves are skipped.
void paint_raster_segment(RasterSimImage& image, const ToolpathSegment& segment);

}  // namespace app::sim
