/*
 * Drives drops through the queue into a recording importer and scripted dialogs, without a window
 * or real files. A Frame keeps one interface memory across its calls, so a test can play several
 * frames in a row: files dragged over, a drop, then the application frame that consumes the queue.
 * The checks look at the requests to the window, the paths that reached the importer, the hover
 * flag and the dialogs shown.
 */
#include "app/model/canvas/canvas_image_drop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::canvas_image_drop {
namespace canvas_image_drop_tests {

using canvas::Point;
using canvas::Rect;

// Records every file it is asked to import; fails those named in `failing`.
class RecordingImporter final : public FileImportDispatch {
 public:
  std::vector<std::filesystem::path> imported;
  std::vector<std::string> failing;
  // The path is noted before the failure is decided, so `imported` counts attempts, failed ones
  // included.
  std::optional<std::string> dispatch_file_import(const std::filesystem::path& path) override {
    imported.push_back(path);
    for (const std::string& f : failing) {
      if (path == f) return "The file " + f + " could not be read.";
    }
    return std::nullopt;
  }
};

// With the margin of 48 px a drop is caught from (52, 52) to (548, 448).
const Rect kCanvas{100, 100, 500, 400};

struct Frame {
  ui_memory::UiMemory memory;
  RecordingImporter importer;
  native_dialogs::ScriptedDialogs dialogs;

  // Plays the frame of the drop itself, with no files reported as dragged over. `items` lives
  // until the call returns, which is long enough for the view that DropInput holds.
  DropRequests drop(std::vector<std::string> items, std::optional<Point> at) {
    return record_dropped_raster_paths_for_canvas(memory, {0, items, at}, kCanvas);
  }
  // The application frame after the canvas frame.
  void consume() { consume_pending_canvas_raster_drops(memory, importer, dialogs); }
};

TEST(CanvasImageDrop, AnAcceptedFileIsQueuedAndImportedOnTheNextFrame) {
  Frame f;
  // The drop is at the centre of the canvas. The upper-case extension is accepted and the path
  // keeps its spelling.
  const DropRequests asked = f.drop({"/home/u/Logo.PNG"}, Point{300, 250});
  EXPECT_TRUE(asked.focus_window);
  EXPECT_TRUE(asked.repaint);
  EXPECT_TRUE(f.importer.imported.empty());  // nothing until the application frame
  f.consume();
  EXPECT_EQ(f.importer.imported, (std::vector<std::filesystem::path>{"/home/u/Logo.PNG"}));
  // The queue is emptied by the import.
  f.consume();
  EXPECT_EQ(f.importer.imported.size(), 1u);
  EXPECT_TRUE(f.dialogs.asked.empty());
}

TEST(CanvasImageDrop, WhichDroppedItemsAreTaken) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    // The path expected from the choice and, the same, at the importer; none when the drop is
    // ignored.
    std::optional<std::string> taken;
  };
  const Case cases[] = {
      {"a text file", {"/tmp/notes.txt"}, std::nullopt},
      {"no extension", {"/tmp/README"}, std::nullopt},
      {"a dot in a folder name only", {"/tmp/pics.png/file"}, std::nullopt},
      {"PNG and SVG together: only the first", {"/tmp/a.png", "/tmp/b.svg"}, "/tmp/a.png"},
      {"SVG after a text file", {"/tmp/notes.txt", "/tmp/b.SVG"}, "/tmp/b.SVG"},
      {"a file address is decoded", {"file:///tmp/my%20logo.jpeg"}, "/tmp/my logo.jpeg"},
      {"another host is not this computer", {"file://far/tmp/a.png"}, std::nullopt},
      {"a relative path", {"a.png"}, std::nullopt},
      {"each accepted kind", {"/x.tif", "/y.ai"}, "/x.tif"},
  };
  for (const Case& c : cases) {
    // The choice is checked by itself first, then again through the queue and the importer.
    EXPECT_EQ(first_raster_path_from_dropped(c.items), c.taken) << c.name;
    Frame f;
    f.drop(c.items, Point{300, 250});
    f.consume();
    const std::vector<std::filesystem::path> expected =
        c.taken ? std::vector<std::filesystem::path>{*c.taken} : std::vector<std::filesystem::path>{};
    EXPECT_EQ(f.importer.imported, expected) << c.name;
  }
}

