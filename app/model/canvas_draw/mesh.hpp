#pragma once
// The canvas's triangle mesh: vertices in world units with a straight-alpha
// colour each, and three indices a triangle. The GPU takes them in chunks
// of its own (gpu_chunks.hpp: 12-byte vertices where the colours allow,
// 16-bit indices).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace app::canvas_draw {

// Red, green, blue, alpha, each 0 to 1, straight alpha.
using Rgba = std::array<float, 4>;

struct ShapeVertex {
  std::array<float, 2> position{};  // world x, y
  Rgba color{};
  bool operator==(const ShapeVertex&) const = default;
};
static_assert(sizeof(ShapeVertex) == 24);

struct TessellatedMesh {
  std::vector<ShapeVertex> vertices;
  std::vector<std::uint32_t> indices;  // three a triangle, into `vertices`

  bool empty() const { return vertices.empty() && indices.empty(); }
  // Adds `other`'s vertices after these and its indices raised by the
  // number of vertices held before (wrapping 32-bit arithmetic).
  void append(const TessellatedMesh& other);
  bool operator==(const TessellatedMesh&) const = default;
};

// Appends every mesh of `parts` in turn, as `append` one by one would, but
// grows `out` at most once: a pass over many cached meshes copies each of
// them exactly once.
void append_meshes(TessellatedMesh& out, std::span<const TessellatedMesh* const> parts);

// A part of a mesh: `vertex_count` vertices from `first_vertex` on, and
// `index_count` indices from `first_index` on, which point into those
// vertices.
struct MeshSlice {
  std::uint32_t first_vertex = 0;
  std::uint32_t vertex_count = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  bool operator==(const MeshSlice&) const = default;
};
// The whole of `mesh` as a slice.
MeshSlice whole_mesh(const TessellatedMesh& mesh);

// A slice of a mesh to be appended.
struct MeshPiece {
  const TessellatedMesh* mesh = nullptr;
  MeshSlice slice;
};
// Appends each piece's vertices after those of `out` and its indices
// moved to where its vertices now lie, growing `out` at most once; for
// whole meshes this is what append_meshes does. Returns where each piece
// now lies in `out`.
std::vector<MeshSlice> append_pieces(TessellatedMesh& out, std::span<const MeshPiece> pieces);

// A picture made of meshes drawn one after another, each shared and never
// changed once made (save that the canvas's runs of shapes let go of their
// vertices and indices once the GPU holds them): the canvas scene hands
// cached previews on this way instead of copying them into one buffer.
// Drawn in order, the parts show what their meshes appended in order would
// show.
struct SceneMesh {
  std::vector<std::shared_ptr<const TessellatedMesh>> parts;  // in drawing order, none null

  // Adds `part` unless it is null or empty.
  void add(std::shared_ptr<const TessellatedMesh> part);
  // Adds `part` unless it is null, empty or not: a mesh whose vertices and
  // indices went once the GPU held them (GfxCanvas::shape_runs) keeps its
  // place in the scene while the GPU draws it.
  void add_held(std::shared_ptr<const TessellatedMesh> part);
  // The vertices and indices the parts still hold.
  std::size_t vertex_count() const;
  std::size_t index_count() const;
  // The parts as one mesh, appended in order.
  TessellatedMesh joined() const;
};

}  // namespace app::canvas_draw
