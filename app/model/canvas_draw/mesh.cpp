/*
 * Joins triangle meshes into larger ones and keeps lists of shared meshes for drawing. Vertices
 * are copied as they are, while indices are moved by the distance their vertices travelled, so
 * each triangle still finds its own corners. The joining functions add up the sizes first and
 * reserve once before copying. SceneMesh holds shared pointers instead of copies and joins them
 * only when asked for one mesh.
 */
#include "app/model/canvas_draw/mesh.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace app::canvas_draw {

void TessellatedMesh::append(const TessellatedMesh& other) {
  // Must be read before the insert below. With 4 vertices held, an incoming index 2 becomes 6.
  const auto offset = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  // insert grows the list geometrically; an exact reserve per append would
  // copy the whole list on every call.
  const std::size_t first = indices.size();
  // Only the indices from `first` on are moved; those already held point at the right vertices.
  indices.insert(indices.end(), other.indices.begin(), other.indices.end());
  for (std::size_t k = first; k < indices.size(); ++k) indices[k] += offset;
}

void append_meshes(TessellatedMesh& out, std::span<const TessellatedMesh* const> parts) {
  // The totals include what `out` already holds, as reserve takes a full size and not an increase.
  std::size_t vertices = out.vertices.size(), indices = out.indices.size();
  for (const TessellatedMesh* part : parts) {
    vertices += part->vertices.size();
    indices += part->indices.size();
  }
  // Room for all of them at once, yet never less than the geometric growth
  // `insert` would give, so that repeated calls stay linear.
  if (vertices > out.vertices.capacity()) out.vertices.reserve(std::max(vertices, 2 * out.vertices.capacity()));
  // With room for 100 and a need of 101 this reserves 200; with a need of 500 it reserves 500.
  if (indices > out.indices.capacity()) out.indices.reserve(std::max(indices, 2 * out.indices.capacity()));
  for (const TessellatedMesh* part : parts) out.append(*part);
}

MeshSlice whole_mesh(const TessellatedMesh& mesh) {
  return {0, static_cast<std::uint32_t>(mesh.vertices.size()), 0, static_cast<std::uint32_t>(mesh.indices.size())};
}

std::vector<MeshSlice> append_pieces(TessellatedMesh& out, std::span<const MeshPiece> pieces) {
  std::size_t vertices = out.vertices.size(), indices = out.indices.size();
  for (const MeshPiece& piece : pieces) {
    vertices += piece.slice.vertex_count;
    indices += piece.slice.index_count;
  }
  if (vertices > out.vertices.capacity()) out.vertices.reserve(std::max(vertices, 2 * out.vertices.capacity()));
  if (indices > out.indices.capacity()) out.indices.reserve(std::max(indices, 2 * out.indices.capacity()));
  std::vector<MeshSlice> placed;
  placed.reserve(pieces.size());
  for (const MeshPiece& piece : pieces) {
    const MeshSlice& from = piece.slice;
    // Records the sizes of `out` before this piece's inserts, because they are its starting
    // positions.
    const MeshSlice to{static_cast<std::uint32_t>(out.vertices.size()), from.vertex_count,
                       static_cast<std::uint32_t>(out.indices.size()), from.index_count};
    const auto vertex = piece.mesh->vertices.begin() + from.first_vertex;
    out.vertices.insert(out.vertices.end(), vertex, vertex + from.vertex_count);
    // The copied indices still count from the start of the source mesh, so they move by the
    // difference of the two first vertices. For a slice from vertex 8 placed at 20, index 9
    // becomes 21. Placed at 0 the unsigned difference wraps, and adding it wraps back to 1.
    const auto index = piece.mesh->indices.begin() + from.first_index;
    out.indices.insert(out.indices.end(), index, index + from.index_count);
    // Wrapping 32-bit arithmetic, as append has it.
    for (std::size_t k = to.first_index; k < out.indices.size(); ++k) out.indices[k] += to.first_vertex - from.first_vertex;
    placed.push_back(to);
  }
  return placed;
}

void SceneMesh::add(std::shared_ptr<const TessellatedMesh> part) {
  if (part && !part->empty()) parts.push_back(std::move(part));
}

void SceneMesh::add_held(std::shared_ptr<const TessellatedMesh> part) {
  // Unlike in `add`, an empty mesh is kept, so callers can't take a part's presence to mean that
  // it has vertices.
  if (part) parts.push_back(std::move(part));
}

// Parts are read without a null check, here and in the methods below; `add` and `add_held` keep
// nulls out.
std::size_t SceneMesh::vertex_count() const {
  std::size_t n = 0;
  for (const auto& part : parts) n += part->vertices.size();
  return n;
}

std::size_t SceneMesh::index_count() const {
  std::size_t n = 0;
  for (const auto& part : parts) n += part->indices.size();
  return n;
}

TessellatedMesh SceneMesh::joined() const {
  std::vector<const TessellatedMesh*> all;
  all.reserve(parts.size());
  // The plain pointers are borrowed from `parts`, which keeps the meshes alive until the join is
  // done.
  for (const auto& part : parts) all.push_back(part.get());
  TessellatedMesh out;
  append_meshes(out, all);
  return out;
}

}  // namespace app::canvas_draw
