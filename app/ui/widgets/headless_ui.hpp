#pragma once
// An ImGui context without a window or renderer, for tests of widgets: the
// interface font built, the dark or light theme installed, and every frame
// run in one full-size window without padding at (0, 0) whose root region
// is handed to the body. Shapes are recorded (and also painted into ImGui's
// draw lists); tooltips and the cursor request are read from `context()`.
//
//   HeadlessUi ui(/*light=*/false);
//   ui.frame([&](Region& r) { primary_button(r, "Save").add(r); });
//   ui.painter().shapes() ...
//
// Pointer input is set before a frame and holds until changed; `click`
// runs the three frames of a click (move, press, release).

#include <cstdint>

#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

struct ImGuiContext;

namespace app::widgets {

class HeadlessUi {
 public:
  explicit HeadlessUi(bool light = false, Vec2 display = {800.0f, 600.0f});
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  void set_theme(bool light);

  template <class F>
  void frame(F&& body) {
    begin_frame();
    {
      Region root = Region::root();
      body(root);
    }
    end_frame();
  }

  // Pointer state for the next frames.
  void pointer_at(Vec2 p);
  void pointer_down();
  void pointer_up();
  void pointer_away() { pointer_at({-1000.0f, -1000.0f}); }

  // Three frames: the pointer moves to `p`, presses, releases. The body
  // runs in each; what it returns in the last one is what a click gives.
  template <class F>
  void click(Vec2 p, F&& body) {
    pointer_at(p);
    frame(body);
    pointer_down();
    frame(body);
    pointer_up();
    frame(body);
  }

  // Keyboard: gives the item with `id` keyboard focus for the next frame.
  void focus(std::uint32_t id);
  // Presses the keyboard's activate key (Space) in the next frame and
  // releases it in the one after.
  void press_activate_key();
  void release_activate_key();

  RecordingPainter& painter() { return painter_; }
  FrameContext& context() { return context_; }
  ImGuiContext* imgui() const { return context_ptr_; }

 private:
  void begin_frame();
  void end_frame();

  ImGuiContext* context_ptr_ = nullptr;
  ImGuiContext* previous_ = nullptr;
  ImGuiPainter imgui_painter_;
  RecordingPainter painter_{&imgui_painter_};
  FrameContext context_{painter_};
  ScopedFrameContext scoped_{context_};
  Vec2 display_;
  std::uint32_t focus_id_ = 0;
};

}  // namespace app::widgets
