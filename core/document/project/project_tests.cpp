#include "core/document/project/project.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace core::project_store {
namespace project_tests {

using core::drawing::Circle;
using core::drawing::Shape;

Shape circle(std::string name, std::uint64_t layer = 0) {
  Circle c;
  c.radius = 5.0f;
  return Shape(std::move(name), layer, c);
}

Toolpath toolpath(std::string name, std::vector<std::uint64_t> shapes) {
  Toolpath t;
  t.name = std::move(name);
  t.shape_indices = std::move(shapes);
  t.gcode = "G0 X0";
  return t;
}

// A project of three sheets "A", "B", "C", each with one shape, one toolpath
// and one undo step named after it; sheet B (1) is active.
Project three_sheets() {
  Project p;
  p.add_sheet();
  p.add_sheet();
  (void)p.for_each_sheet([&](std::size_t index) {
    const std::string name(1, "ABC"[index]);
    p.rename_sheet(index, name);
    p.width() = 100.0f;
    p.height() = 50.0f;
    p.thickness() = 6.0f;
    p.drawing().add_shape(circle("shape of " + name), p.undo_manager());
    p.toolpaths().insert({"cut " + name, toolpath("cut " + name, {0})});
    p.guidelines().push_back(Guideline{"guide " + name, 0, 0, 1, 1, false});
  });
  p.switch_sheet(1);
  p.has_unsaved_changes = false;
  return p;
}

// The content of sheet `index` wherever it lives.
std::string shape_name_of_sheet(const Project& p, std::size_t index) {
  const auto& d = index == p.active_index() ? p.drawing() : p.sheets()[index].drawing;
  return d.shapes().empty() ? std::string() : d.shapes().front().name;
}

TEST(ProjectStore, NewStoreHoldsTheDefaultProject) {
  ProjectStore store;
  const Project& p = store.project;
  EXPECT_EQ(p.name, "Untitled Project");
  EXPECT_EQ(p.width(), 100.0f);
  EXPECT_EQ(p.height(), 100.0f);
  EXPECT_EQ(p.thickness(), 10.0f);
  EXPECT_EQ(p.unit, core_types::units::Unit::Millimeter);
  EXPECT_EQ(p.machine_type, core_types::machine::MachineType::CNCRouter);
  EXPECT_EQ(p.reference_point, core_types::units::ReferencePoint::Center);
  EXPECT_EQ(p.layers, std::vector<std::string>{"Layer 1"});
  EXPECT_EQ(p.layer_colors, (std::vector<LayerColor>{{173, 216, 230, 255}}));
  EXPECT_EQ(p.layer_visibility, std::vector<bool>{true});
  EXPECT_EQ(p.layer_locked, std::vector<bool>{false});
  EXPECT_TRUE(p.layer_keep_out.empty());
  EXPECT_FALSE(p.keep_out_enabled);
  EXPECT_FALSE(p.sheets_stored());
  EXPECT_EQ(p.active_sheet(), 0u);
  EXPECT_EQ(p.sheet_count(), 1u);
  EXPECT_EQ(p.home_x, 0.0f);
  EXPECT_EQ(p.home_y, 0.0f);
  EXPECT_EQ(p.home_z, 10.0f);
  EXPECT_EQ(p.safe_z, 5.0f);
  EXPECT_FALSE(p.plunge_height.has_value());
  EXPECT_EQ(p.format_version, 1u);
  EXPECT_EQ(p.drawing(), core::drawing::Drawing());
  EXPECT_EQ(p.drawing().next_shape_geometry_revision(), 1u);
  EXPECT_EQ(p.drawing().next_vector_group_id(), 1u);
  EXPECT_EQ(p.undo_manager().max_history, 50u);
  EXPECT_FALSE(p.has_unsaved_changes);
  EXPECT_FALSE(store.path.has_value());
  EXPECT_EQ(store.load_report, ProjectLoadReport{});
  EXPECT_EQ(store.change_count, 0u);
}

TEST(ProjectStore, NewProjectDropsThePathKeepsTheReportAndCountsOnce) {
  ProjectStore store;
  // As an open would leave it.
  store.path = "/tmp/plate.quarn-cnc";
  store.load_report.skipped_shapes = 2;
  store.load_report.needs_newer_reader = true;
  store.load_report.required_major = 3;
  store.change_count = 7;
  store.project.name = "Plate";
  store.project.add_sheet();

  store.new_project();

  EXPECT_FALSE(store.path.has_value());
  EXPECT_EQ(store.change_count, 8u);
  EXPECT_EQ(store.load_report.skipped_shapes, 2u);
  EXPECT_TRUE(store.load_report.needs_newer_reader);
  EXPECT_EQ(store.load_report.required_major, 3u);
  EXPECT_EQ(store.project, Project());
}

TEST(ProjectStore, SwitchAndDeleteOfTheActiveSheetCount) {
  ProjectStore store;
  store.project = three_sheets();

  EXPECT_FALSE(store.switch_sheet(1));  // already active
  EXPECT_FALSE(store.switch_sheet(3));
  EXPECT_EQ(store.change_count, 0u);
  EXPECT_TRUE(store.switch_sheet(2));
  EXPECT_EQ(store.change_count, 1u);

  EXPECT_TRUE(store.delete_sheet(0));  // not the active one
  EXPECT_EQ(store.change_count, 1u);
  EXPECT_TRUE(store.delete_sheet(1));  // the active one
  EXPECT_EQ(store.change_count, 2u);
  EXPECT_FALSE(store.delete_sheet(0));  // the last sheet stays
  EXPECT_EQ(store.change_count, 2u);
}

TEST(Project, ACopyIsEqualAndSharesNothing) {
  Project original = three_sheets();
  original.drawing().add_shape(circle("more"), original.undo_manager());
  original.has_unsaved_changes = true;

  Project copy = original;
  EXPECT_EQ(copy, original);

  ASSERT_TRUE(copy.with_sheet(2, [&] {
    Shape renamed = copy.drawing().shapes().front();
    renamed.name = "changed";
    copy.drawing().modify_shape(0, renamed, copy.undo_manager());
  }));
  EXPECT_EQ(copy.sheets()[2].drawing.shapes().front().name, "changed");
  copy.toolpaths().begin().value().shape_indices.push_back(9);
  copy.undo_manager().undo_stack.clear();
  EXPECT_EQ(original.sheets()[2].drawing.shapes().front().name, "shape of C");
  EXPECT_EQ(original.toolpaths().begin()->second.shape_indices, std::vector<std::uint64_t>{0});
  EXPECT_EQ(original.undo_manager().undo_stack.size(), 2u);
  EXPECT_NE(copy, original);
}

// Every sheet is visited once, in order, with its own content on top, and
// the active sheet is the same afterwards.
TEST(Project, VisitingEverySheetEndsOnTheSheetThatWasActive) {
  Project p = three_sheets();
  std::vector<std::string> seen;
  auto status = p.for_each_sheet([&](std::size_t index) {
    EXPECT_EQ(p.active_index(), index);
    seen.push_back(p.drawing().shapes().front().name);
  });
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"shape of A", "shape of B", "shape of C"}));
  EXPECT_EQ(p.active_sheet(), 1u);
  EXPECT_EQ(p, three_sheets());

  Project single;
  int visits = 0;
  EXPECT_TRUE(single.for_each_sheet([&](std::size_t index) { visits += static_cast<int>(index) + 1; }).ok());
  EXPECT_EQ(visits, 1);
}

