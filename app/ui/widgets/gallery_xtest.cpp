// The widget gallery drawn by the real OpenGL renderer under a virtual
// display (run by app/tests/xvfb_run.sh), in both themes: every control of
// the kit is drawn, and the pixels read back inside the primary button, an
// on switch and a selected tab must have their fills.

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <array>
#include <cstdlib>
#include <string>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/cursor.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/pill.hpp"
#include "app/ui/widgets/tabs.hpp"

namespace app::widgets {
namespace gallery_xtest {

using theme::Color32;

// Rectangles noted while the gallery is drawn, so that the test knows where to read pixels. They
// belong to the frame that draw has just left in the back buffer.
struct Gallery {
  Rect primary;
  Rect switch_on;
  Rect selected_tab;
};

class GalleryWindow : public ::testing::Test {
 protected:
  // One window and one ImGui context serve the whole suite, so a test must choose its theme
  // itself, which draw does through its argument.
  static void SetUpTestSuite() {
    ASSERT_EQ(glfwInit(), GLFW_TRUE) << "no display";
    // The window can stay hidden because the pixels are read from the back buffer, not from the
    // screen.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window_ = glfwCreateWindow(kWidth, kHeight, "widgets", nullptr, nullptr);
    ASSERT_NE(window_, nullptr) << "no OpenGL 3.3 context";
    glfwMakeContextCurrent(window_);
    ImGui::CreateContext();
    // With no settings file, nothing saved by an earlier run can change the layout.
    ImGui::GetIO().IniFilename = nullptr;
    // The false argument leaves GLFW's input callbacks uninstalled.
    ASSERT_TRUE(ImGui_ImplGlfw_InitForOpenGL(window_, false));
    // This shader version matches the 3.3 core context requested above.
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330"));
    theme::apply_to_context(false);
  }
  static void TearDownTestSuite() {
    // The backends go first, while the ImGui context and the OpenGL context they use still exist;
    // the window and GLFW itself go last.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    if (window_) glfwDestroyWindow(window_);
    glfwTerminate();
  }

