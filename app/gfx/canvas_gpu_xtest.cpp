// Draws canvas meshes with the real driver under a virtual display (run by
// app/tests/xvfb_run.sh) and reads the pixels back.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/gfx/canvas_gpu.hpp"
#include "app/gfx/testing/gl_context.hpp"

namespace app::canvas_gfx {
namespace canvas_gpu_xtest {

using canvas_draw::ShapeTessellator;

constexpr int kSize = 256;
constexpr Rgba kBackground{0.1f, 0.1f, 0.1f, 1.0f};
constexpr Rgba kRed{1, 0, 0, 1};
constexpr Rgba kBlue{0, 0, 1, 1};
constexpr float kPi = 3.14159265f;

struct Rgb {
  int r, g, b;
};

class CanvasRender : public gfx_testing::GlContextTest {
 protected:
  // A tessellator for `k` pixels per unit with dashes on.
  static ShapeTessellator at_zoom(float k) {
    ShapeTessellator t;
    t.set_view({k, k}, 1.0f, 2);
    t.dashes_enabled = true;
    return t;
  }

  // The fixture: a red square outline (10, 10)–(40, 40) and a dashed blue
  // circle of radius 8 about (25, 25).
  static TessellatedMesh fixture(const ShapeTessellator& t) {
    TessellatedMesh mesh = t.tessellate_square(25, 25, 30, 30, 0, kRed, false);
    mesh.append(t.tessellate_circle(25, 25, 8, kBlue, true));
    return mesh;
  }

  // World origin at the canvas's bottom-left corner, y up.
  static CanvasUniforms view(float k) {
    CanvasUniforms u;
    u.world_to_canvas = canvas_draw::world_to_canvas_matrix(k, k, 0, kSize);
    u.viewport_width = kSize;
    u.viewport_height = kSize;
    return u;
  }

  static std::vector<std::uint8_t> draw(GpuResources& gpu, const TessellatedMesh& mesh, float k) {
    gpu.update_buffers(mesh.vertices, mesh.indices);
    gpu.render(view(k), kBackground);
    return gpu.read_pixels().value_or(std::vector<std::uint8_t>{});
  }

  // The pixel in column x, row y counted from the top.
  static Rgb at(const std::vector<std::uint8_t>& pixels, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(kSize - 1 - y) * kSize + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  // The pixel holding world point (x, y) at k pixels per unit.
  static Rgb at_world(const std::vector<std::uint8_t>& pixels, float k, float x, float y) {
    return at(pixels, static_cast<int>(std::floor(x * k)), static_cast<int>(std::floor(kSize - y * k)));
  }
  static bool near(Rgb p, Rgba c) {
    return std::abs(p.r - std::lround(c[0] * 255)) <= 2 && std::abs(p.g - std::lround(c[1] * 255)) <= 2 &&
           std::abs(p.b - std::lround(c[2] * 255)) <= 2;
  }
};

TEST_F(CanvasRender, OutlineStaysTwoPixelsWideAndDashesLeaveGaps) {
  auto gpu = GpuResources::create();
  ASSERT_TRUE(gpu.ok()) << gpu.message();
  for (const float k : {4.0f, 2.0f}) {
    const ShapeTessellator t = at_zoom(k);
    const std::vector<std::uint8_t> pixels = draw(**gpu, fixture(t), k);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize) * kSize * 4);
    EXPECT_EQ((*gpu)->chunk_count(), 1u);

    // Across the square's left edge (world x = 10) half way up.
    const int row = static_cast<int>(kSize - 25 * k) - 1;
    const int edge = static_cast<int>(10 * k);
    int red = 0;
    for (int x = edge - 8; x <= edge + 8; ++x) red += near(at(pixels, x, row), kRed) ? 1 : 0;
    EXPECT_EQ(red, 2) << "zoom " << k;
    EXPECT_TRUE(near(at(pixels, edge - 1, row), kRed)) << "zoom " << k;
    EXPECT_TRUE(near(at(pixels, edge, row), kRed)) << "zoom " << k;
    EXPECT_TRUE(near(at(pixels, edge - 2, row), kBackground)) << "zoom " << k;
    EXPECT_TRUE(near(at(pixels, edge + 1, row), kBackground)) << "zoom " << k;