// A failure at any sheet, by error or by exception, leaves the originally
// active sheet active and every sheet's content where it belongs.
TEST(Project, AFailureWhileVisitingLosesNoSheet) {
  struct Case {
    std::size_t fail_at;
    bool by_exception;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{0, false}, Case{2, false}}) {
    SCOPED_TRACE(testing::Message() << "fail at " << c.fail_at << (c.by_exception ? " by exception" : " by error"));
    Project p = three_sheets();
    const Project before = p;
    std::size_t visited = 0;
    auto step = [&](std::size_t index) -> core_types::Status {
      ++visited;
      if (index == c.fail_at) {
        if (c.by_exception) throw std::runtime_error("injected");
        return core_types::Status::fail("injected");
      }
      return core_types::Status::success();
    };
    if (c.by_exception) {
      EXPECT_THROW((void)p.for_each_sheet(step), std::runtime_error);
    } else {
      auto status = p.for_each_sheet(step);
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.message(), "injected");
    }
    EXPECT_EQ(visited, c.fail_at + 1);
    EXPECT_EQ(p.active_sheet(), 1u);
    EXPECT_EQ(p, before);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(shape_name_of_sheet(p, i), std::string("shape of ") + "ABC"[i]);
    }
  }
}

// A step that has already edited some sheets and then fails (an allocation
// failure, say) leaves every sheet's content, edited or not, in its place.
TEST(Project, AnOperationInterruptedMidWayKeepsTheActiveSheet) {
  Project p = three_sheets();
  p.switch_sheet(2);
  int calls = 0;
  EXPECT_THROW((void)p.for_each_sheet([&](std::size_t) {
                 Shape moved = p.drawing().shapes().front();  // a partial edit
                 moved.layer_index = 7;
                 p.drawing().modify_shape(0, moved, p.undo_manager());
                 if (++calls == 2) throw std::bad_alloc();
               }),
               std::bad_alloc);
  EXPECT_EQ(p.active_sheet(), 2u);
  EXPECT_EQ(shape_name_of_sheet(p, 0), "shape of A");
  EXPECT_EQ(shape_name_of_sheet(p, 1), "shape of B");
  EXPECT_EQ(shape_name_of_sheet(p, 2), "shape of C");
  EXPECT_EQ(p.sheets()[0].drawing.shapes().front().layer_index, 7u);
  EXPECT_EQ(p.sheets()[1].drawing.shapes().front().layer_index, 7u);
  EXPECT_EQ(p.drawing().shapes().front().layer_index, 0u);  // never reached
  EXPECT_EQ(&p.sheets()[2].drawing, &std::as_const(p).drawing());  // one owner: the entry
}

