/*
 * Runs copy, paste, duplicate, cut and delete on a project held in memory and checks the names,
 * places, selection, primary shape and messages that result. The `Clip` fixture owns the state
 * these routines share, and its short helpers set that state up and read it back. Two primary
 * shapes are in play: copy, paste, duplicate and the context menu are given the fixture's
 * `primary`, while delete and cut use `ui.primary_shape`. A test for one group must therefore set
 * the matching one, whereas the canvas selection in `memory` serves both.
 */
#include "app/model/canvas/clipboard.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/stored_qr_code.hpp"

namespace clipboard_tests {

using namespace app::canvas::clipboard;
using app::ui_memory::Id;
using core::drawing::Shape;
using Indices = std::vector<std::size_t>;

// Remembers every message; the file dialogs are never expected here.
class RecordingDialogs final : public app::native_dialogs::NativeDialogs {
 public:
  // Title and text in the order shown; the level is dropped, so no test here can check it.
  std::vector<std::pair<std::string, std::string>> messages;
  void message(app::native_dialogs::Level, std::string_view title, std::string_view text) override {
    messages.emplace_back(title, text);
  }
  // This and the overrides below decline: no, cancel or no path. A routine that asked something
  // would get a refusal rather than block the test.
  bool ask_yes_no(std::string_view, std::string_view) override { return false; }
  app::native_dialogs::Answer ask_yes_no_cancel(std::string_view, std::string_view) override {
    return app::native_dialogs::Answer::cancel;
  }
  std::optional<std::filesystem::path> open_file(std::string_view,
                                                const std::vector<app::native_dialogs::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> choose_save_path(std::string_view,
                                                       const std::vector<app::native_dialogs::FileFilter>&,
                                                       std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> choose_folder(std::string_view) override { return std::nullopt; }
};

// The centre starts at y = 0, so after one paste `y_of` reads the offset itself. The name and x
// are what the tests vary.
Shape circle(std::string name, float x) { return Shape(std::move(name), 0, core::drawing::Circle{x, 0.0f, 5.0f}); }
// Only the size is filled in; the tests need the shape to count as a raster image, not to show
// one.
Shape image(std::string name) {
  core::drawing::RasterImage raster;
  raster.width = 10.0f;
  raster.height = 10.0f;
  return Shape(std::move(name), 0, raster);
}

struct Clip : ::testing::Test {
  core::project_store::ProjectStore store;
  app::ui_memory::UiMemory memory;
  app::toolpath_sync::ToolpathStore toolpaths;
  RecordingDialogs dialogs;
  // Handed by reference to paste and duplicate, which move it to the first new shape. It is not
  // linked to `ui.primary_shape`.
  std::optional<std::size_t> primary;
  app::state::UiState ui;
  // Each line sent to the system clipboard, oldest first, so its size also tells how many copies
  // really took place.
  std::vector<std::string> clipboard;

  // The undo step goes to `scratch`, which keeps the set-up out of the project's own undo history.
  void add(Shape shape) { store.project.drawing().add_shape_as_built(std::move(shape), scratch); }
  void select(Indices indices) { memory.set<Indices>(app::slots::canvas_selected_indices, std::move(indices)); }
  // An absent slot and an empty list both come back as an empty list. A test that must tell them
  // apart asks `memory.get` directly.
  Indices selection() const { return memory.get_or<Indices>(app::slots::canvas_selected_indices, {}); }
  const std::vector<Shape>& shapes() { return store.project.drawing().shapes(); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Shape& s : shapes()) out.push_back(s.name);
    return out;
  }
  void copy() {
    perform_copy(memory, store.project, primary, [&](std::string_view text) { clipboard.emplace_back(text); });
  }
  void paste() { perform_paste(memory, store, primary, toolpaths, dialogs); }
  // Valid for circles only: `std::get` throws when the shape at `i` has another geometry, such as
  // a raster image.
  float x_of(std::size_t i) { return std::get<core::drawing::Circle>(shapes()[i].geometry).center_x; }
  float y_of(std::size_t i) { return std::get<core::drawing::Circle>(shapes()[i].geometry).center_y; }

  core::undo_manager::UndoManager scratch;
};

TEST_F(Clip, CopyNamesOneShapeOrCountsSeveral) {
  add(circle("Lid", 0));
  add(circle("Box", 20));
  add(circle("Pin", 40));
  copy();  // nothing selected, no primary shape
  EXPECT_TRUE(clipboard.empty());
  EXPECT_FALSE(memory.get<std::vector<Shape>>(app::slots::copied_shapes));
  primary = 0;
  copy();
  // Index 9 names no shape and is dropped, so the summary counts 3. The others keep the order 2,
  // 0, 1, which puts "Pin" first in the stored copy.
  select({2, 0, 1, 9});
  copy();
  // Three calls but two lines: the first had nothing to copy and sent nothing.
  EXPECT_EQ(clipboard, (std::vector<std::string>{"Quarn shape: Lid", "Quarn shapes: 3"}));
  const std::vector<Shape> stored = memory.get_or<std::vector<Shape>>(app::slots::copied_shapes, {});
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].name, "Pin");  // selection order
}

