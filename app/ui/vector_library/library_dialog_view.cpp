/*
 * Draws the vector library window and carries out what the user chose in it. Each frame the window
 * function takes an open request, reads the remembered category and search, and lets the content
 * function draw the header, sidebar, card grid and footer. The content function changes only those
 * two strings and the scroll and Escape state; a placement, a deletion or a close comes back in a
 * LibraryOutcome and is handled after the window has ended. Placing happens in the same frame,
 * while deleting is deferred because it asks a question first. Preview textures live in a cache of
 * their own, which a deletion must clear for its icon.
 */
#include "app/ui/vector_library/library_dialog_view.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/gfx/image_texture.hpp"
#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/vector_library_slots.hpp"
#include "app/platform/app_icon.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/dialog_widgets.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::vector_library_view {

namespace cat = vector_library::catalog;
namespace dlg = vector_library::dialog;
using ui_memory::Id;
using widgets::Color32;
using widgets::Rect;
using widgets::Region;
using widgets::Response;
using widgets::Rounding;
using widgets::Sense;
using widgets::Vec2;

namespace {

Color32 accent(bool dark) { return dark ? Color32{59, 130, 246, 255} : Color32{0, 149, 255, 255}; }
// The accent premultiplied at alpha 36.
Color32 accent_36(bool dark) {
  // The product is worked out as int, so 255 * 36 does not overflow, and the division rounds down.
  // The dark accent 59, 130, 246 becomes 8, 18, 34.
  const Color32 a = accent(dark);
  auto m = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 36 / 255); };
  return {m(a.r), m(a.g), m(a.b), 36};
}

// The inner margin of 8 on each side is what the cards subtract as 16 from their width, so the two
// must change together.
widgets::Frame card_frame(bool dark, float radius) {
  widgets::Frame f;
  f.fill = dark ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255};
  f.stroke = {1.0f, dark ? Color32{56, 58, 68, 255} : Color32{220, 223, 230, 255}};
  f.rounding = Rounding::same(radius);
  f.inner_margin = widgets::Margin::same(8);
  return f;
}

void header_icon(widgets::Painter& painter, const Rect& tile, Color32 tile_accent) {
  paint_vector_library_toolbar_icon(painter, tile, tile_accent);
}

// Records a control's rectangle under a name as x, y, width and height; the tests find what to
// click by these names.
void note(std::string name, const Rect& r) {
  test_state::note_control(std::move(name), {r.min.x, r.min.y, r.width(), r.height()});
}

// Escape closes an open context menu and is used up.
bool escape_closes_menu(widgets::EscapeState escape) {
  // The request can come from the flag in memory or from this frame's key press. Either one marks
  // Escape as consumed, so that the same press need not also act on the dialog behind the menu.
  const bool asked = escape.memory.get_or(slots::escape_close_context_menus, false) || escape.input.escape_pressed();
  if (asked) escape.memory.set(slots::escape_consumed, true);
  return asked;
}

