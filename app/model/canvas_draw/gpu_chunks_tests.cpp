/*
 * Tests the cutting of triangle meshes into chunks that fit a GPU buffer, the choice of byte or
 * float colours for upload, and the uniform block of the canvas. The meshes are strips whose
 * vertices carry their own number as x, so a list of x values names the triangles whatever
 * numbering a chunk uses inside. Each splitting test flattens the source mesh and the chunks with
 * the `triangle_xs` overloads and compares the two lists. Equal lists mean that no triangle was
 * lost, doubled, reordered or joined to a wrong vertex.
 */
#include "app/model/canvas_draw/gpu_chunks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace app::canvas_draw {
namespace gpu_chunks_tests {

// `count` vertices told apart by their x, and a strip of triangles over
// them: (k, k+1, k+2) for every k.
TessellatedMesh strip(std::size_t count) {
  TessellatedMesh m;
  for (std::size_t i = 0; i < count; ++i) m.vertices.push_back({{static_cast<float>(i), 0}, {1, 0, 0, 1}});
  // The test is k + 2 < count and not k < count - 2, which would wrap round for a count below 2. A
  // count of 5 gives (0,1,2), (1,2,3) and (2,3,4), nine indices; a count below 3 gives none.
  for (std::uint32_t k = 0; k + 2 < count; ++k) m.indices.insert(m.indices.end(), {k, k + 1, k + 2});
  return m;
}

// The triangles of the chunks as source x values, in order.
std::vector<float> triangle_xs(const std::vector<MeshChunk>& chunks) {
  std::vector<float> xs;
  for (const MeshChunk& c : chunks) {
    // at() throws on an index outside the chunk's own vertices, so a chunk that still points into
    // the source mesh fails here instead of reading stray memory.
    for (std::uint32_t i : c.indices) xs.push_back(c.vertices.at(i).position[0]);
  }
  return xs;
}

// The expected list for a mesh: a triangle counts only when all three of its indices are in range,
// and one or two indices left over at the end are passed over. The chunks are held to the same
// rule.
std::vector<float> triangle_xs(const TessellatedMesh& m) {
  std::vector<float> xs;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (m.indices[t] < m.vertices.size() && m.indices[t + 1] < m.vertices.size() && m.indices[t + 2] < m.vertices.size()) {
        xs.push_back(m.vertices[m.indices[t + k]].position[0]);
      }
    }
  }
  return xs;
}

// Requests below 65536 bytes are raised to it. The limits then follow by whole division: 65536 /
// 24 bytes a vertex = 2730 (16 bytes left over) and 65536 / 4 bytes an index = 16384.
TEST(ChunkLimits, FloorOf65536Bytes) {
  for (const std::uint64_t asked : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{65536}}) {
    const ChunkLimits l = chunk_limits(asked);
    EXPECT_EQ(l.buffer_bytes, 65536u);
    EXPECT_EQ(l.max_vertices, 2730u);
    EXPECT_EQ(l.max_indices, 16384u);
  }
  // Above the floor the request itself counts: 1048576 / 24 gives 43690 vertices.
  EXPECT_EQ(chunk_limits(1u << 20).max_vertices, (1u << 20) / 24);
}

TEST(SplitMesh, At65536Bytes2730VerticesFitAnd2731Split) {
  const ChunkLimits limits = chunk_limits(65536);
  TessellatedMesh fits = strip(2730);
  // The strip has 2728 triangles, or 8184 indices. The zeros added fill the list to the index
  // limit with triangles (0,0,0) and one index over, since 16384 = 3 × 5461 + 1, so both limits
  // are reached at once without being passed.
  fits.indices.resize(16384, 0);  // as many indices as fit
  const auto one = split_shape_mesh_for_gfx_limits(fits.vertices, fits.indices, limits);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].vertices, fits.vertices);
  EXPECT_FALSE(split_notice(one.size(), limits).has_value());

  // One vertex more than fits. Its 2729 triangles need only 8187 indices, well under 16384, so it
  // is the vertex limit that forces the second chunk.
  const TessellatedMesh over = strip(2731);
  const auto split = split_shape_mesh_for_gfx_limits(over.vertices, over.indices, limits);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split_notice(split.size(), limits),
            "[gfx] shape mesh split into 2 GPU chunks (max_buffer_size=65536 bytes, "
            "max_vertices_per_chunk\u22482730, max_indices_per_chunk\u224816384)\n");
  EXPECT_EQ(triangle_xs(split), triangle_xs(over));
}

