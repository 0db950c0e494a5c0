#include "app/ui/canvas/canvas_frame_paint.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas_ui {
namespace canvas_frame_paint_tests {

using Kind = widgets::Shape::Kind;
using canvas::Point;
using ui_memory::Id;

// A 200 × 100 material filling a canvas from (0, 0) to (200, 100): one pixel
// a unit, the world origin at the centre (100, 50), y up.
canvas::CoordinateTransformer one_to_one() {
  canvas::CoordinateTransformer t;
  t.canvas_rect = {0, 0, 200, 100};
  t.fit_rect = t.canvas_rect;
  t.material_rect = t.canvas_rect;
  t.material_width = 200;
  t.material_height = 100;
  t.reference_point = core_types::units::ReferencePoint::Center;
  return t;
}

std::size_t count_colour(const std::vector<widgets::Shape>& shapes, Color32 colour) {
  return static_cast<std::size_t>(
      std::count_if(shapes.begin(), shapes.end(), [&](const widgets::Shape& s) { return s.color == colour; }));
}

TEST(DashedLinePaint, ALineOfTwelveWithDashAndGapFiveDrawsTwoPieces) {
  widgets::RecordingPainter painter;
  draw_dashed_line_gfx(painter, Color32::hex(0x123456), {0, 0}, {12, 0}, 5, 5, 1.5f);
  const std::vector<widgets::Shape> lines = painter.of_kind(Kind::line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rect.min, (widgets::Vec2{0, 0}));
  EXPECT_EQ(lines[0].rect.max, (widgets::Vec2{5, 0}));
  EXPECT_EQ(lines[1].rect.min, (widgets::Vec2{10, 0}));
  EXPECT_EQ(lines[1].rect.max, (widgets::Vec2{12, 0}));
  EXPECT_FLOAT_EQ(lines[1].width, 1.5f);
}

// ---- keep-out --------------------------------------------------------------------

struct KeepOutProject {
  core::project_store::Project project;
  KeepOutProject() {
    project.layers = {"Layer 1", "Keep out"};
    project.layer_colors = {{173, 216, 230, 255}};  // none for the keep-out layer
    project.layer_visibility = {true, true};
    project.layer_keep_out = {false, true};
    project.keep_out_enabled = true;
    project.drawing().add_square("zone", 0, 0, 60, 60, {}, {}, 0, 1, project.undo_manager());
  }
};

core::geometry::RingF64 hole_ring() {
  core::geometry::RingF64 ring;
  for (int i = 0; i <= 24; ++i) {
    const double a = -2.0 * std::numbers::pi * (i % 24) / 24;
    ring.push_back({15 * std::cos(a), 15 * std::sin(a)});
  }
  return ring;
}

const canvas::KeepOutOutlines kSquareWithHole = [](const core::drawing::Drawing&, std::size_t,
                                                  core_types::units::Unit) {
  return std::vector<core::geometry::PolygonF64>{
      {{{-30, -30}, {30, -30}, {30, 30}, {-30, 30}, {-30, -30}}, {hole_ring()}}};
};

TEST(KeepOutZonesPaint, NothingIsPaintedWhileTheSwitchIsOffOrTheLayerIsHidden) {
  for (const bool hide_layer : {false, true}) {
    KeepOutProject k;
    if (hide_layer) {
      k.project.layer_visibility[1] = false;
    } else {
      k.project.keep_out_enabled = false;
    }
    widgets::RecordingPainter painter;
    draw_keep_out_zones(painter, k.project, one_to_one(), {0, 0, 200, 100});
    EXPECT_TRUE(painter.shapes().empty()) << hide_layer;
  }
}

TEST(KeepOutZonesPaint, DefaultRedTintAndHatchEveryNinePixelsAt45Degrees) {
  KeepOutProject k;
  widgets::RecordingPainter painter;
  draw_keep_out_zones(painter, k.project, one_to_one(), {0, 0, 200, 100});
  const std::vector<widgets::Shape> meshes = painter.of_kind(Kind::mesh);
  ASSERT_EQ(meshes.size(), 1u);
  for (const Color32 c : meshes[0].colors) EXPECT_EQ(c, (Color32{214, 69, 65, 28}));
  const std::vector<widgets::Shape> lines = painter.of_kind(Kind::line);
  ASSERT_FALSE(lines.empty());
  std::vector<float> sums;
  for (const widgets::Shape& l : lines) {
    EXPECT_EQ(l.color, (Color32{214, 69, 65, 150}));
    EXPECT_FLOAT_EQ(l.width, 1.0f);
    const float sum = l.rect.min.x + l.rect.min.y;
    EXPECT_NEAR(sum, l.rect.max.x + l.rect.max.y, 1e-3);  // rising to the right at 45°
    EXPECT_NEAR(std::fmod(sum, 9.0f), 0.0f, 1e-3);
    sums.push_back(sum);
  }
  std::sort(sums.begin(), sums.end());
  for (std::size_t i = 1; i < sums.size(); ++i) EXPECT_NEAR(sums[i] - sums[i - 1], 9.0f, 1e-3);
}

TEST(KeepOutZonesPaint, ARectangleWithACircularHoleHasNoFillOrHatchInsideTheHole) {
  KeepOutProject k;
  widgets::RecordingPainter painter;
  draw_keep_out_zones(painter, k.project, one_to_one(), {0, 0, 200, 100}, kSquareWithHole);
  const std::vector<widgets::Shape> meshes = painter.of_kind(Kind::mesh);
  ASSERT_EQ(meshes.size(), 1u);
  // The hole's centre is (100, 50) on screen, its radius 15.
  const auto inside_hole = [](widgets::Vec2 p) { return std::hypot(p.x - 100.0f, p.y - 50.0f) < 14.0f; };
  const widgets::Shape& mesh = meshes[0];
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const widgets::Vec2 a = mesh.path[mesh.indices[i]];
    const widgets::Vec2 b = mesh.path[mesh.indices[i + 1]];
    const widgets::Vec2 c = mesh.path[mesh.indices[i + 2]];
    EXPECT_FALSE(inside_hole({(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3})) << "a triangle in the hole";
  }
  for (const widgets::Shape& l : painter.of_kind(Kind::line)) {
    for (float t = 0.05f; t < 1.0f; t += 0.05f) {
      const widgets::Vec2 p{l.rect.min.x + t * (l.rect.max.x - l.rect.min.x),
                            l.rect.min.y + t * (l.rect.max.y - l.rect.min.y)};
      EXPECT_FALSE(inside_hole(p)) << "a hatch line through the hole";
    }
  }
  EXPECT_FALSE(painter.of_kind(Kind::line).empty());
}

// ---- the frame's overlays -----------------------------------------------------------

struct FrameFixture {
  core::project_store::Project project;
  ui_memory::UiMemory memory;
  toolpath_model::ToolpathMap toolpaths;
  FrameFixture() {
    project.show_reference_point = false;
    project.drawing().add_circle("left", -50, 0, 5, false, 0, 0, project.undo_manager());
    project.drawing().add_circle("right", 50, 10, 5, false, 0, 0, project.undo_manager());
  }
  widgets::RecordingPainter paint(bool primary_down = true, std::optional<Point> pointer = std::nullopt,
                                  bool shift = false) {
    widgets::RecordingPainter painter;
    const FrameOverlayPlan plan =
        plan_frame_overlays(project, memory, toolpaths, one_to_one(), pointer, primary_down, shift);
    paint_frame_overlays(painter, plan, true);
    return painter;
  }
};

const Color32 kOrange{255, 165, 0, 255};
const Color32 kDrill{0, 127, 255, 255};

TEST(FrameOverlaysPaint, TheMirrorBoxNeedsShapesAndNoBooleanPanel) {
  struct Case {
    const char* name;
    std::vector<std::size_t> mirror;
    bool boolean_open;
    bool box;
  };
  const Case cases[] = {
      {"two shapes", {0, 1}, false, true},
      {"none picked", {}, false, false},
      {"two shapes with the boolean panel open", {0, 1}, true, false},
  };
  for (const Case& c : cases) {
    FrameFixture f;
    f.memory.set(slots::mirror_panel_open, true);
    f.memory.set(slots::mirror_selected_indices, c.mirror);
    f.memory.set(slots::boolean_panel_open, c.boolean_open);
    const widgets::RecordingPainter painter = f.paint();
    EXPECT_EQ(count_colour(painter.shapes(), kOrange) > 0, c.box) << c.name;
    if (!c.box) continue;
    // Box from (45, 35) to (155, 55) on screen, its centre dot at (100, 45).
    const std::vector<widgets::Shape> dots = painter.of_kind(Kind::circle_filled);
    ASSERT_EQ(dots.size(), 1u) << c.name;
    EXPECT_EQ(dots[0].rect.center(), (widgets::Vec2{100, 45})) << c.name;
  }
}

TEST(FrameOverlaysPaint, ReleasingTheButtonRemovesTheAlignmentGuidesInTheSameFrame) {
  FrameFixture f;
  f.memory.set(slots::shape_drag_alignment_guides, canvas::DragAlignmentGuides{10.0f, std::nullopt});
  EXPECT_EQ(f.paint(true).of_kind(Kind::line).size(), 1u);
  EXPECT_TRUE(f.paint(false).of_kind(Kind::line).empty());
  EXPECT_FALSE(f.memory.contains(slots::shape_drag_alignment_guides));
}

TEST(FrameOverlaysPaint, ADrillPointJustOutsideTheCanvasHasNoMarkerOneOnItsEdgeHasOne) {
  struct Case {
    const char* name;
    float x;
    std::size_t markers;
  };
  const Case cases[] = {{"on the right edge", 100.0f, 1}, {"just outside", 100.01f, 0}};
  for (const Case& c : cases) {
    FrameFixture f;
    f.project.drawing().add_circle("hole", c.x, 0, 1, false, 0, 0, f.project.undo_manager());
    toolpath_model::Toolpath drill;
    drill.name = "Drill";
    drill.machining = toolpath_model::Machining::drill;
    drill.shape_indices = {2};
    f.toolpaths.emplace("Drill", drill);
    const widgets::RecordingPainter painter = f.paint();
    EXPECT_EQ(painter.of_kind(Kind::circle_stroke).size(), c.markers) << c.name;
    EXPECT_EQ(count_colour(painter.shapes(), kDrill), 3 * c.markers) << c.name;
  }
}

TEST(FrameOverlaysPaint, GuidelinesAreDashedAndTheOnePlacedFollowsTheGridWithShift) {
  FrameFixture f;
  f.project.guidelines().push_back({"g", 10, 0, 10.0005f, 50, false});
  widgets::RecordingPainter painter = f.paint();
  std::vector<widgets::Shape> lines = painter.of_kind(Kind::line);
  ASSERT_FALSE(lines.empty());
  // Dashes of 8 with gaps of 4 down the whole canvas height at x = 110.
  EXPECT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines.front().rect.min, (widgets::Vec2{110, 0}));
  EXPECT_EQ(lines.back().rect.max, (widgets::Vec2{110, 100}));

