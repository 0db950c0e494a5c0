/*
 * Checks how a project handles several sheets of stock and how a single sheet and the shared
 * settings of a toolpath are stored. Most cases build a project by writing it as JSON, swapping in
 * a list of named sheets and reading it back; they then act through `Project` and compare the
 * list, the active index and the unsaved flag. The project's own accessors, such as `drawing()`
 * and `width()`, reach the sheet that is active at that moment, so a case that needs content
 * elsewhere uses `with_sheet` or `switch_sheet` first. Later cases cover linked toolpaths, the
 * split they rest on, and the reading and writing of a `Sheet` record, including input that must
 * be refused.
 */
#include "core/document/project/sheets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/document/project/project.hpp"
#include "core/document/project/project_file.hpp"
#include "core_types/json/record.hpp"

namespace core::project_store {
namespace sheets_tests {

using core::drawing::Circle;
using core::drawing::Shape;
using core_types::units::ReferencePoint;
namespace json = core_types::json;

// The size of one revision space. Space n hands out n * 2^40 + 1 first, so space 1 starts at
// 1099511627777 and the revisions of a drawing in space 0 stay clear of it. The shift is done on a
// 64-bit value because 40 is more than a 32-bit integer can be shifted by.
constexpr std::uint64_t kSpace = std::uint64_t{1} << 40;

// The shape's name is what later cases look at to tell which sheet's drawing they are seeing.
Shape circle(std::string name) {
  Circle c;
  c.radius = 5.0f;
  return Shape(std::move(name), 0, c);
}

// All other fields keep their defaults, so two toolpaths made here have equal shared settings even
// under different names: the name belongs to the sheet, not to the settings.
Toolpath named_toolpath(std::string name) {
  Toolpath t;
  t.name = std::move(name);
  return t;
}

// A project whose sheets are named as given, each `w` x `h`, the first active,
// as a file holds it: every drawing still counts its revisions from 1.
Project sheets_named(std::vector<std::string> names, float w = 100.0f, float h = 100.0f) {
  Project p;
  p.width() = w;
  p.height() = h;
  // The sheets go in through the stored form because `add_sheet` would give each new drawing a
  // revision space of its own. The project read back also starts with `has_unsaved_changes` false,
  // which several cases rely on without resetting it.
  json::Value doc = json::to_value(p).value();
  json::Value entries = json::Value::array();
  for (auto& name : names) {
    Sheet s = Sheet::named(name);
    s.width = w;
    s.height = h;
    entries.push(json::to_value(s).value());
  }
  doc.set("sheets", std::move(entries));
  return json::from_value<Project>(doc).value();
}

// --- counts and names -------------------------------------------------------------

TEST(Sheets, ANewProjectHasOneImplicitSheet) {
  Project p;
  EXPECT_EQ(p.sheet_count(), 1u);
  EXPECT_EQ(p.sheet_names(), std::vector<std::string>{"Sheet 1"});
  EXPECT_EQ(p.sheet_name(0), "Sheet 1");
  EXPECT_FALSE(p.sheet_name(1).has_value());
  // Both calls report false for different reasons: sheet 0 is already active, and sheet 1 does not
  // exist.
  EXPECT_FALSE(p.switch_sheet(0));
  EXPECT_FALSE(p.switch_sheet(1));
}

TEST(Sheets, AddingToANewProjectStoresTheImplicitSheetFirst) {
  Project p;
  p.width() = 300.0f;
  p.height() = 200.0f;
  p.thickness() = 18.0f;
  p.drawing().add_shape(circle("a"), p.undo_manager());

  // The return value is the index of the new sheet. It takes over the active sheet's size and
  // thickness but none of its shapes, and it does not become active.
  EXPECT_EQ(p.add_sheet(), 1u);
  ASSERT_EQ(p.sheets().size(), 2u);
  EXPECT_EQ(p.sheets()[0].name, "Sheet 1");
  EXPECT_EQ(p.sheets()[1].name, "Sheet 2");
  EXPECT_EQ(p.sheets()[1].width, 300.0f);
  EXPECT_EQ(p.sheets()[1].height, 200.0f);
  EXPECT_EQ(p.sheets()[1].thickness, 18.0f);
  EXPECT_TRUE(p.sheets()[1].drawing.shapes().empty());
  // Sheet 1 counts in space 0, so the new sheet starts space 1.
  EXPECT_EQ(p.sheets()[1].drawing.next_shape_geometry_revision(), kSpace + 1);
  EXPECT_EQ(p.active_sheet(), 0u);
  EXPECT_EQ(p.drawing().shapes().size(), 1u);  // the active content stays on top
  EXPECT_TRUE(p.has_unsaved_changes);
}

TEST(Sheets, DefaultNamesSkipTakenOnes) {
  Project p = sheets_named({"Sheet 1", "Sheet 3"});
  // The free number 2 is not filled in. With "Sheet 1" and "Sheet 3" present the next name is
  // "Sheet 4".
  EXPECT_EQ(p.next_default_sheet_name(), "Sheet 4");
  EXPECT_EQ(p.add_sheet(), 2u);
  EXPECT_EQ(p.sheets()[2].name, "Sheet 4");

  Project q = sheets_named({"Plate", "Plate 2"});
  // A taken name gets the first free number from 2 on: "Plate" and "Plate 2" exist, so the answer
  // is "Plate 3". Names are compared with case, so "plate" counts as free and comes back without a
  // number.
  EXPECT_EQ(q.unique_sheet_name("Plate"), "Plate 3");
  EXPECT_EQ(q.unique_sheet_name("plate"), "plate");
}

TEST(Sheets, DuplicatesAreNamedAfterTheSheetAndGetTheirOwnRevisionSpace) {
  Project p;
  p.drawing().add_shape(circle("a"), p.undo_manager());
  p.drawing().add_shape(circle("b"), p.undo_manager());
  Toolpath cut = named_toolpath("cut");
  cut.shape_indices = {0, 1};
  cut.gcode = "G1 X1";
  p.toolpaths().insert({"cut", cut});
  p.toolpath_visibility()["cut"] = false;

  // A copy goes directly behind its source, so both calls return 1 and the second copy pushes the
  // first to index 2. That is why "copy 2" stands before "copy" in the names below.
  EXPECT_EQ(p.duplicate_sheet(0), 1u);
  EXPECT_EQ(p.duplicate_sheet(0), 1u);
  // Three sheets exist by now, with indices 0 to 2, so 3 is the first index out of range.
  EXPECT_FALSE(p.duplicate_sheet(3).has_value());
  EXPECT_EQ(p.sheet_names(), (std::vector<std::string>{"Sheet 1", "Sheet 1 copy 2", "Sheet 1 copy"}));
  EXPECT_EQ(p.active_sheet(), 0u);

  // The first copy took space 1, the second space 2; each counts from 1.
  const Sheet& second = p.sheets()[1];
  const Sheet& first = p.sheets()[2];
  ASSERT_EQ(first.drawing.shapes().size(), 2u);
  EXPECT_EQ(first.drawing.shapes()[0].geometry_revision, kSpace + 1);
  EXPECT_EQ(first.drawing.shapes()[1].geometry_revision, kSpace + 2);
  EXPECT_EQ(first.drawing.next_shape_geometry_revision(), kSpace + 3);
  EXPECT_EQ(second.drawing.shapes()[0].geometry_revision, 2 * kSpace + 1);
  EXPECT_EQ(second.drawing.next_shape_geometry_revision(), 2 * kSpace + 3);
  // The original keeps its revisions; the copy holds everything else as it was.
  EXPECT_EQ(p.drawing().shapes()[0].geometry_revision, 1u);
  // The copied toolpath is equal in full, its shape selection and body included. The selection {0,
  // 1} still fits because the copy holds the same shapes in the same order.
  EXPECT_EQ(first.toolpaths.at("cut"), cut);
  EXPECT_EQ(first.toolpath_visibility.at("cut"), false);
  EXPECT_TRUE(first.undo_manager.undo_stack.empty());
  EXPECT_FALSE(first.layout_position.has_value());
}

TEST(Sheets, DuplicatingASheetBeforeTheActiveOneKeepsTheActiveSheet) {
  Project p = sheets_named({"A", "B"});
  p.drawing().add_shape(circle("on A"), p.undo_manager());
  p.switch_sheet(1);
  p.drawing().add_shape(circle("on B"), p.undo_manager());

  // The copy of A lands at index 1 and moves B from 1 to 2. The active index has to move along
  // with it, or the project would show the copy in place of B.
  EXPECT_EQ(p.duplicate_sheet(0), 1u);
  EXPECT_EQ(p.sheet_names(), (std::vector<std::string>{"A", "A copy", "B"}));
  EXPECT_EQ(p.active_sheet(), 2u);
  EXPECT_EQ(p.drawing().shapes().front().name, "on B");
  EXPECT_EQ(p.sheets()[1].drawing.shapes().front().name, "on A");
}

TEST(Sheets, DeletingTheActiveSheetActivatesItsNeighbour) {
  Project p = sheets_named({"A", "B", "C"});
  p.drawing().add_shape(circle("on A"), p.undo_manager());
  for (std::size_t i = 1; i < 3; ++i) {
    // `with_sheet` makes sheet i active while the callback runs and then goes back to the sheet
    // that was active before. Inside the callback `p.drawing()` and `p.undo_manager()` therefore
    // belong to sheet i.
    p.with_sheet(i, [&] { p.drawing().add_shape(circle(std::string("on ") + "ABC"[i]), p.undo_manager()); });
  }
  p.switch_sheet(1);

  // The active index stays 1, but C has moved up into that place, so its content must now be the
  // active one. A stored sheet that was not active, here A, keeps its own drawing.
  EXPECT_TRUE(p.delete_sheet(1));
  EXPECT_EQ(p.sheet_names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(p.active_sheet(), 1u);
  EXPECT_EQ(p.drawing().shapes().front().name, "on C");
  EXPECT_EQ(p.sheets()[0].drawing.shapes().front().name, "on A");

  // The active last sheet gives way to the one before it.
  EXPECT_TRUE(p.delete_sheet(1));
  EXPECT_EQ(p.sheet_names(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(p.active_sheet(), 0u);
  EXPECT_EQ(p.drawing().shapes().front().name, "on A");
  EXPECT_FALSE(p.delete_sheet(0));  // the last sheet stays
}

TEST(Sheets, DeletingTheSecondLastSheetMayLeaveTheImplicitOne) {
  // A sole remaining sheet goes back to being implicit when it has exactly the default name "Sheet
  // 1". Any other name, even one that differs only in case, has to stay stored or it would be
  // lost.
  struct Case {
    std::string remaining;
    bool stays_stored;
  };
  for (const Case& c : {Case{"Sheet 1", false}, Case{"sheet 1", true}, Case{"Plate", true}}) {
    SCOPED_TRACE(c.remaining);
    Project p = sheets_named({c.remaining, "Other"});
    EXPECT_TRUE(p.delete_sheet(1));
    EXPECT_EQ(p.sheets_stored(), c.stays_stored);
    // `sheets()` has one entry in both situations, so its size does not tell a stored sheet from
    // the implicit one; `sheets_stored()` does.
    EXPECT_EQ(p.sheets().size(), 1u);
    EXPECT_EQ(p.active_sheet(), 0u);
    EXPECT_EQ(p.sheet_name(0), c.remaining);
  }
  Project none;
  EXPECT_FALSE(none.delete_sheet(0));
  Project one = sheets_named({"Plate"});
  EXPECT_FALSE(one.delete_sheet(0));
  EXPECT_FALSE(one.has_unsaved_changes);
}

TEST(Sheets, RenamingTrimsAndRefusesEmptyOrUnchangedNames) {
  Project p;
  EXPECT_TRUE(p.rename_sheet(0, "  Plate \t"));
  EXPECT_EQ(p.sheet_names(), std::vector<std::string>{"Plate"});
  ASSERT_EQ(p.sheets().size(), 1u);  // the implicit sheet was stored to hold the name

  // Cleared after the successful rename so that the check below shows that the refused calls leave
  // it alone.
  p.has_unsaved_changes = false;
  EXPECT_FALSE(p.rename_sheet(0, "   "));
  // Trimming comes before the comparison: " Plate " becomes "Plate", which is the present name, so
  // nothing changes.
  EXPECT_FALSE(p.rename_sheet(0, " Plate "));
  EXPECT_FALSE(p.rename_sheet(1, "Other"));
  EXPECT_FALSE(p.has_unsaved_changes);
  EXPECT_EQ(p.sheet_name(0), "Plate");

  // Non-breaking and ideographic spaces are white space too; other
  // characters beyond ASCII are kept.
  EXPECT_TRUE(p.rename_sheet(0, "\u00a0Tischplatte \u00e9\u3000"));
  EXPECT_EQ(p.sheet_name(0), "Tischplatte \u00e9");
}

TEST(Sheets, MovingKeepsTheSameSheetActive) {
  struct Case {
    std::size_t from, to, active_before, active_after;
  };
  // `to` is the index the sheet has after the move. Moving 0 to 2 turns A, B, C into B, C, A, so
  // an active B goes from 1 to 0. Moving 2 to 0 gives C, A, B, so an active A goes from 0 to 1. In
  // the last case the active sheet lies outside the moved range and keeps its index.
  for (const Case& c : {Case{0, 2, 1, 0}, Case{1, 2, 1, 2}, Case{2, 0, 1, 2}, Case{2, 0, 0, 1}, Case{0, 1, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " with " << c.active_before << " active");
    Project p = sheets_named({"A", "B", "C"});
    p.switch_sheet(c.active_before);
    const std::string active_name = p.sheets()[c.active_before].name;
    EXPECT_TRUE(p.move_sheet(c.from, c.to));
    EXPECT_EQ(p.active_sheet(), c.active_after);
    EXPECT_EQ(p.sheets()[p.active_sheet()].name, active_name);
  }
  Project p = sheets_named({"A", "B", "C"});
  EXPECT_FALSE(p.move_sheet(1, 1));
  EXPECT_FALSE(p.move_sheet(0, 3));
  EXPECT_FALSE(p.has_unsaved_changes);
}

TEST(Sheets, LayoutPutsSheetsInARowWithAGap) {
  Project p = sheets_named({"A", "B", "C"}, 100.0f, 50.0f);
  const auto rects = p.sheet_layout();
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], (SheetRect{0.0f, 0.0f, 100.0f, 50.0f}));
  // A sheet starts where the one before it ends, plus a gap of 5: 0 + 100 + 5 = 105, and then 105
  // + 100 + 5 = 210.
  EXPECT_EQ(rects[1], (SheetRect{105.0f, 0.0f, 100.0f, 50.0f}));
  EXPECT_EQ(rects[2], (SheetRect{210.0f, 0.0f, 100.0f, 50.0f}));
  EXPECT_FALSE(p.sheets_moved_from_row());

  EXPECT_TRUE(p.set_sheet_layout_position(1, std::pair{0.0f, 200.0f}));
  const auto moved = p.sheet_layout();
  EXPECT_EQ(moved[1], (SheetRect{0.0f, 200.0f, 100.0f, 50.0f}));
  // A sheet placed by hand still takes up its slot in the row. C stays at 210 instead of closing
  // up to 105, so moving one sheet does not shift its neighbours.
  EXPECT_EQ(moved[2].x, 210.0f);
  EXPECT_TRUE(p.sheets_moved_from_row());

  p.reset_sheet_layout();
  EXPECT_FALSE(p.sheets_moved_from_row());

  Project single;
  EXPECT_EQ(single.sheet_layout(), (std::vector<SheetRect>{{0.0f, 0.0f, 100.0f, 100.0f}}));
}

TEST(Sheets, DisplayOffsetsFollowTheReferencePoint) {
  Project centred = sheets_named({"A", "B"});
  centred.reference_point = ReferencePoint::Center;
  // The offset is the distance from the active sheet's reference point to the other sheet's. The
  // centres lie at (50, 50) and (155, 50), which gives (105, 0); the active sheet's own offset is
  // zero.
  EXPECT_EQ(centred.sheet_display_offset(1), (std::pair{105.0f, 0.0f}));
  EXPECT_EQ(centred.sheet_display_offset(0), (std::pair{0.0f, 0.0f}));
  EXPECT_FALSE(centred.sheet_display_offset(2).has_value());

  Project top_left = sheets_named({"A", "B"});
  top_left.reference_point = ReferencePoint::TopLeft;
  top_left.height() = 50.0f;  // the active sheet is 100 x 50
  // With a top-left reference the heights matter. A's corner is at (0, 50) and B's, still 100
  // high, at (105, 100), so the difference is (105, 50).
  EXPECT_EQ(top_left.sheet_display_offset(1), (std::pair{105.0f, 50.0f}));
}

TEST(Sheets, HandMadePositions) {
  Project p = sheets_named({"A", "B"});
  const float nan = std::numeric_limits<float>::quiet_NaN();

  EXPECT_FALSE(p.set_sheet_layout_position(2, std::pair{1.0f, 1.0f}));
  EXPECT_TRUE(p.set_sheet_layout_position(1, std::pair{10.0f, 20.0f}));
  EXPECT_EQ(p.sheets()[1].layout_position, (std::pair{10.0f, 20.0f}));

  p.has_unsaved_changes = false;
  // Setting the position a sheet already has succeeds but does not mark the project as changed.
  EXPECT_TRUE(p.set_sheet_layout_position(1, std::pair{10.0f, 20.0f}));
  EXPECT_FALSE(p.has_unsaved_changes);

  // A position that is not finite removes the one set by hand, so the sheet falls back to its
  // place in the row. This counts as a change.
  EXPECT_TRUE(p.set_sheet_layout_position(1, std::pair{nan, 20.0f}));
  EXPECT_FALSE(p.sheets()[1].layout_position.has_value());
  EXPECT_TRUE(p.has_unsaved_changes);

  Project implicit;
  // Index 0 exists here, but the implicit sheet has no stored entry and is not given a position.
  EXPECT_FALSE(implicit.set_sheet_layout_position(0, std::pair{1.0f, 1.0f}));
}

TEST(Sheets, SizeForAllSheetsReachesEverySheet) {
  Project p = sheets_named({"A", "B", "C"});
  p.switch_sheet(1);
  p.set_size_for_all_sheets(300.0f, 200.0f, 12.0f);
  EXPECT_EQ(p.width(), 300.0f);
  EXPECT_EQ(p.thickness(), 12.0f);
  EXPECT_EQ(p.sheets()[0].height, 200.0f);
  EXPECT_EQ(p.sheets()[2].thickness, 12.0f);
  // Leaving B shows that the size was set on the active sheet itself and goes with it into the
  // list, where the next line reads it.
  p.switch_sheet(0);
  EXPECT_EQ(p.sheets()[1].width, 300.0f);  // sheet B's own size stays with it
  EXPECT_EQ(p.width(), 300.0f);
}

// --- 3D models ------------------------------------------------------------------------

Shape model(core::mesh::model::ModelSizing sizing, float x, float y) {
  core::drawing::Model3d m;
  m.model->name = "model";
  m.model->size = {x, y, 5.0f};
  m.model->sizing = sizing;
  return Shape("model", 0, m);
}

TEST(Sheets, RefittingResizesFittingModelsOnEverySheet) {
  using core::mesh::model::ModelSizing;
  Project p = sheets_named({"A", "B"}, 100.0f, 100.0f);
  p.drawing().add_shape(model(ModelSizing::FitToSheet, 50.0f, 25.0f), p.undo_manager());
  p.drawing().add_shape(model(ModelSizing::KeepProportions, 50.0f, 25.0f), p.undo_manager());
  p.with_sheet(1, [&] {
    p.width() = 200.0f;
    p.height() = 50.0f;
    p.drawing().add_shape(model(ModelSizing::FitToSheet, 10.0f, 10.0f), p.undo_manager());
    p.drawing().add_shape(model(ModelSizing::FitToSheet, 50.0f, 50.0f), p.undo_manager());
  });
  p.switch_sheet(1);
  p.has_unsaved_changes = false;

  EXPECT_TRUE(p.has_models());
  // The two resized models are the first on A and the first on B. A's second model keeps its
  // proportions but is not meant to fill the sheet, so it is left out.
  EXPECT_EQ(p.refit_models_to_sheets(), 2u);  // B's second model already fits
  EXPECT_TRUE(p.has_unsaved_changes);
  EXPECT_EQ(p.active_sheet(), 1u);

  const auto size_of = [](const Shape& s) { return std::get<core::drawing::Model3d>(s.geometry).model->size; };
  const auto& a = p.sheets()[0].drawing;
  // The largest factor that fits both ways is used: 100 / 50 = 2 and 100 / 25 = 4, so 50 x 25
  // grows by 2 to 100 x 50. The third measure stays 5.
  EXPECT_EQ(size_of(a.shapes()[0]), (std::array{100.0f, 50.0f, 5.0f}));
  EXPECT_EQ(size_of(a.shapes()[1]), (std::array{50.0f, 25.0f, 5.0f}));
  // Adding two shapes used revisions 1 and 2. The resized model takes 3, so anything that compares
  // revisions sees its geometry as new, and the next one is 4.
  EXPECT_EQ(a.shapes()[0].geometry_revision, 3u);
  EXPECT_EQ(a.next_shape_geometry_revision(), 4u);
  // B is 200 x 50, so its height is the limit: 10 x 10 grows by 5 to 50 x 50.
  EXPECT_EQ(size_of(p.drawing().shapes()[0]), (std::array{50.0f, 50.0f, 5.0f}));
  EXPECT_EQ(size_of(p.drawing().shapes()[1]), (std::array{50.0f, 50.0f, 5.0f}));
  // The model that already fitted keeps revision 2; a refit without effect must not look like a
  // change of geometry.
  EXPECT_EQ(p.drawing().shapes()[1].geometry_revision, 2u);

  Project empty;
  EXPECT_FALSE(empty.has_models());
  EXPECT_EQ(empty.refit_models_to_sheets(), 0u);
  EXPECT_FALSE(empty.has_unsaved_changes);
}

// --- linked toolpaths --------------------------------------------------------------

// Three sheets, each holding a toolpath "Profile" with its own shapes; the
// one on sheet C has a different depth. Sheet A is active.
Project linked_project() {
  Project p = sheets_named({"A", "B", "C"});
  for (std::size_t i = 0; i < 3; ++i) {
    Toolpath t = named_toolpath("Profile");
    // These fields belong to the sheet and differ on all three without breaking the link. B gets
    // shapes {1, 2} and creation order 2, which the update case looks for afterwards.
    t.shape_indices = {i, i + 1};
    t.creation_order = i + 1;
    t.gcode = "old body";
    // The depth is a shared setting, so this difference alone keeps C from being linked to A and
    // B.
    if (i == 2) std::get<CncParams>(t.params).finish_depth = 9.0f;
    p.with_sheet(i, [&] {
      // The toolpaths on either side put "Profile" at index 1 of the cut order, so a replacement
      // that was appended at the end would be noticed.
      p.toolpaths().insert({"Before", named_toolpath("Before")});
      p.toolpaths().insert({"Profile", t});
      p.toolpaths().insert({"After", named_toolpath("After")});
      if (i == 1) {
        p.toolpath_visibility()["Profile"] = false;
        p.toolpath_tool_is_imperial()["Profile"] = true;
      }
    });
  }
  return p;
}

TEST(Sheets, LinkedToolpathsHaveTheSameNameAndSettings) {
  Project p = linked_project();
  // B matches in name and settings. A is left out because it is active, and C because its depth is
  // 9.
  EXPECT_EQ(p.linked_toolpath_sheets("Profile", p.toolpaths().at("Profile")), std::vector<std::size_t>{1});
  EXPECT_TRUE(p.linked_toolpath_sheets("Missing", p.toolpaths().at("Profile")).empty());
  p.switch_sheet(2);
  // With C active neither A nor B qualifies, as both still have the default depth.
  EXPECT_TRUE(p.linked_toolpath_sheets("Profile", p.toolpaths().at("Profile")).empty());

  Project single;
  EXPECT_TRUE(single.linked_toolpath_sheets("Profile", named_toolpath("Profile")).empty());
}

TEST(Sheets, UpdatingLinkedToolpathsKeepsEachSheetsOwnFields) {
  Project p = linked_project();
  Toolpath edited = p.toolpaths().at("Profile");
  edited.name = "Outline";
  std::get<CncParams>(edited.params).finish_depth = 4.0f;
  edited.shape_indices = {42};
  edited.gcode = "new body";

  // Of the listed sheets, 0 is active and 5 does not exist, so one is updated. The last argument
  // says whether the tool was entered in inches.
  EXPECT_EQ(p.update_linked_toolpaths({0, 1, 5}, "Profile", edited, false), 1u);
  EXPECT_TRUE(p.has_unsaved_changes);

  const Sheet& b = p.sheets()[1];
  ASSERT_EQ(b.toolpaths.size(), 3u);
  EXPECT_EQ(b.toolpaths.nth(1)->first, "Outline");  // still second in the cut order
  const Toolpath& replaced = b.toolpaths.at("Outline");
  EXPECT_EQ(replaced.name, "Outline");
  EXPECT_EQ(std::get<CncParams>(replaced.params).finish_depth, 4.0f);
  // B keeps its own shapes rather than taking over the edited selection {42}.
  EXPECT_EQ(replaced.shape_indices, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(replaced.creation_order, 2u);
  // The body is emptied: B's old one was made for the old settings, and the edited one for another
  // sheet's shapes.
  EXPECT_EQ(replaced.gcode, "");
  EXPECT_EQ(b.toolpath_visibility.count("Profile"), 0u);
  // Both flags move to the new name, but from different sources. Visibility is B's own and stays
  // false, while the inch flag takes the value passed in and so changes from true to false.
  EXPECT_EQ(b.toolpath_visibility.at("Outline"), false);
  EXPECT_EQ(b.toolpath_tool_is_imperial.count("Profile"), 0u);
  EXPECT_EQ(b.toolpath_tool_is_imperial.at("Outline"), false);

  ASSERT_EQ(b.undo_manager.undo_stack.size(), 1u);
  const auto& step = b.undo_manager.undo_stack.back().as<core::undo_manager::ToolpathUpdated>();
  EXPECT_EQ(step.old_name, "Profile");
  EXPECT_EQ(step.new_name, "Outline");
  // The step holds the toolpath as it was, old body included, along with both names, the flags and
  // the index in the cut order, which is what an undo on sheet B needs.
  EXPECT_EQ(step.old_toolpath.gcode, "old body");
  EXPECT_EQ(step.new_toolpath, replaced);
  EXPECT_FALSE(step.old_visible);
  EXPECT_FALSE(step.new_visible);
  EXPECT_TRUE(step.old_tool_is_imperial);
  EXPECT_FALSE(step.new_tool_is_imperial);
  EXPECT_EQ(step.index, 1u);

  // The active sheet is the caller's to change.
  EXPECT_TRUE(p.toolpaths().contains("Profile"));
}

TEST(Sheets, RenamingALinkedToolpathSkipsASheetThatHasTheNewName) {
  Project p = linked_project();
  // C's toolpath is replaced by a default one, which drops the depth of 9. Erasing and inserting
  // also puts it behind "After".
  p.with_sheet(2, [&] {
    p.toolpaths().erase("Profile");
    p.toolpaths().insert({"Profile", named_toolpath("Profile")});
  });
  // B now has another toolpath under the name that the rename wants. Carrying on there would make
  // two toolpaths compete for one key of the map.
  p.with_sheet(1, [&] { p.toolpaths().insert({"Outline", named_toolpath("Outline")}); });
  Toolpath edited = p.toolpaths().at("Profile");
  edited.name = "Outline";
  p.has_unsaved_changes = false;

  // Sheet 2 is listed twice but counts once and gets one undo step.
  EXPECT_EQ(p.update_linked_toolpaths({1, 2, 2}, "Profile", edited, true), 1u);
  EXPECT_TRUE(p.sheets()[1].toolpaths.contains("Profile"));  // skipped
  EXPECT_TRUE(p.sheets()[1].undo_manager.undo_stack.empty());
  EXPECT_TRUE(p.sheets()[2].toolpaths.contains("Outline"));
  EXPECT_EQ(p.sheets()[2].toolpath_tool_is_imperial.at("Outline"), true);
  EXPECT_EQ(p.sheets()[2].undo_manager.undo_stack.size(), 1u);

  p.has_unsaved_changes = false;
  EXPECT_EQ(p.update_linked_toolpaths({1}, "Missing", edited, true), 0u);
  EXPECT_FALSE(p.has_unsaved_changes);
}

// --- one sheet as a project --------------------------------------------------------

TEST(Sheets, OneSheetAsAProject) {
  Project p = sheets_named({"A", "B", "C"});
  p.name = "Cabinet";
  p.layers.push_back("Second");
  p.drawing().add_shape(circle("on A"), p.undo_manager());
  p.with_sheet(2, [&] {
    p.drawing().add_shape(circle("on C"), p.undo_manager());
    p.width() = 250.0f;
  });

  // The new project takes the name and layers from the whole project, and the size and content
  // from the chosen sheet, which need not be the active one.
  auto c = p.sheet_as_project(2);
  ASSERT_TRUE(c.has_value());
  // The sheet becomes the implicit one of the new project, so the entry named "C" is not carried
  // over as a stored sheet.
  EXPECT_FALSE(c->sheets_stored());
  EXPECT_EQ(c->sheets().size(), 1u);
  EXPECT_EQ(c->active_sheet(), 0u);
  EXPECT_EQ(c->name, "Cabinet");
  EXPECT_EQ(c->layers, p.layers);
  EXPECT_EQ(c->width(), 250.0f);
  ASSERT_EQ(c->drawing().shapes().size(), 1u);
  EXPECT_EQ(c->drawing().shapes()[0].name, "on C");
  EXPECT_TRUE(c->undo_manager().undo_stack.empty());

  auto a = p.sheet_as_project(0);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->drawing().shapes()[0].name, "on A");
  EXPECT_FALSE(p.sheet_as_project(3).has_value());
  EXPECT_EQ(p.active_sheet(), 0u);  // the project itself is untouched
  EXPECT_EQ(p.drawing().shapes()[0].name, "on A");
}

// --- the split of a toolpath ---------------------------------------------------------

// Every field that belongs to the sheet, set to something other than its
// emptied value.
Toolpath with_sheet_fields() {
  // A field of `Toolpath` that is to belong to the sheet has to be set here and emptied in the
  // comparison below. Left at its default, it would pass both split cases whether or not it is
  // handled.
  Toolpath t = named_toolpath("Pocket");
  t.shape_indices = {3, 4};
  t.gcode = "G1 X2";
  t.creation_order = 5;
  t.laser_raster_world_bounds = std::array{0.0f, 0.0f, 10.0f, 10.0f};
  t.laser_raster_preview = PersistedLaserLuma{1, 1, {7}};
  t.laser_raster_image = PersistedLaserLuma{1, 1, {9}};
  t.laser_tabs_manual = {{1.0f, 2.0f}};
  t.pocket_manual_toggles = {core::geometry::fill_tune::FillManualIsland{}};
  t.cnc_tabs_manual = {{3.0f, 4.0f}};
  t.vector_selection_mode = "layers";
  t.vector_selected_layers = {1};
  return t;
}

TEST(Sheets, ARecordOfTheNameAloneIsADefaultMadeSheet) {
  // A record can be an object with keys or an array in field order. The fields left out take their
  // defaults in both forms.
  for (auto read : {json::from_text<Sheet>(R"({"name": "Lid"})"), json::from_text<Sheet>(R"(["Lid"])")}) {
    ASSERT_TRUE(read.ok()) << read.message();
    Sheet made;
    made.name = "Lid";
    EXPECT_EQ(read.value(), made);
  }
}

TEST(ToolpathSplit, TakingTheSheetFieldsLeavesTheSharedSettings) {
  Toolpath t = with_sheet_fields();
  t.cnc_tab_length = 12.0f;
  // Copied first because the call empties `t`; the returned toolpath must equal this state.
  const Toolpath before = t;

  const Toolpath taken = sheets::take_sheet_fields(t);
  EXPECT_EQ(taken, before);

  Toolpath emptied = before;
  emptied.name.clear();
  emptied.shape_indices.clear();
  emptied.gcode.clear();
  emptied.creation_order = 0;
  emptied.laser_raster_world_bounds.reset();
  emptied.laser_raster_preview.reset();
  emptied.laser_raster_image.reset();
  emptied.laser_tabs_manual.clear();
  emptied.pocket_manual_toggles.clear();
  emptied.cnc_tabs_manual.clear();
  emptied.vector_selection_mode.clear();  // empty, not "manual"
  emptied.vector_selected_layers.clear();
  // Comparing with a copy emptied by hand also shows that no shared field was touched.
  EXPECT_EQ(t, emptied);
  EXPECT_EQ(t.cnc_tab_length, 12.0f);
}

TEST(ToolpathSplit, SettingsIgnoreExactlyTheSheetFields) {
  const Toolpath base = named_toolpath("Profile");
  const json::Value reference = sheets::toolpath_settings(base);
  ASSERT_TRUE(reference.is_object());
  // The two differ in name and in all the sheet's own fields, yet their settings must be equal.
  EXPECT_EQ(reference, sheets::toolpath_settings(with_sheet_fields()));

  const std::vector<std::pair<std::string, std::function<void(Toolpath&)>>> differences = {
      {"params", [](Toolpath& t) { std::get<CncParams>(t.params).finish_depth = 3.0f; }},
      {"inlay", [](Toolpath& t) { t.inlay = InlayToolpath{}; }},
      {"cnc tab style", [](Toolpath& t) { t.cnc_tab_style = "Triangle"; }},
      {"laser gamma", [](Toolpath& t) { t.laser_image_gamma = 2.0f; }},
      {"pocket overcut", [](Toolpath& t) { t.pocket_full_depth_overcut = 0.5f; }},
      {"laser operation", [](Toolpath& t) { t.laser_ui_operation = "Fill"; }},
  };
  for (const auto& [what, change] : differences) {
    SCOPED_TRACE(what);
    Toolpath other = base;
    change(other);
    // A shared field missing from the settings would let toolpaths that differ in it pass as
    // linked, and an update would then overwrite one with the other.
    EXPECT_NE(sheets::toolpath_settings(other), reference);
  }
}

// Settings that cannot be written link to nothing, rather than to every
// other toolpath that cannot be written either.
TEST(ToolpathSplit, UnwritableSettingsLinkNothing) {
  Toolpath odd = named_toolpath("Profile");
  odd.laser_image_gamma = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(sheets::toolpath_settings(odd).is_null());

  Project p = sheets_named({"A", "B"});
  p.toolpaths().insert({"Profile", odd});
  Toolpath other = odd;
  // The toolpaths also differ in a setting that can be written, so a link between them could come
  // only from comparing null with null.
  other.cnc_tab_length = 99.0f;
  p.with_sheet(1, [&] { p.toolpaths().insert({"Profile", other}); });
  EXPECT_TRUE(p.linked_toolpath_sheets("Profile", odd).empty());
}

// --- the stored sheet ------------------------------------------------------------------

TEST(SheetRecord, OnlyANameReadsAsAnEmptySheet) {
  for (const char* text : {R"({"name": "Plate"})", R"(["Plate"])"}) {
    SCOPED_TRACE(text);
    // Text can be read straight into a sheet or through a generic document first. Both ways must
    // give the same result.
    for (bool by_value : {false, true}) {
      auto sheet = by_value ? json::from_value<Sheet>(*json::parse_document(text)) : json::from_text<Sheet>(text);
      ASSERT_TRUE(sheet.ok()) << sheet.message();
      EXPECT_EQ(*sheet, Sheet::named("Plate"));
      EXPECT_EQ(sheet->width, 0.0f);
      EXPECT_EQ(sheet->drawing, core::drawing::Drawing());
      EXPECT_EQ(sheet->undo_manager.max_history, 50u);
      EXPECT_EQ(sheet->undo_manager.next_action_id, 1u);
    }
  }
}

TEST(SheetRecord, WritesOnlyWhatItHolds) {
  auto empty = json::to_value(Sheet::named("Plate"));
  ASSERT_TRUE(empty.ok());
  std::vector<std::string> keys;
  for (const auto& m : empty->as_object()) keys.push_back(m.key);
  // The three sizes are written even when they are 0. The other optional fields are left out while
  // they are empty.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "width", "height", "thickness"}));

  Sheet full = Sheet::named("Plate");
  full.width = 20.0f;
  full.drawing.add_shape(circle("a"), full.undo_manager);
  full.guidelines.push_back(Guideline{"g", 0.0f, 0.0f, 1.0f, 1.0f, true});
  // Inserted as "b" before "a", so a reader or writer that sorted the names would lose the cut
  // order and fail below.
  full.toolpaths.insert({"b", named_toolpath("b")});
  full.toolpaths.insert({"a", named_toolpath("a")});
  full.toolpath_visibility["a"] = false;
  full.toolpath_tool_is_imperial["b"] = true;
  full.layout_position = std::pair{10.0f, 20.0f};
  auto text = json::to_text(full);
  ASSERT_TRUE(text.ok()) << text.message();
  auto back = json::from_text<Sheet>(*text);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back->toolpaths.nth(0)->first, "b");  // cut order kept
  // The history is not part of the record and comes back empty, but `==` compares it. Copying it
  // over lets the comparison cover the remaining fields.
  back->undo_manager = full.undo_manager;
  EXPECT_EQ(*back, full);
}

TEST(SheetRecord, BadSheets) {
  struct Case {
    const char* text;
    const char* error;  // a part of the message; nullptr when it reads
  };
  // Leaving a field out and giving it as null are different: `width` may be absent but not null,
  // while a null `layout_position` means that none is set. Unknown keys are skipped, repeated ones
  // are refused. In array form the name is required, and an eleventh element is one too many.
  const Case cases[] = {
      {R"({"name": "P", "width": null})", "invalid type: null"},
      {R"({"width": 1})", "missing field `name`"},
      {R"({"name": "P", "layout_position": null})", nullptr},
      {R"({"name": "P", "layout_position": [10, 20]})", nullptr},
      {R"({"name": "P", "layout_position": [10]})", "invalid length 1"},
      {R"({"name": "P", "layout_position": [10, 20, 30]})", "trailing characters"},
      {R"({"name": "P", "guidelines": [], "guidelines": []})", "duplicate field `guidelines`"},
      {R"({"name": "P", "extra": {"a": [1, 2]}})", nullptr},
      {R"([])", "invalid length 0, expected struct Sheet with 10 elements"},
      {R"(["P", 0, 0, 0, null, [], {}, {}, {}, null, 1])", "trailing characters"},
      {R"({"name": "P", "toolpath_visibility": {"a": 1}})", "invalid type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto sheet = json::from_text<Sheet>(c.text);
    if (!c.error) {
      EXPECT_TRUE(sheet.ok()) << sheet.message();
    } else {
      ASSERT_FALSE(sheet.ok());
      EXPECT_NE(sheet.message().find(c.error), std::string::npos) << sheet.message();
    }
  }
  // Read from a generic document, the later of two equal keys counts.
  auto doc = json::parse_document(R"({"name": "P", "width": 1, "width": 2})");
  // The generic parser accepts the repeated key, unlike the direct reader in the `guidelines` case
  // above, so the same text can be refused one way and read the other.
  ASSERT_TRUE(doc.ok());
  auto sheet = json::from_value<Sheet>(*doc);
  ASSERT_TRUE(sheet.ok()) << sheet.message();
  EXPECT_EQ(sheet->width, 2.0f);
}

}  // namespace sheets_tests
}  // namespace core::project_store
