/*
 * Tells a model file's kind from its path alone, by comparing the lowercased text after the last
 * dot of the final component.
 */
#include "core/shapes/mesh/import.hpp"

#include <string>

#include "core_types/ascii_case.hpp"

namespace core::mesh::import {

std::optional<ModelFormat> model_format_from_path(std::string_view path) {
  // The last component, ignoring trailing separators.
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Folders are cut off before the search so their dots don't count: "a.stl/part" becomes "part",
  // which has no extension.
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path == "..") return std::nullopt;

  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string ext = core_types::ascii_case::lowered(path.substr(dot + 1));
  if (ext == "stl") return ModelFormat::Stl;
  if (ext == "obj") return ModelFormat::Obj;
  if (ext == "3mf") return ModelFormat::ThreeMf;
  return std::nullopt;
}

}  // namespace core::mesh::import