  f.project.show_guidelines = false;
  f.project.snap_to_grid = true;
  f.memory.set(slots::draft_guideline_active, true);
  painter = f.paint(false, Point{130, 35.1f}, true);
  lines = painter.of_kind(Kind::line);
  ASSERT_FALSE(lines.empty());
  for (const widgets::Shape& l : lines) EXPECT_FLOAT_EQ(l.rect.min.y, 40.0f);  // world y 10
  const std::vector<widgets::Shape> ends = painter.of_kind(Kind::circle_filled);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].rect.center(), (widgets::Vec2{0, 40}));
  EXPECT_EQ(ends[1].rect.center(), (widgets::Vec2{200, 40}));
}

TEST(FrameOverlaysPaint, StartMarkersAreGreenCrossesOfSixteenPixels) {
  FrameOverlayPlan plan;
  plan.start_markers = {{40, 30}};
  widgets::RecordingPainter painter;
  paint_frame_overlays(painter, plan, true);
  const std::vector<widgets::Shape> lines = painter.of_kind(Kind::line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rect.min, (widgets::Vec2{32, 30}));
  EXPECT_EQ(lines[0].rect.max, (widgets::Vec2{48, 30}));
  EXPECT_EQ(lines[1].rect.min, (widgets::Vec2{40, 22}));
  for (const widgets::Shape& l : lines) {
    EXPECT_EQ(l.color, (Color32{0, 200, 100, 255}));
    EXPECT_FLOAT_EQ(l.width, 2.0f);
  }
}

