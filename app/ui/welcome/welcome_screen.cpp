/*
 * Draws the full-window start screen with ImGui and turns clicks on it into work for the
 * application. In a frame show_welcome_screen paints the hero picture first, then lays the sidebar
 * and the main area over it. The sidebar opens no dialog itself: it leaves one request in
 * pending_, which run_blocking_actions takes out and carries out in a separate call. Both calls
 * answer with a code, where kStayOnScreen means that nothing changes the screen. Removing a recent
 * entry or picking a theme needs no dialog and takes effect within the frame. The logo texture is
 * kept in the app's interface memory, while a failed logo is remembered in the panel.
 */
#include "app/ui/welcome/welcome_screen.hpp"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/gfx/image_texture.hpp"
#include "app/gfx/welcome_hero_gpu.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/welcome_slots.hpp"
#include "app/model/welcome/hero_animation.hpp"
#include "app/model/welcome/recent_rows.hpp"
#include "app/model/welcome/splash_layout.hpp"
#include "app/platform/app_icon.hpp"
#include "app/platform/system_opener.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/welcome/project_card.hpp"
#include "app/ui/welcome/welcome_widgets.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/item_notes.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "app/ui/widgets/text_fit.hpp"
#include "core/document/settings/version_note.hpp"

namespace app::welcome_screen {

namespace fs = std::filesystem;
using theme::Color32;
using welcome_widgets::paint_text;
using welcome_widgets::text_size;
using welcome_widgets::u32;

namespace {

// The window covers the whole work area, so it must not rise when clicked: NoBringToFrontOnFocus
// keeps other windows above it. NoSavedSettings fits a window whose place and size are set anew in
// each frame.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoScrollWithMouse;

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<native_dialogs::FileFilter>& project_filters() {
  static const std::vector<native_dialogs::FileFilter> filters{{"Quarn CNC Project", {"quarn-cnc"}}};
  return filters;
}

// ImGui adds ItemSpacing.y after an item; the sidebar sets that to 0, which makes the gap exactly
// `height` there.
void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

const theme::Visuals& visuals() { return theme::current_style().visuals; }

// --- icons ----------------------------------------------------------------------

enum class Icon { folder = 0, document = 1 };

// Paints into the box from a to b. Positions are fractions of the box, while line widths and the
// corner radius are fixed in points, so the strokes keep their weight at other sizes.
void paint_icon(ImDrawList* list, ImVec2 a, ImVec2 b, Icon icon, Color32 color) {
  const float w = b.x - a.x, h = b.y - a.y;
  const ImU32 c = u32(color);
  if (icon == Icon::folder) {
    list->AddRect(ImVec2(a.x, a.y + 0.28f * h), ImVec2(b.x, b.y - 0.08f * h), c, 2.0f, 0, 1.4f);
    // The tab is an open path: both ends lie on the top edge of the body at 0.28 h, which already
    // closes the shape.
    const ImVec2 tab[4] = {ImVec2(a.x, a.y + 0.28f * h), ImVec2(a.x, a.y + 0.1f * h),
                           ImVec2(a.x + 0.4f * w, a.y + 0.1f * h), ImVec2(a.x + 0.5f * w, a.y + 0.28f * h)};
    list->AddPolyline(tab, 4, c, ImDrawFlags_None, 1.4f);
    return;
  }
  // Side inset and fold size both come from the width. In the 14-point box used here i is 2.1 and
  // f is 3.92, so the page is 9.8 wide.
  const float i = 0.15f * w, f = 0.28f * w;
  const ImVec2 outline[5] = {ImVec2(a.x + i, a.y), ImVec2(b.x - i - f, a.y), ImVec2(b.x - i, a.y + f),
                             ImVec2(b.x - i, b.y), ImVec2(a.x + i, b.y)};
  list->AddPolyline(outline, 5, c, ImDrawFlags_Closed, 1.4f);
  const ImVec2 fold[3] = {ImVec2(b.x - i - f, a.y), ImVec2(b.x - i - f, a.y + f), ImVec2(b.x - i, a.y + f)};
  list->AddPolyline(fold, 3, c, ImDrawFlags_None, 1.4f);
  for (const float y : {0.55f, 0.75f}) list->AddLine(ImVec2(a.x + 2 * i, a.y + y * h), ImVec2(b.x - 2 * i, a.y + y * h), c, 1.0f);
}

// Hands row_look the theme's inactive fill and border as the base, so buttons and recent rows get
// their look from one place.
RowLook look_for(bool highlighted) {
  const theme::Visuals& v = visuals();
  return row_look(v.dark_mode, highlighted, v.inactive.bg_fill, v.inactive.bg_stroke, v.text);
}

void paint_row_background(ImDrawList* list, ImVec2 min, ImVec2 max, bool highlighted) {
  const RowLook look = look_for(highlighted);
  list->AddRectFilled(min, max, u32(look.fill), 8.0f);
  // The outline may be missing or fully transparent; either way the fill stands alone.
  if (look.outline && look.outline->color.a > 0) list->AddRect(min, max, u32(look.outline->color), 8.0f, 0, look.outline->width);
}

// An invisible button takes the click and the layout space, and the look is painted over its
// rectangle afterwards because it depends on the hover state. `name` serves both as the ImGui id
// and as the noted name, so it has to be unique within its window.
bool icon_button(const char* name, const std::string& text, Icon icon, float width) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 size(width, 24.0f);
  const bool clicked = ImGui::InvisibleButton(name, size);
  widgets::note_last_item(name);
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const ImVec2 max(min.x + size.x, min.y + size.y);
  ImDrawList* list = ImGui::GetWindowDrawList();
  paint_row_background(list, min, max, hovered);
  const ImVec2 extent = text_size(13.0f, text);
  // Icon (14), gap (6) and text are centred as one piece. With a width of 180 and text 70 wide the
  // piece is 90 wide and starts 45 in from the left edge.
  const float left = (min.x + max.x) / 2.0f - (extent.x + 20.0f) / 2.0f;
  const float mid = (min.y + max.y) / 2.0f;
  paint_icon(list, ImVec2(left, mid - 7.0f), ImVec2(left + 14.0f, mid + 7.0f), icon, visuals().text);
  paint_text(list, 13.0f, ImVec2(left + 20.0f, mid - extent.y / 2.0f), visuals().text, text);
  return clicked;
}

void caption(const std::string& text) { welcome_widgets::label(11.0f, welcome_widgets::caption_color(visuals().dark_mode), text); }

// The text cut at its end with "…" to fit `width`.
std::string elided(float size, const std::string& text, float width) {
  return widgets::elide_text_to_width(text, width, size);
}

// What a row asks for in this frame. The row does not touch the list itself; show_sidebar acts on
// the answer.
enum class RowAction { nothing = 0, open = 1, remove = 2 };

// Lays out one row 40 high and handles its click, tooltip and context menu. `index` makes the ids,
// so two entries with the same name stay apart. An entry whose file is missing is painted weak and
// cannot be opened or revealed, but can still be removed from the list.
RowAction recent_row(std::size_t index, const fs::path& path, const std::string& name, float width,
                     system_opener::SystemOpener& opener) {
  // Asked for again whenever the row is laid out, with the present time, so the subtitle and
  // `exists` are not tied to the moment the list was loaded.
  const RecentFile file = describe_recent_file(path, fs::file_time_type::clock::now());
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 size(width, 40.0f);
  const std::string id = "recent_row_" + std::to_string(index);
  ImGui::InvisibleButton(id.c_str(), size);
  // This is true on the press of the left button, whereas the result of InvisibleButton, ignored
  // here, would come on its release.
  const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  widgets::note_last_item(("welcome_" + id).c_str());
  const bool hovered = ImGui::IsItemHovered();
  RowAction action = RowAction::nothing;
  // A row that is clipped away skips the measuring and painting but keeps its place in the layout,
  // so the rows below do not move.
  if (ImGui::IsItemVisible()) {
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImDrawList* list = ImGui::GetWindowDrawList();
    paint_row_background(list, min, max, hovered && file.exists);
    const theme::Visuals& v = visuals();
    const Color32 ink = file.exists ? v.text : theme::weak_text_color(v.dark_mode);
    const float mid = (min.y + max.y) / 2.0f;
    paint_icon(list, ImVec2(min.x + 9.0f, mid - 7.0f), ImVec2(min.x + 23.0f, mid + 7.0f), Icon::document, ink);
    // Text starts 30 in, past the icon, and ends 6 before the right edge: 144 points for a row of
    // 180. The floor of 1 keeps the width positive in a very narrow row.
    const float wrap = std::max(size.x - 30.0f - 6.0f, 1.0f);
    if (!name.empty()) paint_text(list, 13.0f, ImVec2(min.x + 30.0f, min.y + 4.0f), ink, elided(13.0f, name, wrap));
    const std::string subtitle = elided(11.0f, file.subtitle, wrap);
    const ImVec2 sub = text_size(11.0f, subtitle);
    // The subtitle hangs from the bottom edge and the name from the top, so the two lines keep
    // their margins whatever height the font reports.
    paint_text(list, 11.0f, ImVec2(min.x + 30.0f, max.y - 5.0f - sub.y), theme::weak_text_color(v.dark_mode), subtitle);
  }
  if (hovered) {
    // The path goes in as an argument to "%s"; used as the format itself, a percent sign in a file
    // name would be read as a directive.
    ImGui::SetTooltip("%s", core::settings::path_text(path).c_str());
    if (file.exists) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  if (file.exists && clicked) action = RowAction::open;
  const std::string menu = id + "_menu";
  // Opens on a right click on the row. The painting above goes straight to the draw list and
  // submits no item, so the row's button is still the item this menu belongs to.
  if (ImGui::BeginPopupContextItem(menu.c_str())) {
    // `exists` is tested first, so for a missing file the menu entry is not even laid out.
    if (file.exists && ImGui::MenuItem("Show in File Manager")) {
      (void)opener.reveal(path);
      ImGui::CloseCurrentPopup();
    }
    if (ImGui::MenuItem("Remove from list")) {
      action = RowAction::remove;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  return action;
}

// The social network glyphs of the link row.
void paint_link_glyph(ImDrawList* list, int cell, ImVec2 c, float side, Color32 color) {
  // S is the unit of the glyph coordinates and H half of it. A side of 22 gives S = 17.05 and H
  // about 8.5, so the framed glyphs are 17 wide inside their cell.
  const float S = 0.5f * 1.55f * side, H = S / 2.0f;
  const ImU32 col = u32(color);
  // Maps glyph coordinates, with (0, 0) at the centre and y growing downwards, to the screen.
  const auto at = [&](float x, float y) { return ImVec2(c.x + x * S, c.y + y * S); };
  // `cell` is the index that show_social_links also uses for kSocialLinks. The cases must stay in
  // the order of that table, or a glyph would stand over another link's address.
  switch (cell) {
    case 0:
      list->AddRect(ImVec2(c.x - H, c.y - H), ImVec2(c.x + H, c.y + H), col, 3.0f, 0, 1.4f);
      list->AddLine(at(0.06f, -0.26f), at(0.06f, 0.42f), col, 1.4f);
      list->AddLine(at(0.06f, -0.26f), at(0.24f, -0.26f), col, 1.4f);
      list->AddLine(at(-0.18f, 0.02f), at(0.22f, 0.02f), col, 1.4f);
      break;
    case 1:
      list->AddRect(ImVec2(c.x - H, c.y - H), ImVec2(c.x + H, c.y + H), col, 4.0f, 0, 1.4f);
      list->AddCircle(c, 0.27f * S, col, 0, 1.4f);
      list->AddCircleFilled(at(0.27f, -0.27f), 0.075f * S, col);
      break;
    case 2:
      list->AddLine(at(-0.42f, -0.42f), at(0.42f, 0.42f), col, 1.4f);
      list->AddLine(at(0.42f, -0.42f), at(-0.42f, 0.42f), col, 1.4f);
      break;
    default:
      list->AddRect(ImVec2(c.x - H, c.y - 0.36f * S), ImVec2(c.x + H, c.y + 0.36f * S), col, 3.0f, 0, 1.4f);
      list->AddTriangleFilled(at(-0.13f, -0.19f), at(-0.13f, 0.19f), at(0.21f, 0.0f), col);
      break;
  }
}

// Snaps to steps of 1/32, which a float holds exactly: 10.02 becomes 321 / 32 = 10.03125.
float round_to_32nd(float v) { return std::round(v * 32.0f) / 32.0f; }

}  // namespace

// --- the screen -------------------------------------------------------------------

WelcomeScreenPanel::WelcomeScreenPanel(MadeOnFirstUse<hero_shader::WelcomeHeroGpu>* hero,
                                       system_opener::SystemOpener& opener)
    : hero_(hero), opener_(opener) {}

WelcomeScreenPanel::~WelcomeScreenPanel() = default;

// Carries out the request left by the last frame. Without a request, after clearing the list, or
// when no file was chosen, the answer is kStayOnScreen; otherwise it is what open_project
// returned.
std::uint8_t WelcomeScreenPanel::run_blocking_actions(MyApp& app) {
  if (!pending_) return kStayOnScreen;
  // The request is taken out and cleared before a dialog opens, so it runs once, whatever happens
  // in the steps below.
  const Pending pending = std::move(*pending_);
  pending_.reset();
  std::optional<fs::path> path;
  switch (pending.kind) {
    case Pending::Kind::clear_recent:
      clear_recent_projects(app.state, app.dialogs());
      return kStayOnScreen;
    case Pending::Kind::choose_file:
      path = app.dialogs().open_file("Open project", project_filters());
      break;
    case Pending::Kind::open_path:
      path = pending.path;
      break;
  }
  // Reached without a path when the file dialog returned none; nothing has been changed by then.
  if (!path) return kStayOnScreen;
  const std::uint8_t result = open_project(app.memory(), app.state, app.dialogs(), *path);
  // After answer 2 both panel flags are reset; with another answer they stay as they were.
  if (result == 2) {
    app.tool_library_open = false;
    app.toolpath_panel_open = false;
  }
  return result;
}

// Lays out the whole screen for one frame and returns the code chosen in it, or kStayOnScreen.
std::uint8_t WelcomeScreenPanel::show_welcome_screen(MyApp& app) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The work area leaves out space taken by main menu or status bars, which the full viewport size
  // would include.
  const ImVec2 pos = viewport->WorkPos;
  const ImVec2 size = viewport->WorkSize;
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(u32(visuals().panel_fill)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const bool visible = ImGui::Begin("welcome_screen", nullptr, kPanelFlags);
  // Begin has already read these values. Popping them at once keeps the zero padding and the
  // window colour from reaching the child windows.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  std::uint8_t result = kStayOnScreen;
  if (visible) {
    // Painted into the parent's own draw list, which lies beneath the child windows, so the main
    // area's text and cards appear on top of the picture.
    paint_hero(app, pos.x + kHeroLeftInset, pos.y, pos.x + size.x, pos.y + size.y);

    // The sidebar column, then the main area 8 to its right.
    ImGui::SetCursorScreenPos(pos);
    const ImVec2 sidebar_max(pos.x + kSidebarWidth, pos.y + size.y);
    ImGui::GetWindowDrawList()->AddRectFilled(pos, sidebar_max, u32(sidebar_fill(visuals().dark_mode)));
    // Both values hold for the two children. A borderless child ignores WindowPadding unless it
    // has AlwaysUseWindowPadding, so the 12-point margin applies to the sidebar and not to the
    // main area.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f, 12.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 0.0f));
    if (ImGui::BeginChild("welcome_sidebar", ImVec2(kSidebarWidth, size.y), false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                              ImGuiWindowFlags_NoScrollWithMouse)) {
      // The height passed on is what remains inside the 12-point margins above and below: 776 in a
      // window 800 high.
      const std::uint8_t chosen = show_sidebar(app, size.y - 24.0f);
      if (chosen != kStayOnScreen) result = chosen;
    }
    // ImGui wants EndChild, and End below, even when the matching begin call returned false, so
    // both stand outside the ifs.
    ImGui::EndChild();
    widgets::note_last_item("welcome_sidebar");

    ImGui::SetCursorScreenPos(ImVec2(pos.x + kHeroLeftInset, pos.y));
    if (ImGui::BeginChild("welcome_main", ImVec2(size.x - kHeroLeftInset, size.y), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
      // Comes after the sidebar, so a choice made here would replace one from the sidebar in the
      // same frame.
      const std::uint8_t chosen = show_splash(app);
      if (chosen != kStayOnScreen) result = chosen;
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
  }
  ImGui::End();
  return result;
}

void WelcomeScreenPanel::paint_hero(MyApp& app, float x0, float y0, float x1, float y1) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const bool dark = visuals().dark_mode;
  // A framebuffer scale that is not above 0 counts as 1, so hero_frame gets a positive scale.
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x > 0.0f ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  // There are two ways to have no hero: no holder was passed in, or the holder could not supply
  // the object. Both lead to the grid.
  hero_shader::WelcomeHeroGpu* hero = hero_ ? hero_->get() : nullptr;
  // Written before hero_frame is asked, and on the fallback path too, so the slot tells the truth
  // in both cases.
  app.memory().set(slots::welcome_hero_gfx_ready, hero != nullptr);
  const std::optional<HeroFrame> frame =
      hero ? hero_frame(app.memory(), ImGui::GetTime(), x1 - x0, y1 - y0, dark, scale) : std::nullopt;
  if (!frame) {
    theme::paint_grid_background(list, ImVec2(x0, y0), ImVec2(x1, y1));
    return;
  }
  const std::uint32_t texture = hero->render(frame->uniforms);
  // The texture's first row is the picture's bottom.
  list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), ImVec2(x0, y0), ImVec2(x1, y1),
                 ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
  // The wash over the picture is strong in the dark theme (153 of 255, or 60 %) and faint in the
  // light one (18 of 255, about 7 %), where it takes the panel's own colour.
  const Color32 wash = dark ? Color32{10, 10, 10, 153} : Color32{visuals().panel_fill.r, visuals().panel_fill.g,
                                                                  visuals().panel_fill.b, 18};
  list->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), u32(wash));
  // A new frame is requested while the animation wants one; once it does not, this function stops
  // driving repaints.
  if (frame->wants_repaint) repaint_signal::request_repaint();
}

// --- sidebar --------------------------------------------------------------------

std::uint8_t WelcomeScreenPanel::show_sidebar(MyApp& app, float height) {
  const float width = std::max(ImGui::GetContentRegionAvail().x - 0.0f, 1.0f) - 0.0f;
  // The rows, tabs and footer below share this width, capped at 180 however wide the column is.
  const float w = std::min(width, 180.0f);
  // Kept so that the height used by the variable part can be measured before the footer is placed.
  const float top = ImGui::GetCursorScreenPos().y;
  std::uint8_t result = kStayOnScreen;
  const theme::Visuals& v = visuals();

  gap(16.0f);
  gap(8.0f);
  if (icon_button("welcome_open_project", "Open project", Icon::folder, w)) {
    // Just noted here: a file dialog opened at this point would block in the middle of an ImGui
    // frame. pending_ holds one request, so a later one in the same frame replaces it.
    pending_ = Pending{Pending::Kind::choose_file, {}};
  }
  gap(16.0f);

  // A copy, so the rows drawn in this frame do not depend on changes to the list in app.state.
  const std::vector<core::settings::RecentProjectEntry> snapshot = app.state.recent_projects;
  {
    const ImVec2 row = ImGui::GetCursorScreenPos();
    caption("Recent projects");
    if (!snapshot.empty()) {
      const ImVec2 extent = text_size(11.0f, "Clear");
      // Goes back up to the caption's line and puts "Clear" flush with the right end of the row.
      // Both texts are 11 points, so the layout goes on below as if the caption stood alone.
      ImGui::SetCursorScreenPos(ImVec2(row.x + w - extent.x, row.y));
      if (ImGui::InvisibleButton("welcome_clear_recent", extent)) pending_ = Pending{Pending::Kind::clear_recent, {}};
      widgets::note_last_item("welcome_clear_recent");
      if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetTooltip("Clear the recent projects list (the files are kept).");
      }
      paint_text(ImGui::GetWindowDrawList(), 11.0f, ImGui::GetItemRectMin(), theme::weak_text_color(v.dark_mode), "Clear");
    }
  }
  gap(4.0f);
  if (snapshot.empty()) {
    welcome_widgets::label(11.0f, theme::weak_text_color(v.dark_mode), "No recent projects");
  } else {
    // Removal waits until the loop has ended, so the row indexes, and with them the ImGui ids,
    // stay the same for the whole frame.
    std::optional<fs::path> to_remove;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
      const fs::path path(snapshot[i].path);
      switch (recent_row(i, path, snapshot[i].name, w, opener_)) {
        case RowAction::open:
          pending_ = Pending{Pending::Kind::open_path, path};
          break;
        case RowAction::remove:
          to_remove = path;
          break;
        case RowAction::nothing:
          break;
      }
      gap(4.0f);
    }
    if (to_remove) remove_recent_project(app.state, *to_remove);
  }

  gap(16.0f);
  caption("Appearance");
  gap(4.0f);
  // Until the slot has been set, the system theme counts as unknown.
  const ThemeTabs tabs = theme_tabs(app.memory().get_or(slots::os_theme_known, false),
                                    app.state.settings.follow_system_theme, app.state.theme);
  // Starts as "nothing picked" with the present tab; the tab bar's answer replaces it inside the
  // block.
  widgets::TabPick pick{false, tabs.selected};
  {
    widgets::Region region = widgets::Region::root();
    region.set_max_width(w);
    pick = widgets::sidebar_section_tab_bar_pick(region, tabs.selected, tabs.labels, tabs.labels.size());
    // The tabs share the well equally; their rectangles for the test hook.
    const widgets::Rect used = region.min_rect();
    // With three labels in a well 180 wide a tab is 60 wide, and the second one is noted 60 in
    // from the left.
    const float tab = used.width() / static_cast<float>(tabs.labels.size());
    for (std::size_t i = 0; i < tabs.labels.size(); ++i) {
      test_state::note_control("welcome_theme_" + tabs.labels[i],
                               {used.min.x + tab * static_cast<float>(i), used.min.y, tab, used.height()});
    }
  }
  // The choice is stored only on a real pick, as && stops before set_theme_choice otherwise. The
  // style is rebuilt just when that call reports that it must be.
  if (pick.first &&
      app.state.set_theme_choice(static_cast<int>(pick.second)) == state::StateManager::ThemeEffect::ApplyStyle) {
    app.style().apply_theme(app.state.theme);
  }
  gap(16.0f);

  const float used = ImGui::GetCursorScreenPos().y - top;
  // Pushes the version and links to the bottom by keeping 86 + 8 points for them. With a height of
  // 776 and 400 used, the gap is 282. When a long list leaves nothing over, the footer follows
  // directly and may run out of the column, which does not scroll.
  const float remaining = height - used - 86.0f - 8.0f;
  if (remaining > 0.0f) gap(round_to_32nd(remaining));
  show_version_and_updates(app, w);
  gap(8.0f);
  show_social_links(w);
  return result;
}

