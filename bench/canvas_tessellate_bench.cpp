// Tessellating a sheet of 10 000 mixed shapes for the GPU canvas: filleted
// rectangles, circles, dashed ellipses, polylines and 200 texts, 1 pixel
// per unit, merged into one mesh as the canvas merges its per-shape meshes.
//
// Every round first strokes the same outlines, built beforehand (curves,
// fillets, dashes and glyphs already flattened into paths), with the
// stroker alone into one buffer (the baseline), then tessellates the
// shapes from their numbers (tessellate). The counters give minimum and
// median of both and their ratio.
//
// Beside it: splitting the merged mesh into chunks at a 65536-byte limit
// (split), and, when an OpenGL 3.3 context can be made (run it under
// app/tests/xvfb_run.sh), uploading those chunks (upload) and drawing a
// frame whose pan changed and nothing else (pan_frame), each waited for
// with glFinish.

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gfx/canvas_gpu.hpp"
#include "app/model/canvas_draw/filleted_outlines.hpp"
#include "app/model/canvas_draw/gpu_chunks.hpp"
#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "bench/paired_rounds.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"

namespace {

using namespace app::canvas_draw;
using core::fonts::text_layout::TextLayoutParams;

constexpr std::size_t kShapes = 10000;
constexpr std::size_t kTexts = 200;
constexpr Rgba kColour{0.9f, 0.9f, 0.9f, 1.0f};

enum class Kind { FilletedRectangle, Circle, DashedEllipse, Polyline, Text };

struct BenchShape {
  Kind kind;
  float x, y;
};

std::vector<BenchShape> sheet() {
  std::vector<BenchShape> shapes;
  for (std::size_t i = 0; i < kShapes; ++i) {
    const float x = static_cast<float>(i % 100) * 12.0f, y = static_cast<float>(i / 100) * 12.0f;
    const Kind kind = i < kTexts ? Kind::Text : static_cast<Kind>(i % 4);
    shapes.push_back({kind, x, y});
  }
  return shapes;
}

TextLayoutParams text_at(float x, float y) {
  TextLayoutParams p;
  p.text = "Quarn 42";
  p.font_size = 3;
  p.center_x = x;
  p.center_y = y;
  return p;
}

std::vector<PointF32> zigzag(float x, float y) {
  return {{x - 5, y - 3}, {x - 2, y + 3}, {x, y - 3}, {x + 2, y + 3}, {x + 5, y - 3}, {x + 5, y + 4}};
}

const SquareFillets kFillets{{1.0f, 1.0f, 1.5f, 0.5f},
                             {FilletType::Regular, FilletType::DogBone, FilletType::Regular, FilletType::TBoneExit},
                             {false, false, true, false}};

TessellatedMesh tessellate(const ShapeTessellator& t, const BenchShape& s) {
  switch (s.kind) {
    case Kind::FilletedRectangle:
      return tessellate_square_with_fillets(t, kFillets, s.x, s.y, 9, 7, 15, kColour, false);
    case Kind::Circle:
      return t.tessellate_circle(s.x, s.y, 4, kColour, false);
    case Kind::DashedEllipse:
      return t.tessellate_ellipse(s.x, s.y, 5, 3, 30, kColour, true);
    case Kind::Polyline:
      return t.tessellate_polyline(zigzag(s.x, s.y), kColour, false);
    case Kind::Text:
      return t.tessellate_text(text_at(s.x, s.y), kColour, false);
  }
  return {};
}

struct PreparedStroke {
  OutlinePath path;
  StrokeOptions options;
};

// The same outlines, already flattened, with the options the tessellator
// strokes them with.
std::vector<PreparedStroke> prepared(const ShapeTessellator& t, const std::vector<BenchShape>& shapes) {
  const StrokeOptions shape{t.line_width, 4.0f, t.tolerance, LineCap::Round, LineJoin::Round};
  const StrokeOptions glyph{t.line_width, 4.0f, t.tolerance, LineCap::Butt, LineJoin::Miter};
  std::vector<PreparedStroke> out;
  for (const BenchShape& s : shapes) {
    switch (s.kind) {
      case Kind::FilletedRectangle:
        out.push_back({square_with_fillets_path(t, kFillets, s.x, s.y, 9, 7, 15, false), shape});
        break;
      case Kind::Circle:
        out.push_back({t.circle_path(s.x, s.y, 4, false), shape});
        break;
      case Kind::DashedEllipse:
        out.push_back({t.ellipse_path(s.x, s.y, 5, 3, 30, true), shape});
        break;
      case Kind::Polyline:
        out.push_back({t.polyline_path(zigzag(s.x, s.y), false), shape});
        break;
      case Kind::Text:
        for (OutlinePath& p : t.text_glyph_paths(text_at(s.x, s.y), false)) out.push_back({std::move(p), glyph});
        break;
    }
  }
  return out;
}

// An OpenGL 3.3 context, when a display offers one.
struct GlContext {
  GLFWwindow* window = nullptr;
  GlContext() {
    if (glfwInit() != GLFW_TRUE) return;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window = glfwCreateWindow(64, 64, "bench", nullptr, nullptr);
    if (window) glfwMakeContextCurrent(window);
  }
  ~GlContext() {
    if (window) glfwDestroyWindow(window);
    glfwTerminate();
  }
};

void BM_CanvasTessellate(benchmark::State& state) {
  ShapeTessellator t;
  t.set_view({1.0f, 1.0f}, 1.0f, kShapes);
  t.dashes_enabled = true;
  const std::vector<BenchShape> shapes = sheet();
  const std::vector<PreparedStroke> strokes = prepared(t, shapes);
  // Make the font registry before the rounds: it is made once per run.
  benchmark::DoNotOptimize(tessellate(t, shapes.front()));

  GlContext gl;
  std::unique_ptr<app::canvas_gfx::GpuResources> gpu;
  if (gl.window) {
    if (auto made = app::canvas_gfx::GpuResources::create(65536); made.ok()) gpu = std::move(*made);
  }
  CanvasUniforms view;
  view.world_to_canvas = world_to_canvas_matrix(1, 1, 0, 1200);
  view.viewport_width = 1200;
  view.viewport_height = 1200;

  bench::PairedRounds rounds;
  TessellatedMesh merged;
  std::size_t baseline_indices = 0;
  std::size_t chunks = 0;
  for (auto _ : state) {
    rounds.baseline([&] {
      TessellatedMesh all;
      all.vertices.reserve(512);
      all.indices.reserve(1024);
      for (const PreparedStroke& s : strokes) benchmark::DoNotOptimize(stroke_path(s.path, s.options, kColour, all).ok());
      baseline_indices = all.indices.size();
    });
    state.SetIterationTime(rounds.measured("tessellate", [&] {
      merged = TessellatedMesh{};
      for (const BenchShape& s : shapes) merged.append(tessellate(t, s));
    }));
    rounds.measured("split", [&] {
      chunks = split_shape_mesh_for_gfx_limits(merged.vertices, merged.indices, chunk_limits(65536)).size();
    });
    if (gpu) {
      rounds.measured("upload", [&] {
        gpu->update_buffers(merged.vertices, merged.indices);
        glFinish();
      });
      view.world_to_canvas[12] += 1.0f;
      rounds.measured("pan_frame", [&] {
        gpu->render(view, {0, 0, 0, 1});
        glFinish();
      });
    }
  }
  if (baseline_indices != merged.indices.size()) {
    state.SkipWithError("The stroker alone and the tessellator made different meshes.");
    return;
  }
  rounds.report(state);
  state.counters["vertices"] = static_cast<double>(merged.vertices.size());
  state.counters["chunks_at_65536"] = static_cast<double>(chunks);
  state.counters["gl"] = gpu ? 1.0 : 0.0;
}
BENCHMARK(BM_CanvasTessellate)->Iterations(bench::kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