TEST(SplitMesh, EveryChunkIsSelfContained) {
  // Far more than one chunk: indices bound the first chunks, vertices the
  // last (every triangle there has three fresh vertices).
  TessellatedMesh m = strip(6000);
  // Adds 2000 triangles that share no vertex with each other, (0,1,2), (3,4,5) and so on, behind
  // the strip's 5998. They go back to vertices the strip used long before, so late chunks must
  // carry copies of early vertices.
  for (std::uint32_t k = 0; k + 2 < 6000; k += 3) m.indices.insert(m.indices.end(), {k, k + 1, k + 2});
  const ChunkLimits limits = chunk_limits(65536);
  const auto chunks = split_shape_mesh_for_gfx_limits(m.vertices, m.indices, limits);
  ASSERT_GT(chunks.size(), 3u);
  for (const MeshChunk& c : chunks) {
    ASSERT_FALSE(c.indices.empty());
    // Each chunk numbers its vertices afresh, starting with the first corner it draws, so its
    // first index is 0.
    EXPECT_EQ(c.indices.front(), 0u);
    EXPECT_LE(c.vertices.size(), limits.max_vertices);
    EXPECT_LE(c.indices.size(), limits.max_indices);
    EXPECT_EQ(c.indices.size() % 3, 0u);
    // Marks the vertices the chunk's triangles reach; one left unmarked would take up buffer space
    // for nothing.
    std::vector<bool> used(c.vertices.size(), false);
    for (std::uint32_t i : c.indices) {
      ASSERT_LT(i, c.vertices.size());
      used[i] = true;
    }
    // No vertex is carried that no triangle of the chunk uses.
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
  }
  EXPECT_EQ(triangle_xs(chunks), triangle_xs(m));
}

// Triangles with an index out of range are dropped whole, whether the mesh fits one chunk (10
// vertices) or has to be split (4000 vertices against a limit of 2730).
TEST(SplitMesh, BadIndicesDropTheirTrianglesInBothPaths) {
  struct Case {
    const char* name;
    std::uint64_t limit;
    std::size_t vertices;
  };
  for (const Case c : {Case{"one chunk", kDefaultBufferBytes, 10}, Case{"split", 65536, 4000}}) {
    TessellatedMesh m = strip(c.vertices);
    // Copied before the bad indices go in, so that it holds just the triangles that must survive.
    const TessellatedMesh good = m;
    const auto n = static_cast<std::uint32_t>(c.vertices);
    // Both insertions start at a multiple of three and add three indices, which keeps the good
    // triangles aligned: good at 0, bad at 3, good at 6, bad at 9. Any other offset would regroup
    // every triangle behind it.
    m.indices.insert(m.indices.begin() + 3, {0, n, 1});        // one past the end
    // The largest 32-bit value: adding 1 to it in 32 bits gives 0, so a range check written as i +
    // 1 <= size would let it through.
    m.indices.insert(m.indices.begin() + 9, {2, 3, 0xFFFFFFFFu});
    m.indices.insert(m.indices.end(), {0, 1});                  // a trailing part of a triangle
    const auto chunks = split_shape_mesh_for_gfx_limits(m.vertices, m.indices, chunk_limits(c.limit));
    ASSERT_FALSE(chunks.empty()) << c.name;
    for (const MeshChunk& chunk : chunks) {
      EXPECT_EQ(chunk.indices.size() % 3, 0u) << c.name;
      for (std::uint32_t i : chunk.indices) ASSERT_LT(i, chunk.vertices.size()) << c.name;
    }
    EXPECT_EQ(triangle_xs(chunks), triangle_xs(good)) << c.name;
  }
}

TEST(SplitMesh, NothingToDrawGivesNoChunks) {
  const TessellatedMesh m = strip(5);
  const ChunkLimits limits = chunk_limits(65536);
  EXPECT_TRUE(split_shape_mesh_for_gfx_limits({}, {}, limits).empty());
  EXPECT_TRUE(split_shape_mesh_for_gfx_limits(m.vertices, {}, limits).empty());
  EXPECT_TRUE(split_shape_mesh_for_gfx_limits({}, m.indices, limits).empty());
}

