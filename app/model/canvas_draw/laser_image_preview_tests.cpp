/*
 * Checks the grey quads built for a laser image and the caching behind them. The mesh tests call
 * the tessellator directly with small hand-made images and count quads or read vertex colours. The
 * preview tests go through ImageScene, which holds the shapes, the toolpath, the visibility map
 * and the canvas that laser_image_preview_mesh reads. Since the dither cache is process-wide and
 * keyed by toolpath name, the tests that look into or depend on cached results give their toolpath
 * a name of its own. A new test that inspects the cache needs the same, or entries left by another
 * test could answer for it.
 */
#include "app/model/canvas_draw/laser_image_preview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/document/toolpath/persisted_luma_codec.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas_draw {
namespace laser_image_preview_tests {

namespace d = core::drawing;
using core::project_store::PersistedLaserLuma;
using toolpath_model::Toolpath;

// The sides differ, so a mix-up of width and height would show in the corner checks.
constexpr std::array<float, 4> kRect{0, 0, 20, 10};

// Each cell is one quad of two triangles, hence six indices.
std::size_t cells(const TessellatedMesh& m) { return m.indices.size() / 6; }

TEST(LaserImageMesh, CellGridIsAtMost800OnItsLongerSide) {
  struct Case {
    std::uint32_t w, h, cols, rows;
  };
  // 4000 × 2000 shrinks by 800/4000 to 400 rows. For 801 × 3 the short side scales to about 2.996
  // and must still give 3 rows, not 2. Images within the limit keep one cell a pixel.
  for (const Case c : {Case{4000, 2000, 800, 400}, Case{10, 10, 10, 10}, Case{801, 3, 800, 3}, Case{1, 1, 1, 1}}) {
    const std::vector<std::uint8_t> grey(std::size_t{c.w} * c.h, 128);
    const TessellatedMesh m = tessellate_laser_image_grayscale_preview_mesh(c.w, c.h, grey, kRect, false, false, 1, 1);
    EXPECT_EQ(cells(m), std::size_t{c.cols} * c.rows) << c.w << " x " << c.h;
    // Four vertices a cell means that neighbouring quads share none, so each cell can carry its
    // own flat grey.
    EXPECT_EQ(m.vertices.size(), 4 * cells(m));
    // The cells tile the rectangle: the last corner is the far one.
    EXPECT_NEAR(m.vertices.back().position[1], 10.0f, 1e-4f);
    // The far x is read from the vertex before the last, because a quad's corners run around it
    // and its last one is back on the near x side.
    EXPECT_NEAR(m.vertices[m.vertices.size() - 2].position[0], 20.0f, 1e-4f);
  }
  // No width, a height too small to count, and an infinite width: each must give an empty mesh
  // rather than degenerate or non-finite vertices.
  for (const std::array<float, 4> flat : {std::array<float, 4>{0, 0, 0, 10}, std::array<float, 4>{0, 0, 5, 1e-10f},
                                          std::array<float, 4>{0, 0, INFINITY, 10}}) {
    EXPECT_TRUE(tessellate_laser_image_grayscale_preview_mesh(1, 1, std::vector<std::uint8_t>{0}, flat, false, false,
                                                              1, 1)
                    .empty());
  }
}

TEST(LaserImageMesh, GreyFollowsDarknessInvertGammaAndOpacity) {
  struct Case {
    std::uint8_t pixel;
    bool invert;
    float gamma;
    float grey;
  };
  // The expected grey is 1 − darkness^gamma, with darkness 1 − pixel / 255. Pixel 51 has darkness
  // 0.8, so gamma 2 gives 1 − 0.64 = 0.36. Inverting swaps black and white before that.
  const std::vector<Case> cases = {
      {0, false, 1, 0.0f},   {255, false, 1, 1.0f}, {0, true, 1, 1.0f},
      {255, true, 1, 0.0f},  {51, false, 2, 1.0f - 0.64f},  // darkness 0.8 squared
      {51, false, 100, 1.0f - std::pow(0.8f, 20.0f)},        // gamma clamped to 20
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> grey{c.pixel};
    const TessellatedMesh m =
        tessellate_laser_image_grayscale_preview_mesh(1, 1, grey, kRect, c.invert, false, c.gamma, 0.5f);
    ASSERT_EQ(m.vertices.size(), 4u);
    for (const ShapeVertex& v : m.vertices) {
      EXPECT_NEAR(v.color[0], c.grey, 1e-5f) << int(c.pixel);
      EXPECT_EQ(v.color[0], v.color[2]);
      // An opacity of 0.5 reaches the vertices as 0.46, which is 0.92 of what was asked for.
      EXPECT_NEAR(v.color[3], 0.46f, 1e-6f);
    }
  }
  // Missing bytes read as white.
  const TessellatedMesh short_data = tessellate_laser_image_grayscale_preview_mesh(
      2, 1, std::vector<std::uint8_t>{0}, kRect, false, false, 1, 1);
  ASSERT_EQ(cells(short_data), 2u);
  // Vertex 4 is the first corner of the second cell, the one whose byte the list lacks.
  EXPECT_EQ(short_data.vertices[4].color[0], 1.0f);
}

TEST(LaserImageMesh, SkipWhiteLeavesNoCellOnWhite) {
  // A 3 × 2 bitmap: black modules at (0, 0), (2, 0) and (1, 1).
  const std::vector<std::uint8_t> bitmap{0, 255, 0, 254, 0, 255};
  // Over a 3 × 2 rectangle each cell is one unit wide and high, so a quad's first corner equals
  // its column and row. The 254 at (0, 1) sits exactly on the limit and must be dropped like the
  // 255s.
  const TessellatedMesh m = tessellate_laser_image_grayscale_preview_mesh(3, 2, bitmap, {0, 0, 3, 2}, false, true, 1, 1);
  ASSERT_EQ(cells(m), 3u);
  std::vector<std::pair<float, float>> corners;
  for (std::size_t i = 0; i < m.vertices.size(); i += 4) {
    corners.emplace_back(m.vertices[i].position[0], m.vertices[i].position[1]);
    EXPECT_EQ(m.vertices[i].color[0], 0.0f);
  }
  // The order matters too: the kept cells come row after row, and row 1 lies at the larger y.
  EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{0, 0}, {2, 0}, {1, 1}}));
}

