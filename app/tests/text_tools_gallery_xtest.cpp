// The text tools on a virtual display (run by app/tests/text_tools_test.sh):
// the New Text content field, the font pill over the fonts that fontconfig
// really lists, and an anchored draft "Hello" whose caret line is drawn on
// a small canvas. The window draws continuously and writes the test state
// file (QUARN_TEST_STATE_FILE) after each frame: the frame number, the
// named controls (the pill "font_selector_pill", its visible rows
// "font_selector_row_<n>", the field "text_content" and the caret line's
// box "draft_caret", in window pixels) and a "gallery" object with the
// draft's caret, the field's stored cursor, whether the font list is
// known, the names of the visible rows and the published preview font.

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/ui/drawing_ops/font_picker_combo.hpp"
#include "app/ui/drawing_ops/text_draft_caret.hpp"
#include "app/ui/shell/glfw_input.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/geometry/path_flatten.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core_types/json/value.hpp"

namespace {

using namespace app;
using widgets::Rect;
using widgets::Region;

constexpr int kWidth = 900;
constexpr int kHeight = 600;
constexpr char kTitle[] = "Text tools gallery";

// The canvas: world (0, 0) at window (520, 360), 6 pixels per unit, y up.
constexpr float kOriginX = 520.0f;
constexpr float kOriginY = 360.0f;
constexpr float kScale = 6.0f;

// Flips y, since window y grows downwards. World (10, 5) lands at (520 + 60, 360 - 30) = (580,
// 330).
ImVec2 to_window(core::geometry::PointF32 p) { return {kOriginX + kScale * p.x, kOriginY - kScale * p.y}; }

// Everything that outlives a frame: the widget memory, the edited draft, the keys collected since
// the last frame and the facts that state_json reports.
struct Gallery {
  ui_memory::UiMemory memory;
  state::TextDraftState draft;
  input::InputCollector input;
  std::vector<std::string> row_names;
  std::uint64_t frame = 0;