    // The circle: blue in the middle of every dash, background in the
    // middle of every gap.
    const float dash = t.dash_length, gap = t.dash_gap, r = 8.0f;
    const int dashes = static_cast<int>(std::floor(2 * kPi * r / (dash + gap)));
    EXPECT_GE(dashes, 10);
    for (int i = 0; i < dashes; ++i) {
      const float on = (i * (dash + gap) + dash / 2) / r;
      const float off = (i * (dash + gap) + dash + gap / 2) / r;
      EXPECT_TRUE(near(at_world(pixels, k, 25 + r * std::cos(on), 25 + r * std::sin(on)), kBlue)) << k << " dash " << i;
      EXPECT_TRUE(near(at_world(pixels, k, 25 + r * std::cos(off), 25 + r * std::sin(off)), kBackground))
          << k << " gap " << i;
    }
    // Nothing is filled.
    EXPECT_TRUE(near(at_world(pixels, k, 25, 25), kBackground));
    EXPECT_TRUE(near(at_world(pixels, k, 15, 35), kBackground));
  }
}

TEST_F(CanvasRender, SplitMeshDrawsTheSamePixels) {
  ShapeTessellator t = at_zoom(4);
  t.tolerance = 0.001f;  // fine round caps: many vertices
  TessellatedMesh mesh = fixture(t);
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) mesh.append(t.tessellate_circle(3 + 10 * i, 45 + 3 * j, 1.2f, kBlue, true));
  }
  ASSERT_GT(mesh.vertices.size(), 2731u);

  auto whole = GpuResources::create();
  auto split = GpuResources::create(65536);
  ASSERT_TRUE(whole.ok() && split.ok());
  const std::vector<std::uint8_t> expected = draw(**whole, mesh, 4);
  EXPECT_EQ((*whole)->chunk_count(), 1u);
  testing::internal::CaptureStderr();
  const std::vector<std::uint8_t> pixels = draw(**split, mesh, 4);
  const std::string notice = testing::internal::GetCapturedStderr();
  EXPECT_GT((*split)->chunk_count(), 1u);
  EXPECT_EQ(notice.rfind("[gfx] shape mesh split into " + std::to_string((*split)->chunk_count()) + " GPU chunks", 0), 0u)
      << notice;
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(pixels == expected);
}

// A filled rectangle in one colour: two triangles.
std::shared_ptr<const TessellatedMesh> filled(float x0, float y0, float x1, float y1, Rgba colour) {
  auto mesh = std::make_shared<TessellatedMesh>();
  for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}, std::pair{x0, y1}}) {
    mesh->vertices.push_back({{x, y}, colour});
  }
  mesh->indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// A scene in parts shows what its meshes joined in order show: overlapping
// parts cover each other in their order, and a later scene replaces all
// of an earlier one.
TEST_F(CanvasRender, AMeshInPartsDrawsItsPartsInOrder) {
  auto parts = GpuResources::create();
  auto joined = GpuResources::create();
  ASSERT_TRUE(parts.ok() && joined.ok());
  const ShapeTessellator t = at_zoom(4);
  canvas_draw::SceneMesh scene;
  scene.add(filled(5, 5, 30, 30, kRed));
  scene.add(std::make_shared<const TessellatedMesh>(fixture(t)));
  scene.add(filled(20, 20, 45, 45, Rgba{0, 1, 0, 0.5f}));
  scene.add(filled(25, 5, 35, 15, kBlue));
  (*parts)->update_buffers(scene);
  EXPECT_EQ((*parts)->chunk_count(), 4u);
  (*parts)->render(view(4), kBackground);
  const std::vector<std::uint8_t> pixels = (*parts)->read_pixels().value_or(std::vector<std::uint8_t>{});
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(pixels == draw(**joined, scene.joined(), 4));
  EXPECT_TRUE(near(at_world(pixels, 4, 28, 10), kBlue)) << "the last part lies over the first";

  canvas_draw::SceneMesh later;
  later.add(filled(20, 20, 45, 45, kBlue));
  (*parts)->update_buffers(later);
  EXPECT_EQ((*parts)->chunk_count(), 1u);
  (*parts)->render(view(4), kBackground);
  const std::vector<std::uint8_t> again = (*parts)->read_pixels().value_or(std::vector<std::uint8_t>{});
  EXPECT_TRUE(near(at_world(again, 4, 10, 10), kBackground)) << "nothing of the earlier scene is left";
  EXPECT_TRUE(again == draw(**joined, later.joined(), 4));
}