// The preview with its hover outline, placeholder and, for user icons, the
// "Delete" menu. True when clicked.
bool show_icon_preview(Region& ui, widgets::EscapeState escape, const LibraryView& view, const cat::VectorLibraryEntry& entry,
                       std::optional<cat::VectorLibraryEntry>& delete_entry) {
  // The response's identity comes from the entry and not from its place in the grid, so it stays
  // with the icon when a search moves it to another cell.
  Response r = ui.allocate({dlg::kPreviewSize, dlg::kPreviewSize}, Sense::click, ui.make_id(entry.id));
  const theme::Style& style = ui.style();
  if (r.hovered) {
    ui.request_cursor(r, widgets::CursorShape::pointing_hand);
    ui.painter().rect_stroke(r.rect, style.visuals.hovered.fg_stroke.color, Rounding::same(4.0f), 1.0f);
  }
  // An empty painter is tested before the call, since calling an empty std::function throws. Both
  // an empty painter and one that returns false lead to the placeholder.
  const bool painted = view.paint_preview && view.paint_preview(entry, r.rect);
  if (!painted) {
    ui.painter().rect_stroke(r.rect, style.visuals.noninteractive.bg_stroke.color, Rounding::same(4.0f), 1.0f);
    const Vec2 size = widgets::text_size("?", 14.0f);
    ui.painter().text(r.rect.center() - size * 0.5f, 14.0f, style.visuals.text, "?");
  }
  // The popup calls need a live ImGui context, so without one the card still draws and can be
  // clicked but has no menu. Icons that are not the user's own never get one.
  if (entry.is_user && ImGui::GetCurrentContext() != nullptr) {
    // The entry's id is part of the popup name, so the cards of the grid do not share one menu.
    const std::string popup = "vector_lib_menu_" + entry.id;
    if (r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopup(popup.c_str());
    // BeginPopup returns true only while this card's menu is open, and EndPopup may be called only
    // in that case.
    if (ImGui::BeginPopup(popup.c_str())) {
      bool close = escape_closes_menu(escape);
      {
        Region menu = Region::root();
        const Response remove = widgets::add_danger_button(menu, "Delete");
        note("vector_library_card_delete", remove.rect);
        if (remove.clicked) {
          // Only a copy is handed out here. The file is deleted later, when the catalogue this
          // reference points into may be gone.
          delete_entry = entry;
          close = true;
        }
      }
      // CloseCurrentPopup acts on the popup being built, so it has to come before EndPopup.
      if (close) ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
  }
  return r.clicked;
}

// Builds one card and returns what was clicked on it. The frame runs its body before `show`
// returns, so `action` is final by the time it is returned. The button is handled after the
// preview and would win if both reported a click.
dlg::CardAction icon_card(Region& ui, widgets::EscapeState escape, const LibraryView& view,
                          const cat::VectorLibraryEntry& entry, std::string_view button_label, std::size_t index,
                          std::optional<cat::VectorLibraryEntry>& delete_entry) {
  dlg::CardAction action = dlg::CardAction::none;
  const Rect card = card_frame(ui.dark(), 7.0f).show(ui, [&](Region& frame_body) {
    Region content = frame_body.child(widgets::Direction::top_down);
    content.set_width(dlg::kCardWidth - 16.0f);
    content.set_item_spacing({0.0f, 0.0f});
    if (show_icon_preview(content, escape, view, entry, delete_entry)) action = dlg::CardAction::place;
    content.add_space(4.0f);
    const std::string shown = widgets::elide_text_to_width(entry.display_name, dlg::kCardWidth - 16.0f, 11.0f);
    const Vec2 size = widgets::text_size(shown, 11.0f);
    Response name = content.allocate({dlg::kCardWidth - 16.0f, size.y}, Sense::hover);
    content.painter().text(name.rect.min, 11.0f, content.style().visuals.text, shown);
    // The full name is offered as hover text only when the label had to be shortened.
    if (shown != entry.display_name) content.show_hover_text(name, entry.display_name);
    content.add_space(4.0f);
    Response button = widgets::pill_button(content, button_label).add(content);
    content.request_cursor(button, widgets::CursorShape::pointing_hand);
    content.show_hover_text(button, "Add it to the canvas with a default toolpath.");
    if (button.clicked) action = dlg::CardAction::place_with_toolpath;
    frame_body.end_child(content);
  });
  // The index counts through all the search results and not through the visible cards. A card in a
  // skipped row is not built and so leaves no name.
  note("vector_library_card_" + std::to_string(index), card);
  return action;
}

}  // namespace

Response category_row(Region& ui, std::string_view label, std::size_t count, bool selected) {
  Response r = ui.allocate({std::max(ui.available_width(), 1.0f), 26.0f}, Sense::click);
  if (r.hovered) ui.request_cursor(r, widgets::CursorShape::pointing_hand);
  const theme::Style& style = ui.style();
  Color32 text = style.visuals.text;
  // The selected look comes first, so a selected row does not change its fill under the pointer.
  if (selected) {
    ui.painter().rect_filled(r.rect, accent_36(ui.dark()), Rounding::same(5.0f));
    text = accent(ui.dark());
  } else if (r.hovered) {
    ui.painter().rect_filled(r.rect, style.visuals.hovered.weak_bg_fill, Rounding::same(5.0f));
  }
  const std::string number = std::to_string(count);
  const Vec2 count_size = widgets::text_size(number, 11.0f);
  ui.painter().text({r.rect.max.x - 8.0f - count_size.x, r.rect.center().y - count_size.y / 2.0f}, 11.0f,
                    theme::weak_text_color(ui.dark()), number);
  // The 24 is the 8 at the left edge, the 8 at the right edge and a gap of 8 before the count. A
  // row 184 wide with a count 12 wide leaves 148 for the label, and a very narrow row still gets
  // 8.
  const float room = std::max(r.rect.width() - count_size.x - 24.0f, 8.0f);
  const std::string shown = widgets::elide_text_to_width(label, room, style.text.body);
  const Vec2 size = widgets::text_size(shown, style.text.body);
  ui.painter().text({r.rect.min.x + 8.0f, r.rect.center().y - size.y / 2.0f}, style.text.body, text, shown);
  return r;
}

LibraryOutcome show_vector_library_content(Region& ui, widgets::EscapeState escape, const LibraryView& view,
                                           std::string& category, std::string& search) {
  LibraryOutcome out;
  // A null catalogue is drawn as an empty one. The static object gives the reference something
  // that outlives the call.
  static const cat::VectorLibraryCatalog kEmpty;
  const cat::VectorLibraryCatalog& catalog = view.catalog ? *view.catalog : kEmpty;
  const std::vector<std::string> sidebar = cat::VectorLibraryCatalog::sorted_sidebar_category_names(catalog);
  // A remembered category may have disappeared with its last icon. It is replaced before the
  // filter is built, and the caller's string changes too, so the replacement is what gets
  // remembered.
  category = dlg::shown_category(category, sidebar);

  widgets::dialog_header(ui, "Vector Library", "Click an icon to add it to the canvas.", header_icon);
  ui.scope([&](Region& s) {
    const Response field = widgets::shape_menu_text_edit_sized_with_hint(s, {260.0f, 24.0f}, search, "Search icons");
    note("vector_library_search", field.rect);
  });
  // No filter means all categories; the "all" name itself is never passed to the search as a
  // category.
  const std::optional<std::string> filter =
      category == cat::kAllCategories ? std::nullopt : std::optional<std::string>(category);
  // The results are pointers into the catalogue, which must therefore stay unchanged until this
  // function returns. They are taken after the search field, so typing counts at once, but before
  // the sidebar, so a category click filters from the next frame on.
  const std::vector<const cat::VectorLibraryEntry*> results = cat::VectorLibraryCatalog::search(catalog, filter, search);
  // The 52 held back is left for the footer below the columns, and the 60 for the section label
  // and the card's frame. With 700 available the body is 648 and the scroll area 588; with 300 the
  // minimum applies and they are 320 and 260.
  const float body = std::max(ui.available_height() - 52.0f, 320.0f);
  const float scroll_height = body - 60.0f;

  ui.horizontal([&](Region& row) {
    row.set_item_spacing_x(8.0f);
    row.cell({200.0f, body}, widgets::Direction::top_down, [&](Region& left) {
      widgets::dialog_section_label(left, "Categories");
      card_frame(left.dark(), 11.0f).show(left, [&](Region& card) {
        // The minimum size keeps the card at full height when the list is short.
        card.set_min_size({card.available_width(), scroll_height});
        widgets::ScrollAreaOptions options;
        // Each of the two scroll areas has its own salt, which keeps their scroll positions apart
        // in the shared memory.
        options.salt = "vector_library_dialog/categories_scroll";
        options.max_height = scroll_height;
        widgets::scroll_area(card, escape.memory, options, [&](Region& list) {
          list.set_item_spacing({0.0f, 2.0f});
          for (const std::string& name : sidebar) {
            const std::size_t count = cat::VectorLibraryCatalog::entry_count_for_sidebar_category(catalog, name);
            const Response row = category_row(list, cat::human_category_name(name), count, name == category);
            note("vector_library_category_" + name, row.rect);
            if (name == category) note("vector_library_category_selected_" + name, row.rect);
            // `name` refers to the sidebar list and not to `category`, so assigning inside the
            // loop is harmless to the iteration. Rows drawn after this one already compare with
            // the new choice.
            if (row.clicked) category = name;
          }
        });
      });
    });
    const float right_width = std::max(row.available_width(), 1.0f);
    row.cell({right_width, body}, widgets::Direction::top_down, [&](Region& right) {
      widgets::dialog_section_label(right, dlg::grid_heading(category));
      card_frame(right.dark(), 11.0f).show(right, [&](Region& card) {
        card.set_min_size({card.available_width(), scroll_height});
        if (results.empty()) {
          card.add_space(16.0f);
          const theme::Style& style = card.style();
          Response a = card.allocate(widgets::text_size("No icons found", style.text.body), Sense::none);
          card.painter().text(a.rect.min, style.text.body, theme::text_color(card.dark()), "No icons found");
          Response b = card.allocate(widgets::text_size("Try another search or category.", 11.0f), Sense::none);
          card.painter().text(b.rect.min, 11.0f, theme::weak_text_color(card.dark()), "Try another search or category.");
          // This leaves only the card's body; the footer is still drawn and still reports zero
          // results.
          return;
        }
        widgets::ScrollAreaOptions options;
        options.salt = "vector_library_dialog/icon_grid_scroll";
        options.max_height = scroll_height;
        widgets::scroll_area(card, escape.memory, options, [&](Region& grid) {
          // The loop below steps by this number, so it must be at least 1 or the loop would not
          // advance.
          const std::size_t columns = dlg::grid_columns(grid.available_width());
          const std::string_view label = dlg::toolpath_button_label(view.machine);
          // Rows out of sight only take their room: their cards are not
          // built and their previews not rendered until scrolled to. All
          // rows are alike, so the first one drawn gives the room a row
          // takes.
          float row_height = 0.0f;
          // Each pass is one row. Ten results in four columns start rows at 0, 4 and 8, and the
          // `std::min` limits the last row to two cards.
          for (std::size_t start = 0; start < results.size(); start += columns) {
            const Vec2 at = grid.cursor();
            // While no height is known the row is drawn wherever it lies, so the first row is
            // built even when it is scrolled out of sight.
            if (row_height > 0.0f && !grid.is_visible(Rect{at, {at.x + grid.available_width(), at.y + row_height}})) {
              grid.add_space(row_height);
              grid.add_space(8.0f);
              continue;
            }
            grid.horizontal([&](Region& line) {
              line.set_item_spacing_x(8.0f);
              for (std::size_t i = start; i < std::min(start + columns, results.size()); ++i) {
                const dlg::CardAction action = icon_card(line, escape, view, *results[i], label, i, out.delete_entry);
                // The first card that reports an action keeps it. The entry is copied because the
                // results point into a catalogue that the outcome may outlive.
                if (action != dlg::CardAction::none && !out.entry) {
                  out.action = action;
                  out.entry = *results[i];
                }
              }
            });
            // The height is taken before the gap is added, so a skipped row, which adds the height
            // and then 8, takes exactly the room of a drawn one. Otherwise the scroll length would
            // change while scrolling.
            if (row_height <= 0.0f) row_height = grid.cursor().y - at.y;
            grid.add_space(8.0f);
          }
        });
      });
    });
  });
  // The footer runs after the cards and gets the same Escape state, so a menu that used the key
  // has already marked it as consumed by now.
  const auto footer = widgets::dialog_footer_with_summary(ui, escape, dlg::results_summary(results.size()), "Close",
                                                          "", false);
  if (footer == widgets::DialogFooterAction::Cancel) out.close = true;
  return out;
}

namespace {

// One preview texture per entry, cached for the run.
struct PreviewCache {
  std::map<std::string, std::shared_ptr<image_texture::ImageTexture>> textures;
};

// The cache is built on first use and shared by every call; its textures stay until
// `forget_preview` removes them or the program ends.
PreviewCache& preview_cache() {
  static PreviewCache cache;
  return cache;
}

// Renders an icon the first time its card is drawn and reuses the texture afterwards. Only
// successes are stored, so an icon without bytes or with an unreadable SVG returns false each time
// and keeps the placeholder.
bool paint_texture_preview(const cat::VectorLibraryEntry& entry, const Rect& rect) {
  PreviewCache& cache = preview_cache();
  // `forget_preview` builds the same key, so the two must stay identical. The 120 in it is the
  // size passed to the renderer.
  const std::string key = "vector_lib_preview:" + entry.id + ":120";
  auto it = cache.textures.find(key);
  if (it == cache.textures.end()) {
    if (!entry.svg_bytes) return false;
    const auto image = app_icon::render_svg_fitted(
        {reinterpret_cast<const std::uint8_t*>(entry.svg_bytes->data()), entry.svg_bytes->size()}, 120);
    if (!image.ok()) return false;
    it = cache.textures
             .emplace(key, std::make_shared<image_texture::ImageTexture>(image->rgba, image->width, image->height))
             .first;
  }
  // The image goes straight to the current ImGui window's draw list and not through the Painter,
  // so this may run only between Begin and End.
  ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(it->second->id())),
                                       {rect.min.x, rect.min.y}, {rect.max.x, rect.max.y});
  return true;
}

