/*
 * Cuts an indexed triangle mesh into chunks that respect vertex and index limits, re-encodes them
 * compactly for upload, and builds the matrix and byte block for the shape shader. chunk_limits
 * turns a device's buffer size into counts, which the splitter and upload_chunks take.
 * upload_chunks either packs a small mesh directly or runs the splitter, a second time for pieces
 * too large for 16-bit indices, and then packs each part. The number of chunks due to the limits
 * alone is kept apart for split_notice. The functions share no state, so each result depends only
 * on its arguments.
 */
#include "app/model/canvas_draw/gpu_chunks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace app::canvas_draw {
namespace {

// Marks a source vertex that no chunk has taken yet; chunk numbers count up from 0, far from this
// value.
constexpr std::uint32_t kNotInChunk = std::numeric_limits<std::uint32_t>::max();

// The triangles whose three indices name existing vertices, as one chunk.
MeshChunk single_chunk(std::span<const ShapeVertex> vertices, std::span<const std::uint32_t> indices) {
  MeshChunk chunk;
  // All vertices are kept, even those no triangle uses, so the indices stay valid without
  // renumbering.
  chunk.vertices.assign(vertices.begin(), vertices.end());
  const std::size_t whole = indices.size() - indices.size() % 3;
  chunk.indices.reserve(whole);
  for (std::size_t t = 0; t < whole; t += 3) {
    if (indices[t] >= vertices.size() || indices[t + 1] >= vertices.size() || indices[t + 2] >= vertices.size()) {
      continue;
    }
    chunk.indices.insert(chunk.indices.end(), indices.begin() + t, indices.begin() + t + 3);
  }
  return chunk;
}

// The triangles of a mesh of at most kShortIndexVertices vertices whose
// three indices name existing vertices, packed where every colour allows.
UploadChunk pack_chunk(std::span<const ShapeVertex> vertices, std::span<const std::uint32_t> indices) {
  UploadChunk chunk;
  const std::size_t whole = indices.size() - indices.size() % 3;
  chunk.indices.reserve(whole);
  for (std::size_t t = 0; t < whole; t += 3) {
    if (indices[t] >= vertices.size() || indices[t + 1] >= vertices.size() || indices[t + 2] >= vertices.size()) {
      continue;
    }
    // The narrowing loses nothing: an index that passed the check is below vertices.size(), so at
    // most 65535.
    for (std::size_t k = t; k < t + 3; ++k) chunk.indices.push_back(static_cast<std::uint16_t>(indices[k]));
  }
  // Also guards front() below: with no vertices every triangle was dropped, so the indices are
  // empty.
  if (chunk.indices.empty()) return chunk;
  chunk.packed.reserve(vertices.size());
  // Runs of vertices share a colour: each new colour is looked at once.
  Rgba last = vertices.front().color;
  std::optional<std::array<std::uint8_t, 4>> bytes = exact_color_bytes(last);
  for (const ShapeVertex& v : vertices) {
    if (v.color != last) {
      last = v.color;
      bytes = exact_color_bytes(last);
    }
    if (!bytes) {
      // One inexact colour sends the whole chunk to `full`. `packed` must be emptied, since
      // vertex_count() reads it first.
      chunk.packed = {};
      chunk.full.assign(vertices.begin(), vertices.end());
      return chunk;
    }
    chunk.packed.push_back({v.position, *bytes});
  }
  return chunk;
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> exact_color_bytes(const Rgba& color) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t c = 0; c < 4; ++c) {
    // Written as a negated range test so that NaN fails too and does not reach lround.
    if (!(color[c] >= 0.0f && color[c] <= 1.0f)) return std::nullopt;
    const long step = std::lround(color[c] * 255.0f);
    // Dividing back proves the byte is exact: 0.2f gives step 51 and 51 / 255 is 0.2f again, while
    // 0.5f gives 128 and 128 / 255 is about 0.502, so it is refused.
    if (static_cast<float>(step) / 255.0f != color[c]) return std::nullopt;
    bytes[c] = static_cast<std::uint8_t>(step);
  }
  return bytes;
}

UploadChunks upload_chunks(std::span<const ShapeVertex> vertices, std::span<const std::uint32_t> indices,
                           const ChunkLimits& limits) {
  UploadChunks out;
  if (vertices.empty() || indices.empty()) return out;
  const auto add = [&out](UploadChunk chunk) {
    // A chunk whose triangles were all dropped has no indices and is left out.
    if (!chunk.indices.empty()) out.chunks.push_back(std::move(chunk));
  };
  if (vertices.size() <= std::min(limits.max_vertices, kShortIndexVertices) && indices.size() <= limits.max_indices) {
    add(pack_chunk(vertices, indices));
    out.limit_chunk_count = out.chunks.size();
    return out;
  }
  ChunkLimits short_limits = limits;
  short_limits.max_vertices = std::min(limits.max_vertices, kShortIndexVertices);
  if (vertices.size() <= limits.max_vertices && indices.size() <= limits.max_indices) {
    // One chunk by the limits: only the indices' reach splits it.
    for (const MeshChunk& part : split_shape_mesh_for_gfx_limits(vertices, indices, short_limits)) {
      add(pack_chunk(part.vertices, part.indices));
    }
    // Counts as one however many parts were made, so a mesh of 100000 vertices within the limits
    // causes no notice.
    out.limit_chunk_count = out.chunks.empty() ? 0 : 1;
    return out;
  }
  auto pieces = split_shape_mesh_for_gfx_limits(vertices, indices, limits);
  // Taken before any piece is split again for 16-bit indices, which keeps those extra parts out of
  // the count.
  out.limit_chunk_count = pieces.size();
  for (MeshChunk& piece : pieces) {
    if (piece.vertices.size() <= kShortIndexVertices) {
      add(pack_chunk(piece.vertices, piece.indices));
    } else {
      for (const MeshChunk& part : split_shape_mesh_for_gfx_limits(piece.vertices, piece.indices, short_limits)) {
        add(pack_chunk(part.vertices, part.indices));
      }
    }
    // Gives up each piece once it is packed, so the unpacked copies do not all last until the end.
    piece = MeshChunk{};
  }
  return out;
}