TEST_F(Clip, RepeatedPastesStepFurtherAndSelectOnlyTheNewShape) {
  add(circle("Lid", 10));
  primary = 0;
  copy();
  paste();
  EXPECT_EQ(primary, 1u);
  // There is no new copy in between, so this paste has to step on from the previous one: x goes
  // 10, 15, 20 and y goes 0, 5, 10. The name counts on from "Lid copy" instead of becoming "Lid
  // copy copy".
  paste();
  EXPECT_EQ(names(), (std::vector<std::string>{"Lid", "Lid copy", "Lid copy (2)"}));
  EXPECT_EQ(x_of(1), 15.0f);
  EXPECT_EQ(y_of(1), 5.0f);
  EXPECT_EQ(x_of(2), 20.0f);
  EXPECT_EQ(y_of(2), 10.0f);
  EXPECT_EQ(selection(), (Indices{2}));
  EXPECT_EQ(primary, 2u);
  EXPECT_TRUE(store.project.has_unsaved_changes);
}

TEST_F(Clip, ThePrimaryShapeAfterAPasteIsTheFirstPasted) {
  add(circle("A", 0));
  add(circle("B", 20));
  select({0, 1});
  copy();
  paste();
  // Two shapes existed, so the pasted ones take indices 2 and 3 at the end of the list.
  EXPECT_EQ(selection(), (Indices{2, 3}));
  EXPECT_EQ(primary, 2u);
}

TEST_F(Clip, InchProjectsPasteAFifthOfAnInchAway) {
  store.project.unit = core_types::units::Unit::Inch;
  add(circle("Lid", 1));
  primary = 0;
  copy();
  paste();
  // 5 / 25.4 is about 0.197, so the centre lands near 1.197. The quotient has no exact float
  // value, hence the tolerance.
  EXPECT_NEAR(x_of(1), 1.0f + 5.0f / 25.4f, 1e-3f);
}

TEST_F(Clip, RasterImagesArePastedOnlyIntoLaserProjects) {
  add(image("Photo"));
  add(circle("Lid", 0));
  // The copy holds nothing but the image, so the paste adds no shape and must leave the old
  // selection as it was.
  select({0});
  copy();
  paste();
  EXPECT_EQ(shapes().size(), 2u);
  EXPECT_EQ(selection(), (Indices{0}));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].first, "Paste");
  EXPECT_EQ(dialogs.messages[0].second, "Raster image shapes can only be pasted into laser projects.");

  select({0, 1});
  copy();
  paste();
  EXPECT_EQ(names(), (std::vector<std::string>{"Photo", "Lid", "Lid copy"}));
  // The list still holds the message of the first paste, so the second one is at index 1.
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].second, "Some raster image shapes were skipped (laser projects only).");
}

TEST_F(Clip, PastingOnAnotherSheetKeepsPlaceAndFreeNames) {
  add(circle("Lid", 10));
  add(circle("Box", 30));
  select({0, 1});
  copy();
  const std::size_t other = store.project.add_sheet();
  // An assertion that stops the test, because everything below works on the active sheet and would
  // mean nothing on the first one.
  ASSERT_TRUE(store.project.switch_sheet(other));
  add(circle("Box", 99));
  paste();
  // "Lid" is free on this sheet and stays as it is; "Box" is taken and becomes "Box copy".
  EXPECT_EQ(names(), (std::vector<std::string>{"Box", "Lid", "Box copy"}));
  // No offset on another sheet: the shapes keep x = 10 and x = 30.
  EXPECT_EQ(x_of(1), 10.0f);
  EXPECT_EQ(x_of(2), 30.0f);
}

