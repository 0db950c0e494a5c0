#include "app/model/canvas_draw/mesh.hpp"

namespace app::canvas_draw {

void TessellatedMesh::append(const TessellatedMesh& other) {
  const auto offset = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  // insert grows the list geometrically; an exact reserve per append would
  // copy the whole list on every call.
  const std::size_t first = indices.size();
  indices.insert(indices.end(), other.indices.begin(), other.indices.end());
  for (std::size_t k = first; k < indices.size(); ++k) indices[k] += offset;
}

}  // namespace app::canvas_draw
