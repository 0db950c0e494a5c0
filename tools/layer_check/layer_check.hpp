#pragma once
// Checks that every quoted include of a layer's sources names a header of
// the same layer or of a layer before it in the table of the root
// CMakeLists.txt (the `set(QUARN_LAYERS name folder ...)` block).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools::layer_check {

struct Layer {
  std::string name;
  std::string folder;  // relative to the source root, without a trailing '/'
};

// The layers of the table in the text of a CMakeLists.txt, lowest first, or
// nothing when the text holds no complete table.
std::optional<std::vector<Layer>> read_layer_table(std::string_view cmake_text);

struct Violation {
  std::string file;  // relative to the source root
  int line = 0;
  std::string message;
};

// Every include below the layers' folders that points to a later layer or
// to no layer at all.
std::vector<Violation> check_includes(const std::filesystem::path& root, const std::vector<Layer>& layers);

// "core/geometry/offset.cpp:3: ..." for a report.
std::string to_string(const Violation& v);

}  // namespace tools::layer_check
