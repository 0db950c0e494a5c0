/*
 * Runs the tracing dialog's logic without a window. A picture and a placement become a
 * TraceDialog, whose settings drive a preview and a full trace; the outlines found are mapped
 * through the placement and added to the project as shapes. Some tests call one stage directly
 * with hand-made outlines, while the frame tests push a TraceSession through step_trace_session
 * until its jobs deliver. The last group checks which stored picture is chosen for an image on the
 * sheet, and in what pixel order it arrives.
 */
#include "app/model/trace_dialog/trace_dialog.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/model/testing/held_work.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"

namespace trace_dialog_tests {

using namespace app::trace_dialog;
namespace ps = core::project_store;

// A picture of one grey level. The width is widened to size_t before the multiplication, so the
// pixel count is not computed in 32 bits.
TraceImage flat(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  return TraceImage{std::vector<std::uint8_t>(std::size_t{w} * h, v), w, h};
}

TEST(TraceDialogOpening, FitsPlacesAndFillsTheWidthField) {
  ps::Project project;
  project.reference_point = core_types::units::ReferencePoint::BottomLeft;
  project.width() = 600;
  project.height() = 300;
  // Picture and sheet are both 2:1, so the same factor applies on either axis: 480 / 600 = 240 /
  // 300 = 0.8. The two centre checks put the picture in the middle of the sheet, at (300, 150).
  const Placement placement = placement_from_file(project, 5000, 2500);
  EXPECT_FLOAT_EQ(placement.width, 480.0f);
  EXPECT_FLOAT_EQ(placement.height, 240.0f);
  EXPECT_FLOAT_EQ(placement.min_x + placement.width / 2, 300.0f);
  EXPECT_FLOAT_EQ(placement.min_y + placement.height / 2, 150.0f);

  const TraceDialog d = open_trace_dialog(flat(5000, 2500, 0), placement, "Logo trace", true, 3);
  // The dialog holds two reduced copies. The full trace works on 2000 × 1000, which is 0.4 of the
  // 5000 × 2500 input, and the preview on 480 × 240. Pixel coordinates of a full outline therefore
  // refer to the 2000-wide copy, not to the file.
  EXPECT_EQ(d.full_image->width, 2000u);
  EXPECT_EQ(d.full_image->height, 1000u);
  EXPECT_EQ(d.preview_image->width, 480u);
  EXPECT_EQ(d.preview_image->height, 240u);
  EXPECT_EQ(d.width_text, "480.000");
  EXPECT_EQ(d.settings, (TraceSettings{4, 129, false, true}));  // uniform: 128 + 1
  // The last argument is the number of decimals in the width field: 3 gave "480.000" above, 4
  // gives "480.0000".
  EXPECT_EQ(open_trace_dialog(flat(10, 10, 0), placement, "x", true, 4).width_text, "480.0000");

  // Speckle 4 on the full picture is 1 on the 480-wide preview; the full
  // trace keeps 4.
  EXPECT_EQ(preview_settings(d).speckle, 1u);
  EXPECT_EQ(d.settings.speckle, 4u);
}

TEST(TraceDialogOpening, AutomaticThresholdByOtsu) {
  TraceImage half = flat(4, 2, 0);
  // Indexes 4 to 7 are the second row of the 4 × 2 picture, so exactly half of the pixels become
  // white.
  for (std::size_t i = 4; i < 8; ++i) half.pixels[i] = 255;
  struct Case {
    const char* name;
    TraceImage picture;
    int expected;
  };
  // Pixels strictly below the threshold count as dark, so the expected value lies one above the
  // brightest level of the dark group. With 10, 10, 10, 200, 200, 250 the dark group is the three
  // tens, which gives 11. A uniform picture has no two groups to separate and gets 129 whatever
  // its level; an empty one gets 128.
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
  // Ten shapes already on the sheet make the indices of the traced ones start at 10, so a result
  // counted from zero would be noticed.
  for (int i = 0; i < 10; ++i) project.drawing().add_circle("c", 0, 0, 1, false, 0, 0, project.undo_manager());
  // The fields are min_x, min_y, width, height and rotation. The 2000 × 1000 picture covers 200 ×
  // 100 units, so ten pixels make one unit.
  Placement placement{100, 50, 200, 100, 0};
  TraceDialog d = open_trace_dialog(flat(2000, 1000, 0), placement, "Photo trace", false, 3);
  const Outline square = {{0, 0}, {1000, 0}, {1000, 500}, {0, 500}};
  // Each outline becomes a shape of its own even when the three are identical, and the returned
  // indices are those of the new shapes in the drawing.
  const std::vector<std::size_t> selected = add_full_trace(project, d, {square, square, square});
  EXPECT_EQ(selected, (std::vector<std::size_t>{10, 11, 12}));
  const auto& poly = std::get<core::drawing::Polyline>(project.drawing().shapes()[10].geometry);
  // Pixel (0, 0) is the top-left corner: (100, 150); (1000, 500) the centre.
  EXPECT_EQ(poly.points[0], (core::drawing::Point{100, 150}));
  EXPECT_EQ(poly.points[2], (core::drawing::Point{200, 100}));
  // The outline lists four corners without repeating the first; the polyline closes itself by
  // ending on its starting point.
  EXPECT_EQ(poly.points.back(), poly.points.front());
}

TEST(TraceDialogTrace, ATurnedPlacementTurnsTheOutlines) {
  TraceDialog d = open_trace_dialog(flat(2000, 1000, 0), Placement{100, 50, 200, 100, 90}, "t", false, 3);
  // The turn is anticlockwise about the placement's centre (200, 100). Unturned, pixel (0, 0) lies
  // at (100, 150), an offset of (-100, 50); a quarter turn makes that (-50, -100), hence (150, 0).
  // The tolerance allows for rounding in the rotation.
  const std::vector<Outline> mapped = map_full_outlines(d, {{{0, 0}, {1000, 500}, {2000, 0}}});
  EXPECT_NEAR(mapped[0][0].x, 150.0f, 1e-3);
  EXPECT_NEAR(mapped[0][0].y, 0.0f, 1e-3);
  EXPECT_NEAR(mapped[0][1].x, 200.0f, 1e-3);  // the centre stays
  EXPECT_NEAR(mapped[0][1].y, 100.0f, 1e-3);
}

TEST(TraceDialogTrace, NothingUsableKeepsTheWindowWithAMessage) {
  ps::Project project;
  TraceDialog d = open_trace_dialog(flat(20, 10, 0), Placement{0, 0, 20, 10, 0}, "t", false, 3);
  // Two points enclose no area, so no shape is added and the returned selection is empty. The
  // dialog then carries a string in its result where a successful preview carries outlines.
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
  // The whole text has to be a finite number above zero. "inf" and "nan" are listed because common
  // number parsers accept them, and "12abc" because a parser that stops at the first bad character
  // would read 12.
  for (const char* ignored : {"", "word", "0", "-5", "inf", "nan", "12abc"}) {
    EXPECT_FALSE(apply_width_text(d, ignored)) << ignored;
    EXPECT_FLOAT_EQ(d.placement.width, 480.0f) << ignored;
  }
  // Blanks around the number are accepted. The height follows the old proportion, 50 × 240 / 480 =
  // 25, and the centre stays at (60 + 240, 30 + 120) = (300, 150), so min_x and min_y move.
  EXPECT_TRUE(apply_width_text(d, " 50 "));
  EXPECT_FLOAT_EQ(d.placement.width, 50.0f);
  EXPECT_FLOAT_EQ(d.placement.height, 25.0f);
  EXPECT_FLOAT_EQ(d.placement.min_x + 25.0f, 300.0f);
  EXPECT_FLOAT_EQ(d.placement.min_y + 12.5f, 150.0f);
}

// The speckle is set in pixels of the full picture, not of the preview the
// window shows, so the hover text names the full size.
TEST(TraceDialogWindow, SpeckleHoverTextNamesTheFullPictureSize) {
  const TraceDialog d = open_trace_dialog(flat(5000, 2500, 0), Placement{0, 0, 480, 240, 0}, "t", true, 3);
  // The size named is that of the reduced copy the full trace uses, not the 5000 × 2500 handed in.
  EXPECT_EQ(speckle_hover_text(d),
            "Spots smaller than this are left out (the picture is traced at 2000 \u00d7 1000 px).");
}

// The field applies what it reads when it was edited or when the focus
// leaves it (text typed in a frame that did not apply it still counts);
// a frame with neither leaves the placement alone, and text that is no
// width stays in the field without effect.
TEST(TraceDialogWindow, WidthFieldAppliesOnEditOrWhenTheFocusLeaves) {
  struct Case {
    const char* name;
    const char* text;
    bool edited;
    bool lost_focus;
    bool applied;
    float width;
  };
  for (const Case c : {Case{"edited", "50", true, false, true, 50.0f},
                       Case{"focus left", "50", false, true, true, 50.0f},
                       Case{"edited as the focus left", "50", true, true, true, 50.0f},
                       Case{"idle frame", "50", false, false, false, 480.0f},
                       Case{"a word when the focus left", "wide", false, true, false, 480.0f},
                       Case{"zero typed", "0", true, false, false, 480.0f}}) {
    // A new dialog for each case keeps a width applied by one case from becoming the starting
    // width of the next.
    TraceDialog d = open_trace_dialog(flat(20, 10, 0), Placement{60, 30, 480, 240, 0}, "t", true, 3);
    EXPECT_EQ(commit_width_field(d, c.text, c.edited, c.lost_focus), c.applied) << c.name;
    EXPECT_FLOAT_EQ(d.placement.width, c.width) << c.name;
    // Holds for applied and refused widths alike: the start is centred on 60 + 480 / 2 = 300, and
    // an accepted width grows or shrinks about that point.
    EXPECT_FLOAT_EQ(d.placement.min_x + d.placement.width / 2, 300.0f) << c.name;
    // The text is kept whenever the field was read, even if it was refused, so "wide" stays
    // visible while the width remains 480. Only the idle frame leaves the earlier text in place.
    EXPECT_EQ(d.width_text, c.edited || c.lost_focus ? c.text : "480.000") << c.name;
  }
}

TEST(TraceDialogFrames, PreviewThenTraceThenClose) {
  ps::Project project;
  for (int i = 0; i < 10; ++i) project.drawing().add_circle("c", 0, 0, 1, false, 0, 0, project.undo_manager());
  TraceImage picture = flat(200, 100, 255);
  // Paints a black box over columns 50 to 149 and rows 25 to 74 of a white picture. It touches no
  // edge, so the preview should find exactly one outline.
  for (std::uint32_t y = 25; y < 75; ++y)
    for (std::uint32_t x = 50; x < 150; ++x) picture.pixels[std::size_t{y} * 200 + x] = 0;
  TraceSession session{open_trace_dialog(picture, Placement{0, 0, 200, 100, 0}, "Box trace", false, 3), {}, {}};

  // The first frame starts a preview; frames go on until its outline shows.
  FrameOutcome frame = step_trace_session(session, project, {});
  // The result comes from a job and not from user input, so the frame has to ask for another one;
  // otherwise nothing would prompt the window to pick the outline up.
  EXPECT_TRUE(frame.repaint_soon);
  ASSERT_TRUE(session.preview_job);
  EXPECT_EQ(session.preview_job->settings().speckle, 4u);  // the picture is no larger than the preview
  // Steps the session as a window would, once per frame. The short sleep leaves the job time to
  // work between two steps.
  while (!session.dialog.result) {
    frame = step_trace_session(session, project, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(std::holds_alternative<std::vector<Outline>>(*session.dialog.result));
  EXPECT_EQ(std::get<std::vector<Outline>>(*session.dialog.result).size(), 1u);

  // "Trace" starts the full trace; Escape and Cancel are ignored while it runs.
  frame = step_trace_session(session, project, {false, true, false});
  // A small picture may be traced within this very step, so the session either still has its job
  // or has already closed.
  ASSERT_TRUE(session.trace_job || frame.close);
  while (!frame.close) {
    // Escape and Cancel are pressed in every frame until the window closes. If either were obeyed,
    // the loop would end without the new shape, and the selection check below would fail.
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
  // No full trace was started, so Escape is obeyed even in the first frame.
  EXPECT_TRUE(step_trace_session(session, project, {true, false, false}).close);
}

TEST(TraceDialogFrames, ClosingDoesNotWaitForARunningTrace) {
  app::kept_threads::ThreadKeeper keeper;
  std::promise<void> open;
  // A shared future can be waited on through a const reference and by several holders, so the
  // tracer can block on it while the test keeps the promise that opens it.
  const std::shared_future<void> gate = open.get_future().share();
  std::promise<void> started;
  std::atomic<bool> saw_cancel{false};
  // Reports that it has started, then blocks until the gate opens. The cancel flag is read only
  // after that, so a true value shows that the request arrived while the trace was being held.
  const TraceJob::Tracer held = [&](const TraceImage&, const TraceSettings&, const std::atomic<bool>& cancel) {
    started.set_value();
    gate.wait();
    saw_cancel = cancel.load();
    return TraceJob::Result(std::vector<Outline>{});
  };
  TraceSession session{open_trace_dialog(flat(50, 50, 0), Placement{0, 0, 50, 50, 0}, "t", false, 3), {}, {}};
  // The job is built by hand so that it runs the held tracer and gives its thread to this test's
  // keeper.
  session.trace_job = std::make_unique<TraceJob>(session.dialog.full_image, session.dialog.settings, held, keeper);
  // Without this wait the job could be dropped before the tracer had begun, and the test would say
  // nothing about a running trace.
  started.get_future().wait();  // the trace is mid-way

  // Dropping the job must return while the tracer is still blocked. The promise is handed over as
  // well, because the tracer can go on only once the gate opens.
  EXPECT_TRUE(app::model_testing::lets_go_without_waiting([&] { session.trace_job.reset(); }, open))
      << "closing waited for the trace";
  EXPECT_EQ(keeper.held(), 1u) << "the trace's thread is kept until it ends";
  // The tracer refers to locals of this test, so its thread has to end before they go out of
  // scope. Joining also ensures that saw_cancel has been written before it is read.
  keeper.join_all();
  EXPECT_TRUE(saw_cancel.load()) << "the trace was told to stop";
}

TEST(TraceDialogPreviewTexture, DarkWhereTheTraceFindsShapes) {
  // The levels 99 and 100 sit on either side of the threshold 100 and show that the comparison is
  // strict: a pixel equal to the threshold is light.
  const TraceImage picture{{0, 99, 100, 255}, 4, 1};
  struct Case {
    const char* name;
    std::uint8_t threshold;
    bool invert;
    std::vector<std::uint8_t> greys;
  };
  // Grey 70 stands for dark and 245 for light. At threshold 255 a white pixel still counts as
  // light, since 255 is not below 255.
  const std::vector<Case> cases = {
      {"below the threshold is dark", 100, false, {70, 70, 245, 245}},
      {"inverted: the light parts are dark", 100, true, {245, 245, 70, 70}},
      {"threshold 1 keeps only black", 1, false, {70, 245, 245, 245}},
      {"threshold 255 takes all but white", 255, false, {70, 70, 70, 245}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> rgba = two_tone_rgba(picture, c.threshold, c.invert);
    // Four pixels of four channels make 16 bytes. The check stops the test on a wrong size,
    // because the loop below indexes all of them.
    ASSERT_EQ(rgba.size(), 16u) << c.name;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(rgba[4 * i], c.greys[i]) << c.name << " pixel " << i;
      EXPECT_EQ(rgba[4 * i + 1], c.greys[i]) << c.name << " pixel " << i;
      EXPECT_EQ(rgba[4 * i + 2], c.greys[i]) << c.name << " pixel " << i;
      EXPECT_EQ(rgba[4 * i + 3], 255) << c.name << " pixel " << i;
    }
  }
}

TEST(TraceDialogPreviewTexture, RedrawnOnlyForAnotherThresholdOrInvert) {
  TraceDialog d = open_trace_dialog(flat(8, 8, 0), Placement{0, 0, 8, 8, 0}, "t", false, 3);
  const std::optional<PreviewTextureKey> first = stale_preview_texture(d);
  ASSERT_TRUE(first) << "a new window has no texture yet";
  EXPECT_EQ(first->threshold, d.settings.threshold);
  // The function only reports which key needs drawing. Storing that key in the dialog is what
  // marks the texture as current, so whoever draws it must do this, or every frame would draw it
  // again.
  d.preview_texture = first;
  EXPECT_FALSE(stale_preview_texture(d));
  d.settings.speckle = 30;
  d.settings.smooth = false;
  EXPECT_FALSE(stale_preview_texture(d)) << "speckle and smoothing do not change the picture";
  d.settings.threshold = static_cast<std::uint8_t>(first->threshold + 1);
  EXPECT_EQ(stale_preview_texture(d), (PreviewTextureKey{d.settings.threshold, false}));
  // The threshold goes back to the drawn value, so that inverting is the only difference left.
  d.settings.threshold = first->threshold;
  d.settings.invert = true;
  EXPECT_EQ(stale_preview_texture(d), (PreviewTextureKey{first->threshold, true}));
}

// A sheet of a circle (0) and a 40 × 20 raster image (1) at (5, 6) whose
// picture, 3 × 2 pixels, is stored bottom row first.
struct CanvasImageSheet {
  ps::Project project;
  app::toolpath_sync::ToolpathStore store;
  const std::vector<std::uint8_t> bottom_up{1, 2, 3, 4, 5, 6};

  explicit CanvasImageSheet(std::uint8_t quarter_turns = 0, bool mirrored = false) {
    // Both additions are recorded in an undo manager that ends with the constructor, not in the
    // project's own.
    core::undo_manager::UndoManager scratch;
    project.drawing().add_shape(core::drawing::Shape("Ring", 0, core::drawing::Circle{0, 0, 5}), scratch);
    core::drawing::RasterImage image;
    image.min_x = 5;
    image.min_y = 6;
    image.width = 40;
    image.height = 20;
    // The free angle travels on in the placement, whereas quarter turns and mirroring change the
    // order of the pixels themselves.
    image.rotation = 30;
    image.quarter_turns = quarter_turns;
    image.mirrored = mirrored;
    project.drawing().add_shape(core::drawing::Shape("Photo", 0, image), scratch);
  }
  app::toolpath_model::Toolpath& store_toolpath(const std::string& name, std::vector<std::uint64_t> indices) {
    // Indexing creates the toolpath if the name is new. The reference returned lets a test attach
    // a picture to it in the same statement.
    app::toolpath_model::Toolpath& t = store.toolpaths.edit()[name];
    t.shape_indices = std::move(indices);
    return t;
  }
};

TEST(TraceDialogCanvasImage, TakesTheStoredPictureTopRowFirst) {
  CanvasImageSheet sheet;
  EXPECT_FALSE(canvas_image_picture(sheet.project, sheet.store, 1)) << "no toolpath holds the picture";
  sheet.store_toolpath("Line", {1});  // cuts the image but stores nothing
  sheet.store_toolpath("Image", {0, 1}).laser_raster_preview = ps::PersistedLaserLuma(3, 2, sheet.bottom_up);
  const std::optional<CanvasPicture> preview = canvas_image_picture(sheet.project, sheet.store, 1);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->picture.width, 3u);
  EXPECT_EQ(preview->picture.height, 2u);
  // Only the order of the rows is reversed: the stored rows 1 2 3 and 4 5 6 come out as 4 5 6 and
  // 1 2 3, each still read from left to right.
  EXPECT_EQ(preview->picture.pixels, (std::vector<std::uint8_t>{4, 5, 6, 1, 2, 3}));
  EXPECT_EQ(preview->name, "Photo trace");
  EXPECT_FLOAT_EQ(preview->placement.min_x, 5.0f);
  EXPECT_FLOAT_EQ(preview->placement.min_y, 6.0f);
  EXPECT_FLOAT_EQ(preview->placement.width, 40.0f);
  EXPECT_FLOAT_EQ(preview->placement.height, 20.0f);
  EXPECT_FLOAT_EQ(preview->placement.rotation, 30.0f);

  // The full image wins over the preview of the same toolpath.
  sheet.store.toolpaths.edit()["Image"].laser_raster_image = ps::PersistedLaserLuma(1, 2, {7, 8});
  const std::optional<CanvasPicture> full = canvas_image_picture(sheet.project, sheet.store, 1);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->picture.pixels, (std::vector<std::uint8_t>{8, 7}));

  // Not an image, or past the shapes: nothing opens.
  EXPECT_FALSE(canvas_image_picture(sheet.project, sheet.store, 0));
  EXPECT_FALSE(canvas_image_picture(sheet.project, sheet.store, 2));
}

TEST(TraceDialogCanvasImage, FallsBackOnTheProjectsStoredToolpaths) {
  CanvasImageSheet sheet;
  // This toolpath does hold a picture, but for shape 3. It must not be taken for shape 1, so the
  // search has to go on to the project's own toolpaths.
  sheet.store_toolpath("Other image", {3}).laser_raster_image = ps::PersistedLaserLuma(1, 1, {9});
  ps::Toolpath stored;
  stored.shape_indices = {1};
  stored.laser_raster_preview = ps::PersistedLaserLuma(3, 2, sheet.bottom_up);
  sheet.project.toolpaths()["Image"] = stored;
  const std::optional<CanvasPicture> picture = canvas_image_picture(sheet.project, sheet.store, 1);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->picture.pixels, (std::vector<std::uint8_t>{4, 5, 6, 1, 2, 3}));
}

// The picture shows 4 5 6 over 1 2 3; as placed it is mirrored first and
// then turned a quarter anticlockwise per step.
TEST(TraceDialogCanvasImage, AMirroredOrTurnedImageIsTracedAsPlaced) {
  struct Case {
    const char* name;
    std::uint8_t quarter_turns;
    bool mirrored;
    std::uint32_t width;
    std::vector<std::uint8_t> top_down;
  };
  // Quarter turns count modulo four, so 4 equals none and 5 equals one. Turning 4 5 6 over 1 2 3
  // anticlockwise makes the right column the top row: 6 3, 5 2, 4 1. Mirroring first gives 6 5 4
  // over 3 2 1, which turns into 4 1, 5 2, 6 3; the opposite order would give 3 6, 2 5, 1 4.
  const std::vector<Case> cases = {
      {"as stored", 4, false, 3, {4, 5, 6, 1, 2, 3}},
      {"mirrored", 0, true, 3, {6, 5, 4, 3, 2, 1}},
      {"one quarter turn", 1, false, 2, {6, 3, 5, 2, 4, 1}},
      {"five quarter turns", 5, false, 2, {6, 3, 5, 2, 4, 1}},
      {"half a turn", 2, false, 3, {3, 2, 1, 6, 5, 4}},
      {"mirrored, then a quarter turn", 1, true, 2, {4, 1, 5, 2, 6, 3}},
  };
  for (const Case& c : cases) {
    CanvasImageSheet sheet(c.quarter_turns, c.mirrored);
    sheet.store_toolpath("Image", {1}).laser_raster_image = ps::PersistedLaserLuma(3, 2, sheet.bottom_up);
    const std::optional<CanvasPicture> picture = canvas_image_picture(sheet.project, sheet.store, 1);
    ASSERT_TRUE(picture) << c.name;
    EXPECT_EQ(picture->picture.width, c.width) << c.name;
    // Turning moves the six pixels without adding or losing any, so a width of 2 implies a height
    // of 3.
    EXPECT_EQ(picture->picture.height, 6u / c.width) << c.name;
    EXPECT_EQ(picture->picture.pixels, c.top_down) << c.name;
  }
}

}  // namespace trace_dialog_tests