TEST(FrameOverlaysPaint, GuidelinesAreClippedToWhereTheCanvasAndTheMaterialMeet) {
  FrameFixture f;
  f.project.guidelines().push_back({"g", 10, 0, 10, 50, false});
  canvas::CoordinateTransformer t = one_to_one();
  t.material_rect = {50, 25, 150, 75};  // half the size, then panned right past the canvas edge
  t.offset = {80, 0};
  const FrameOverlayPlan plan = plan_frame_overlays(f.project, f.memory, f.toolpaths, t, std::nullopt, true, false);
  EXPECT_EQ(plan.guideline_clip, (canvas::Rect{130, 25, 200, 75}));
  // The clip is applied while the guidelines are painted, and only then.
  widgets::HeadlessUi ui;
  ui.frame([&](widgets::Region&) { paint_frame_overlays(ui.painter(), plan, true); });
  ASSERT_FALSE(ui.painter().of_kind(Kind::line).empty());
  const ImDrawData* data = ImGui::GetDrawData();
  bool clipped = false;
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
      if (cmd.ElemCount > 0 && cmd.ClipRect.x == 130 && cmd.ClipRect.w == 75) clipped = true;
    }
  }
  EXPECT_TRUE(clipped);
}

TEST(FrameOverlaysPaint, TheReferenceMarkerCrossesAtTheOriginWhenShown) {
  FrameFixture f;
  EXPECT_TRUE(f.paint().shapes().empty());
  f.project.show_reference_point = true;
  const widgets::RecordingPainter painter = f.paint();
  const std::vector<widgets::Shape> lines = painter.of_kind(Kind::line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rect.min, (widgets::Vec2{90, 50}));
  EXPECT_EQ(lines[0].rect.max, (widgets::Vec2{110, 50}));
  EXPECT_EQ(count_colour(painter.shapes(), Color32{255, 0, 0, 255}), 4u);
}