// A project sheet with one image shape and a laser image toolpath over it.
struct ImageScene {
  std::vector<d::Shape> shapes;
  Toolpath toolpath = Toolpath::new_laser("Img", "Image");
  std::map<std::string, bool> visibility;
  GfxCanvas canvas;

  // The square at index 0 makes the preview search the toolpath's shapes for the image instead of
  // taking the first. The stored picture is 2 × 1, one black and one white pixel, so a drawn
  // preview has two cells. Visibility starts empty, which counts as shown.
  ImageScene() {
    d::RasterImage image;
    image.width = 20;
    image.height = 10;
    shapes.emplace_back("Square", 0, d::Square{});
    shapes.emplace_back("Picture", 0, image);
    toolpath.shape_indices = {0, 1};
    toolpath.laser_raster_image = PersistedLaserLuma(2, 1, {0, 255});
  }
  // The picture added behind `out` as the preview pass adds it; false when
  // there is none.
  bool append(TessellatedMesh& out) {
    // The call may also drop the toolpath's entry from canvas.toolpath_mesh_cache, so it changes
    // the scene as well as reading it.
    std::optional<TessellatedMesh> picture = laser_image_preview_mesh(canvas, toolpath, shapes, visibility);
    if (picture) out.append(*picture);
    return picture.has_value();
  }
};

TEST(LaserImagePreview, OnlyVisibleImageToolpathsOverAnImageShapeAppend) {
  struct Case {
    const char* what;
    void (*change)(ImageScene&);
    bool appends;
  };
  // Each case makes at most one change to a fresh scene, so a failure points at a single
  // condition. In the last one, index 7 lies past the two shapes and has to be passed over, which
  // leaves only the square.
  const std::vector<Case> cases = {
      {"image toolpath", [](ImageScene&) {}, true},
      {"not laser", [](ImageScene& s) { s.toolpath.machining = toolpath_model::Machining::mill; }, false},
      {"line operation", [](ImageScene& s) { s.toolpath.laser_ui_operation = "Line"; }, false},
      {"hidden", [](ImageScene& s) { s.visibility["Img"] = false; }, false},
      {"shown", [](ImageScene& s) { s.visibility["Img"] = true; }, true},
      {"no stored image", [](ImageScene& s) { s.toolpath.laser_raster_image.reset(); }, false},
      {"no image shape", [](ImageScene& s) { s.toolpath.shape_indices = {0, 7}; }, false},
  };
  for (const Case& c : cases) {
    ImageScene scene;
    c.change(scene);
    // An entry is planted first, since otherwise its absence afterwards would prove nothing.
    scene.canvas.toolpath_mesh_cache["Img"] = CachedToolpathMesh{};
    TessellatedMesh out;
    EXPECT_EQ(scene.append(out), c.appends) << c.what;
    // Two cells include the white pixel, so the greyscale preview does not skip white.
    EXPECT_EQ(cells(out), c.appends ? 2u : 0u) << c.what;
    // A drawn image has no line preview; one not drawn keeps its entry.
    EXPECT_EQ(scene.canvas.toolpath_mesh_cache.count("Img"), c.appends ? 0u : 1u) << c.what;
  }
}

