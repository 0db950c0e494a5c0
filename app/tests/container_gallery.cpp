// A gallery of the container widgets drawn through OpenGL in a real window
// (under a virtual display in the test suite): a sidebar card, a dialog
// with its header and footer, and the open layer colour picker, in the
// dark and the light theme. The pixels are read back and the card's fill,
// the header tile and the picker's preview swatch are compared with the
// colours they must show, within 2 per channel. Exit status 0 when all
// match; each mismatch is reported on standard error.
//
// usage: container_gallery [OUT_DIR]   (writes dark.ppm and light.ppm there)

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/widgets/color_picker_model.hpp"
#include "app/model/widgets/container_rules.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/dialog_footers.hpp"
#include "app/ui/widgets/dialog_widgets.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/layer_color_picker.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace {

using namespace app;
using widgets::Rect;
using widgets::Region;
using widgets::Vec2;

constexpr int kWidth = 900;
constexpr int kHeight = 700;

struct Probes {
  Rect card;
  Rect tile;
  Rect preview;
};

struct Pixels {
  std::vector<std::uint8_t> rgb;  // bottom-up rows, as OpenGL reads them
  std::array<int, 3> at(Vec2 p) const {
    const int x = static_cast<int>(p.x);
    const int y = kHeight - 1 - static_cast<int>(p.y);
    const std::size_t i = (std::size_t(y) * kWidth + std::size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

void draw(ui_memory::UiMemory& memory, std::array<std::uint8_t, 3>& layer_color, Probes& probes, bool open_picker) {
  const input::InputSnapshot no_input;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 20));
  ImGui::Begin("##gallery", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar();
  {
    Region root = Region::root();
    Region left = root.child_in({{20, 20}, {300, 680}}, widgets::Direction::top_down);
    widgets::sidebar_group(left, [&](Region& card) {
      widgets::label(card, "Offset");
      card.allocate_space({10, 60});
    });
    probes.card = left.min_rect();
    left.add_space(20);
    left.horizontal([&](Region& row) {
      const widgets::Response button =
          widgets::layer_color_picker::color_edit_button_srgb_with_rounding(row, memory, layer_color,
                                                                            widgets::Rounding::same(6));
      if (open_picker) {
        memory.set(slots::color_picker_popup_open.at(widgets::layer_color_picker::popup_id(button.id)), true);
      }
    });
    root.end_child(left);

    Region dialog = root.child_in({{340, 20}, {860, 680}}, widgets::Direction::top_down);
    widgets::dialog_panel(dialog, [&](Region& body) {
      widgets::dialog_header(body, "New project", "Material and units", [&](widgets::Painter&, const Rect& tile,
                                                                            widgets::Color32) { probes.tile = tile; });
      widgets::dialog_section_label(body, "Material");
      widgets::dialog_footer_with_summary(body, {memory, no_input}, "Millimetres", "Cancel", "Create project", true);
    });
    root.end_child(dialog);
  }
  ImGui::End();
}

Pixels render_frame(GLFWwindow* window, const std::function<void()>& body) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  body();
  ImGui::Render();
  glViewport(0, 0, kWidth, kHeight);
  const theme::Color32 fill = theme::current_style().visuals.panel_fill;
  glClearColor(fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  Pixels pixels;
  pixels.rgb.resize(std::size_t(kWidth) * kHeight * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.rgb.data());
  glfwSwapBuffers(window);
  return pixels;
}

void write_ppm(const std::string& path, const Pixels& pixels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
  for (int y = kHeight - 1; y >= 0; --y) std::fwrite(&pixels.rgb[std::size_t(y) * kWidth * 3], 1, kWidth * 3, f);
  std::fclose(f);
}

int check(const char* theme_name, const char* what, std::array<int, 3> got, std::array<int, 3> want) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(got[c] - want[c]) > 2) {
      std::fprintf(stderr, "%s theme, %s: read (%d, %d, %d), expected (%d, %d, %d)\n", theme_name, what, got[0],
                   got[1], got[2], want[0], want[1], want[2]);
      return 1;
    }
  }
  return 0;
}

int run_theme(GLFWwindow* window, bool light, const std::string& out_dir) {
  const char* name = light ? "light" : "dark";
  theme::apply_style_for_theme(light);
  theme::refresh_accent_visuals();
  ui_memory::UiMemory memory;
  std::array<std::uint8_t, 3> layer_color{12, 34, 56};
  Probes probes;
  Pixels pixels;
  // A few frames: the first lays out, the picker opens in the second.
  widgets::ImGuiPainter imgui_painter;
  widgets::RecordingPainter recorder(&imgui_painter);
  widgets::FrameContext context(recorder);
  widgets::ScopedFrameContext scoped(context);
  for (int frame = 0; frame < 4; ++frame) {
    recorder.clear();
    pixels = render_frame(window, [&] { draw(memory, layer_color, probes, frame == 1); });
  }
  // The open picker's preview: the swatch as wide as the picker.
  for (const widgets::Shape& s : recorder.of_kind(widgets::Shape::Kind::rect_filled)) {
    if (s.rect.width() == widgets::layer_color_picker::kPickerWidth) probes.preview = s.rect;
  }
  if (!out_dir.empty()) write_ppm(out_dir + "/" + name + ".ppm", pixels);

  int failures = 0;
  // The card's fill, just inside its stroke near the bottom right.
  const widgets::Color32 card = widgets::container_rules::group_fill(!light);
  failures += check(name, "card fill", pixels.at(probes.card.max - Vec2{6, 6}), {card.r, card.g, card.b});
  // The header tile: the accent at alpha 36 over the dialog panel's fill.
  const widgets::Color32 tile = widgets::container_rules::header_tile_fill_premultiplied(!light);
  const widgets::Color32 under = widgets::container_rules::group_fill(!light);
  auto over = [&](int premultiplied, int below) { return premultiplied + (below * (255 - 36) + 127) / 255; };
  failures += check(name, "header tile", pixels.at(probes.tile.center() + Vec2{-15, -15}),
                    {over(tile.r, under.r), over(tile.g, under.g), over(tile.b, under.b)});
  // The open picker's preview swatch shows the layer colour.
  failures += check(name, "picker preview", pixels.at(probes.preview.center()), {12, 34, 56});
  if (layer_color != std::array<std::uint8_t, 3>{12, 34, 56}) {
    std::fprintf(stderr, "%s theme: the untouched colour changed its bytes\n", name);
    ++failures;
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out_dir = argc > 1 ? argv[1] : "";
  if (glfwInit() != GLFW_TRUE) {
    std::fprintf(stderr, "container_gallery: no display\n");
    return 2;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "Container gallery", nullptr, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "container_gallery: no window\n");
    glfwTerminate();
    return 2;
  }
  glfwMakeContextCurrent(window);
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, false);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  theme::apply_to_context(false);

  int failures = 0;
  for (bool light : {false, true}) failures += run_theme(window, light, out_dir);

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  if (failures == 0) std::printf("container gallery: card, dialog and picker colours match in both themes\n");
  return failures == 0 ? 0 : 1;
}
