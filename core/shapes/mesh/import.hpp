#pragma once
// Kinds of 3D model files. Reading them into meshes is the importers' work;
// here only the kind is told from the file name.

#include <optional>
#include <string_view>

namespace core::mesh::import {

enum class ModelFormat : unsigned char { Stl, Obj, ThreeMf };

// The kind named by the file name's extension ("stl", "obj", "3mf", any
// letter case), or nothing: also for names without an extension ("stl") and
// for hidden files whose only dot is the first character (".stl").
std::optional<ModelFormat> model_format_from_path(std::string_view path);

}  // namespace core::mesh::import