TEST(LaserImagePreview, RotatedImagesTurnAboutTheirCentre) {
  ImageScene scene;
  // The image covers (0, 0) to (20, 10), so its centre is (10, 5). The corner lies at (−10, −5)
  // from there, and a quarter turn counter-clockwise takes that to (5, −10).
  std::get<d::RasterImage>(scene.shapes[1].geometry).rotation = 90.0f;
  TessellatedMesh out;
  ASSERT_TRUE(scene.append(out));
  // The first cell's corner (0, 0) turns about (10, 5) to (15, -5).
  EXPECT_NEAR(out.vertices[0].position[0], 15.0f, 1e-4f);
  EXPECT_NEAR(out.vertices[0].position[1], -5.0f, 1e-4f);
}

TEST(LaserImagePreview, GammaRedithersOnlyInADitherMode) {
  // Greyscale: the dither cache is not touched.
  {
    ImageScene scene;
    scene.toolpath.name = "GammaGrey";
    // The cache holds one entry a name, so any dither result stored for this toolpath would push
    // the planted one out. Finding it unchanged after both previews shows that none was stored.
    dither_preview_cache_put("GammaGrey", 42, LaserRasterPreview{1, 1, {7}});
    TessellatedMesh out;
    ASSERT_TRUE(scene.append(out));
    scene.toolpath.laser_image_gamma = 2.0f;
    ASSERT_TRUE(scene.append(out));
    EXPECT_EQ(dither_preview_cache_get("GammaGrey", 42), (LaserRasterPreview{1, 1, {7}}));
  }
  // Threshold dithering: a new gamma makes a new key and a new entry.
  {
    ImageScene scene;
    scene.toolpath.name = "GammaDither";
    scene.toolpath.laser_image_dither = core::image_dither::ImageDitherMode::Threshold;
    const auto& image = std::get<d::RasterImage>(scene.shapes[1].geometry);
    TessellatedMesh out;
    ASSERT_TRUE(scene.append(out));
    // The keys depend on the toolpath's settings and the stored image, so working them out after
    // the preview gives the key it used.
    const std::uint64_t before = laser_image_preview_keys(scene.toolpath, image).dither;
    const auto first = dither_preview_cache_get("GammaDither", before);
    ASSERT_TRUE(first.has_value());
    // The line interval 0.1 over 20 × 10 units gives 200 × 100 cells.
    EXPECT_EQ(first->width, 200u);
    EXPECT_EQ(first->height, 100u);
    // A planted entry under the key is read, not made again.
    dither_preview_cache_put("GammaDither", before, LaserRasterPreview{1, 1, {0}});
    TessellatedMesh again;
    ASSERT_TRUE(scene.append(again));
    // A single cell can only come from the planted 1 × 1 picture; a fresh dither would give
    // 20,000.
    EXPECT_EQ(cells(again), 1u);
    scene.toolpath.laser_image_gamma = 2.0f;
    const std::uint64_t after = laser_image_preview_keys(scene.toolpath, image).dither;
    EXPECT_NE(after, before);
    TessellatedMesh redone;
    ASSERT_TRUE(scene.append(redone));
    // The entry under the new key replaced the old one, as both belong to the same name.
    EXPECT_FALSE(dither_preview_cache_get("GammaDither", before).has_value());
    EXPECT_TRUE(dither_preview_cache_get("GammaDither", after).has_value());
    EXPECT_EQ(cells(redone), 200u * 100u);
  }
}

TEST(LaserImagePreview, ImagesThatReuseOneAddressNeverShareAnEntry) {
  // Adjusted images of one name and size, each dropped before the next is
  // made (so the next usually lands where it lay): each preview shows its
  // own pixels.
  ImageScene scene;
  scene.toolpath.name = "Reused";
  // A contrast other than the default brings the adjusting step, and with it the adjust cache,
  // into play.
  scene.toolpath.laser_image_adjust.contrast = 10.0f;
  for (int round = 0; round < 4; ++round) {
    const std::uint8_t shade = round % 2 == 0 ? 0 : 255;
    // Resetting first frees the old image before the new one is built. Assigning directly would
    // build the new one while the old still held its memory, and the address could not be reused.
    scene.toolpath.laser_raster_image.reset();
    scene.toolpath.laser_raster_image = PersistedLaserLuma(2, 1, {shade, shade});
    TessellatedMesh out;
    ASSERT_TRUE(scene.append(out));
    // Black and white stay at the ends of the scale under added contrast, so the exact comparison
    // holds. A stale entry would show the previous round's shade.
    EXPECT_EQ(out.vertices[0].color[0], round % 2 == 0 ? 0.0f : 1.0f) << round;
  }
}

}  // namespace laser_image_preview_tests
}  // namespace app::canvas_draw