void WelcomeScreenPanel::show_version_and_updates(MyApp& app, float width) {
  const std::string version = std::string("Quarn CNC ") + std::string(core::settings::kProgramVersion);
  const ImVec2 extent = text_size(11.0f, version);
  const float left = ImGui::GetCursorScreenPos().x;
  // Centres the line: text 80 wide in a width of 180 starts 50 in.
  ImGui::SetCursorScreenPos(ImVec2(left + (width - extent.x) / 2.0f, ImGui::GetCursorScreenPos().y));
  welcome_widgets::label(11.0f, welcome_widgets::caption_color(visuals().dark_mode), version);
  gap(4.0f);
  ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
  // Read once, so that the label, the enabled state and the click test agree within the frame.
  const bool checking = app.update_service->is_checking();
  widgets::Region region = widgets::Region::root();
  region.set_max_width(width);
  widgets::Response button = widgets::pill_button(region, update_button_label(checking))
                                 .with_min_size({width, 24.0f})
                                 .with_enabled(!checking)
                                 .add(region);
  if (!checking) region.request_cursor(button, widgets::CursorShape::pointing_hand);
  test_state::note_control("welcome_check_updates",
                           {button.rect.min.x, button.rect.min.y, button.rect.width(), button.rect.height()});
  // A running check disables the button, and the second test here keeps another request from being
  // sent during it.
  if (button.clicked && !checking) app.update_service->request_manual_check(app.state);
}

