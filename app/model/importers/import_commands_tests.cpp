#include "app/model/importers/import_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/dxf_import.hpp"
#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/raster_import_job.hpp"
#include "app/model/importers/svg_import.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/project/project.hpp"

namespace import_commands_tests {

using namespace app::importers;
using app::ui_memory::Id;
namespace ps = core::project_store;

// The smallest drawing used here: one LINE from (0, 0) to (10, 0), its start in groups 10 and 20
// and its end in groups 11 and 21.
constexpr std::string_view kOneLine = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n";

// Owns everything one import touches. The services are built from the members above them, so they
// must stay declared last; tests then change the members and the next dispatch sees it.
struct Dispatch {
  ps::Project project;
  app::toolpath_sync::ToolpathStore store;
  app::ui_memory::UiMemory memory;
  DeferredRasterFillInstaller svg_rasters;
  RecordingPdfImporter pdf;
  PictureImportWorkers pictures;
  ImportServices services{project, store, memory, svg_rasters, pdf, pictures, {}};

  explicit Dispatch(bool laser) {
    if (laser) project.machine_type = core_types::machine::MachineType::LaserCutter;
    // Replaces decoding with a ready 4 by 2 picture of eight zero bytes, so picture paths in these
    // tests need not exist on disk.
    pictures.work = [](const std::filesystem::path&, float, float, float, float,
                       const RasterImportProgress&) -> PictureOutcome {
      return prepare_raster_laser_import_from_luma8(GrayImage{4, 2, std::vector<std::uint8_t>(8, 0)}, 100, 100,
                                                    0.92f, 1.0f, 0, 0, nullptr);
    };
  }
  RasterImportHandle job() const {
    // An empty slot reads as a null handle, so null means that no picture job was started.
    return memory.get<RasterImportHandle>(app::slots::raster_image_import_job).value_or(nullptr);
  }
  // Waits for the running job's worker to finish.
  void wait_for_job() {
    const auto handle = job();
    // A failed assertion returns from this helper only; the calling test carries on after it.
    ASSERT_TRUE(handle);
    for (;;) {
      {
        // The lock is held just for the look at the flag and released before the sleep, so that
        // the worker can take it to report its end.
        std::lock_guard lock(handle->mutex);
        if (handle->inner.finished) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// Matching ignores case, and the machine type decides too: a router refuses a.pdf before the PDF
// importer is called, yet a.ai reaches that same importer.
TEST(ImportCommands, ExtensionsGoToTheirImporters) {
  struct Case {
    const char* path;
    bool laser;
    std::string error;  // empty: success
    std::size_t pdf_calls;
    bool job;
  };
  const std::vector<Case> cases = {
      {"a.PDF", true, "", 1, false},
      {"a.pdf", false, "PDF import is not supported.", 0, false},
      {"a.ai", false, "", 1, false},
      {"noextension", true, "Unsupported file type for import.", 0, false},
      {"a.svgz", true, "Unsupported file type for import.", 0, false},
      {"a.bmp", true, "Unsupported file type for import.", 0, false},
      {"a.png", false, "Raster image import is not supported.", 0, false},
      {"a.JPG", true, "", 0, true},
      {"a.webp", true, "", 0, true},
  };
  for (const Case& c : cases) {
    Dispatch d(c.laser);
    // The vector route succeeds at once, so an accepted PDF or AI file makes exactly one recorded
    // call, with no picture or trace tried after it.
    d.pdf.vectors = std::size_t{1};
    const core_types::Status r = dispatch_file_import(d.services, c.path);
    EXPECT_EQ(r.ok() ? std::string() : r.message(), c.error) << c.path;
    EXPECT_EQ(d.pdf.calls.size(), c.pdf_calls) << c.path;
    EXPECT_EQ(d.job() != nullptr, c.job) << c.path;
    // Lets the worker finish before the fixture is destroyed at the end of the pass.
    if (c.job) d.wait_for_job();
  }
}

// Vectors come first, then on a laser the embedded picture, then the trace. When the last route
// brings nothing, the error reported is the one from the vectors, with the hint added.
TEST(ImportCommands, PdfRoutesAreTriedInTurn) {
  struct Case {
    const char* name;
    const char* path;
    bool laser;
    bool image_ok;
    // Zero and none differ: zero is a trace that succeeds but adds no shape, none is a trace that
    // fails. Both must end in the vector error.
    std::optional<std::size_t> traced;  // shapes the trace appends; none: it fails
    std::vector<std::string> calls;
    std::string error;  // empty: success
  };
  const std::vector<Case> cases = {
      {"laser: the embedded picture after the vectors", "a.pdf", true, true, 2,
       {"vectors a.pdf", "image a.pdf"}, ""},
      {"laser: the trace when there is no picture", "logo.pdf", true, false, 2,
       {"vectors logo.pdf", "image logo.pdf", "trace logo.pdf as logo"}, ""},
      {"router: Illustrator files skip the picture", "b.ai", false, true, 1,
       {"vectors b.ai", "trace b.ai as b"}, ""},
      {"a trace of nothing reports the vector error", "b.ai", false, true, 0,
       {"vectors b.ai", "trace b.ai as b"}, "No vectors. (hint)"},
      {"a failed trace reports the vector error", "c.pdf", true, false, std::nullopt,
       {"vectors c.pdf", "image c.pdf", "trace c.pdf as c"}, "No vectors. (hint)"},
  };
  for (const Case& c : cases) {
    Dispatch d(c.laser);
    d.pdf.hint = " (hint)";
    if (c.image_ok) d.pdf.image = std::string("Image 1");
    if (c.traced) {
      const std::size_t n = *c.traced;
      d.pdf.trace = n;
      // The count is captured by value because the callback runs after this block has ended.
      d.pdf.trace_adds = [n](ps::Project& project) {
        for (std::size_t i = 0; i < n; ++i) {
          // Circles of radius 1 at x = 1000, 1001 and so on, far from the origin, so that a
          // missing placement step would show.
          project.drawing().add_circle("t", 1000.0f + static_cast<float>(i), 0, 1, false, 0, 0, project.undo_manager());
        }
      };
    }
    const core_types::Status r = dispatch_file_import(d.services, c.path);
    EXPECT_EQ(r.ok() ? std::string() : r.message(), c.error) << c.name;
    EXPECT_EQ(d.pdf.calls, c.calls) << c.name;
    const std::size_t shapes = d.project.drawing().shapes().size();
    // A row may set up a trace that is never reached: in the first one the picture succeeds, so
    // its two circles must not appear.
    EXPECT_EQ(shapes, c.traced && c.calls.back().starts_with("trace") ? *c.traced : 0u) << c.name;
    if (shapes > 0) {
      // Placed: centred on the material, as one undo step.
      EXPECT_NEAR(d.project.drawing().shapes()[0].bounding_box().min_x, -0.5f * static_cast<float>(shapes - 1) - 1.0f,
                  1e-3)
          << c.name;
      // The trace added its circles one at a time, yet the whole import must undo in one go.
      EXPECT_EQ(d.project.undo_manager().undo_stack.size(), 1u) << c.name;
    }
  }
}

TEST(ImportCommands, ADroppedUpperCaseDxfImportsAsDxf) {
  app::importers::testing::TempFolder folder{"dispatch"};
  Dispatch d(false);
  const core_types::Status r = dispatch_file_import(d.services, folder.write("Part.DXF", kOneLine));
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(d.project.drawing().shapes().size(), 1u);
  // Adding shapes must also raise the toolpath flag in the screen's memory.
  EXPECT_EQ(d.memory.get<bool>(app::slots::toolpaths_updated), true);
}

TEST(ImportCommands, WhatADrawingLeavesOutIsTold) {
  // 257 groups are one more than the 256 levels the notice names. They are all closed before the
  // path, which is therefore a sibling and survives.
  std::string deep;
  for (int i = 0; i < 257; ++i) deep += "<g>";
  for (int i = 0; i < 257; ++i) deep += "</g>";
  // Each file holds one thing to drop and one to keep. In bad.dxf the value nan is the eighth line
  // of text, hence the line in its notice. In arc.svg the arc's numbers exceed what a float can
  // hold, so only the line to (5, 5) before it remains.
  const struct {
    const char* file;
    std::string text;
    std::string notice;
  } rows[] = {
      {"bad.dxf",
       "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n10\nnan\n20\n0\n40\n2\n"
       "0\nLINE\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n",
       "A CIRCLE was left out: its group 10 on line 8 is not a number."},
      {"deep.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\">" + deep +
           "<path d=\"M0 0 L5 5\"/></svg>",
       "An element nested more than 256 levels deep was left out, with all it holds."},
      {"arc.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\">"
       "<path d=\"M0 0 L5 5 A5 8 30 1 0 4e88 5e229\"/></svg>",
       "A path was cut short at an arc too large to work out; the arc and the rest of the path were left out."},
  };
  for (const auto& row : rows) {
    app::importers::testing::TempFolder folder{"dispatch"};
    Dispatch d(false);
    const core_types::Status r = dispatch_file_import(d.services, folder.write(row.file, row.text));
    ASSERT_TRUE(r.ok()) << row.file << ": " << r.message();
    EXPECT_EQ(d.project.drawing().shapes().size(), 1u) << row.file;
    // The whole list is compared, so a stray scaling notice would fail too.
    EXPECT_EQ(d.services.notices, std::vector<std::string>{row.notice}) << row.file;
  }
}

// Compares two ways to the same result: importing unplaced and then moving the stored shapes,
// against the dispatcher's own import. Geometry must match exactly, not nearly.
TEST(ImportCommands, DrawingsAreStoredWherePlacingThemLeavesThemAsOneStep) {
  // Too wide for the material, so that they are shrunk as well as centred.
  struct Row {
    const char* file;
    std::string text;
    std::function<void(ps::Project&, const std::filesystem::path&)> import_unplaced;
  };
  const std::vector<Row> rows{
      {"wide.dxf",
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1200\n21\n300\n"
       "0\nCIRCLE\n10\n100\n20\n50\n40\n25\n0\nENDSEC\n0\nEOF\n",
       [](ps::Project& project, const std::filesystem::path& file) {
         auto batch = read_dxf_file_import_batch(project, file);
         // Returns from the lambda only; a failed read then shows up again in the checks of the
         // row.
         ASSERT_TRUE(batch.ok());
         batch->append_to(project);
       }},
      {"wide.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" height=\"300mm\" viewBox=\"0 0 1200 300\">"
       "<path d=\"M0 0 L1200 300\"/><circle cx=\"100\" cy=\"50\" r=\"25\"/>"
       "<rect x=\"300\" y=\"100\" width=\"200\" height=\"80\" rx=\"20\"/></svg>",
       [](ps::Project& project, const std::filesystem::path& file) {
         RecordingRasterFillInstaller rasters;
         ASSERT_TRUE(import_svg_into_project(project, rasters, file).ok());
       }},
  };
  for (const Row& row : rows) {
    app::importers::testing::TempFolder folder{"dispatch"};
    const std::filesystem::path file = folder.write(row.file, row.text);
    ps::Project expected;
    // Both drawings are 1200 by 300, so the width decides: 0.96 * 600 / 1200 = 0.48, against 1.92
    // for the height. The result is 576 by 144.
    expected.width() = 600;
    expected.height() = 600;
    row.import_unplaced(expected, file);
    const Placement want = place_imported_vectors_at_real_size(expected, 0);
    ASSERT_TRUE(want.scaled_down) << row.file;

    Dispatch d(false);
    d.project.width() = 600;
    d.project.height() = 600;
    const core_types::Status r = dispatch_file_import(d.services, file);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(d.services.notices, std::vector<std::string>{scale_report_message(want.factor)}) << row.file;
    const auto& shapes = d.project.drawing().shapes();
    // Must hold before the loop, which indexes both lists by the same position.
    ASSERT_EQ(shapes.size(), expected.drawing().shapes().size()) << row.file;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      EXPECT_EQ(shapes[i].geometry, expected.drawing().shapes()[i].geometry) << row.file << " " << i;
      EXPECT_EQ(shapes[i].vector_group_id, expected.drawing().shapes()[i].vector_group_id) << row.file << " " << i;
    }
    ASSERT_EQ(d.project.undo_manager().undo_stack.size(), 1u) << row.file;
    // A copy, since the undo below empties the drawing and the redo is compared with what was
    // there.
    const auto placed = shapes;
    ASSERT_TRUE(d.project.drawing().undo_last_action(d.project.undo_manager()));
    EXPECT_TRUE(d.project.drawing().shapes().empty()) << row.file;
    ASSERT_TRUE(d.project.drawing().redo_last_action(d.project.undo_manager()));
    EXPECT_EQ(d.project.drawing().shapes(), placed) << row.file;
  }
}

TEST(ImportCommands, DialogListsAndMessages) {
  EXPECT_EQ(import_list(false).title, "Import \u2014 SVG, DXF, AI");
  EXPECT_EQ(import_list(false).filter_name, "Allowed: SVG, DXF, AI");
  EXPECT_EQ(import_list(true).title, "Import \u2014 SVG, DXF, PDF, AI, PNG, JPEG, TIFF, WebP, GIF");
  EXPECT_EQ(unsupported_choice_message(false),
            "That file type is not supported. Choose a file with one of these extensions: svg, dxf, ai");
  struct Case {
    float factor;
    const char* percent;
  };
  // Halves round up, so 12.5 becomes 13, and the percentage never drops below 1: 0.004 would round
  // to 0 but is shown as 1.
  for (const Case c : {Case{0.004f, "1"}, Case{0.5f, "50"}, Case{0.125f, "13"}, Case{0.0f, "1"}}) {
    EXPECT_EQ(scale_report_message(c.factor), std::string("The artwork is larger than the material, so it was scaled to ") +
                                                  c.percent + "% to fit. Resize it if you need it at full size.")
        << c.factor;
  }
}

// The scale notice comes before the sentences about what was left out.
TEST(ImportCommands, ThePdfVectorRoutesPlacementAndWhatItLeftOutAreReported) {
  const std::string left_out = "A form nested more than 8 levels deep was left out, with all it holds.";
  struct Case {
    Placement placement;
    std::vector<std::string> left_out;
    bool vectors;  // whether the route succeeds (else the trace does)
    std::vector<std::string> notices;
  };
  const std::vector<Case> cases = {
      {Placement{}, {}, true, {}},
      {Placement{true, 0.5f}, {}, true, {scale_report_message(0.5f)}},
      {Placement{true, 0.5f}, {left_out}, true, {scale_report_message(0.5f), left_out}},
      // A route that failed tells nothing of its own.
      {Placement{}, {left_out}, false, {}},
  };
  for (const Case& c : cases) {
    Dispatch d(true);
    if (c.vectors) d.pdf.vectors = std::size_t{1};
    else d.pdf.trace = std::size_t{1};
    // A trace that adds nothing counts as a failure, so this one adds a circle. It is small enough
    // to fit unscaled and so brings no notice of its own.
    d.pdf.trace_adds = [](ps::Project& project) {
      project.drawing().add_circle("traced", 0, 0, 1, false, 0, 0, project.undo_manager());
    };
    d.pdf.placement = c.placement;
    d.pdf.vectors_left_out = c.left_out;
    ASSERT_TRUE(dispatch_file_import(d.services, "a.pdf").ok());
    EXPECT_EQ(d.services.notices, c.notices) << c.placement.factor << " " << c.left_out.size() << " " << c.vectors;
  }
}

TEST(ImportCommands, APictureJobEndsInAnImageToolpath) {
  Dispatch d(true);
  ASSERT_TRUE(dispatch_file_import(d.services, "photo.png").ok());
  EXPECT_EQ(d.memory.get<bool>(app::slots::raster_image_import_modal_open), true);

  // A second picture while the first runs is refused with a notice.
  ASSERT_TRUE(dispatch_file_import(d.services, "other.gif").ok());
  EXPECT_EQ(d.services.notices,
            std::vector<std::string>{"Another image import is still in progress. Wait for it to finish."});

  d.wait_for_job();
  // The handle is kept so that the same job can be offered for installing twice.
  const auto job = d.job();
  // No value means there is no error message to show.
  EXPECT_EQ(install_finished_picture(d.services, job), std::nullopt);
  ASSERT_EQ(d.project.drawing().shapes().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::RasterImage>(d.project.drawing().shapes()[0].geometry));
  EXPECT_TRUE(d.store.toolpaths.contains("Image 1"));
  // Taken once.
  EXPECT_EQ(install_finished_picture(d.services, job), std::nullopt);
  EXPECT_EQ(d.project.drawing().shapes().size(), 1u);
}

TEST(ImportCommands, AFailedOrUnstartedJobGivesItsMessage) {
  Dispatch d(true);
  // Puts the real decoder back, so the absent file fails inside the job. Dispatch itself still
  // succeeds, and the message appears only on installing.
  d.pictures.work = decode_and_prepare_picture;
  ASSERT_TRUE(dispatch_file_import(d.services, "/nonexistent/photo.png").ok());
  d.wait_for_job();
  EXPECT_EQ(install_finished_picture(d.services, d.job()), "Failed to decode image: No such file or directory");

  Dispatch u(true);
  // Throws the error a std::thread constructor gives when the system cannot start another thread.
  u.pictures.spawn = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  ASSERT_TRUE(dispatch_file_import(u.services, "photo.png").ok());
  const auto job = u.job();
  ASSERT_TRUE(job);
  // The job must already be marked finished when dispatch returns, as no worker exists to do it
  // later. For the same reason it is read here without waiting or locking.
  EXPECT_TRUE(job->inner.finished);
  EXPECT_EQ(install_finished_picture(u.services, job), "The image import could not be started.");
}

}  // namespace import_commands_tests
