#include "app/model/trace_dialog/trace_dialog.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/document/project/project.hpp"

namespace trace_dialog_tests {

using namespace app::trace_dialog;
namespace ps = core::project_store;

TraceImage flat(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  return TraceImage{std::vector<std::uint8_t>(std::size_t{w} * h, v), w, h};
}

TEST(TraceDialogOpening, FitsPlacesAndFillsTheWidthField) {
  ps::Project project;
  project.reference_point = core_types::units::ReferencePoint::BottomLeft;
  project.width() = 600;
  project.height() = 300;
  const Placement placement = placement_from_file(project, 5000, 2500);
  EXPECT_FLOAT_EQ(placement.width, 480.0f);
  EXPECT_FLOAT_EQ(placement.height, 240.0f);
  EXPECT_FLOAT_EQ(placement.min_x + placement.width / 2, 300.0f);
  EXPECT_FLOAT_EQ(placement.min_y + placement.height / 2, 150.0f);

  const TraceDialog d = open_trace_dialog(flat(5000, 2500, 0), placement, "Logo trace", true, 3);
  EXPECT_EQ(d.full_image->width, 2000u);
  EXPECT_EQ(d.full_image->height, 1000u);
  EXPECT_EQ(d.preview_image->width, 480u);
  EXPECT_EQ(d.preview_image->height, 240u);
  EXPECT_EQ(d.width_text, "480.000");
  EXPECT_EQ(d.settings, (TraceSettings{4, 129, false, true}));  // uniform: 128 + 1
  EXPECT_EQ(open_trace_dialog(flat(10, 10, 0), placement, "x", true, 4).width_text, "480.0000");

  // Speckle 4 on the full picture is 1 on the 480-wide preview; the full
  // trace keeps 4.
  EXPECT_EQ(preview_settings(d).speckle, 1u);
  EXPECT_EQ(d.settings.speckle, 4u);
}

TEST(TraceDialogOpening, AutomaticThresholdByOtsu) {
  TraceImage half = flat(4, 2, 0);
  for (std::size_t i = 4; i < 8; ++i) half.pixels[i] = 255;
  struct Case {
    const char* name;
    TraceImage picture;
    int expected;
  };
  const std::vector<Case> cases = {
      {"half 0, half 255", half, 1},
      {"uniform", flat(3, 3, 128), 129},
      {"uniform white", flat(3, 3, 255), 129},
      {"empty", TraceImage{}, 128},
      {"three levels", TraceImage{{10, 10, 10, 200, 200, 250}, 6, 1}, 11},
  };
  for (const Case& c : cases) EXPECT_EQ(automatic_threshold(c.picture), c.expected) << c.name;
}

TEST(TraceDialogTrace, OutlinesLandOnTheSheetAndAreSelected) {
  ps::Project project;
  for (int i = 0; i < 10; ++i) project.drawing().add_circle("c", 0, 0, 1, false, 0, 0, project.undo_manager());
  Placement placement{100, 50, 200, 100, 0};
  TraceDialog d = open_trace_dialog(flat(2000, 1000, 0), placement, "Photo trace", false, 3);
  const Outline square = {{0, 0}, {1000, 0}, {1000, 500}, {0, 500}};
  const std::vector<std::size_t> selected = add_full_trace(project, d, {square, square, square});
  EXPECT_EQ(selected, (std::vector<std::size_t>{10, 11, 12}));
  const auto& poly = std::get<core::drawing::Polyline>(project.drawing().shapes()[10].geometry);
  // Pixel (0, 0) is the top-left corner: (100, 150); (1000, 500) the centre.
  EXPECT_EQ(poly.points[0], (core::drawing::Point{100, 150}));
  EXPECT_EQ(poly.points[2], (core::drawing::Point{200, 100}));
  EXPECT_EQ(poly.points.back(), poly.points.front());
}

TEST(TraceDialogTrace, ATurnedPlacementTurnsTheOutlines) {
  TraceDialog d = open_trace_dialog(flat(2000, 1000, 0), Placement{100, 50, 200, 100, 90}, "t", false, 3);
  const std::vector<Outline> mapped = map_full_outlines(d, {{{0, 0}, {1000, 500}, {2000, 0}}});
  EXPECT_NEAR(mapped[0][0].x, 150.0f, 1e-3);
  EXPECT_NEAR(mapped[0][0].y, 0.0f, 1e-3);
  EXPECT_NEAR(mapped[0][1].x, 200.0f, 1e-3);  // the centre stays
  EXPECT_NEAR(mapped[0][1].y, 100.0f, 1e-3);
}

TEST(TraceDialogTrace, NothingUsableKeepsTheWindowWithAMessage) {
  ps::Project project;
  TraceDialog d = open_trace_dialog(flat(20, 10, 0), Placement{0, 0, 20, 10, 0}, "t", false, 3);
  EXPECT_TRUE(add_full_trace(project, d, {{{0, 0}, {1, 1}}}).empty());
  ASSERT_TRUE(d.result.has_value());
  EXPECT_EQ(std::get<std::string>(*d.result), "Nothing to trace with these settings.");
  EXPECT_TRUE(project.drawing().shapes().empty());
}

TEST(TraceDialogWindow, EscapeAndTheWidthField) {
  EXPECT_TRUE(escape_closes(true, false));
  EXPECT_FALSE(escape_closes(true, true));
  EXPECT_FALSE(escape_closes(false, false));

  TraceDialog d = open_trace_dialog(flat(20, 10, 0), Placement{60, 30, 480, 240, 0}, "t", true, 3);
  for (const char* ignored : {"", "word", "0", "-5", "inf", "nan", "12abc"}) {
    EXPECT_FALSE(apply_width_text(d, ignored)) << ignored;
    EXPECT_FLOAT_EQ(d.placement.width, 480.0f) << ignored;
  }
  EXPECT_TRUE(apply_width_text(d, " 50 "));
  EXPECT_FLOAT_EQ(d.placement.width, 50.0f);
  EXPECT_FLOAT_EQ(d.placement.height, 25.0f);
  EXPECT_FLOAT_EQ(d.placement.min_x + 25.0f, 300.0f);
  EXPECT_FLOAT_EQ(d.placement.min_y + 12.5f, 150.0f);
}

TEST(TraceDialogFrames, PreviewThenTraceThenClose) {
  ps::Project project;
  for (int i = 0; i < 10; ++i) project.drawing().add_circle("c", 0, 0, 1, false, 0, 0, project.undo_manager());
  TraceImage picture = flat(200, 100, 255);
  for (std::uint32_t y = 25; y < 75; ++y)
    for (std::uint32_t x = 50; x < 150; ++x) picture.pixels[std::size_t{y} * 200 + x] = 0;
  TraceSession session{open_trace_dialog(picture, Placement{0, 0, 200, 100, 0}, "Box trace", false, 3), {}, {}};

  // The first frame starts a preview; frames go on until its outline shows.
  FrameOutcome frame = step_trace_session(session, project, {});
  EXPECT_TRUE(frame.repaint_soon);
  ASSERT_TRUE(session.preview_job);
  EXPECT_EQ(session.preview_job->settings().speckle, 4u);  // the picture is no larger than the preview
  while (!session.dialog.result) {
    frame = step_trace_session(session, project, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(std::holds_alternative<std::vector<Outline>>(*session.dialog.result));
  EXPECT_EQ(std::get<std::vector<Outline>>(*session.dialog.result).size(), 1u);

  // "Trace" starts the full trace; Escape and Cancel are ignored while it runs.
  frame = step_trace_session(session, project, {false, true, false});
  ASSERT_TRUE(session.trace_job || frame.close);
  while (!frame.close) {
    frame = step_trace_session(session, project, {true, false, true});
    if (!frame.close) {
      EXPECT_TRUE(session.trace_job) << "closed only by the finished trace";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_EQ(frame.new_selection, (std::vector<std::size_t>{10}));
  EXPECT_EQ(project.drawing().shapes().size(), 11u);
  EXPECT_EQ(project.drawing().shapes()[10].name, "Box trace");
}

TEST(TraceDialogFrames, EscapeClosesWhileOnlyAPreviewRuns) {
  ps::Project project;
  TraceSession session{open_trace_dialog(flat(50, 50, 0), Placement{0, 0, 50, 50, 0}, "t", false, 3), {}, {}};
  EXPECT_TRUE(step_trace_session(session, project, {true, false, false}).close);
}

}  // namespace trace_dialog_tests
