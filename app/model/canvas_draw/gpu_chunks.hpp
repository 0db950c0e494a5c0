#pragma once
// Splitting the canvas mesh into chunks that each fit one GPU buffer, and
// the 80-byte uniform block the shape shader reads. Plain data: the GL side
// (app/gfx/canvas_gpu.hpp) uploads what this gives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/model/canvas_draw/shape_tessellator.hpp"

namespace app::canvas_draw {

// The smallest byte limit a chunk is given, whatever the device says.
inline constexpr std::uint64_t kMinimumBufferBytes = 65536;
// The limit when nobody names one.
inline constexpr std::uint64_t kDefaultBufferBytes = 256ull * 1024 * 1024;

struct ChunkLimits {
  std::uint64_t buffer_bytes = kDefaultBufferBytes;  // at least kMinimumBufferBytes
  std::size_t max_vertices = 0;                      // buffer_bytes / 24
  std::size_t max_indices = 0;                       // buffer_bytes / 4
};

ChunkLimits chunk_limits(std::uint64_t max_buffer_size);

// One chunk: its own vertices, indices counted from 0 within them.
struct MeshChunk {
  std::vector<ShapeVertex> vertices;
  std::vector<std::uint32_t> indices;
  bool operator==(const MeshChunk&) const = default;
};

// The mesh in chunks within the limits, triangles in their order. A
// triangle naming a vertex beyond the list is dropped, and so are one or
// two trailing indices, whether the mesh fits one chunk or not. No
// vertices or no indices give no chunks. Vertices are repeated across
// chunks only where triangles of different chunks share them.
std::vector<MeshChunk> split_shape_mesh_for_gfx_limits(std::span<const ShapeVertex> vertices,
                                                       std::span<const std::uint32_t> indices,
                                                       const ChunkLimits& limits);

// The line for standard error when a mesh needed more than one chunk.
std::optional<std::string> split_notice(std::size_t chunk_count, const ChunkLimits& limits);

// ---- What the GPU holds -------------------------------------------------------

// A vertex as uploaded when its colour is whole steps of 1/255: the colour
// as normalised bytes, 12 bytes instead of 24.
struct PackedVertex {
  std::array<float, 2> position{};
  std::array<std::uint8_t, 4> color{};
  bool operator==(const PackedVertex&) const = default;
};
static_assert(sizeof(PackedVertex) == 12);

// The most vertices a chunk holds so that 16-bit indices reach each one.
inline constexpr std::size_t kShortIndexVertices = 65536;

// The bytes k whose k / 255 give back every channel of `color` exactly;
// none when a channel is no such step (the colour is then uploaded as it
// is, so that the picture never changes).
std::optional<std::array<std::uint8_t, 4>> exact_color_bytes(const Rgba& color);

// One chunk as uploaded: `packed` when every colour in it has exact bytes,
// else `full` with the vertices as they are; indices counted from 0 within
// the chunk's vertices.
struct UploadChunk {
  std::vector<PackedVertex> packed;
  std::vector<ShapeVertex> full;
  std::vector<std::uint16_t> indices;
  std::size_t vertex_count() const { return packed.empty() ? full.size() : packed.size(); }
  bool operator==(const UploadChunk&) const = default;
};

struct UploadChunks {
  std::vector<UploadChunk> chunks;
  // The chunks the limits alone asked for (what split_notice reports).
  std::size_t limit_chunk_count = 0;
};

// The mesh split as split_shape_mesh_for_gfx_limits splits it, a chunk of
// more than kShortIndexVertices vertices split again the same way, and
// each chunk packed where its colours allow. A mesh of at most
// kShortIndexVertices vertices within the limits is packed straight from
// its own vertices, without a chunk copied on the way.
UploadChunks upload_chunks(std::span<const ShapeVertex> vertices, std::span<const std::uint32_t> indices,
                           const ChunkLimits& limits);

// ---- Uniform block ---------------------------------------------------------------

// Column-major 4 × 4 matrix from world (x, y, 0, 1) to canvas pixels (y
// down, from the paint rectangle's top-left corner), and the rectangle's
// size in the same pixels.
struct CanvasUniforms {
  std::array<float, 16> world_to_canvas{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float viewport_width = 1.0f;
  float viewport_height = 1.0f;
};

// The matrix for a view of `pixels_per_unit_x` by `pixels_per_unit_y`
// whose world origin lies at canvas pixel (origin_x, origin_y).
std::array<float, 16> world_to_canvas_matrix(float pixels_per_unit_x, float pixels_per_unit_y, float origin_x,
                                             float origin_y);

// The std140 block: the matrix (64 bytes), the viewport size (8) and zero
// padding (8).
std::array<std::uint8_t, 80> uniform_bytes(const CanvasUniforms& uniforms);

}  // namespace app::canvas_draw