ChunkLimits chunk_limits(std::uint64_t max_buffer_size) {
  ChunkLimits limits;
  // The floor keeps both counts well above one triangle: a size of 0 becomes 65536 bytes, giving
  // 2730 vertices of 24 bytes and 16384 indices.
  limits.buffer_bytes = std::max(max_buffer_size, kMinimumBufferBytes);
  limits.max_vertices = static_cast<std::size_t>(limits.buffer_bytes / sizeof(ShapeVertex));
  limits.max_indices = static_cast<std::size_t>(limits.buffer_bytes / sizeof(std::uint32_t));
  return limits;
}

std::vector<MeshChunk> split_shape_mesh_for_gfx_limits(std::span<const ShapeVertex> vertices,
                                                       std::span<const std::uint32_t> indices,
                                                       const ChunkLimits& limits) {
  std::vector<MeshChunk> chunks;
  if (vertices.empty() || indices.empty()) return chunks;
  if (vertices.size() <= limits.max_vertices && indices.size() <= limits.max_indices) {
    chunks.push_back(single_chunk(vertices, indices));
    return chunks;
  }

  // Where each source vertex sits in the current chunk; `owner` tells
  // whether the entry belongs to the current chunk.
  std::vector<std::uint32_t> local(vertices.size(), kNotInChunk);
  // Stamping entries with a chunk number means that raising `current` makes all of them stale at
  // once, with no clearing of `local` for each new chunk.
  std::vector<std::uint32_t> owner(vertices.size(), kNotInChunk);
  std::uint32_t current = 0;
  MeshChunk chunk;
  const auto in_chunk = [&](std::uint32_t v) { return owner[v] == current; };
  const std::size_t whole = indices.size() - indices.size() % 3;
  for (std::size_t t = 0; t < whole; t += 3) {
    const std::uint32_t tri[3] = {indices[t], indices[t + 1], indices[t + 2]};
    if (tri[0] >= vertices.size() || tri[1] >= vertices.size() || tri[2] >= vertices.size()) continue;
    std::size_t fresh = 0;
    // A vertex named twice in one triangle counts twice here, which can only start a new chunk
    // early, not overfill one.
    for (const std::uint32_t v : tri) fresh += in_chunk(v) ? 0 : 1;
    // Checked before anything is added, so a triangle is not cut across chunks. With a limit of
    // 2730, a chunk of 2729 vertices refuses a triangle that brings two new ones. The triangle
    // then goes into the empty chunk unchecked, so both limits must be at least 3 to hold.
    if (chunk.vertices.size() + fresh > limits.max_vertices || chunk.indices.size() + 3 > limits.max_indices) {
      if (!chunk.indices.empty()) chunks.push_back(std::move(chunk));
      // The moved-from chunk has unspecified contents, so it is replaced before reuse.
      chunk = MeshChunk{};
      ++current;
    }
    for (const std::uint32_t v : tri) {
      // Asked again because `current` may just have changed, and because an earlier corner may
      // have added the same vertex.
      if (!in_chunk(v)) {
        owner[v] = current;
        // Read before the push, so it is the vertex's own position: the first vertex of a new
        // chunk gets 0 whatever its source index.
        local[v] = static_cast<std::uint32_t>(chunk.vertices.size());
        chunk.vertices.push_back(vertices[v]);
      }
      chunk.indices.push_back(local[v]);
    }
  }
  // The loop stores a chunk only when the next triangle does not fit, so the last one is stored
  // here.
  if (!chunk.indices.empty()) chunks.push_back(std::move(chunk));
  return chunks;
}

std::optional<std::string> split_notice(std::size_t chunk_count, const ChunkLimits& limits) {
  // Pass limit_chunk_count for the count; 0 and 1 both mean nothing was split.
  if (chunk_count <= 1) return std::nullopt;
  return "[gfx] shape mesh split into " + std::to_string(chunk_count) +
         " GPU chunks (max_buffer_size=" + std::to_string(limits.buffer_bytes) +
         " bytes, max_vertices_per_chunk\u2248" + std::to_string(limits.max_vertices) +
         ", max_indices_per_chunk\u2248" + std::to_string(limits.max_indices) + ")\n";
}

std::array<float, 16> world_to_canvas_matrix(float pixels_per_unit_x, float pixels_per_unit_y, float origin_x,
                                             float origin_y) {
  // Columns: x, y, z, translation.
  return {pixels_per_unit_x, 0, 0, 0, 0, -pixels_per_unit_y, 0, 0, 0, 0, 1, 0, origin_x, origin_y, 0, 1};
}

std::array<std::uint8_t, 80> uniform_bytes(const CanvasUniforms& uniforms) {
  // Zeroed first, so the last 8 bytes, which no copy below reaches, are always the same.
  std::array<std::uint8_t, 80> bytes{};
  std::memcpy(bytes.data(), uniforms.world_to_canvas.data(), 64);
  const float size[2] = {uniforms.viewport_width, uniforms.viewport_height};
  std::memcpy(bytes.data() + 64, size, 8);
  return bytes;
}

}  // namespace app::canvas_draw
