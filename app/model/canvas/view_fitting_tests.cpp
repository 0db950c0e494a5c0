/*
 * Checks the view steps against a fixed 1000 × 1000 canvas, mostly with a 200 × 100 material. The
 * fit tests start from a view that is already zoomed, panned and in mid-drag, or from a default
 * one, and compare the resulting zoom state or project world points back to the screen. The
 * generation and reset tests drive the steps through a fresh UiMemory and look at which flags
 * remain, while the bounds and key tests check plain return values.
 */
#include "app/model/canvas/view_fitting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/sheets_slots.hpp"

namespace app::canvas {
namespace view_fitting_tests {

using core::project_store::Project;
using toolpath_model::ToolpathMap;
using core_types::bounds::BoundingBox2D;
using core_types::units::ReferencePoint;
using ui_memory::Id;
using ui_memory::UiMemory;

// A 1000 × 1000 canvas at (0, 0) and a material of mw × mh.
FitFrame frame_for(float mw, float mh, ReferencePoint reference = ReferencePoint::Center) {
  // The layout is dereferenced without a check, so the sizes passed in must be ones that
  // layout_canvas accepts.
  const CanvasLayout layout = *layout_canvas({0, 0}, 1000, 1000, false, mw, mh);
  return {layout.canvas, mw, mh, layout.base_scale, layout.fit.width(), 1000, reference};
}

// Where a world point lands on screen after a fit.
Point on_screen(const FitFrame& frame, const ZoomState& zoom, Point world) {
  // Repeats the layout arguments of frame_for, which must stay the same in both places. Going
  // through CoordinateTransformer checks the pan against a separate projection instead of
  // repeating the arithmetic of the fit.
  const CanvasLayout layout = *layout_canvas({0, 0}, 1000, 1000, false, frame.material_width, frame.material_height);
  CoordinateTransformer t;
  t.material_rect = zoomed_material_rect(layout.canvas, layout.fit, zoom.zoom);
  t.material_width = frame.material_width;
  t.material_height = frame.material_height;
  t.offset = zoom.pan_offset;
  t.reference_point = frame.reference_point;
  return t.to_screen(world);
}

// Zoom, pan and drag state all differ from what a fit to the material leaves behind, so a field
// that a fit forgets to reset shows up.
ZoomState moved_view() {
  ZoomState zoom;
  zoom.zoom = 3.0f;
  zoom.pan_offset = {40, -25};
  zoom.last_pan_pointer = Point{1, 1};
  zoom.is_panning = true;
  return zoom;
}

// Generation 4 is seen first, then seen again, then replaced by 5; only the last step may leave a
// request.
TEST(ViewGeneration, TheFirstFrameOnlyRecordsALaterChangeRequestsResetView) {
  UiMemory memory;
  ZoomState zoom = moved_view();
  notice_view_generation(memory, 4, zoom, {});
  EXPECT_FALSE(memory.contains(slots::reset_canvas_view_requested));
  EXPECT_EQ(memory.get<std::uint64_t>(slots::last_view_generation), 4u);

  notice_view_generation(memory, 4, zoom, {});
  EXPECT_FALSE(memory.contains(slots::reset_canvas_view_requested));

  notice_view_generation(memory, 5, zoom, {});
  EXPECT_EQ(memory.get<bool>(slots::reset_canvas_view_requested), true);
  EXPECT_EQ(memory.get<std::uint64_t>(slots::last_view_generation), 5u);
  EXPECT_EQ(zoom, moved_view());  // the request is served by the Reset View step
}

TEST(ViewGeneration, AKeptSheetLayoutNeedsNoResetAndTheKeepFlagLastsOneFrame) {
  struct Case {
    const char* name;
    bool keep_flag;
    bool layout_kept;
    bool reset;
  };
  const Case cases[] = {
      {"sheet change keeping the layout", true, true, false},
      {"no recorded camera to keep", true, false, true},
      {"no keep flag", false, true, true},
  };
  for (const Case& c : cases) {
    UiMemory memory;
    ZoomState zoom;
    // Records generation 1 first, so that the next call counts as a change and not as the first
    // frame, which never requests a reset.
    notice_view_generation(memory, 1, zoom, {});
    // The last case stores false instead of leaving the key out, so the check below also shows
    // that a false flag is removed.
    memory.set(slots::sheet_tabs_keep_view, c.keep_flag);
    int asked = 0;
    notice_view_generation(memory, 2, zoom, [&](ZoomState&) {
      ++asked;
      return c.layout_kept;
    });
    EXPECT_EQ(memory.contains(slots::reset_canvas_view_requested), c.reset) << c.name;
    // The callback must not even be asked without the flag, because it may alter the zoom state.
    EXPECT_EQ(asked, c.keep_flag ? 1 : 0) << c.name;
    EXPECT_FALSE(memory.contains(slots::sheet_tabs_keep_view)) << c.name;
  }
  // Taken even when the generation did not change.
  UiMemory memory;
  ZoomState zoom;
  notice_view_generation(memory, 1, zoom, {});
  memory.set(slots::sheet_tabs_keep_view, true);
  notice_view_generation(memory, 1, zoom, {});
  EXPECT_FALSE(memory.contains(slots::sheet_tabs_keep_view));
}

Project project_of(float mw, float mh) {
  Project project;
  project.width() = mw;
  project.height() = mh;
  return project;
}

TEST(ResetView, FitsTheDrawingAt92PercentCentredOrShowsTheMaterialWhenEmpty) {
  const FitFrame frame = frame_for(200, 100);

  ZoomState empty = moved_view();
  fit_drawing(empty, frame, std::nullopt);
  EXPECT_EQ(empty.zoom, 1.0f);
  EXPECT_EQ(empty.pan_offset, (Point{0, 0}));
  EXPECT_FALSE(empty.last_pan_pointer);
  EXPECT_FALSE(empty.is_panning);

  ZoomState point = moved_view();
  // A box without size is widened to 0.001, which makes the target 0.92 × 100 / 0.001 = 92000; the
  // clamp brings that down to 10. The point must still land in the middle of the canvas.
  fit_drawing(point, frame, BoundingBox2D{60, -20, 60, -20});
  EXPECT_EQ(point.zoom, 10.0f);
  const Point centred = on_screen(frame, point, {60, -20});
  EXPECT_NEAR(centred.x, 500.0f, 1e-3);
  EXPECT_NEAR(centred.y, 500.0f, 1e-3);

  ZoomState whole = moved_view();
  // The box equals the material, so both axes give 0.92, and its centre is the reference point, so
  // no pan is needed.
  fit_drawing(whole, frame, BoundingBox2D{-100, -50, 100, 50});
  EXPECT_FLOAT_EQ(whole.zoom, 0.92f);
  EXPECT_NEAR(whole.pan_offset.x, 0.0f, 1e-3);
  EXPECT_NEAR(whole.pan_offset.y, 0.0f, 1e-3);

  // A drawing spanning nearly the whole float range: its width overflows,
  // so the view falls back to the material, with a pan that is a number.
  ZoomState vast = moved_view();
  // The width would be 6e38, above the largest float of about 3.4e38. Dividing by the resulting
  // infinity gives a target of 0, which is refused.
  fit_drawing(vast, frame, BoundingBox2D{-3e38f, -1, 3e38f, 1});
  EXPECT_EQ(vast.zoom, 1.0f);
  EXPECT_TRUE(std::isfinite(vast.pan_offset.x) && std::isfinite(vast.pan_offset.y));
}

// The reference point moves the world origin on the material, so the same box needs a different
// pan each time, while the zoom stays the same.
TEST(ResetView, CentresTheBoundsForEveryReferencePoint) {
  for (const ReferencePoint reference : {ReferencePoint::TopLeft, ReferencePoint::TopRight, ReferencePoint::Center,
                                         ReferencePoint::BottomLeft, ReferencePoint::BottomRight}) {
    const FitFrame frame = frame_for(200, 100, reference);
    ZoomState zoom;
    fit_drawing(zoom, frame, BoundingBox2D{10, 5, 30, 15});
    // For this 20 × 10 box both axes agree: 184 / 20 and 92 / 10 are each 9.2.
    EXPECT_FLOAT_EQ(zoom.zoom, 0.92f * 100.0f / 10.0f) << static_cast<int>(reference);
    // Opposite corners are projected, so their midpoint is the centre of the box on screen.
    const Point low = on_screen(frame, zoom, {10, 5});
    const Point high = on_screen(frame, zoom, {30, 15});
    EXPECT_NEAR((low.x + high.x) / 2, 500.0f, 1e-2) << static_cast<int>(reference);
    EXPECT_NEAR((low.y + high.y) / 2, 500.0f, 1e-2) << static_cast<int>(reference);
    EXPECT_LT(high.y, low.y) << "y points up";
  }
}

TEST(ResetView, IsServedOnceWhenRequested) {
  UiMemory memory;
  const FitFrame frame = frame_for(200, 100);
  ZoomState zoom = moved_view();
  int bounds_asked = 0;
  // Counts its calls and reports an empty drawing, so serving the request must end at zoom 1.
  const auto bounds = [&] {
    ++bounds_asked;
    return std::optional<BoundingBox2D>();
  };
  EXPECT_FALSE(serve_reset_view(memory, zoom, frame, bounds));
  EXPECT_EQ(zoom, moved_view());
  memory.set(slots::reset_canvas_view_requested, true);
  EXPECT_TRUE(serve_reset_view(memory, zoom, frame, bounds));
  EXPECT_EQ(zoom.zoom, 1.0f);
  EXPECT_FALSE(memory.contains(slots::reset_canvas_view_requested));
  // One call in total shows that the first attempt, made without a request, did not compute the
  // bounds.
  EXPECT_EQ(bounds_asked, 1);
}

TEST(DrawingBounds, UnitesShapesAndPlacedRasterImagesAndLeavesOutWhatIsNotFinite) {
  Project project = project_of(200, 100);
  ToolpathMap toolpaths;
  // An empty project gives no bounds at all, not a box of zeros, which would be fitted as a point.
  EXPECT_FALSE(drawing_bounds(project, toolpaths));

  project.drawing().add_square("a", 0, 0, 20, 10, {}, {}, 0, 0, project.undo_manager());
  // The NaN centre makes this circle's box not finite; the expected union is therefore the
  // square's box alone.
  project.drawing().add_circle("broken", std::numeric_limits<float>::quiet_NaN(), 0, 5, false, 0, 0,
                             project.undo_manager());
  EXPECT_EQ(drawing_bounds(project, toolpaths), (BoundingBox2D{-10, -5, 10, 5}));

  // The order is min x, min y, max x, max y. United with the square, the minima become −10 and −40
  // and the maxima 50 and 5.
  toolpaths["image"].laser_raster_world_bounds = std::array<float, 4>{30, -40, 50, -20};
  // Indexing creates a default entry, which has no raster bounds and must be skipped.
  toolpaths["profile"];  // no raster image
  EXPECT_EQ(drawing_bounds(project, toolpaths), (BoundingBox2D{-10, -40, 50, 5}));

  Project only_image = project_of(200, 100);
  // An image without shapes is enough for bounds, and the box is not stretched to take in the
  // origin.
  EXPECT_EQ(drawing_bounds(only_image, toolpaths), (BoundingBox2D{30, -40, 50, -20}));
}

TEST(WholeMaterial, FNeedsAFirstPressWithoutControlAndNoTextField) {
  struct Case {
    const char* name;
    input::KeyEvent key;
    bool field_focused;
    bool expected;
  };
  // The two booleans inside each key event are pressed and repeat, in that order; the two after it
  // are the focused field and the expected answer.
  const Case cases[] = {
      {"F", {input::Key::f, true, false, {}}, false, true},
      {"Shift+F", {input::Key::f, true, false, {.shift = true}}, false, true},
      {"Ctrl+F", {input::Key::f, true, false, {.ctrl = true}}, false, false},
      {"F in a text field", {input::Key::f, true, false, {}}, true, false},
      {"F held down", {input::Key::f, true, true, {}}, false, false},
      {"F released", {input::Key::f, false, false, {}}, false, false},
      {"G", {input::Key::g, true, false, {}}, false, false},
  };
  for (const Case& c : cases) {
    input::InputSnapshot input;
    input.keys = {c.key};
    EXPECT_EQ(whole_material_requested(input, c.field_focused), c.expected) << c.name;
  }
}

TEST(WholeMaterial, ShowsTheMaterialOrTheWholeSheetLayoutAt95Percent) {
  const FitFrame frame = frame_for(200, 100);
  ZoomState one = moved_view();
  // A default sheet layout is not shown, so this takes the branch for the plain material.
  fit_whole_material(one, frame, {});
  EXPECT_EQ(one.zoom, 1.0f);
  EXPECT_EQ(one.pan_offset, (Point{0, 0}));
  EXPECT_FALSE(one.is_panning);

  // Two sheets side by side, the second active: the layout's union with
  // the origin fills 95 % of the canvas on its tighter axis, centred.
  const std::vector<core::project_store::SheetRect> rects{{0, 0, 200, 100}, {220, 0, 200, 100}};
  ZoomState layout = moved_view();
  fit_whole_material(layout, frame, {true, rects, 1});
  // Pixels per layout unit after the fit, used below to rebuild the layout's edges on screen from
  // the active sheet's centre.
  const float s = frame.base_scale * layout.zoom;
  // The active sheet's centre is the material's centre on screen.
  const Point active_centre{500 + layout.pan_offset.x, 500 + layout.pan_offset.y};
  // The second sheet's centre is at x 220 + 100 = 320, which leaves 320 units to the layout's left
  // edge and 100 to its right edge at 420.
  const float left = active_centre.x - s * 320;  // layout x 0
  const float right = active_centre.x + s * 100;  // layout x 420
  const float top = active_centre.y - s * 50;     // layout y 100
  const float bottom = active_centre.y + s * 50;  // layout y 0
  // Width is the tighter axis: 950 / 420 is about 2.26 pixels per unit, while the height alone
  // would allow 9.5.
  EXPECT_NEAR(right - left, 950.0f, 1e-2);
  EXPECT_NEAR((left + right) / 2, 500.0f, 1e-2);
  EXPECT_NEAR((top + bottom) / 2, 500.0f, 1e-2);
  EXPECT_FALSE(layout.last_pan_pointer);

  // An active index outside the layout falls back to the whole material.
  ZoomState outside = moved_view();
  // Index 2 is one past the last of the two sheets, so it must be refused before the rectangle is
  // read.
  fit_whole_material(outside, frame, {true, rects, 2});
  EXPECT_EQ(outside.zoom, 1.0f);
  EXPECT_EQ(outside.pan_offset, (Point{0, 0}));
}

}  // namespace view_fitting_tests
}  // namespace app::canvas
