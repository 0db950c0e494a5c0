/*
 * Checks the mapping between material coordinates and canvas pixels: how a material is fitted into
 * a tab area, how zoom and pan change the view, and how points convert both ways. The transformer
 * tests share one helper, which computes the layout first, scales its fitted rectangle by the
 * zoom, and hands over the pan separately. The zoom and drag tests instead call the state's own
 * methods in sequence, because each step depends on the zoom, pan or pointer the previous one
 * left. Refused input is expected to yield an empty layout or no view.
 */
#include "app/model/slots/canvas_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app::canvas {
namespace canvas_view_tests {

using core_types::units::ReferencePoint;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// With a 200 × 100 material in 1000 × 1000, the axes allow 5 and 10 pixels per unit. The smaller,
// times 0.95, gives 4.75, so the fit is 950 × 475 with margins of 25 and 262.5. With rulers the
// canvas is 975 wide: the fit is 926.25 wide and starts at 25 + 24.375 = 49.375.
TEST(CanvasLayout, TheMaterialFills95PercentOfTheTighterAxisCentred) {
  struct Case {
    const char* name;
    bool rulers;
    float mw, mh;
    Rect canvas;
    Rect fit;
  };
  const Case cases[] = {
      {"wide material", false, 200, 100, {0, 0, 1000, 1000}, {25, 262.5f, 975, 737.5f}},
      {"tall material", false, 100, 200, {0, 0, 1000, 1000}, {262.5f, 25, 737.5f, 975}},
      {"rulers take 25 px left and top", true, 200, 100, {25, 25, 1000, 1000},
       {49.375f, 280.9375f, 975.625f, 744.0625f}},
  };
  for (const Case& c : cases) {
    const std::optional<CanvasLayout> layout = layout_canvas({0, 0}, 1000, 1000, c.rulers, c.mw, c.mh);
    // The assertion ends the test on an empty optional, so the dereferences below it always have a
    // layout.
    ASSERT_TRUE(layout) << c.name;
    EXPECT_EQ(layout->tab_area, (Rect{0, 0, 1000, 1000})) << c.name;
    EXPECT_EQ(layout->canvas, c.canvas) << c.name;
    // The fitted edges get a tolerance because 0.95 has no exact float value; the canvas edges
    // above are whole numbers and compare exactly.
    EXPECT_NEAR(layout->fit.left, c.fit.left, 1e-3) << c.name;
    EXPECT_NEAR(layout->fit.top, c.fit.top, 1e-3) << c.name;
    EXPECT_NEAR(layout->fit.right, c.fit.right, 1e-3) << c.name;
    EXPECT_NEAR(layout->fit.bottom, c.fit.bottom, 1e-3) << c.name;
    EXPECT_NEAR(layout->base_scale, layout->fit.width() / c.mw, 1e-6) << c.name;
  }
}

// NaN fails every ordered comparison, so a check that rejects sizes at or below zero would let it
// through, and infinity passes a check for above zero. Both therefore need their own cases on each
// axis.
TEST(CanvasLayout, AMaterialSizeThatIsNotFiniteAndAboveZeroGivesNoView) {
  struct Case {
    const char* name;
    float mw, mh;
    bool size_usable;
  };
  const Case cases[] = {
      {"zero width", 0, 100, false},
      {"zero height", 100, 0, false},
      {"negative width", -5, 100, false},
      {"negative height", 100, -5, false},
      {"NaN width", kNaN, 100, false},
      {"NaN height", 100, kNaN, false},
      {"infinite width", kInf, 100, false},
      {"infinite height", 100, kInf, false},
      // Both sides are fine, but the fitted height rounds to nothing.
      {"aspect beyond a float", 1e30f, 1e-30f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usable_material_size(c.mw, c.mh), c.size_usable) << c.name;
    EXPECT_FALSE(layout_canvas({0, 0}, 1000, 800, true, c.mw, c.mh)) << c.name;
  }
  // A canvas without area (a window shrunk below the ruler band) has no view either.
  EXPECT_FALSE(layout_canvas({0, 0}, 20, 800, true, 100, 100));
  // The ruler band takes 25 pixels, so 26 leaves a canvas of 1 × 1, which still counts as a view;
  // the width of 20 above leaves less than nothing.
  EXPECT_TRUE(layout_canvas({0, 0}, 26, 26, true, 100, 100));
}

// The in-between case expects a third of available over fitted: 0.0015 / 1000 is 1.5e-6, and a
// third of that is 5e-7. For an ordinary window the same quotient is far above the upper bound, so
// 1e-6 results. A NaN width must end at the lower bound instead of spreading into the zoom.
TEST(MinimumZoom, IsOneMillionthForOrdinarySizesAndNeverBelowOneTenMillionth) {
  struct Case {
    const char* name;
    float available, fitted;
    float expected;
  };
  const Case cases[] = {
      {"ordinary window", 1000, 950, 1e-6f},
      {"tiny fitted width counts as 1", 1000, 0.001f, 1e-6f},
      {"no width", 0, 950, 1e-7f},
      {"between the bounds", 0.0015f, 1000, 5e-7f},
      {"NaN width", kNaN, 950, 1e-7f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(minimum_zoom(c.available, c.fitted), c.expected) << c.name;
}

// The canvas of a 1000 × 1000 tab area without rulers and a 200 × 100
// material: fit (25, 262.5)-(975, 737.5).
CoordinateTransformer transformer_for(const ZoomState& zoom, ReferencePoint reference) {
  const CanvasLayout layout = *layout_canvas({0, 0}, 1000, 1000, false, 200, 100);
  CoordinateTransformer t;
  t.canvas_rect = {40, 30, 1000, 1000};  // any rectangle: only transform_point reads it
  t.fit_rect = layout.fit;
  // The rectangle carries the zoom but not the pan, which travels in the offset. Tests that expect
  // a pixel position from this rectangle must add the pan themselves.
  t.material_rect = zoomed_material_rect(layout.canvas, layout.fit, zoom.zoom);
  t.material_width = 200;
  t.material_height = 100;
  t.zoom = zoom.zoom;
  t.offset = zoom.pan_offset;
  t.reference_point = reference;
  return t;
}

TEST(ZoomAtCursor, KeepsTheWorldPointUnderThePointer) {
  const Rect fit = layout_canvas({0, 0}, 1000, 1000, false, 200, 100)->fit;
  ZoomState zoom;
  zoom.zoom = 2.0f;
  zoom.pan_offset = {30, -20};
  const Point pointer{700, 400};
  // The factors compound on one state, taking the zoom from 2 to 2.2, 1.98 and 2.178, so the pan
  // left by one step is the input of the next. The pointer lies inside the fitted rectangle, which
  // anchoring at the cursor requires.
  for (const float factor : {1.1f, 0.9f, 1.1f}) {
    const Point before = transformer_for(zoom, ReferencePoint::BottomLeft).to_world(pointer);
    const float old_zoom = zoom.zoom;
    zoom.apply_zoom_at_cursor(pointer, fit, factor);
    EXPECT_FLOAT_EQ(zoom.zoom, old_zoom * factor);
    const Point after = transformer_for(zoom, ReferencePoint::BottomLeft).to_world(pointer);
    EXPECT_NEAR(after.x, before.x, 1e-3) << factor;
    EXPECT_NEAR(after.y, before.y, 1e-3) << factor;
  }
}

// An unclamped step would give 11. The pan has to stay as well, since correcting it for a scale
// change that did not happen would make the view drift with every further wheel step.
TEST(ZoomAtCursor, AtTheMaximumAFurtherStepChangesNothing) {
  const Rect fit = layout_canvas({0, 0}, 1000, 1000, false, 200, 100)->fit;
  ZoomState zoom;
  zoom.zoom = 10.0f;
  zoom.pan_offset = {123, -45};
  zoom.apply_zoom_at_cursor(Point{700, 400}, fit, 1.1f);
  EXPECT_EQ(zoom.zoom, 10.0f);
  EXPECT_EQ(zoom.pan_offset, (Point{123, -45}));
}

TEST(ZoomAtCursor, APointerOutsideTheRectangleZoomsAboutTheMaterialCentre) {
  const Rect fit = layout_canvas({0, 0}, 1000, 1000, false, 200, 100)->fit;
  // The point (500, 100) lies above the fitted rectangle, whose top is 262.5; the empty optional
  // stands for no pointer at all. Both must leave the pan untouched.
  for (const std::optional<Point> pointer : {std::optional<Point>(Point{500, 100}), std::optional<Point>()}) {
    ZoomState zoom;
    zoom.pan_offset = {40, 10};
    zoom.apply_zoom_at_cursor(pointer, fit, 1.1f);
    EXPECT_FLOAT_EQ(zoom.zoom, 1.1f);
    EXPECT_EQ(zoom.pan_offset, (Point{40, 10}));
  }
}

TEST(MiddleDrag, MovesTheViewByHalfThePointerMovementAfterAFirstRecordingFrame) {
  ZoomState zoom;
  // The first flag says the button is down, the second that the pointer is over the canvas. The
  // result is true only for the frame that moves the pan.
  EXPECT_FALSE(zoom.update_pan_state(true, true, Point{100, 100}));
  EXPECT_EQ(zoom.pan_offset, (Point{0, 0}));  // the first frame only records
  EXPECT_TRUE(zoom.is_panning);
  // The pointer moved by (100, -40) since the recorded frame, and half of that is (50, -20).
  EXPECT_TRUE(zoom.update_pan_state(true, true, Point{200, 60}));
  EXPECT_EQ(zoom.pan_offset, (Point{50, -20}));
  // Off the canvas the drag pauses; its pointer stays recorded.
  EXPECT_FALSE(zoom.update_pan_state(true, false, Point{900, 900}));
  EXPECT_EQ(zoom.pan_offset, (Point{50, -20}));
  // Releasing ends the drag: the next one starts by recording again.
  EXPECT_FALSE(zoom.update_pan_state(false, true, Point{200, 60}));
  EXPECT_FALSE(zoom.is_panning);
  EXPECT_FALSE(zoom.last_pan_pointer);
  // Had the release kept (200, 60), this frame would add half of 100 and push the pan to 100
  // horizontally.
  EXPECT_FALSE(zoom.update_pan_state(true, true, Point{300, 60}));
  EXPECT_EQ(zoom.pan_offset, (Point{50, -20}));
}

TEST(ScreenToWorld, TheReferencePointIsTheWorldOriginAndYPointsUp) {
  ZoomState zoom;
  zoom.zoom = 1.5f;
  zoom.pan_offset = {17, -9};
  const CoordinateTransformer centre = transformer_for(zoom, ReferencePoint::Center);
  const Point material_centre{centre.material_rect.center().x + 17, centre.material_rect.center().y - 9};
  EXPECT_NEAR(centre.to_world(material_centre).x, 0.0f, 1e-4);
  EXPECT_NEAR(centre.to_world(material_centre).y, 0.0f, 1e-4);

  const CoordinateTransformer bottom_left = transformer_for(zoom, ReferencePoint::BottomLeft);
  const Point corner{bottom_left.material_rect.left + 17, bottom_left.material_rect.bottom - 9};
  EXPECT_NEAR(bottom_left.to_world(corner).y, 0.0f, 1e-4);
  // Screen y grows downwards, so 30 pixels less in y is a point above the corner and must have a
  // positive world y.
  EXPECT_GT(bottom_left.to_world({corner.x, corner.y - 30}).y, 0.0f);
  EXPECT_GT(bottom_left.to_world({corner.x + 30, corner.y}).x, 0.0f);
}

TEST(ScreenToWorld, ScreenToWorldToScreenReturnsThePointForEveryReferencePoint) {
  ZoomState zoom;
  zoom.zoom = 3.7f;
  zoom.pan_offset = {-210.5f, 88.25f};
  for (const ReferencePoint reference : {ReferencePoint::TopLeft, ReferencePoint::TopRight, ReferencePoint::Center,
                                         ReferencePoint::BottomLeft, ReferencePoint::BottomRight}) {
    const CoordinateTransformer t = transformer_for(zoom, reference);
    for (const Point p : {Point{0, 0}, Point{512.25f, 300.5f}, Point{999, 1}, Point{-40, 1200}}) {
      const Point back = t.to_screen(t.to_world(p));
      EXPECT_NEAR(back.x, p.x, 1e-4) << static_cast<int>(reference);
      EXPECT_NEAR(back.y, p.y, 1e-4) << static_cast<int>(reference);
    }
  }
}

// transform_point gives pixels from the canvas's top-left corner.
TEST(WorldToCanvas, CentreReferenceMapsTheMaterialCentreAndTopRightCorner) {
  ZoomState zoom;
  zoom.zoom = 1.5f;
  zoom.pan_offset = {17, -9};
  const GfxCoordinateTransformer t = transformer_for(zoom, ReferencePoint::Center);
  const Rect& m = t.material_rect;
  const Point centre = t.transform_point({0, 0});
  EXPECT_NEAR(centre.x, m.center().x + 17 - t.canvas_rect.left, 1e-3);
  EXPECT_NEAR(centre.y, m.center().y - 9 - t.canvas_rect.top, 1e-3);
  // From the centre of a 200 × 100 material, (100, 50) is half the width right and half the height
  // up, hence the rectangle's right and top edges.
  const Point corner = t.transform_point({100, 50});
  EXPECT_NEAR(corner.x, m.right + 17 - t.canvas_rect.left, 1e-3);
  EXPECT_NEAR(corner.y, m.top - 9 - t.canvas_rect.top, 1e-3);

  const GfxCoordinateTransformer br = transformer_for(zoom, ReferencePoint::BottomRight);
  // With the origin at the bottom right, the whole width of 200 lies on the negative x side.
  const Point bottom_left = br.transform_point({-200, 0});
  EXPECT_NEAR(bottom_left.x, br.material_rect.left + 17 - br.canvas_rect.left, 1e-3);
  EXPECT_NEAR(bottom_left.y, br.material_rect.bottom - 9 - br.canvas_rect.top, 1e-3);
}

// The inverses take window pixels: adding the canvas corner back to a
// canvas-local point returns the world point.
TEST(WorldToCanvas, InversesOfCanvasPixelsPlusTheCanvasCornerGiveTheWorldPoint) {
  ZoomState zoom;
  zoom.zoom = 2.25f;
  zoom.pan_offset = {-31, 12.5f};
  for (const ReferencePoint reference : {ReferencePoint::TopLeft, ReferencePoint::Center, ReferencePoint::BottomRight}) {
    const GfxCoordinateTransformer t = transformer_for(zoom, reference);
    // For each reference point at least one of these lies off the material, so the mapping must
    // not clamp to its edges.
    for (const Point w : {Point{0, 0}, Point{37.5f, -12.25f}, Point{-150, 80}}) {
      const Point local = t.transform_point(w);
      EXPECT_NEAR(t.inverse_transform_x(local.x + t.canvas_rect.left), w.x, 1e-3);
      EXPECT_NEAR(t.inverse_transform_y(local.y + t.canvas_rect.top), w.y, 1e-3);
    }
  }
}

// A material size that is not finite and above 0 leaves nothing to map;
// a usable one with a material rectangle of some extent does.
TEST(WorldToCanvas, MaterialSizesThatAreNotFiniteAndPositiveGiveNoView) {
  struct Case {
    const char* name;
    float width;
    float height;
    bool view;
  };
  const Case cases[] = {
      {"usable", 200, 100, true},   {"zero width", 0, 100, false},     {"negative height", 200, -1, false},
      {"NaN width", kNaN, 100, false}, {"infinite height", 200, kInf, false},
  };
  for (const Case& c : cases) {
    // Only the material size is overwritten; the rectangle keeps its valid extent, so the size
    // alone decides the result.
    GfxCoordinateTransformer t = transformer_for(ZoomState{}, ReferencePoint::Center);
    t.material_width = c.width;
    t.material_height = c.height;
    EXPECT_EQ(t.has_view(), c.view) << c.name;
  }
  GfxCoordinateTransformer flat = transformer_for(ZoomState{}, ReferencePoint::Center);
  // Here the size stays usable and the rectangle collapses to zero width, which must be enough to
  // refuse the view.
  flat.material_rect.right = flat.material_rect.left;
  EXPECT_FALSE(flat.has_view());
}

}  // namespace canvas_view_tests
}  // namespace app::canvas