// ---- rulers ------------------------------------------------------------------------

canvas::RulerInputs ruler_inputs() {
  canvas::RulerInputs in;
  in.canvas = {0, 0, 1000, 400};
  in.material = {50, 50, 660, 250};
  in.unit = core_types::units::Unit::Millimeter;
  in.reference_point = core_types::units::ReferencePoint::TopLeft;
  in.material_width = 305;
  in.material_height = 100;
  in.scale_x = 2;
  in.scale_y = 2;
  in.material_center = in.material.center();
  return in;
}

TEST(RulersPaint, LabelsAtSizeNineAndTicksInTheThemesColours) {
  for (const bool dark : {true, false}) {
    widgets::HeadlessUi ui(!dark);
    std::pair<canvas::Rect, canvas::Rect> strips;
    ui.frame([&](widgets::Region&) { strips = draw_rulers(ui.painter(), ruler_inputs(), dark); });
    EXPECT_EQ(strips.first, (canvas::Rect{25, 0, 1000, 25}));
    EXPECT_EQ(strips.second, (canvas::Rect{0, 25, 25, 400}));
    const std::vector<widgets::Shape> texts = ui.painter().of_kind(Kind::text);
    ASSERT_FALSE(texts.empty());
    const Color32 label = dark ? Color32{255, 255, 255, 255} : Color32{26, 26, 27, 255};
    const Color32 tick = dark ? Color32{130, 130, 130, 255} : Color32{102, 102, 102, 255};
    for (const widgets::Shape& t : texts) {
      EXPECT_FLOAT_EQ(t.points, 9.0f);
      EXPECT_EQ(t.color, label);
    }
    for (const widgets::Shape& l : ui.painter().of_kind(Kind::line)) EXPECT_EQ(l.color, tick);
    const std::vector<std::string> words = ui.painter().texts();
    EXPECT_NE(std::find(words.begin(), words.end(), "350"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), "-50"), words.end());
    // No background fill.
    EXPECT_TRUE(ui.painter().of_kind(Kind::rect_filled).empty());
  }
}

}  // namespace canvas_frame_paint_tests
}  // namespace app::canvas_ui
