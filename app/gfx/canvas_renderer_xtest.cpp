// Draws the canvas scene through the paint-callback path with the real
// driver under a virtual display (run by app/tests/xvfb_run.sh): into a
// framebuffer of the test's own, read back with glReadPixels.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/gfx/canvas_renderer.hpp"
#include "app/gfx/testing/gl_context.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"

namespace app::canvas_gfx {
namespace canvas_renderer_xtest {

namespace d = core::drawing;
using canvas_draw::CallbackResources;
using canvas_draw::GfxCanvas;
using canvas_draw::SceneInputs;

constexpr int kWidth = 200;
constexpr int kHeight = 150;

struct Rgb {
  int r, g, b;
};

// Framebuffer calls looked up at run time: in a batch of test files the
// GL header may already have been read without its prototypes.
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC gen = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC attach = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC status = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC remove = nullptr;

  static FramebufferCalls load() {
    FramebufferCalls f;
    f.gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(glfwGetProcAddress("glGenFramebuffers"));
    f.bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(glfwGetProcAddress("glBindFramebuffer"));
    f.attach = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(glfwGetProcAddress("glFramebufferTexture2D"));
    f.status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(glfwGetProcAddress("glCheckFramebufferStatus"));
    f.remove = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(glfwGetProcAddress("glDeleteFramebuffers"));
    return f;
  }
};

class CanvasCallbackRender : public gfx_testing::GlContextTest {
 protected:
  void SetUp() override {
    fb_ = FramebufferCalls::load();
    ASSERT_TRUE(fb_.gen && fb_.bind && fb_.attach && fb_.status && fb_.remove);
    fb_.gen(1, &framebuffer_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    fb_.bind(GL_FRAMEBUFFER, framebuffer_);
    fb_.attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    ASSERT_EQ(fb_.status(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  }
  void TearDown() override {
    if (fb_.bind) fb_.bind(GL_FRAMEBUFFER, 0);
    if (fb_.remove) fb_.remove(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
  }

  // One world unit a pixel, the world origin at the top-left corner.
  static SceneInputs inputs(const std::vector<d::Shape>& shapes) {
    SceneInputs in;
    in.shapes = &shapes;
    in.transformer.canvas_rect = {0, 0, kWidth, kHeight};
    in.transformer.material_rect = {0, 0, kWidth, kHeight};
    in.transformer.fit_rect = in.transformer.material_rect;
    in.transformer.material_width = kWidth;
    in.transformer.material_height = kHeight;
    in.transformer.reference_point = core_types::units::ReferencePoint::TopLeft;
    in.layer_colors = {{173, 216, 230, 255}};
    in.layer_visibility = {true};
    return in;
  }

  // The scene of `shapes` painted through the callback with resources of
  // the given chunk cap; the pixels read back, bottom row first.
  std::vector<std::uint8_t> paint(const std::vector<d::Shape>& shapes, std::uint64_t cap,
                                  std::size_t* chunks = nullptr) {
    GfxCanvas canvas;
    const SceneInputs in = inputs(shapes);
    canvas.tessellate_shapes(in);
    CallbackResources resources;
    initialize_gfx_resources(resources, cap);
    EXPECT_NE(resources.canvas, nullptr);
    fb_.bind(GL_FRAMEBUFFER, framebuffer_);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    run_canvas_callback(resources, canvas_draw::make_canvas_callback(canvas, in.transformer),
                        framebuffer_rect(0, 0, kWidth, kHeight, kHeight, 1, 1));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (chunks) {
      *chunks = static_cast<GlCanvasGpu*>(resources.canvas->gpu.get())->resources().chunk_count();
    }
    glDisable(GL_SCISSOR_TEST);
    return pixels;
  }

  // The pixel at canvas point (x, y), y from the top.
  static Rgb at(const std::vector<std::uint8_t>& pixels, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }

  FramebufferCalls fb_;
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
};

d::Shape rectangle(float cx, float cy, float w, float h) {
  d::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = w;
  s.height = h;
  d::Shape shape("Rectangle", 0, s);
  shape.geometry_revision = 1;
  return shape;
}

// A 50 × 30 rectangle about world (100, −75): its edges at x 75 and 125,
// y 60 and 90 (pixels from the top), in the shown layer colour.
TEST_F(CanvasCallbackRender, ARectanglesOutlineHasTheLayerColour) {
  const std::vector<std::uint8_t> pixels = paint({rectangle(100, -75, 50, 30)}, canvas_draw::kDefaultBufferBytes);
  struct Probe {
    int x, y;
    bool outline;
  };
  const Probe probes[] = {{75, 75, true},  {125, 75, true}, {100, 60, true}, {100, 90, true},
                          {100, 75, false}, {60, 75, false}, {100, 100, false}};
  for (const Probe& p : probes) {
    const Rgb c = at(pixels, p.x, p.y);
    if (p.outline) {
      EXPECT_NEAR(c.r, 100, 3) << p.x << "," << p.y;
      EXPECT_NEAR(c.g, 213, 3) << p.x << "," << p.y;
      EXPECT_NEAR(c.b, 240, 3) << p.x << "," << p.y;
    } else {
      EXPECT_EQ(c.r + c.g + c.b, 0) << p.x << "," << p.y;
    }
  }
}

// A polyline of 20,000 segments needs many chunks at the smallest cap and
// paints the same pixels as in the few chunks of 65,536 vertices that its
// 16-bit indices ask for at the default cap.
TEST_F(CanvasCallbackRender, ASplitSceneDrawsTheSamePixels) {
  d::Polyline zigzag;
  for (int i = 0; i <= 20000; ++i) {
    const float x = 10.0f + 180.0f * static_cast<float>(i) / 20000.0f;
    zigzag.points.push_back({x, (i % 2 == 0) ? -20.0f : -130.0f});
  }
  d::Shape shape("Zigzag", 0, zigzag);
  shape.geometry_revision = 1;
  const std::vector<d::Shape> shapes{shape};
  std::size_t small_chunks = 0;
  std::size_t large_chunks = 0;
  const std::vector<std::uint8_t> small = paint(shapes, canvas_draw::kMinimumBufferBytes, &small_chunks);
  const std::vector<std::uint8_t> large = paint(shapes, canvas_draw::kDefaultBufferBytes, &large_chunks);
  EXPECT_GT(large_chunks, 1u);
  EXPECT_GT(small_chunks, large_chunks);
  EXPECT_EQ(small, large);
  const Rgb middle = at(large, 100, 75);
  EXPECT_GT(middle.r + middle.g + middle.b, 0);
}

d::Shape circle(float cx, float cy, float r) {
  d::Circle c;
  c.center_x = cx;
  c.center_y = cy;
  c.radius = r;
  d::Shape shape("Circle", 0, c);
  shape.geometry_revision = 1;
  return shape;
}

// Where the canvas sits in the window (interface points, the window as tall
// as the test's framebuffer), its zoom and its pan.
struct CanvasView {
  float left = 20;
  float top = 10;
  float width = 160;
  float height = 130;
  float zoom = 1;
  float pan_x = 0;
  float pan_y = 0;
};

// The kept picture of the scene against drawing every chunk into the pass:
// over an interface that differs from frame to frame, the same pixels
// everywhere in the window, and the picture made again only by a frame
// whose scene, view or size changed.
class CanvasPictureRender : public CanvasCallbackRender {
 protected:
  // Stripes of colours and covers the interface might leave under the
  // canvas; `shade` picks another set.
  void paint_interface(int shade) {
    glEnable(GL_SCISSOR_TEST);
    for (int stripe = 0; stripe < 8; ++stripe) {
      const int k = stripe + shade;
      glScissor(stripe * kWidth / 8, 0, kWidth / 8 + 1, kHeight);
      glClearColor(static_cast<float>((k * 37) % 256) / 255.0f, static_cast<float>((k * 91) % 256) / 255.0f,
                   static_cast<float>((k * 53) % 256) / 255.0f, static_cast<float>(128 + (k * 29) % 128) / 255.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  }

  static canvas::GfxCoordinateTransformer transformer(const CanvasView& v) {
    canvas::GfxCoordinateTransformer t;
    t.canvas_rect = {v.left, v.top, v.left + v.width, v.top + v.height};
    t.material_width = 100;
    t.material_height = 80;
    t.material_rect = {v.left + 10, v.top + 10, v.left + 10 + 100 * v.zoom, v.top + 10 + 80 * v.zoom};
    t.fit_rect = t.material_rect;
    t.offset = {v.pan_x, v.pan_y};
    t.reference_point = core_types::units::ReferencePoint::TopLeft;
    return t;
  }

  // One frame over interface `shade`: the scene painted by the callback
  // with `resources`, or (`straight`) every chunk drawn into the pass as
  // the callback once did. The window's pixels, bottom row first.
  std::vector<std::uint8_t> frame(CallbackResources& resources, const GfxCanvas& canvas,
                                  const canvas::GfxCoordinateTransformer& t, int shade, bool straight) {
    fb_.bind(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, kWidth, kHeight);
    paint_interface(shade);
    const canvas_draw::GfxCanvasCallback cb = canvas_draw::make_canvas_callback(canvas, t);
    const canvas::Rect& r = t.canvas_rect;
    const FramebufferRect rect = framebuffer_rect(r.left, r.top, r.right, r.bottom, kHeight, 1, 1);
    if (straight) {
      glViewport(rect.x, rect.y, rect.width, rect.height);
      glEnable(GL_SCISSOR_TEST);
      glScissor(rect.x, rect.y, rect.width, rect.height);
      canvas_draw::prepare_canvas_paint(cb, resources, nullptr);
      resources.canvas->gpu->draw_chunks();
    } else {
      run_canvas_callback(resources, cb, rect);
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kWidth, kHeight);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  static std::uint64_t pictures_drawn(const CallbackResources& resources) {
    return static_cast<GlCanvasGpu*>(resources.canvas->gpu.get())->resources().pictures_drawn();
  }
};

// Frame after frame with one set of resources. A frame with a new scene
// (an edit, a hover, a selection) tessellates again; the others paint the
// mesh they had, as panning and zooming may. Where translucent marks
// overlap (the halos of hovered and selected shapes over outlines) the
// picture, blended over the interface once, may round a channel otherwise
// than marks blended over it one by one: by a step or two.
TEST_F(CanvasPictureRender, TheKeptPictureMatchesAStraightDrawFrameAfterFrame) {
  // How the frame of the change comes by its picture: the one kept, drawn
  // whole, or drawn over the kept one (a hover's highlight only adds
  // after every shape).
  enum class Picture { kept, whole, drawn_over };
  struct Frame {
    const char* what;
    CanvasView view;
    int shade;
    bool new_scene;
    bool moved_rectangle;
    std::vector<std::size_t> highlighted;
    Picture picture;
    int tolerance;
  };
  const CanvasView start;
  CanvasView moved = start;
  moved.left = 24;
  moved.top = 13;
  CanvasView panned = moved;
  panned.pan_x = 7;
  panned.pan_y = -5;
  CanvasView zoomed = panned;
  zoomed.zoom = 1.37f;
  CanvasView resized = zoomed;
  resized.width = 90;
  const Frame frames[] = {
      {"the first frame", start, 0, true, false, {}, Picture::whole, 0},
      {"another interface under the canvas", start, 3, false, false, {}, Picture::kept, 0},
      {"the canvas moved in the window", moved, 5, false, false, {}, Picture::whole, 0},
      {"a pan", panned, 5, false, false, {}, Picture::whole, 0},
      {"a zoom", zoomed, 5, false, false, {}, Picture::whole, 0},
      {"an edit", zoomed, 5, true, true, {}, Picture::whole, 0},
      {"a hovered shape", zoomed, 5, true, true, {1}, Picture::drawn_over, 2},
      {"two selected shapes", zoomed, 5, true, true, {0, 1}, Picture::whole, 2},
      {"nothing changed", zoomed, 8, false, true, {0, 1}, Picture::kept, 2},
      {"a narrower canvas", resized, 8, false, true, {0, 1}, Picture::whole, 2},
  };
  CallbackResources kept;
  initialize_gfx_resources(kept, canvas_draw::kDefaultBufferBytes);
  CallbackResources straight;
  initialize_gfx_resources(straight, canvas_draw::kDefaultBufferBytes);
  ASSERT_NE(kept.canvas, nullptr);
  ASSERT_NE(straight.canvas, nullptr);
  GfxCanvas canvas;
  const std::vector<d::Shape> before{rectangle(50, -40, 60, 30), circle(40, -45, 22), circle(75, -30, 12)};
  std::vector<d::Shape> after = before;
  after[0] = rectangle(58, -40, 60, 30);
  after[0].geometry_revision = 2;
  std::uint64_t pictures = 0;
  std::uint64_t drawn_over = 0;
  std::vector<std::uint8_t> last;
  for (const Frame& f : frames) {
    SceneInputs in = inputs(f.moved_rectangle ? after : before);
    in.shapes_stamp = f.moved_rectangle ? 2 : 1;
    in.transformer = transformer(f.view);
    in.highlighted = f.highlighted;
    if (f.new_scene) canvas.tessellate_shapes(in);
    // The frame of the change, which makes the picture, then one more
    // with nothing changed (over yet another interface), which keeps it.
    for (int settled = 0; settled <= 1; ++settled) {
      const std::string what = std::string(f.what) + (settled ? ", the next frame" : "");
      const std::vector<std::uint8_t> expected = frame(straight, canvas, in.transformer, f.shade + settled, true);
      const std::vector<std::uint8_t> shown = frame(kept, canvas, in.transformer, f.shade + settled, false);
      pictures += !settled && f.picture == Picture::whole ? 1 : 0;
      drawn_over += !settled && f.picture == Picture::drawn_over ? 1 : 0;
      EXPECT_EQ(pictures_drawn(kept), pictures) << what;
      EXPECT_EQ(static_cast<GlCanvasGpu*>(kept.canvas->gpu.get())->resources().pictures_drawn_over(), drawn_over)
          << what;
      int worst = 0;
      for (std::size_t i = 0; i < shown.size(); ++i) worst = std::max(worst, std::abs(shown[i] - expected[i]));
      EXPECT_LE(worst, f.tolerance) << what;
      if (!settled) {
        EXPECT_TRUE(shown != last) << what << ": the frame shows nothing new";
      }
      last = shown;
    }
  }
}

// A drawing whose shapes arrive over several frames (a few meshes a
// frame, in short runs, so that a run grows over frames and new runs
// follow): each frame draws only what arrived over the kept picture, and
// that picture is the one drawn whole for the same scene (made by a twin
// canvas whose runs keep their vertices), byte for byte, over shapes of two translucent colours that overlap, so that drawing an
// arrival under earlier shapes would show. Any other change draws it whole.
TEST_F(CanvasPictureRender, ShapesArrivingOverFramesAreDrawnOverThePicture) {
  std::vector<d::Shape> shapes;
  for (int k = 0; k < 11; ++k) {
    const float x = 22.0f + 6.0f * static_cast<float>(k);
    d::Shape shape = k % 2 == 0 ? rectangle(x, -40.0f + 2.0f * static_cast<float>(k), 34, 26) : circle(x, -42, 15);
    shape.layer_index = static_cast<std::uint64_t>(k % 2);
    shapes.push_back(shape);
  }
  SceneInputs in = inputs(shapes);
  in.shapes_stamp = 1;
  in.layer_colors = {{173, 216, 230, 150}, {240, 120, 40, 170}};
  in.layer_visibility = {true, true};
  const CanvasView view;
  in.transformer = transformer(view);
  GfxCanvas canvas;
  canvas.shape_mesh_budget.meshes = 2;
  canvas.shape_run_length = 3;
  GfxCanvas twin;
  twin.shape_mesh_budget.meshes = 2;
  twin.shape_run_length = 3;
  twin.upload_note = nullptr;
  CallbackResources kept;
  initialize_gfx_resources(kept, canvas_draw::kDefaultBufferBytes);
  CallbackResources straight;
  initialize_gfx_resources(straight, canvas_draw::kDefaultBufferBytes);
  ASSERT_NE(kept.canvas, nullptr);
  ASSERT_NE(straight.canvas, nullptr);
  const auto drawn_over = [&] {
    return static_cast<GlCanvasGpu*>(kept.canvas->gpu.get())->resources().pictures_drawn_over();
  };
  std::vector<std::uint8_t> last;
  int frames = 0;
  bool more = true;
  while (more) {
    ASSERT_LT(++frames, 20) << "the shapes never all arrived";
    canvas_draw::SceneStats stats;
    more = canvas.tessellate_shapes(in, &stats);
    twin.tessellate_shapes(in);
    const std::string what = "frame " + std::to_string(frames);
    const std::vector<std::uint8_t> shown = frame(kept, canvas, in.transformer, frames, false);
    // The same scene drawn whole into a picture of fresh resources.
    CallbackResources whole;
    initialize_gfx_resources(whole, canvas_draw::kDefaultBufferBytes);
    ASSERT_NE(whole.canvas, nullptr);
    EXPECT_EQ(shown, frame(whole, twin, in.transformer, frames, false)) << what;
    const std::vector<std::uint8_t> expected = frame(straight, canvas, in.transformer, frames, true);
    int worst = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) worst = std::max(worst, std::abs(shown[i] - expected[i]));
    EXPECT_LE(worst, 2) << what;
    EXPECT_EQ(drawn_over(), static_cast<std::uint64_t>(frames - 1)) << what;
    EXPECT_EQ(pictures_drawn(kept), 1u) << what;
    if (frames > 1) {
      EXPECT_TRUE(shown != last) << what << ": nothing arrived";
    }
    last = shown;
  }
  EXPECT_GE(frames, 5);
  // Every shape arrived. A selection's highlight is drawn after every shape,
  // so it too is drawn over the picture; taking it away again cannot be
  // and draws the picture whole.
  struct Change {
    std::vector<std::size_t> highlighted;
    std::uint64_t drawn_over;
    std::uint64_t drawn_whole;
  };
  const auto arrived = static_cast<std::uint64_t>(frames - 1);
  for (const Change& change : {Change{{4}, arrived + 1, 1}, Change{{}, arrived + 1, 2}}) {
    in.highlighted = change.highlighted;
    canvas.tessellate_shapes(in);
    const std::vector<std::uint8_t> shown = frame(kept, canvas, in.transformer, 2, false);
    const std::vector<std::uint8_t> expected = frame(straight, canvas, in.transformer, 2, true);
    int worst = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) worst = std::max(worst, std::abs(shown[i] - expected[i]));
    EXPECT_LE(worst, 2) << change.highlighted.size() << " highlighted";
    EXPECT_EQ(drawn_over(), change.drawn_over) << change.highlighted.size() << " highlighted";
    EXPECT_EQ(pictures_drawn(kept), change.drawn_whole) << change.highlighted.size() << " highlighted";
  }
}

}  // namespace canvas_renderer_xtest
}  // namespace app::canvas_gfx