TEST_F(Clip, DuplicateTakesEachShapeOnceInAscendingOrder) {
  for (const char* name : {"A", "B", "C", "D"}) add(circle(name, 0));
  // Sorted and without the repeat this is 1, 3, so the copies of B and D follow at indices 4 and
  // 5.
  select({3, 1, 3});
  perform_duplicate(memory, store, primary, toolpaths);
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D", "B copy", "D copy"}));
  EXPECT_EQ(selection(), (Indices{4, 5}));
  EXPECT_EQ(primary, 4u);
  EXPECT_EQ(x_of(4), 5.0f);
  EXPECT_FALSE(memory.get<std::vector<Shape>>(app::slots::copied_shapes));
}

TEST_F(Clip, DeleteRemovesTheHighestIndexFirst) {
  for (const char* name : {"A", "B", "C", "D"}) add(circle(name, 0));
  // Index 7 is dropped. Removing 2 (C) and then 0 (A) leaves B and D; with 0 removed first, index
  // 2 would already name D, and B and C would remain.
  select({0, 2, 7});
  ui.primary_shape = 2;
  delete_effective_canvas_selection(memory, store.project, ui, shape_remover(store, toolpaths));
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "D"}));
  EXPECT_FALSE(ui.primary_shape);
  // Checks that the slot itself is gone, not merely that its list is empty.
  EXPECT_FALSE(memory.get<Indices>(app::slots::canvas_selected_indices));
  // Nothing selected and no primary shape: nothing happens.
  store.project.has_unsaved_changes = false;
  delete_effective_canvas_selection(memory, store.project, ui, shape_remover(store, toolpaths));
  EXPECT_EQ(shapes().size(), 2u);
  EXPECT_FALSE(store.project.has_unsaved_changes);
}