// One sheet is made active for the step and the one before it afterwards,
// also when the step throws.
TEST(Project, WorkingOnOneSheetKeepsTheActiveSheet) {
  Project p = three_sheets();
  std::string seen;
  EXPECT_TRUE(p.with_sheet(2, [&] {
    seen = p.drawing().shapes().front().name;
    p.toolpaths().clear();
  }));
  EXPECT_EQ(seen, "shape of C");
  EXPECT_EQ(p.active_sheet(), 1u);
  EXPECT_TRUE(p.sheets()[2].toolpaths.empty());
  EXPECT_FALSE(p.toolpaths().empty());

  EXPECT_THROW(p.with_sheet(0, [] { throw std::runtime_error("injected"); }), std::runtime_error);
  EXPECT_EQ(p.active_sheet(), 1u);
  EXPECT_EQ(shape_name_of_sheet(p, 0), "shape of A");

  bool called = false;
  EXPECT_FALSE(p.with_sheet(3, [&] { called = true; }));
  EXPECT_FALSE(called);

  // Without stored sheets the one implicit sheet is sheet 0.
  Project single;
  EXPECT_TRUE(single.with_sheet(0, [&] { called = true; }));
  EXPECT_TRUE(called);
  EXPECT_FALSE(single.sheets_stored());
}

// A toolpath's flags come from the sheet that is active; a name the sheet has
// no entry for is shown and keeps its tool in millimetres.
TEST(Project, ToolpathFlagsReadTheActiveSheetWithTheirDefaults) {
  Project p = three_sheets();
  p.toolpath_visibility() = {{"hidden", false}, {"listed shown", true}};
  p.toolpath_tool_is_imperial() = {{"inches", true}, {"listed metric", false}};
  struct Case {
    const char* name;
    bool shown;
    bool in_inches;
  };
  const Case cases[] = {
      {"hidden", false, false},       {"listed shown", true, false}, {"inches", true, true},
      {"listed metric", true, false}, {"unlisted", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.toolpath_shown(c.name), c.shown) << c.name;
    EXPECT_EQ(p.toolpath_tool_in_inches(c.name), c.in_inches) << c.name;
  }

  ASSERT_TRUE(p.switch_sheet(0));
  EXPECT_TRUE(p.toolpath_shown("hidden")) << "another sheet's entry does not reach this one";
  EXPECT_FALSE(p.toolpath_tool_in_inches("inches"));
}

}  // namespace project_tests
}  // namespace core::project_store
