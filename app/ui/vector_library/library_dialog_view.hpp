#pragma once
// The vector library dialog as the window draws it: the header with the
// search field, the category sidebar, the grid of icon cards with their
// previews and the footer; and the library's heart glyph. Placing, the
// texts and the sizes are in app/model/vector_library.

#include <functional>
#include <optional>
#include <string>

#include "app/model/shell/my_app.hpp"
#include "app/model/vector_library/catalog.hpp"
#include "app/model/vector_library/library_dialog.hpp"
#include "app/ui/vector_library/heart_glyph.hpp"
#include "app/ui/widgets/dialog_footers.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::vector_library_view {

// Paints an entry's preview into the rectangle; false when there is none
// (the placeholder is drawn then).
using PreviewPainter = std::function<bool(const vector_library::catalog::VectorLibraryEntry&, const widgets::Rect&)>;

struct LibraryView {
  const vector_library::catalog::VectorLibraryCatalog* catalog = nullptr;
  core_types::machine::MachineType machine = core_types::machine::MachineType::CNCRouter;
  PreviewPainter paint_preview;
};

struct LibraryOutcome {
  bool close = false;
  // A card's action with a copy of its entry.
  vector_library::dialog::CardAction action = vector_library::dialog::CardAction::none;
  std::optional<vector_library::catalog::VectorLibraryEntry> entry;
  // "Delete" chosen in a user icon's menu.
  std::optional<vector_library::catalog::VectorLibraryEntry> delete_entry;
};

// One sidebar row: label, count, selected look; its response.
widgets::Response category_row(widgets::Region& ui, std::string_view label, std::size_t count, bool selected);

// The window's content for one frame; category and search are read and
// changed.
LibraryOutcome show_vector_library_content(widgets::Region& ui, widgets::EscapeState escape, const LibraryView& view,
                                           std::string& category, std::string& search);

// Opens the dialog on its request and shows it while it is open, with the
// previews as textures.
void show_vector_library_dialog_if_needed(MyApp& app);
// The same with previews painted by `paint_preview`.
void show_vector_library_dialog_with(MyApp& app, const PreviewPainter& paint_preview);

}  // namespace app::vector_library_view