void WelcomeScreenPanel::show_social_links(float width) {
  // 124 is four cells of 22 with three gaps of 12, which is also why the cells step by 34. A width
  // of 180 leaves 28 on either side; a width below 124 starts at the left edge.
  const float lead = round_to_32nd(std::max((width - 124.0f) / 2.0f, 0.0f));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const theme::Visuals& v = visuals();
  for (int i = 0; i < 4; ++i) {
    const ImVec2 min(origin.x + lead + static_cast<float>(i) * 34.0f, origin.y);
    ImGui::SetCursorScreenPos(min);
    // The four buttons share one name, so the pushed index is what gives them different ids.
    ImGui::PushID(i);
    const bool clicked = ImGui::InvisibleButton("welcome_link", ImVec2(22.0f, 22.0f));
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      ImGui::SetTooltip("%s", kSocialLinks[i].name);
    }
    const Color32 color = hovered ? theme::accent_color(v.dark_mode) : theme::weak_text_color(v.dark_mode);
    paint_link_glyph(ImGui::GetWindowDrawList(), i, ImVec2(min.x + 11.0f, min.y + 11.0f), 22.0f, color);
    // The result is dropped: an address that cannot be opened shows no message here.
    if (clicked) (void)opener_.open_address(kSocialLinks[i].address);
  }
  // The cells were placed by hand, so the cursor is set below the row. The empty item after it
  // makes ImGui count that position in the content size.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 22.0f));
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