TEST_F(Clip, ChosenShapesAreTheCanvasSelectionElseThePrimaryElseTheSelectedShape) {
  for (const char* name : {"A", "B", "C"}) add(circle(name, 0));
  struct Case {
    Indices canvas;
    std::optional<std::size_t> primary;
    std::optional<std::size_t> selected;
    Indices chosen;
  };
  // With three shapes, the first row loses the 9 and the repeated 2 and comes out sorted. In the
  // fourth row primary shape 7 does not exist, so the choice falls through to the selected shape
  // 0.
  const std::vector<Case> cases = {
      {{2, 0, 2, 9}, 1, 1, {0, 2}},
      {{}, 1, 2, {1}},
      {{9}, std::nullopt, 2, {2}},  // an index past the shapes counts as none
      {{}, 7, 0, {0}},
      {{}, std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    select(c.canvas);
    ui.primary_shape = c.primary;
    ui.selected_shape = c.selected;
    EXPECT_EQ(chosen_shapes(memory, ui, shapes().size()), c.chosen);
  }
}

TEST_F(Clip, CutHoldsTheChosenShapesNotTheOnesThatMoveIntoTheirPlaces) {
  for (const char* name : {"Star", "Polygon 1", "Text 1"}) add(circle(name, 0));
  select({0});
  ui.primary_shape = 0;
  ui.selected_shape = 0;
  const auto to_clipboard = [&](std::string_view text) { clipboard.emplace_back(text); };
  // Were the delete to run first, index 0 would name "Polygon 1" by the time of the copy.
  EXPECT_TRUE(cut_shapes(memory, store.project, ui, {0}, to_clipboard, shape_remover(store, toolpaths)));
  EXPECT_EQ(names(), (std::vector<std::string>{"Polygon 1", "Text 1"}));
  EXPECT_EQ(clipboard, (std::vector<std::string>{"Quarn shape: Star"}));
  EXPECT_FALSE(ui.primary_shape);
  EXPECT_FALSE(ui.selected_shape);
  EXPECT_TRUE(selection().empty());
  EXPECT_TRUE(store.project.has_unsaved_changes);

  // Copy with nothing chosen keeps the cut shapes; paste brings them in.
  copy();
  // The cut cleared the selection and the fixture's `primary` was never set, so the copy just
  // before this found nothing and "Star" is still stored.
  paste();
  // On the sheet it was copied from, the shape gets the suffix even though the cut has freed the
  // name "Star".
  EXPECT_EQ(names(), (std::vector<std::string>{"Polygon 1", "Text 1", "Star copy"}));

  // Nothing left to cut: nothing changes, the stored copy neither.
  store.project.has_unsaved_changes = false;
  // Index 9 is past the three shapes, so the cut must return false before it replaces the copy;
  // the single clipboard line below confirms it.
  EXPECT_FALSE(cut_shapes(memory, store.project, ui, {9}, to_clipboard, shape_remover(store, toolpaths)));
  EXPECT_EQ(shapes().size(), 3u);
  EXPECT_FALSE(store.project.has_unsaved_changes);
  EXPECT_EQ(clipboard.size(), 1u);
}

TEST_F(Clip, CopiesOfAGroupJoinAFreshGroupWithTheirQrRecord) {
  add(circle("A", 0));
  add(circle("B", 20));
  add(circle("C", 40));
  // A and B form the group while C stays outside, to show that a copy of an ungrouped shape gains
  // no group.
  store.project.drawing().assign_vector_group_to_indices({0, 1}, scratch);
  const std::uint32_t original = *shapes()[0].vector_group_id;
  core::qr_code::StoredQrCode qr;
  qr.payload = "hello";
  // QR records are kept by group id, so a copied group needs its own entry under its new id.
  store.project.drawing().qr_code_groups[original] = qr;
  // Both ways of copying must treat groups alike. The first pass adds three shapes, so `first` is
  // 3 and then 6, while indices 0 to 2 remain the originals.
  for (const bool duplicate : {false, true}) {
    SCOPED_TRACE(duplicate);
    const std::size_t first = shapes().size();
    select({0, 1, 2});
    if (duplicate) {
      perform_duplicate(memory, store, primary, toolpaths);
    } else {
      copy();
      paste();
    }
    const std::optional<std::uint32_t> group = shapes()[first].vector_group_id;
    ASSERT_TRUE(group);
    EXPECT_NE(*group, original);
    EXPECT_EQ(shapes()[first + 1].vector_group_id, group);
    EXPECT_FALSE(shapes()[first + 2].vector_group_id);
    // The original group still has just its two members; the copies did not join it.
    EXPECT_EQ(store.project.drawing().indices_sharing_vector_group(0), (Indices{0, 1}));
    ASSERT_TRUE(store.project.drawing().qr_code_groups.contains(*group));
    EXPECT_EQ(store.project.drawing().qr_code_groups.at(*group).payload, "hello");
  }
}

TEST_F(Clip, TheContextMenuIsOfferedOnlyWithSomethingToActOn) {
  // Reads the fixture's state afresh at each call, so the steps below change one thing and ask
  // again.
  const auto allowed = [&](bool polyline_draft = false, bool blocked = false) {
    return context_menu_allowed(memory, store.project, primary, polyline_draft, blocked);
  };
  EXPECT_FALSE(allowed());  // an empty sheet, nothing copied
  add(image("Photo"));
  EXPECT_FALSE(allowed());  // only raster images
  select({5});
  EXPECT_FALSE(allowed());  // a stale selection counts as empty
  add(circle("Lid", 0));
  // The selection still holds the stale 5, so it is the visible circle alone that allows the menu
  // here.
  EXPECT_TRUE(allowed());
  EXPECT_FALSE(allowed(true));  // during a polyline draft
  EXPECT_FALSE(allowed(false, true));
  select({1});
  // A selection naming an existing shape is enough even during a polyline draft, unlike the
  // visible circle two steps above.
  EXPECT_TRUE(allowed(true));
  store.project.layer_visibility = {false};
  // Emptied because a selected shape would allow the menu by itself and hide the effect of the
  // layer.
  select({});
  EXPECT_FALSE(allowed());  // the circle's layer is hidden
  copy();
  primary = 1;
  copy();
  // With selection and primary shape both empty again, only the stored copy is left to allow the
  // menu.
  primary.reset();
  EXPECT_TRUE(allowed(true));  // something copied
}

}  // namespace clipboard_tests