// A scene made again around parts already uploaded sends only its new
// parts, draws all of them in the new order and lets go of the rest.
TEST_F(CanvasRender, PartsAlreadyUploadedKeepTheirBuffers) {
  auto parts = GpuResources::create();
  auto joined = GpuResources::create();
  ASSERT_TRUE(parts.ok() && joined.ok());
  const auto red = filled(5, 5, 30, 30, kRed);
  const auto green = filled(20, 20, 45, 45, Rgba{0, 1, 0, 0.5f});
  const auto blue = filled(25, 5, 35, 15, kBlue);
  canvas_draw::SceneMesh first;
  first.add(red);
  first.add(green);
  (*parts)->update_buffers(first);
  EXPECT_EQ((*parts)->vertices_uploaded(), 8u);

  canvas_draw::SceneMesh second;
  second.add(blue);
  second.add(red);
  (*parts)->update_buffers(second);
  EXPECT_EQ((*parts)->vertices_uploaded(), 12u) << "only the blue part is new";
  EXPECT_EQ((*parts)->chunk_count(), 2u);
  (*parts)->render(view(4), kBackground);
  const std::vector<std::uint8_t> pixels = (*parts)->read_pixels().value_or(std::vector<std::uint8_t>{});
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(pixels == draw(**joined, second.joined(), 4));
  EXPECT_TRUE(near(at_world(pixels, 4, 28, 10), kRed)) << "red now lies over blue";
  EXPECT_TRUE(near(at_world(pixels, 4, 40, 40), kBackground)) << "green is gone";

  // A part the scene holds twice is drawn twice.
  canvas_draw::SceneMesh twice;
  twice.add(red);
  twice.add(red);
  (*parts)->update_buffers(twice);
  EXPECT_EQ((*parts)->chunk_count(), 2u);
}

// Colours sent as bytes draw the pixels their floats draw: every opaque
// step under every translucent step. A mesh with one colour between byte
// steps (off screen) is sent with float colours; the same mesh without it
// with bytes and half the bytes a vertex.
TEST_F(CanvasRender, ColoursAsBytesDrawTheSamePixelsAsFloats) {
  const auto step = [](int k) { return static_cast<float>(k % 256) / 255.0f; };
  TessellatedMesh mesh;
  for (int k = 0; k < kSize; ++k) {
    const float x = static_cast<float>(k);
    mesh.append(*filled(x, 0, x + 1, kSize, Rgba{step(k), step(255 - k), step(k * 7), 1.0f}));
  }
  for (int j = 0; j < kSize; ++j) {
    const float y = static_cast<float>(j);
    mesh.append(*filled(0, y, kSize, y + 1, Rgba{step(j * 5), step(j * 11), step(j * 13), step(j)}));
  }
  TessellatedMesh with_floats = mesh;
  with_floats.append(*filled(-20, -20, -10, -10, Rgba{0.3f, 0.3f, 0.3f, 0.3f}));

  auto bytes = GpuResources::create();
  auto floats = GpuResources::create();
  ASSERT_TRUE(bytes.ok() && floats.ok());
  const std::vector<std::uint8_t> expected = draw(**floats, with_floats, 1);
  const std::vector<std::uint8_t> pixels = draw(**bytes, mesh, 1);
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(pixels == expected);
  EXPECT_EQ((*bytes)->bytes_uploaded(), mesh.vertices.size() * 12 + mesh.indices.size() * 2);
  EXPECT_EQ((*floats)->bytes_uploaded(), with_floats.vertices.size() * 24 + with_floats.indices.size() * 2);
}

TEST_F(CanvasRender, UploadsOnlyForANewSerial) {
  auto gpu = GpuResources::create();
  ASSERT_TRUE(gpu.ok());
  const TessellatedMesh mesh = fixture(at_zoom(4));
  EXPECT_TRUE((*gpu)->prepare(mesh, 1));
  EXPECT_FALSE((*gpu)->prepare(mesh, 1));
  EXPECT_EQ((*gpu)->uploads(), 1u);
  EXPECT_EQ((*gpu)->chunk_count(), 1u);

  // A pan only changes the block: the same chunks draw elsewhere.
  CanvasUniforms panned = view(4);
  panned.world_to_canvas[12] += 10;
  (*gpu)->render(panned, kBackground);
  const std::vector<std::uint8_t> moved = (*gpu)->read_pixels().value();
  EXPECT_TRUE(near(at(moved, 40 + 10 - 1, 150), kRed));
  EXPECT_EQ((*gpu)->uploads(), 1u);

  // An empty mesh removes every chunk and nothing is drawn.
  EXPECT_TRUE((*gpu)->prepare(TessellatedMesh{}, 2));
  EXPECT_EQ((*gpu)->chunk_count(), 0u);
  (*gpu)->render(view(4), kBackground);
  const std::vector<std::uint8_t> blank = (*gpu)->read_pixels().value();
  for (int y = 0; y < kSize; y += 7) {
    for (int x = 0; x < kSize; x += 7) ASSERT_TRUE(near(at(blank, x, y), kBackground)) << x << "," << y;
  }
}

}  // namespace canvas_gpu_xtest
}  // namespace app::canvas_gfx
