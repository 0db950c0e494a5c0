#pragma once
// The vector library: icons compiled into the program and the user's own
// icons, saved as SVG files in the data directory's folder "vector_library"
// with one sub-folder a category. One catalogue of both kinds, keyed by
// category; the names shown for categories and icons; the file names of new
// icons; creating category folders and deleting user icons.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_types/result.hpp"

namespace app::ui_memory {
class UiMemory;
}

namespace app::vector_library::catalog {

// The sidebar's pseudo-category for all icons; never a key of the map.
inline constexpr std::string_view kAllCategories = "__all__";
// The category offered by the add-to-library menus even before it exists.
inline constexpr std::string_view kUserShapes = "user-shapes";
// Icon files larger than this are not read.
inline constexpr std::uint64_t kMaxIconBytes = std::uint64_t{16} << 20;

struct VectorLibraryEntry {
  std::string id;  // "bundled:{category}:{stem}" or "user:{category}:{stem}"
  std::string category;
  std::string display_name;
  std::string stem;  // "icon" when the file name is not valid text
  std::optional<std::filesystem::path> user_path;
  std::shared_ptr<const std::string> svg_bytes;
  bool is_user = false;
};

// One file or folder of the built-in tree; paths are relative to the root,
// with "/" between components.
struct BundledNode {
  std::string path;
  bool is_directory = false;
  std::shared_ptr<const std::string> bytes;  // files only
  std::vector<BundledNode> entries;          // folders only
};

// The built-in tree: a root folder of category folders of SVG icons.
const BundledNode& bundled_vector_library();

// The compiled-in icons as (path, bytes) in stored order; generated at build
// time from the artwork folder.
struct BundledFile {
  std::string_view path;
  std::string_view bytes;
};
std::span<const BundledFile> bundled_vector_library_files();

// Builds a tree from files listed as "folder/name.svg" in order, folders
// appearing where their first file does.
BundledNode bundled_tree_from_files(std::span<const BundledFile> files);

class VectorLibraryCatalog {
 public:
  // Category key (ordered byte by byte) to its entries, sorted by stem.
  std::map<std::string, std::vector<VectorLibraryEntry>> categories;

  // The cached catalogue, built and stored in `memory` first when absent.
  static VectorLibraryCatalog cached(ui_memory::UiMemory& memory);
  // Built from the built-in tree and the user's library folder (none: no
  // user icons).
  static VectorLibraryCatalog build(const BundledNode& bundled,
                                    const std::optional<std::filesystem::path>& data_dir);

  // Matching entries in catalogue order; no category means all.
  static std::vector<const VectorLibraryEntry*> search(const VectorLibraryCatalog& catalog,
                                                       const std::optional<std::string>& category,
                                                       std::string_view query);
  // "__all__" first, then the keys by display name.
  static std::vector<std::string> sorted_sidebar_category_names(const VectorLibraryCatalog& catalog);
  static std::size_t entry_count_for_sidebar_category(const VectorLibraryCatalog& catalog, std::string_view key);

  std::vector<std::string> keys() const;
};

// The keys together with "user-shapes", once each, by display name.
std::vector<std::string> all_category_names_for_menu(const VectorLibraryCatalog& catalog);

std::string human_category_name(std::string_view key);
std::string display_name_from_stem(std::string_view stem);
std::string sanitize_category_name(std::string_view name);
std::string normalize_category_for_match(std::string_view name);
std::string resolve_category_dir_name(std::string_view name, std::span<const std::string> known_keys);

// The entries of the built-in icons below `directory`.
std::vector<VectorLibraryEntry> walk_bundled_svg_files(const BundledNode& directory, std::string_view prefix);

// The library folder below the data directory, none without one.
std::optional<std::filesystem::path> library_dir();

// The category's folder, created when missing.
core_types::Result<std::filesystem::path> ensure_user_category_dir(
    std::string_view name, const std::optional<std::vector<std::string>>& known_keys);
// The same below a given data directory (none: no data directory).
core_types::Result<std::filesystem::path> ensure_user_category_dir_in(
    const std::optional<std::filesystem::path>& data_dir, std::string_view name,
    const std::optional<std::vector<std::string>>& known_keys);

// A path in `folder` for a new icon named `name` where nothing exists yet.
std::filesystem::path unique_svg_path(const std::filesystem::path& folder, std::string_view name);

core_types::Status delete_user_library_entry(const VectorLibraryEntry& entry);
core_types::Status delete_user_library_entry_in(const std::optional<std::filesystem::path>& data_dir,
                                                const VectorLibraryEntry& entry);

// Drops the cached catalogue so that the next `cached` rebuilds it.
void forget_cached_catalog(ui_memory::UiMemory& memory);

}  // namespace app::vector_library::catalog