// A colour gets bytes only if each channel, divided by 255 again, gives back the very same float.
// Rounding to the nearest byte is not enough: the float just above 180 / 255 is nearest to 180 and
// still has none.
TEST(UploadChunks, ColourBytesOnlyWhereTheyGiveTheColourBack) {
  struct Case {
    const char* name;
    Rgba colour;
    std::optional<std::array<std::uint8_t, 4>> bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"steps of 1/255", {100 / 255.0f, 213 / 255.0f, 240 / 255.0f, 1.0f}, std::array<std::uint8_t, 4>{100, 213, 240, 255}},
      {"ends", {0.0f, 1.0f, 1 / 255.0f, 254 / 255.0f}, std::array<std::uint8_t, 4>{0, 255, 1, 254}},
      {"a halo alpha between steps", {0, 0, 1, 0.30f}, std::nullopt},
      {"a step's neighbour", {0, 0, 1, std::nextafter(180 / 255.0f, 1.0f)}, std::nullopt},
      {"below 0", {-1 / 255.0f, 0, 0, 1}, std::nullopt},
      {"above 1", {0, 0, 256 / 255.0f, 1}, std::nullopt},
      {"not a number", {0, nan, 0, 1}, std::nullopt},
  };
  // One channel without an exact byte is enough to refuse the whole colour, as the cases with
  // three good channels show.
  for (const Case& c : cases) EXPECT_EQ(exact_color_bytes(c.colour), c.bytes) << c.name;
}

// The triangles of uploaded chunks as source x values, in order.
std::vector<float> triangle_xs(const UploadChunks& out) {
  std::vector<float> xs;
  for (const UploadChunk& c : out.chunks) {
    for (std::uint16_t i : c.indices) {
      // A chunk keeps its vertices in one of two lists, bytes for colours in `packed` or floats in
      // `full`, so the indices refer to whichever is filled.
      xs.push_back(c.packed.empty() ? c.full.at(i).position[0] : c.packed.at(i).position[0]);
    }
  }
  return xs;
}

// Chunks keep to 16-bit indices whatever the byte limit, draw the mesh's
// triangles in order, and hold bytes for colours only in a chunk whose
// every colour has them.
TEST(UploadChunks, ShortIndicesAndPackedColoursKeepEveryTriangle) {
  // `limit_chunks` is the count the byte limit alone calls for, `chunks` the count after the cut
  // to 65536 vertices as well. A strip of 150000 has 149998 triangles, a chunk of 65536 vertices
  // holds 65534 of them, and so three chunks are needed though the byte limit asks for one.
  struct Case {
    const char* name;
    std::uint64_t limit;
    std::size_t vertices;
    std::size_t inexact_vertex;  // given a colour between byte steps; past the end for none
    std::size_t limit_chunks;
    std::size_t chunks;
  };
  const Case cases[] = {
      {"one chunk", kDefaultBufferBytes, 1000, 1000, 1, 1},
      {"exactly 65536 vertices", kDefaultBufferBytes, 65536, 65536, 1, 1},
      {"too many vertices for 16-bit indices", kDefaultBufferBytes, 150000, 150000, 1, 3},
      {"split by the byte limit", 65536, 6000, 6000, 3, 3},
      {"one chunk between byte steps", kDefaultBufferBytes, 150000, 70000, 1, 3},
  };
  for (const Case& c : cases) {
    TessellatedMesh m = strip(c.vertices);
    for (ShapeVertex& v : m.vertices) v.color = {100 / 255.0f, 213 / 255.0f, 240 / 255.0f, 180 / 255.0f};
    // An alpha of 0.3 falls at 76.5 byte steps. Vertex 70000 lies past the first 65536 and well
    // clear of both cuts, so it is in the middle chunk only, and only that chunk has to keep float
    // colours.
    if (c.inexact_vertex < m.vertices.size()) m.vertices[c.inexact_vertex].color[3] = 0.3f;
    const UploadChunks out = upload_chunks(m.vertices, m.indices, chunk_limits(c.limit));
    EXPECT_EQ(out.limit_chunk_count, c.limit_chunks) << c.name;
    EXPECT_EQ(out.chunks.size(), c.chunks) << c.name;
    std::size_t full_chunks = 0;
    for (const UploadChunk& chunk : out.chunks) {
      // 65536 vertices have the indices 0 to 65535, just what 16 bits can hold; one more vertex
      // would wrap to 0.
      ASSERT_LE(chunk.vertex_count(), kShortIndexVertices) << c.name;
      EXPECT_TRUE(chunk.packed.empty() || chunk.full.empty()) << c.name;
      for (std::uint16_t i : chunk.indices) ASSERT_LT(i, chunk.vertex_count()) << c.name;
      for (const PackedVertex& v : chunk.packed) ASSERT_EQ(v.color, (std::array<std::uint8_t, 4>{100, 213, 240, 180}));
      if (!chunk.full.empty()) ++full_chunks;
    }
    EXPECT_EQ(full_chunks, c.inexact_vertex < c.vertices ? 1u : 0u) << c.name;
    // Positions up to 149999 are whole numbers a float holds exactly, so comparing them with == is
    // sound.
    EXPECT_EQ(triangle_xs(out), triangle_xs(m)) << c.name;
  }
}