  Gallery() {
    draft.text = "Hello";
    draft.font = core::fonts::OpenSansRegular{};
    draft.size = 12.0f;
    draft.line_height = 1.0f;
    draft.anchored = true;
    draft.anchor = {0.0f, 0.0f};
    // Behind the last of the five letters.
    draft.caret = 5;
    // Derived from the text, font, size and anchor, so it is set last. draw() works it out again
    // each frame.
    draft.center = drawing_ops::world_center_for_text_draft(draft);
  }
};

// A GLFW callback is a plain function pointer and its lambda can capture nothing, so it reaches
// the gallery in main() through this pointer. It must be set before the callback is installed.
Gallery* g_gallery = nullptr;

void note(const std::string& name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// The draft's glyph outlines, as the canvas would place them, in the
// previewed font while the picker publishes one.
void draw_draft_outlines(ImDrawList* list, const ui_memory::UiMemory& memory, state::TextDraftState draft) {
  // draft is a by-value copy, so the previewed font changes the drawn outlines but never the
  // gallery's own draft. The caret line is still computed with the draft's own font.
  draft.font = drawing_ops::new_text_hover_font(memory, draft.font);
  core::fonts::FontManager fonts;
  const auto params = drawing_ops::draft_layout_params(draft, draft.center.x, draft.center.y);
  const auto laid = core::fonts::text_layout::layout_text_world_glyphs(fonts, params);
  auto ring = [&](const core::geometry::RingF64& points) {
    std::vector<ImVec2> pixels;
    for (const auto& p : points) pixels.push_back(to_window({static_cast<float>(p.x), static_cast<float>(p.y)}));
    if (pixels.size() > 1) {
      // Flags 0 leave the line open: no segment is added from the last point back to the first.
      list->AddPolyline(pixels.data(), static_cast<int>(pixels.size()), IM_COL32(200, 200, 215, 255), 0, 1.0f);
    }
  };
  for (const auto& glyph : laid.glyphs) {
    for (const auto& path : glyph.paths) {
      const core::geometry::PolygonF64 polygon = core::geometry::path_to_polygon(path, 0.05f);
      ring(polygon.exterior);
      // Letters such as "e" and "o" have inner outlines, which are drawn as rings of their own.
      for (const auto& hole : polygon.holes) ring(hole);
    }
  }
}

// Builds one frame. The widgets come first because they may change the draft, then the arrow keys
// move the caret, and only then are the centre, outlines and caret line computed, so an edit is
// visible in the frame that received it.
void draw(Gallery& g, const input::InputSnapshot& input) {
  const bool loading = core::fonts::FontManager::is_discovery_in_progress();
  drawing_ops::ensure_font_lists_cached(g.memory, core::fonts::FontManager::are_fonts_discovered());

  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 20));
  ImGui::Begin("##text_tools", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  // Begin has already taken the padding, so the style is restored at once and does not reach later
  // windows.
  ImGui::PopStyleVar();
  {
    Region root = Region::root();
    Region side = root.child_in({{20, 20}, {300, 580}}, widgets::Direction::top_down);
    side.set_max_width(280.0f);
    const drawing_ops::FontPickerFrame picker = drawing_ops::show_pill_font_combobox(
        side, g.memory, 260.0f, "font_selector", g.draft.font, drawing_ops::FontPickerTarget::new_text(), loading,
        input);
    // Rebuilt each frame, so names of rows that are no longer visible do not linger in the state
    // file.
    g.row_names.clear();
    for (const auto& [rect, font] : picker.rows) g.row_names.push_back(core::fonts::display_name(font));
    side.add_space(16.0f);
    const widgets::Response field = drawing_ops::show_new_text_content_field(side, g.memory, g.draft, 3);
    note("text_content", field.rect);
    root.end_child(side);
  }

  drawing_ops::handle_draft_text_caret_arrow_keys(g.memory, g.draft, input);
  // The content field may just have changed the text, which makes the centre from the last frame
  // stale.
  g.draft.center = drawing_ops::world_center_for_text_draft(g.draft);
  const auto [top, bottom] = drawing_ops::caret_world_line_endpoints(g.draft);
  const ImVec2 a = to_window(top);
  const ImVec2 b = to_window(bottom);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRect(ImVec2(360, 200), ImVec2(880, 560), IM_COL32(90, 90, 110, 255));
  draw_draft_outlines(list, g.memory, g.draft);
  list->AddLine(a, b, IM_COL32(255, 200, 40, 255), 2.0f);
  // The caret is a vertical line, so its box would have no width when a.x equals b.x. The extra
  // pixel gives a test something to find: x = 520 becomes the box from 520 to 521. Taking min and
  // max keeps the box ordered whichever endpoint is higher in the window.
  const Rect caret{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x) + 1.0f, std::max(a.y, b.y)}};
  note("draft_caret", caret);
  ImGui::End();
}

// The program's state object with the gallery's own facts added.
std::string state_json(const Gallery& g, std::vector<test_state::NamedRect> controls) {
  test_state::Snapshot snapshot;
  snapshot.frame = g.frame;
  snapshot.screen = "gallery";
  snapshot.title = kTitle;
  snapshot.theme = "dark";
  snapshot.controls = std::move(controls);
  // The extra object is spliced in as text: everything after the last closing brace is dropped,
  // then the brace itself, and the gallery member follows with a leading comma. So {"a":1} becomes
  // {"a":1,"gallery":{...}}. This relies on the object having at least one member already.
  std::string text = test_state::to_json(snapshot);
  while (!text.empty() && text.back() != '}') text.pop_back();
  // Without a closing brace there is nothing to extend, and the empty string is returned.
  if (text.empty()) return text;
  text.pop_back();

  std::string facts = ",\"gallery\":{\"caret\":" + std::to_string(g.draft.caret);
  const std::optional<std::size_t> cursor = drawing_ops::content_field_cursor(g.memory);
  facts += ",\"field_cursor\":" + (cursor ? std::to_string(*cursor) : std::string("null"));
  facts += ",\"fonts_ready\":";
  // Judged by the cached list that the widgets use, not by the discovery flag, so it turns true
  // once there are fonts to show.
  facts += drawing_ops::cached_font_list(g.memory).empty() ? "false" : "true";
  facts += ",\"rows\":[";
  for (std::size_t i = 0; i < g.row_names.size(); ++i) {
    if (i > 0) facts += ",";
    facts += core_types::json::quote(g.row_names[i]);
  }
  facts += "],\"preview_font\":";
  const auto preview = g.memory.get<core::fonts::FontType>(slots::new_text_font_hover_preview);
  facts += preview ? core_types::json::quote(core::fonts::display_name(*preview)) : std::string("null");
  // Closes the gallery object and then the outer object, whose brace was removed above.
  facts += "}}";
  return text + facts;
}