// --- main area --------------------------------------------------------------------

std::uint8_t WelcomeScreenPanel::show_splash(MyApp& app) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float available = ImGui::GetContentRegionAvail().x;
  // The logo and the title are centred on cx and painted without taking layout space; y carries
  // the top of the next piece down instead.
  const float cx = origin.x + available / 2.0f;
  float y = origin.y + 20.0f;
  draw_logo(app, cx - 50.0f, y, 100.0f);
  y += 100.0f + 8.0f;
  const std::string title = "Quarn CNC";
  const ImVec2 title_size = text_size(24.0f, title);
  paint_text(ImGui::GetWindowDrawList(), 24.0f, ImVec2(cx - title_size.x / 2.0f, y), visuals().text, title);
  // The title starts 128 below the top (20 + 100 + 8), and the cards come 30 below the title's
  // measured height.
  y += title_size.y + 30.0f;

  // The card row.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, y));
  widgets::Region region = widgets::Region::root();
  return project_type_cards(region);
}

void WelcomeScreenPanel::draw_logo(MyApp& app, float x, float y, float size) {
  // Rasterised once, on the first frame that shows it, and kept in interface
  // memory for the rest of the run.
  std::optional<std::shared_ptr<image_texture::ImageTexture>> logo = app.memory().get(slots::welcome_edition_logo);
  // logo_failed_ stops a broken image from being rasterised again in each frame. The flag belongs
  // to this panel and is not put in interface memory.
  if (!logo && !logo_failed_) {
    core_types::Result<app_icon::IconImage> image = app_icon::rasterize_svg(app_icon::welcome_logo_svg(), 1.0f);
    if (image) {
      logo = std::make_shared<image_texture::ImageTexture>(image->rgba, image->width, image->height);
      app.memory().set(slots::welcome_edition_logo, *logo);
    } else {
      logo_failed_ = true;
    }
  }
  // Covers a logo that was not made, an empty pointer in the slot and a texture without an id. The
  // space stays blank and the title does not move, since show_splash counts the 100 points anyway.
  if (!logo || !*logo || (*logo)->id() == 0) return;
  ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>((*logo)->id())),
                                       ImVec2(x, y), ImVec2(x + size, y + size));
}

}  // namespace app::welcome_screen