TEST(UploadChunks, BadIndicesAndEmptyMeshesGiveNoTriangles) {
  const TessellatedMesh m = strip(5);
  const ChunkLimits limits = chunk_limits(kDefaultBufferBytes);
  EXPECT_TRUE(upload_chunks({}, m.indices, limits).chunks.empty());
  EXPECT_TRUE(upload_chunks(m.vertices, {}, limits).chunks.empty());
  // With five vertices, index 5 is one past the end, which drops the first triangle, and 2, 3 is
  // only part of a second. Nothing is left to draw, and no split notice may come of it either.
  const std::vector<std::uint32_t> beyond{0, 1, 5, 2, 3};
  const UploadChunks none = upload_chunks(m.vertices, beyond, limits);
  EXPECT_TRUE(none.chunks.empty());
  EXPECT_FALSE(split_notice(none.limit_chunk_count, limits).has_value());
}

TEST(CanvasUniforms, MatrixMapsWorldToCanvasPixelsAndBlockIs80Bytes) {
  const auto matrix = world_to_canvas_matrix(4, 2, 100, 300);
  // Applies the matrix column by column: elements 0 to 3 are the first column and 12 to 15 the
  // translation. For (10, 10), x is 4 · 10 + 100 = 140 and y is 300 − 2 · 10 = 280.
  const auto apply = [&](float x, float y) {
    return std::array<float, 2>{matrix[0] * x + matrix[4] * y + matrix[12], matrix[1] * x + matrix[5] * y + matrix[13]};
  };
  EXPECT_EQ(apply(0, 0), (std::array<float, 2>{100, 300}));
  EXPECT_EQ(apply(10, 10), (std::array<float, 2>{140, 280}));  // y up in the world, down on the canvas

  CanvasUniforms u;
  u.world_to_canvas = matrix;
  u.viewport_width = 640;
  u.viewport_height = 480;
  const auto bytes = uniform_bytes(u);
  float read[20];
  // 80 bytes are 20 floats: 16 for the matrix, two for the viewport and two that stay zero. The
  // copy reads them back in the layout the shader is given.
  std::memcpy(read, bytes.data(), 80);
  EXPECT_EQ(read[12], 100.0f);  // the translation column at bytes 48..63
  EXPECT_EQ(read[16], 640.0f);
  EXPECT_EQ(read[17], 480.0f);
  EXPECT_EQ(read[18], 0.0f);
  EXPECT_EQ(read[19], 0.0f);
  // The initial block: identity and a 1 × 1 viewport.
  std::memcpy(read, uniform_bytes(CanvasUniforms{}).data(), 80);
  EXPECT_EQ(read[0], 1.0f);
  EXPECT_EQ(read[5], 1.0f);
  EXPECT_EQ(read[15], 1.0f);
  EXPECT_EQ(read[16], 1.0f);
}

}  // namespace gpu_chunks_tests
}  // namespace app::canvas_draw
