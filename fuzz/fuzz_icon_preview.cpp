// libFuzzer entry: any bytes as a library icon. They are drawn as a preview,
// filed as a built-in icon under a path taken from their first line, and
// read back from a user library folder. Nothing may crash, hang or write out
// of bounds; failures to draw or skipped files are fine.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/vector_library/catalog.hpp"
#include "app/platform/app_icon.hpp"
#include "fuzz/scratch_folder.hpp"

namespace {

// The data folder of this process, holding the one user library icon.
const std::filesystem::path& data_folder() {
  static const fuzz::ScratchFolder scratch("quarn-fuzz-icons-");
  static const std::filesystem::path folder = [] {
    std::filesystem::create_directories(scratch.path() / "vector_library" / "fuzz");
    return scratch.path();
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace cat = app::vector_library::catalog;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)app::app_icon::render_svg_fitted(std::span<const std::uint8_t>(data, size), 120);

  const std::size_t line = bytes.find('\n');
  const std::string path(line == std::string_view::npos ? std::string_view("Fuzz/icon.svg") : bytes.substr(0, line));
  const std::vector<cat::BundledFile> files{{path, bytes}};
  const cat::BundledNode tree = cat::bundled_tree_from_files(files);
  for (const cat::VectorLibraryEntry& entry : cat::walk_bundled_svg_files(tree, "")) {
    (void)cat::human_category_name(entry.category);
  }
  (void)cat::sanitize_category_name(path);
  (void)cat::resolve_category_dir_name(path, std::vector<std::string>{"Food_Drink", "Nature_Outdoors"});

  {
    std::ofstream out(data_folder() / "vector_library" / "fuzz" / "icon.svg", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const auto catalog = cat::VectorLibraryCatalog::build(tree, data_folder());
  (void)cat::VectorLibraryCatalog::search(catalog, std::nullopt, path);
  return 0;
}