  // Draws the gallery and leaves the frame in the back buffer.
  static Gallery draw(bool light) {
    theme::apply_style_for_theme(light);
    theme::refresh_accent_visuals();
    Gallery g;
    // The backends run before ImGui::NewFrame because they fill in the display size and frame time
    // that it reads.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    apply_custom_cursor(window_);
    ImGui::NewFrame();
    begin_widget_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    // The window covers the whole display from (0, 0), so widget rectangles are also positions
    // measured from the display's top left corner.
    ImGui::SetNextWindowSize(ImVec2(float(kWidth), float(kHeight)));
    ImGui::Begin("gallery", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    {
      Region r = Region::root();
      r.horizontal([&](Region& row) {
        g.primary = primary_button(row, "Create project").with_min_size({140, 0}).add(row).rect;
        add_cancel_button(row, "Cancel");
        add_danger_button(row, "Delete");
        layer_delete_icon_button(row, 20, 20);
        bool on = true;
        g.switch_on = visibility_switch(row, on, true).rect;
        bool off = false;
        visibility_switch(row, off, false);
      });
      r.horizontal([&](Region& row) {
        drag_handle(row, true);
        draw_padlock_button(row, true, {18, 18});
        draw_padlock_button(row, false, {18, 18});
        alignment_icon_button(row, true, 1, "Centre");
        draw_layer_visibility_eye_icon(row, false, 18);
        playback_pill_button(row, "Play", PlaybackIcon::play);
        spec_chip(row, "6 mm");
        list_add_button(row, "Add", 20);
      });
      const std::array<std::string, 2> views{"Draw", "Simulate"};
      r.scope([&](Region& s) {
        s.set_max_width(400);
        primary_view_tab_bar_pick(s, 0, views);
        sidebar_two_option_tab_bar(s, true, "CNC", "Laser");
      });
      r.horizontal([&](Region& row) {
        well_frame(row, 8.0f, Margin::same(3)).show(row, [&](Region& well) {
          well.set_item_spacing_x(2.0f);
          g.selected_tab = section_tab_sized(well, true, "Draw", 100.0f, 28.0f, 6.0f).rect;
          section_tab_sized(well, false, "Simulate", 100.0f, 28.0f, 6.0f);
        });
      });
      section_heading(r, "Fields");
      std::string depth = "12.5";
      unit_text_field(r, depth, "mm", 160);
      std::string note = "A note\nover two lines";
      r.scope([&](Region& s) {
        s.set_max_width(300);
        shape_menu_text_multiline(s, note, 2);
        show_pill_combobox(s, "gallery_combo", "A rather long choice for this pill", 180, [] {});
        icon_pill_button(s, "Flat end mill 6 mm", 200);
      });
    }
    ImGui::End();
    // Must come before Render, which closes the frame and builds the draw data fetched below.
    end_widget_frame();
    ImGui::Render();
    int w = 0;
    int h = 0;
    // The viewport is set in framebuffer pixels, which can differ in number from the window's
    // size.
    glfwGetFramebufferSize(window_, &w, &h);
    glViewport(0, 0, w, h);
    const Color32 bg = theme::current_style().visuals.panel_fill;
    // OpenGL takes the clear colour as fractions, so a channel of 255 becomes 1.0 and 51 becomes
    // 0.2.
    glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
    return g;
  }

  static Color32 pixel(Vec2 p) {
    int w = 0;
    int h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    std::array<unsigned char, 4> px{};
    glReadBuffer(GL_BACK);
    // OpenGL counts rows from the bottom while widget positions count from the top, so y is
    // flipped: in a framebuffer 480 high, y = 10 reads row 469. The point is used as a framebuffer
    // pixel, which fits when one window unit is one pixel.
    glReadPixels(int(p.x), h - 1 - int(p.y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return {px[0], px[1], px[2], px[3]};
  }

  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  // Shared by the static helpers; it stays null until the suite's setup has created the window,
  // and teardown checks for that.
  static inline GLFWwindow* window_ = nullptr;
};

// Allows each colour channel to be off by 2 for rounding in the renderer, so a wanted 62 accepts
// 60 to 64. Alpha is not compared.
void expect_near(Color32 got, Color32 want, const char* what) {
  EXPECT_LE(std::abs(int(got.r) - int(want.r)), 2) << what;
  EXPECT_LE(std::abs(int(got.g) - int(want.g)), 2) << what;
  EXPECT_LE(std::abs(int(got.b) - int(want.b)), 2) << what;
}

TEST_F(GalleryWindow, FillsReadBackInBothThemes) {
  struct Case {
    bool light;
    Color32 primary;
    Color32 switch_on;
    Color32 tab;
  };
  for (const Case c : {Case{false, Color32::hex(0x3E404C), Color32::hex(0x3B82F6), Color32::hex(0x343A48)},
                       Case{true, Color32::hex(0x1A1A1B), Color32::hex(0x0095FF), Color32::hex(0xFFFFFF)}}) {
    // A first frame uploads the font texture.
    draw(c.light);
    // The rectangles are taken from this second frame, the same one whose pixels are read below.
    const Gallery g = draw(c.light);
    // The sample points lie a few units in from an edge, not at the centre, where a label could
    // cover the fill.
    expect_near(pixel({g.primary.min.x + 3.0f, g.primary.center().y}), c.primary, "primary button");
    expect_near(pixel({g.switch_on.min.x + 5.0f, g.switch_on.center().y}), c.switch_on, "switch on");
    expect_near(pixel({g.selected_tab.min.x + 10.0f, g.selected_tab.min.y + 3.0f}), c.tab, "selected tab");
    // Swapping comes after the reads, since the back buffer's content is undefined once it has
    // been swapped.
    glfwSwapBuffers(window_);
  }
}

}  // namespace gallery_xtest
}  // namespace app::widgets