// Writes a sibling file and renames it over the target. On POSIX the rename replaces the target in
// one step, so a test polling the file reads either the previous state or the new one, never a
// half-written one.
void write_state(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temporary = file;
  // The process id keeps two running galleries from writing to the same temporary file. It stays
  // in the target's directory because a rename cannot cross file systems.
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    // The inner scope closes the stream, and so flushes it, before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text << "\n";
  }
  // With an error code a failed rename does not throw. The next frame writes the state again.
  std::error_code ignored;
  std::filesystem::rename(temporary, file, ignored);
}

}  // namespace

int main() {
  if (glfwInit() != GLFW_TRUE) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, kTitle, nullptr, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "no OpenGL 3.3 context\n");
    glfwTerminate();
    return 2;
  }
  glfwMakeContextCurrent(window);

  Gallery gallery;
  g_gallery = &gallery;
  // Keys go into the frame's snapshot; the ImGui backend, installed after,
  // calls this first and then does its own handling.
  glfwSetKeyCallback(window, [](GLFWwindow*, int key, int scancode, int action, int mods) {
    // A held key counts as pressed too, with its repeat flagged separately.
    g_gallery->input.key(glfw_input::key_from_glfw(key, scancode), action != GLFW_RELEASE, action == GLFW_REPEAT,
                         glfw_input::modifiers_from_glfw(mods));
  });

  ImGui::CreateContext();
  // Keeps ImGui from loading or saving window settings, so one run cannot influence the next.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  theme::apply_to_context(false);

  const std::optional<std::filesystem::path> state_file = test_state::state_file_from_environment();
  // Recording is on only when there is a state file, which is also the only case in which the loop
  // collects the controls with take_controls().
  test_state::set_recording(state_file.has_value());
  // Runs beside the loop, so the first frames may be drawn while the font list is still unknown.
  // draw() passes that on to the picker as loading.
  core::fonts::FontManager::start_async_discovery();

  while (!glfwWindowShouldClose(window)) {
    // Returns on an event or after a thirtieth of a second, so frames keep coming without input
    // and finished font discovery gets noticed. The key callback runs inside this call, which is
    // why the snapshot is taken right after it.
    glfwWaitEventsTimeout(1.0 / 30.0);
    const input::InputSnapshot input = gallery.input.take();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    theme::refresh_accent_visuals();
    draw(gallery, input);
    ImGui::Render();
    int w = 0;
    // The framebuffer can differ from the window size on scaled displays, and the viewport needs
    // real pixels.
    int h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    glViewport(0, 0, w, h);
    const theme::Color32 fill = theme::current_style().visuals.panel_fill;
    glClearColor(fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
    // Counted after the swap and before the write, so the first file says frame 1 and a file with
    // frame n describes a frame already presented.
    ++gallery.frame;
    if (state_file) write_state(*state_file, state_json(gallery, test_state::take_controls()));
  }

  // The renderer frees its OpenGL objects here and needs the window's context, so the window goes
  // after both backends and the ImGui context.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}
