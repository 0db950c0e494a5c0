#include "app/ui/theme/theme.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>

#include "app/model/theme/font_sizes.hpp"
#include "app/ui/theme/interface_font_file.hpp"

namespace app::theme {
namespace {

Style g_style = style_for_theme(Theme::Dark);
std::array<ImFont*, kFontSizes.size()> g_fonts{};

ImVec4 vec(Color32 c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }
ImU32 u32(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

Color32 with_alpha(Color32 c, std::uint8_t alpha) {
  c.a = alpha;
  return c;
}

// The toolkit's style from our record. Items the record does not name keep
// the values of the style passed in.
void write_style(const Style& s, ImGuiStyle& out) {
  const Visuals& v = s.visuals;
  out.WindowPadding = ImVec2(s.spacing.window_margin, s.spacing.window_margin);
  out.ItemSpacing = ImVec2(s.spacing.item_x, s.spacing.item_y);
  out.ItemInnerSpacing = ImVec2(s.spacing.item_x / 2.0f, s.spacing.item_y / 2.0f);
  out.FramePadding = ImVec2(s.spacing.button_padding_x, s.spacing.button_padding_y);
  out.WindowRounding = v.window_radius;
  out.ChildRounding = v.noninteractive.corner_radius;
  out.PopupRounding = v.menu_radius;
  out.FrameRounding = v.inactive.corner_radius;
  out.GrabRounding = v.inactive.corner_radius;
  out.ScrollbarRounding = v.inactive.corner_radius;
  out.TabRounding = v.inactive.corner_radius;
  out.WindowBorderSize = v.window_stroke.width;
  out.PopupBorderSize = v.window_stroke.width;
  out.ChildBorderSize = v.noninteractive.bg_stroke.width;
  out.FrameBorderSize = v.inactive.bg_stroke.width > 0.0f && v.inactive.bg_stroke.color.a > 0 ? 1.0f : 0.0f;
  out.WindowMinSize = ImVec2(s.spacing.interact_width, s.spacing.interact_height);
  out.GrabMinSize = 10.0f;
  out.AntiAliasedLines = true;
  out.AntiAliasedFill = true;

  ImVec4* c = out.Colors;
  c[ImGuiCol_Text] = vec(v.text);
  c[ImGuiCol_TextDisabled] = vec(weak_text_color(v.dark_mode));
  c[ImGuiCol_WindowBg] = vec(v.window_fill);
  c[ImGuiCol_ChildBg] = vec(kTransparent);
  c[ImGuiCol_PopupBg] = vec(v.window_fill);
  c[ImGuiCol_Border] = vec(v.window_stroke.color);
  c[ImGuiCol_BorderShadow] = vec(kTransparent);
  c[ImGuiCol_FrameBg] = vec(v.inactive.bg_fill);
  c[ImGuiCol_FrameBgHovered] = vec(v.hovered.bg_fill);
  c[ImGuiCol_FrameBgActive] = vec(v.dark_mode ? v.active.bg_fill : v.extreme_bg);
  c[ImGuiCol_TitleBg] = vec(v.panel_fill);
  c[ImGuiCol_TitleBgActive] = vec(v.panel_fill);
  c[ImGuiCol_TitleBgCollapsed] = vec(v.panel_fill);
  c[ImGuiCol_MenuBarBg] = vec(v.panel_fill);
  c[ImGuiCol_ScrollbarBg] = vec(kTransparent);
  c[ImGuiCol_ScrollbarGrab] = vec(v.inactive.bg_fill);
  c[ImGuiCol_ScrollbarGrabHovered] = vec(v.noninteractive.bg_stroke.color);
  c[ImGuiCol_ScrollbarGrabActive] = vec(accent_color(v.dark_mode));
  c[ImGuiCol_CheckMark] = vec(accent_color(v.dark_mode));
  c[ImGuiCol_SliderGrab] = vec(accent_color(v.dark_mode));
  c[ImGuiCol_SliderGrabActive] = vec(v.hyperlink);
  c[ImGuiCol_Button] = vec(v.inactive.weak_bg_fill);
  c[ImGuiCol_ButtonHovered] = vec(v.hovered.weak_bg_fill);
  c[ImGuiCol_ButtonActive] = vec(v.active.weak_bg_fill.a > 0 ? v.active.weak_bg_fill : v.selection_fill);
  c[ImGuiCol_Header] = vec(v.selection_fill);
  c[ImGuiCol_HeaderHovered] = vec(v.hovered.bg_fill);
  c[ImGuiCol_HeaderActive] = vec(v.active.bg_fill.a > 0 ? v.active.bg_fill : v.selection_fill);
  c[ImGuiCol_Separator] = vec(v.noninteractive.bg_stroke.color);
  c[ImGuiCol_SeparatorHovered] = vec(v.hovered.bg_stroke.color);
  c[ImGuiCol_SeparatorActive] = vec(accent_color(v.dark_mode));
  c[ImGuiCol_ResizeGrip] = vec(kTransparent);
  c[ImGuiCol_ResizeGripHovered] = vec(v.hovered.bg_stroke.color);
  c[ImGuiCol_ResizeGripActive] = vec(accent_color(v.dark_mode));
  c[ImGuiCol_Tab] = vec(v.inactive.bg_fill);
  c[ImGuiCol_TabHovered] = vec(v.hovered.bg_fill);
  c[ImGuiCol_TabActive] = vec(v.selection_fill);
  c[ImGuiCol_TabUnfocused] = vec(v.inactive.bg_fill);
  c[ImGuiCol_TabUnfocusedActive] = vec(v.selection_fill);
  c[ImGuiCol_TableHeaderBg] = vec(v.faint_bg);
  c[ImGuiCol_TableBorderStrong] = vec(v.noninteractive.bg_stroke.color);
  c[ImGuiCol_TableBorderLight] = vec(v.noninteractive.bg_stroke.color);
  c[ImGuiCol_TableRowBg] = vec(kTransparent);
  c[ImGuiCol_TableRowBgAlt] = vec(v.faint_bg);
  c[ImGuiCol_TextSelectedBg] = vec(v.dark_mode ? v.selection_fill : with_alpha(v.selection_stroke.color, 70));
  c[ImGuiCol_DragDropTarget] = vec(accent_color(v.dark_mode));
  c[ImGuiCol_NavHighlight] = vec(accent_color(v.dark_mode));
  c[ImGuiCol_ModalWindowDimBg] = vec(Color32::hex(0x000000, v.dark_mode ? 110 : 60));
}

// The sizes the atlas holds; every size after apply_to_context.
FontSizes g_sizes = FontSizes::all();

// Adds the interface font in the size kFontSizes[index] to the atlas, with
// the symbols it lacks merged in from Symbola.
void add_font_size(ImFontAtlas& atlas, std::size_t index) {
  const std::span<const embedded::EmbeddedFile> files = embedded::interface_font_files();
  const embedded::EmbeddedFile& inter = files.front();
  const ImWchar* ranges = reinterpret_cast<const ImWchar*>(font_glyph_ranges().data());
  const ImWchar* symbol_ranges = reinterpret_cast<const ImWchar*>(symbol_font_glyph_ranges().data());
  const float size = kFontSizes[index];
  ImFontConfig config;
  // The atlas copies the bytes of every font it does not own, once per
  // size: 28 copies of the files, most of the time the font takes at
  // start. It is handed the bytes as its own, which it reads in place, and
  // they are taken back (build_atlas) before anything could free them.
  config.FontDataOwnedByAtlas = true;
  config.OversampleH = 2;
  config.OversampleV = 1;
  std::snprintf(config.Name, sizeof config.Name, "Inter, %gpx", double(size));
  g_fonts[index] = atlas.AddFontFromMemoryTTF(const_cast<char*>(inter.contents.data()),
                                              static_cast<int>(inter.contents.size()), size, &config, ranges);
  if (g_fonts[index] == nullptr || files.size() < 2) return;
  ImFontConfig symbols = config;
  symbols.MergeMode = true;
  std::snprintf(symbols.Name, sizeof symbols.Name, "Symbola, %gpx", double(size));
  atlas.AddFontFromMemoryTTF(const_cast<char*>(files[1].contents.data()),
                             static_cast<int>(files[1].contents.size()), size, &symbols, symbol_ranges);
}

// Builds the toolkit's atlas with the sizes added; without the font (a
// broken build) the toolkit's own is put in its place and every size counts
// as held, so that nothing waits for sizes that cannot come.
void build_atlas() {
  ImGuiIO& io = ImGui::GetIO();
  // The bytes live in the program's read-only data for the whole run.
  for (ImFontConfig& added : io.Fonts->ConfigData) added.FontDataOwnedByAtlas = false;
  bool every_size_added = true;
  for (std::size_t i = 0; i < kFontSizes.size(); ++i) {
    if (g_sizes.holds(i) && g_fonts[i] == nullptr) every_size_added = false;
  }
  if (every_size_added && io.Fonts->Build()) return;
  io.Fonts->Clear();
  io.FontDefault = nullptr;
  g_fonts.fill(nullptr);
  g_sizes.hold_all();
  io.Fonts->AddFontDefault();
}

// Installs the interface font in the sizes `sizes` holds, then the theme.
void install_font(FontSizes sizes, bool light) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // The texture is as tall as the glyphs need, not the next power of two:
  // less to upload before the first frame.
  io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  g_fonts.fill(nullptr);
  g_sizes = sizes;
  for (std::size_t i = 0; i < kFontSizes.size(); ++i) {
    if (g_sizes.holds(i)) add_font_size(*io.Fonts, i);
  }
  build_atlas();
  // A default size the atlas does not hold would be missed by every frame.
  const float body = style_for_theme(light ? Theme::Light : Theme::Dark).text.body;
  if (!g_sizes.holds(font_size_index(body))) add_remaining_font_sizes();
  io.FontDefault = interface_font(body);
  apply_style_for_theme(light);
  refresh_accent_visuals();
}

}  // namespace

void apply_to_context(bool light) { install_font(FontSizes::all(), light); }

void apply_first_screens_font_to_context(bool light) { install_font(FontSizes::first_screens(), light); }

bool font_rest_due() { return g_sizes.rest_due(); }

void add_remaining_font_sizes() {
  for (std::size_t i = 0; i < kFontSizes.size(); ++i) {
    if (!g_sizes.holds(i)) add_font_size(*ImGui::GetIO().Fonts, i);
  }
  g_sizes.hold_all();
  // The fonts already built keep their objects, and with them the toolkit's
  // default font.
  build_atlas();
}

bool font_frame_may_be_shown() { return g_sizes.frame_may_be_shown(); }

void font_frame_shown() { g_sizes.frame_shown(); }

void apply_style_for_theme(bool light) {
  g_style = style_for_theme(light ? Theme::Light : Theme::Dark);
  // Start from the toolkit's stock look of the same brightness, so that what
  // the record does not name matches it.
  ImGuiStyle style = ImGui::GetStyle();
  if (light) ImGui::StyleColorsLight(&style);
  else ImGui::StyleColorsDark(&style);
  write_style(g_style, style);
  ImGui::GetStyle() = style;
}

void refresh_accent_visuals() {
  refresh_accent_visuals(g_style.visuals);
  write_style(g_style, ImGui::GetStyle());
}

const Style& current_style() { return g_style; }
bool is_dark() { return g_style.visuals.dark_mode; }

ImFont* interface_font(float size) { return g_fonts[g_sizes.pick(size)]; }

void paint_grid_background(ImDrawList* list, const ImVec2& min, const ImVec2& max) {
  const Stroke stroke = grid_background_stroke(is_dark());
  for (const GridLine& line : grid_background_lines(min.x, min.y, max.x, max.y)) {
    list->AddLine(ImVec2(line.x0, line.y0), ImVec2(line.x1, line.y1), u32(stroke.color), stroke.width);
  }
}

void paint_clipboard_icon(ImDrawList* list, const ImVec2& p, float size, Color32 color) {
  const float s = size;
  const float w = std::max(1.0f, s * 0.09f);
  const ImU32 col = u32(color);
  // The board, the clip on its top edge and three lines of text.
  list->AddRect(ImVec2(p.x + s * 0.18f, p.y + s * 0.14f), ImVec2(p.x + s * 0.82f, p.y + s * 0.94f), col, s * 0.1f, 0, w);
  list->AddRectFilled(ImVec2(p.x + s * 0.34f, p.y + s * 0.04f), ImVec2(p.x + s * 0.66f, p.y + s * 0.24f), col, s * 0.05f);
  for (float y : {0.44f, 0.59f, 0.74f}) {
    list->AddLine(ImVec2(p.x + s * 0.32f, p.y + s * y), ImVec2(p.x + s * 0.68f, p.y + s * y), col, w);
  }
}

void paint_trash_icon(ImDrawList* list, const ImVec2& p, float size, Color32 color) {
  const float s = size;
  const float w = std::max(1.0f, s * 0.09f);
  const ImU32 col = u32(color);
  // The lid with its handle, then the can narrowing to its foot, with ribs.
  list->AddLine(ImVec2(p.x + s * 0.12f, p.y + s * 0.22f), ImVec2(p.x + s * 0.88f, p.y + s * 0.22f), col, w);
  list->AddRect(ImVec2(p.x + s * 0.38f, p.y + s * 0.08f), ImVec2(p.x + s * 0.62f, p.y + s * 0.22f), col, s * 0.04f, 0, w);
  const ImVec2 can[4] = {ImVec2(p.x + s * 0.2f, p.y + s * 0.3f), ImVec2(p.x + s * 0.8f, p.y + s * 0.3f),
                         ImVec2(p.x + s * 0.72f, p.y + s * 0.94f), ImVec2(p.x + s * 0.28f, p.y + s * 0.94f)};
  list->AddPolyline(can, 4, col, ImDrawFlags_Closed, w);
  for (float x : {0.4f, 0.6f}) {
    list->AddLine(ImVec2(p.x + s * x, p.y + s * 0.42f), ImVec2(p.x + s * x, p.y + s * 0.82f), col, w);
  }
}

}  // namespace app::theme
