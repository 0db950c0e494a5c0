// The icons compiled into the program, every one of them: each reads with
// the importer into shapes that lie inside its 100-unit box, and each can be
// placed on a sheet with its first toolpath.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/svg_document.hpp"
#include "app/model/importers/svg_import.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/vector_library/catalog.hpp"
#include "app/model/vector_library/library_dialog.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/outline.hpp"

namespace app::vector_library::catalog {
namespace bundled_icons_tests {

using core::project_store::Project;

const std::set<std::string> kCategories{
    "Animals", "Blanks",  "Business", "Decor",  "Electronics",     "Engineering", "Food_Drink",
    "Frames",  "Hobbies", "Holidays", "Home",   "Kids",            "Kitchen",     "Manufacturing",
    "Medical", "Nature_Outdoors", "Patterns", "People", "School", "Space",        "Sports",
    "Symbols", "Tools",   "Transport", "Travel", "Weather",         "Workshop",    "Zodiac"};

// Lower-case words joined by "-" (or "_"), digits allowed.
bool plain_stem(const std::string& stem) {
  if (stem.empty() || stem.front() == '_' || stem.back() == '_') return false;
  return std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Every icon is a line drawing in the library's one form: the 100-unit view
// box and a single stroked group, whole, as the file holds it, and its name
// reads as words.
TEST(BuiltInIcons, TheTreeHoldsTheTwentyEightCategoriesOfLineDrawingsWithPlainNames) {
  constexpr std::string_view kHead =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">\n"
      "<g fill=\"none\" stroke=\"#000\" stroke-width=\"3\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  constexpr std::string_view kTail = "</g>\n</svg>\n";
  const VectorLibraryCatalog catalog = VectorLibraryCatalog::build(bundled_vector_library(), std::nullopt);
  std::set<std::string> keys;
  for (const auto& [key, list] : catalog.categories) {
    keys.insert(key);
    EXPECT_FALSE(list.empty()) << key;
    for (const VectorLibraryEntry& entry : list) {
      EXPECT_TRUE(plain_stem(entry.stem)) << entry.id;
      // The library lists an icon under its display name, which keeps "_"
      // ("Fish_bone"): built-in names join their words with "-" instead.
      EXPECT_EQ(entry.display_name.find('_'), std::string::npos) << entry.display_name;
      const std::string_view bytes = *entry.svg_bytes;
      EXPECT_TRUE(bytes.starts_with(kHead) && bytes.ends_with(kTail)) << entry.id;
      EXPECT_EQ(bytes.find("<g", 1), bytes.rfind("<g")) << entry.id << " has more than one group";
    }
  }
  EXPECT_EQ(keys, kCategories);
}

// The importer's shapes of one icon, unplaced, must lie in the view box; the
// same icon placed on a router sheet gets shapes and one profile toolpath
// over all of them.
TEST(BuiltInIcons, EveryIconReadsInsideItsBoxAndPlacesWithItsFirstToolpath) {
  const std::vector<VectorLibraryEntry> entries = walk_bundled_svg_files(bundled_vector_library(), "");
  ASSERT_FALSE(entries.empty());
  for (const VectorLibraryEntry& entry : entries) {
    SCOPED_TRACE(entry.id);
    ASSERT_TRUE(entry.svg_bytes);
    const auto document = importers::svg_document::read_svg_document(*entry.svg_bytes);
    ASSERT_TRUE(document.ok()) << document.message();
    EXPECT_EQ(document->width, 100.0);
    EXPECT_EQ(document->height, 100.0);

    Project read;
    const std::size_t count = importers::import_vdoc_tree_as_polylines(
        read, *document, read.drawing().take_vector_group_id(), entry.stem);
    EXPECT_GE(count, 1u);
    // The tree's shapes keep the document's user units (y turned up); a
    // hair of slack for the float sums.
    const float lo = -0.01f, hi = 100.01f;
    for (const auto& shape : read.drawing().shapes()) {
      const auto outline = core::geometry::outline::shape_outline(shape);
      EXPECT_TRUE(outline.has_value());
      if (!outline) continue;
      const auto outside = std::find_if(outline->points.begin(), outline->points.end(), [&](const auto& p) {
        return !(p.x >= lo && p.x <= hi && p.y >= lo && p.y <= hi);
      });
      EXPECT_TRUE(outside == outline->points.end()) << outside->x << ", " << outside->y;
    }

    Project project;
    toolpath_sync::ToolpathStore store;
    ui_memory::UiMemory memory;
    ASSERT_TRUE(dialog::apply_library_entry(project, memory, entry, true, store).ok());
    const std::size_t placed = project.drawing().shapes().size();
    EXPECT_EQ(placed, count);
    ASSERT_EQ(store.toolpaths.size(), 1u);
    EXPECT_EQ(store.toolpaths.begin()->second.shape_indices.size(), placed);
  }
}

}  // namespace bundled_icons_tests
}  // namespace app::vector_library::catalog