TEST(CanvasImageDrop, ADropCountsWithin48PixelsOfTheCanvasOrWithoutAPointer) {
  struct Case {
    const char* name;
    std::optional<Point> at;
    bool taken;
  };
  // The caught area ends at x = 548 and starts at y = 52, so 560 and 40 miss it. The bottom edge,
  // 400 + 48 = 448, still counts.
  const Case cases[] = {
      {"inside", Point{300, 250}, true},
      {"40 px left of the canvas", Point{60, 250}, true},
      {"48 px below, on the margin's edge", Point{300, 448}, true},
      {"60 px right of the canvas", Point{560, 250}, false},
      {"60 px above", Point{300, 40}, false},
      {"no pointer position", std::nullopt, true},
  };
  for (const Case& c : cases) {
    Frame f;
    const DropRequests asked = f.drop({"/tmp/a.png"}, c.at);
    // The window is asked for focus exactly when the file is taken.
    EXPECT_EQ(asked.focus_window, c.taken) << c.name;
    f.consume();
    EXPECT_EQ(f.importer.imported.size(), c.taken ? 1u : 0u) << c.name;
  }
}

TEST(CanvasImageDrop, AFarDropCountsAfterAFrameThatSawFilesDraggedOverTheCanvas) {
  Frame f;
  const std::vector<std::string> none;
  // Dragged over the canvas: the hover flag is set.
  record_dropped_raster_paths_for_canvas(f.memory, {1, none, Point{300, 250}}, kCanvas);
  EXPECT_TRUE(f.memory.get_or<bool>(slots::canvas_image_drop_hover, false));
  // x = 700 lies beyond the margin, so this drop counts through the flag alone.
  f.drop({"/tmp/a.png"}, Point{700, 250});
  EXPECT_FALSE(f.memory.contains(slots::canvas_image_drop_hover));  // gone after any drop
  f.consume();
  EXPECT_EQ(f.importer.imported.size(), 1u);

  // Dragged elsewhere, then dropped far away: not taken.
  record_dropped_raster_paths_for_canvas(f.memory, {1, none, Point{900, 250}}, kCanvas);
  // The default is true here, so the check passes on a stored false and not on a missing flag.
  EXPECT_FALSE(f.memory.get_or<bool>(slots::canvas_image_drop_hover, true));
  f.drop({"/tmp/b.png"}, Point{700, 250});
  f.consume();
  // The count is still the one import from the first half of the test.
  EXPECT_EQ(f.importer.imported.size(), 1u);

  // Nothing dragged: no flag.
  record_dropped_raster_paths_for_canvas(f.memory, {1, none, std::nullopt}, kCanvas);
  // The frame before had set the flag, having dragged files but no pointer position; with nothing
  // dragged it must go.
  record_dropped_raster_paths_for_canvas(f.memory, {0, none, Point{300, 250}}, kCanvas);
  EXPECT_FALSE(f.memory.contains(slots::canvas_image_drop_hover));
}

TEST(CanvasImageDrop, AFailingImportShowsOneImportDialogWithTheImportersMessage) {
  Frame f;
  f.importer.failing = {"/tmp/broken.svg"};
  f.drop({"/tmp/broken.svg"}, Point{300, 250});
  // Queued behind the broken file, to show that a failure does not stop the imports after it.
  f.drop({"/tmp/fine.png"}, Point{300, 250});
  f.consume();
  EXPECT_EQ(f.importer.imported.size(), 2u);
  // Stops the test when there is no dialog, as the lines below read the first entry.
  ASSERT_EQ(f.dialogs.asked.size(), 1u);
  EXPECT_EQ(f.dialogs.asked[0].kind, "message");
  EXPECT_EQ(f.dialogs.asked[0].title, "Import");
  EXPECT_EQ(f.dialogs.asked[0].text, "The file /tmp/broken.svg could not be read.");
}

TEST(CanvasImageDrop, ModelFilesInTheQueueAreSkipped) {
  Frame f;
  // Written straight into the queue, because a drop would not get there: "stl" is not an accepted
  // extension.
  f.memory.set(slots::canvas_image_drop_pending, std::vector<std::string>{"/tmp/part.STL", "/tmp/a.png"});
  f.consume();
  EXPECT_EQ(f.importer.imported, (std::vector<std::filesystem::path>{"/tmp/a.png"}));
}

}  // namespace canvas_image_drop_tests
}  // namespace app::canvas_image_drop
