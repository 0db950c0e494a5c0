#pragma once
// Every shape the widgets draw goes through a Painter. The program paints
// into the draw list of the current ImGui window (ImGuiPainter); tests
// install a RecordingPainter and read back what was painted.
//
// Backgrounds of frames are painted after their contents but must appear
// behind them: `begin_split` opens a layer pair, `begin_behind` switches to
// the back layer and `end_split` joins them (ImGui: a draw-list splitter;
// the recorder inserts the back shapes before the split's content). Splits
// nest.
//
// A FrameContext is the frame's shared widget state: the painter, the one
// cursor request of the frame and the tooltips shown. The frame loop owns
// the default one; ScopedFrameContext installs another for its lifetime.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

// A vertex of a mesh with its own colour.
struct ColoredVertex {
  Vec2 pos;
  Color32 color;
};

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void rect_filled(const Rect& r, Color32 fill, Rounding rounding) = 0;
  // A stroke of `width` centred on the rectangle's edge.
  virtual void rect_stroke(const Rect& r, Color32 color, Rounding rounding, float width) = 0;
  virtual void circle_filled(Vec2 center, float radius, Color32 fill) = 0;
  virtual void circle_stroke(Vec2 center, float radius, Color32 color, float width) = 0;
  virtual void line(Vec2 a, Vec2 b, Color32 color, float width) = 0;
  virtual void polyline(std::span<const Vec2> points, Color32 color, float width, bool closed) = 0;
  virtual void convex_filled(std::span<const Vec2> points, Color32 fill) = 0;
  // One line of the interface font at `points`, its top-left at `pos`.
  virtual void text(Vec2 pos, float points, Color32 color, std::string_view text) = 0;
  // Triangles (three indices each) with the colours blended across them.
  virtual void mesh(std::span<const ColoredVertex> vertices, std::span<const std::uint32_t> indices) = 0;

  virtual std::size_t begin_split() = 0;
  virtual void begin_behind(std::size_t split) = 0;
  virtual void end_split(std::size_t split) = 0;
};

// Paints into ImGui::GetWindowDrawList() of the window current at each call.
class ImGuiPainter final : public Painter {
 public:
  ImGuiPainter();
  ~ImGuiPainter() override;
  void rect_filled(const Rect& r, Color32 fill, Rounding rounding) override;
  void rect_stroke(const Rect& r, Color32 color, Rounding rounding, float width) override;
  void circle_filled(Vec2 center, float radius, Color32 fill) override;
  void circle_stroke(Vec2 center, float radius, Color32 color, float width) override;
  void line(Vec2 a, Vec2 b, Color32 color, float width) override;
  void polyline(std::span<const Vec2> points, Color32 color, float width, bool closed) override;
  void convex_filled(std::span<const Vec2> points, Color32 fill) override;
  void text(Vec2 pos, float points, Color32 color, std::string_view text) override;
  void mesh(std::span<const ColoredVertex> vertices, std::span<const std::uint32_t> indices) override;
  std::size_t begin_split() override;
  void begin_behind(std::size_t split) override;
  void end_split(std::size_t split) override;

 private:
  struct Split;
  std::vector<std::unique_ptr<Split>> splits_;
};

// One painted shape as recorded.
struct Shape {
  enum class Kind : std::uint8_t { rect_filled, rect_stroke, circle_filled, circle_stroke, line, polyline, convex, text, mesh };
  Kind kind = Kind::rect_filled;
  Rect rect;  // rectangles; circles: the bounding square; lines: the two ends
  Color32 color;
  Rounding rounding;
  float width = 0.0f;  // strokes
  float points = 0.0f;  // text size
  bool closed = false;
  std::vector<Vec2> path;  // polylines, convex fills, mesh vertices
  std::vector<Color32> colors;  // mesh vertices
  std::vector<std::uint32_t> indices;  // mesh triangles
  std::string text;
};

// Records every shape in paint order (a split's back shapes come before its
// content) and forwards it to `next` when one is given.
class RecordingPainter final : public Painter {
 public:
  explicit RecordingPainter(Painter* next = nullptr) : next_(next) {}
  void rect_filled(const Rect& r, Color32 fill, Rounding rounding) override;
  void rect_stroke(const Rect& r, Color32 color, Rounding rounding, float width) override;
  void circle_filled(Vec2 center, float radius, Color32 fill) override;
  void circle_stroke(Vec2 center, float radius, Color32 color, float width) override;
  void line(Vec2 a, Vec2 b, Color32 color, float width) override;
  void polyline(std::span<const Vec2> points, Color32 color, float width, bool closed) override;
  void convex_filled(std::span<const Vec2> points, Color32 fill) override;
  void text(Vec2 pos, float points, Color32 color, std::string_view text) override;
  void mesh(std::span<const ColoredVertex> vertices, std::span<const std::uint32_t> indices) override;
  std::size_t begin_split() override;
  void begin_behind(std::size_t split) override;
  void end_split(std::size_t split) override;

  const std::vector<Shape>& shapes() const { return shapes_; }
  void clear() { shapes_.clear(); }
  // The shapes of one kind, in paint order.
  std::vector<Shape> of_kind(Shape::Kind kind) const;
  // The text shapes' strings, in paint order.
  std::vector<std::string> texts() const;

 private:
  void add(Shape s);
  struct Split {
    std::size_t insert_at;
    bool behind = false;
  };
  Painter* next_;
  std::vector<Shape> shapes_;
  std::vector<Split> splits_;
};

class FrameContext {
 public:
  explicit FrameContext(Painter& painter) : painter_(&painter) {}
  Painter& painter() const { return *painter_; }

  // The last request of the frame wins.
  void request_cursor(CursorShape shape) { cursor_ = shape; }
  CursorShape cursor_request() const { return cursor_; }

  // Shows the tooltip at the pointer (when ImGui is running) and notes it.
  void show_tooltip(std::string_view text);
  const std::vector<std::string>& tooltips() const { return tooltips_; }

  // Starts a new frame: no cursor request, no tooltips.
  void reset();

 private:
  Painter* painter_;
  CursorShape cursor_ = CursorShape::none;
  std::vector<std::string> tooltips_;
};

// The context in force (the program's, painting through ImGui, unless a
// ScopedFrameContext replaced it).
FrameContext& frame_context();

class ScopedFrameContext {
 public:
  explicit ScopedFrameContext(FrameContext& context);
  ~ScopedFrameContext();
  ScopedFrameContext(const ScopedFrameContext&) = delete;
  ScopedFrameContext& operator=(const ScopedFrameContext&) = delete;

 private:
  FrameContext* previous_;
};

}  // namespace app::widgets