// Without this, a new icon saved under the same id would show the deleted one's picture. Erasing a
// key that was never cached does nothing.
void forget_preview(const cat::VectorLibraryEntry& entry) {
  preview_cache().textures.erase("vector_lib_preview:" + entry.id + ":120");
}

}  // namespace

void show_vector_library_dialog_if_needed(MyApp& app) { show_vector_library_dialog_with(app, paint_texture_preview); }

void show_vector_library_dialog_with(MyApp& app, const PreviewPainter& paint_preview) {
  ui_memory::UiMemory& memory = app.memory();
  // The request is taken before the open check, so the dialog appears in the very frame that sees
  // the request.
  dlg::take_open_request(memory);
  if (!dlg::is_open(memory)) return;
  // This local owns what `view.catalog` and the search results point to, so it must live past the
  // content call.
  const cat::VectorLibraryCatalog catalog = cat::VectorLibraryCatalog::cached(memory);
  std::string category = memory.get_or(slots::vector_library_category.below(slots::vector_library_dialog),
                                       std::string(cat::kAllCategories));
  std::string search = memory.get_or(slots::vector_library_search.below(slots::vector_library_dialog), std::string());

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The background list lies behind all ImGui windows. Black at alpha 64 of 255 dims the work area
  // by about a quarter.
  ImGui::GetBackgroundDrawList()->AddRectFilled(viewport->WorkPos,
                                                {viewport->WorkPos.x + viewport->WorkSize.x,
                                                 viewport->WorkPos.y + viewport->WorkSize.y},
                                                IM_COL32(0, 0, 0, 64));
  const dlg::Size size = dlg::dialog_content_size({viewport->WorkSize.x, viewport->WorkSize.y});
  // The pivot of one half puts the window's own centre on the work area's centre, and setting it
  // on every frame keeps it there when the main window is resized.
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowContentSize({size.width, size.height});
  LibraryOutcome outcome;
  // Stands in when the app has no frame environment. It is static so that a reference to it stays
  // valid.
  static const input::InputSnapshot kNoInput;
  const FrameEnvironment* env = app.frame_environment();
  LibraryView view;
  view.catalog = &catalog;
  view.machine = app.state.store.project.machine_type;
  view.paint_preview = paint_preview;
  // ImGui takes the window's identity from the part after "###", so the visible title can change
  // without making it a different window.
  if (ImGui::Begin("Vector Library###vector_library_dialog", nullptr,
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    Region root = Region::root();
    root.set_min_size({size.width, size.height});
    root.set_max_width(size.width);
    outcome = show_vector_library_content(root, {memory, env ? env->input : kNoInput}, view, category, search);
  }
  // End has to follow Begin even when Begin returned false. In that case the outcome keeps its
  // defaults and nothing below acts on it.
  ImGui::End();
  memory.set(slots::vector_library_category.below(slots::vector_library_dialog), category);
  memory.set(slots::vector_library_search.below(slots::vector_library_dialog), search);
  bool close = outcome.close;
  // The dialog closes only when placing succeeded. After a failure it stays open with its category
  // and search, and the error is passed on as a message.
  if (outcome.entry) {
    const auto placed = dlg::apply_library_entry(app.state.store.project, memory, *outcome.entry,
                                                 outcome.action == dlg::CardAction::place_with_toolpath,
                                                 app.state.toolpaths);
    if (placed.ok()) {
      close = true;
    } else {
      app.frame_messages().message(native_dialogs::Level::error, "Vector Library", placed.message());
    }
  }
  if (outcome.delete_entry) {
    // Asked, and deleted on Yes, before the next frame.
    deferred_dialogs::defer(memory, [entry = *outcome.delete_entry](native_dialogs::NativeDialogs& dialogs,
                                                                    ui_memory::UiMemory& later) {
      // Answering No leaves the file, the texture and the catalogue as they were.
      if (!dialogs.ask_yes_no("Delete icon", dlg::delete_question(entry.display_name))) return;
      const auto deleted = cat::delete_user_library_entry(entry);
      // The caches are dropped only once the deletion has succeeded, since a failed one leaves the
      // icon in the library. The catalogue is then loaded again at once, so the next frame finds
      // it ready.
      if (deleted.ok()) {
        forget_preview(entry);
        cat::forget_cached_catalog(later);
        (void)cat::VectorLibraryCatalog::cached(later);
      } else {
        dialogs.message(native_dialogs::Level::error, "Vector Library", deleted.message());
      }
    });
  }
  // Closing comes last, so the Close button and a successful placement share one path.
  if (close) dlg::close(memory);
}

}  // namespace app::vector_library_view
