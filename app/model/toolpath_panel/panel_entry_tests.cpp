/*
 * Drives whole frames of the panel against a real UiMemory, Project and toolpath store, with only
 * the two shape tests of EntryServices replaced. A test sets slots the way an opener would, calls
 * frame() one or more times and checks the answer, the memory, or the PanelFrame copies gathered
 * in `seen`. Memory lasts from one frame to the next within a test, so the number and order of the
 * frame() calls are part of what is tested. The V-carve shape test needs none of this and runs on
 * its own.
 */
#include "app/model/toolpath_panel/panel_entry.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_lifecycle.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace panel_entry_tests {

using namespace app::toolpath_panel;
using core::drawing::Shape;
using core_types::units::Unit;
using Indices = std::vector<std::uint64_t>;
namespace t = core::drawing::testing;

// frame() and panel() both use this id, so a test looks for temps under the same panel id the
// frame wrote them to.
constexpr std::uint64_t kColumn = 11;

// Answers the QR test from a list and counts the composite pocket tests.
struct FakeServices : EntryServices {
  std::set<std::size_t> qr_shapes;
  const core::project_store::Project* project = nullptr;
  int composite_calls = 0;
  // True by default, so a false in the frame shows that the service was not asked.
  bool composite_answer = true;
  bool is_qr_code_shape(const Shape& shape, const core::drawing::Drawing& drawing) override {
    const auto& shapes = drawing.shapes();
    for (const std::size_t i : qr_shapes) {
      // Compares addresses, so it matches only when the caller passes the element of the drawing
      // itself and not a copy of the shape.
      if (i < shapes.size() && &shapes[i] == &shape) return true;
    }
    return false;
  }
  bool selection_emits_composite_inverted_pocket(std::span<const Shape>, std::span<const std::size_t>,
                                                 Unit) override {
    ++composite_calls;
    return composite_answer;
  }
};

Shape polyline(std::vector<core::drawing::Point> points, std::uint64_t layer = 0) {
  core::drawing::Polyline line;
  line.points = std::move(points);
  return Shape("line", layer, line);
}

Shape on_layer(Shape shape, std::uint64_t layer) {
  shape.layer_index = layer;
  return shape;
}

// The test framework builds a new fixture for each test, so no temps, shapes or toolpaths carry
// over from one test to another.
struct PanelFixture : ::testing::Test {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;
  ToolpathMap store;
  std::vector<std::size_t> canvas;
  FakeServices services;
  // Stays empty in these tests, so the edited name reaches the frame through the
  // edit_toolpath_name slot.
  std::optional<std::string> sidebar_edit;
  std::vector<PanelFrame> seen;  // what the body saw, frame by frame

  void SetUp() override { memory.set<bool>(Id("show_toolpath_panel"), true); }

  // Each call raises the shape count, so the next frame takes the temps as belonging to another
  // drawing.
  void add(Shape shape) { project.drawing().add_shape(std::move(shape), project.undo_manager()); }

  EntryResult frame(const PanelBody& extra = {}) {
    // Built anew for each frame, so a test can change the unit, the canvas or the store between
    // two calls.
    EntryInput input{kColumn, project, canvas, store, sidebar_edit};
    return run_toolpath_options_frame(memory, input, services, [&](PanelFrame& f) {
      // Runs before the copy is taken: `seen` shows what the extra step changed, but not what the
      // entry sets after the body, such as the close that follows a leave request.
      if (extra) extra(f);
      seen.push_back(f);
    });
  }

  // What the body of the panel would write back at the end of its frame.
  void write_back(const PanelFrame& f, const std::string& name) {
    // The name keeps the next frame from resetting a new toolpath. The lead length is written as
    // well because it outlives a close, which the name does not.
    set_temp<std::string>(memory, f.panel, Temp::name, name);
    set_temp(memory, f.panel, Setting::lead_length, 1.5f);
  }

  void open_new(const std::string& mode) {
    memory.remove(Id("edit_toolpath_name"));
    // Without a kept drawing id the first frame after opening finds its temps not in use.
    memory.remove(Id("current_project_id"));
    if (mode.empty()) {
      memory.remove(Id("toolpath_panel_mode"));
    } else {
      memory.set<std::string>(Id("toolpath_panel_mode"), mode);
    }
  }
  // Leaves the drawing id in place, unlike open_new, so a frame that then finds the temps not in
  // use must have got that from the change of toolpath.
  void open_edit(const std::string& name) { memory.set<std::string>(Id("edit_toolpath_name"), name); }
  // Follows the project's current unit, so after a unit switch it names the other set of temps.
  Id panel() const { return panel_id(kColumn, project.unit); }
};

TEST_F(PanelFixture, EscapeStillDrawsThenClosesInTheSameFrame) {
  add(t::square(0, 0, 10));
  canvas = {0};
  open_new("");
  memory.set<bool>(app::slots::escape_close_toolpath_panel, true);
  bool body_ran = false;
  const EntryResult result = frame([&](PanelFrame& f) {
    body_ran = true;
    EXPECT_TRUE(f.leave_request);
    // The reset for a new toolpath comes before the body, so a name written here can be gone after
    // the frame only through the close.
    set_temp<std::string>(memory, f.panel, Temp::name, "Profile 1");
  });
  EXPECT_TRUE(body_ran);
  EXPECT_FALSE(result.keep_open);
  EXPECT_TRUE(result.deselect);
  EXPECT_FALSE(has_name_temp(memory, panel())) << "the close ran after the body";
}

TEST_F(PanelFixture, ABodyThatAnswersALeaveRequestByStayingKeepsThePanelAndItsTemps) {
  add(t::square(0, 0, 10));
  canvas = {0};
  open_new("");
  for (const bool by_escape : {true, false}) {
    SCOPED_TRACE(by_escape ? "Escape" : "another tool");
    // Lowered again in the second round, so that the tool's request is the only reason to leave.
    memory.set<bool>(app::slots::escape_close_toolpath_panel, by_escape);
    if (!by_escape) memory.set(app::slots::leave_toolpath_panel, true);
    const EntryResult result = frame([&](PanelFrame& f) {
      EXPECT_TRUE(f.leave_request);
      set_temp<std::string>(memory, f.panel, Temp::name, "Profile 1");
      f.leave_request = false;  // the user chose Cancel
    });
    EXPECT_TRUE(result.keep_open);
    EXPECT_FALSE(result.deselect);
    EXPECT_TRUE(has_name_temp(memory, panel()));
    EXPECT_FALSE(memory.contains(app::slots::leave_toolpath_panel)) << "the request is taken once";
  }
  memory.set<bool>(app::slots::escape_close_toolpath_panel, false);
  // The tool's request from the second round must not come back in a frame of its own.
  EXPECT_TRUE(frame([&](PanelFrame& f) { EXPECT_FALSE(f.leave_request); }).keep_open);
}

TEST_F(PanelFixture, OpenPanelStaysOpenWithoutARequest) {
  open_new("");
  const EntryResult result = frame();
  EXPECT_TRUE(result.keep_open);
  EXPECT_FALSE(result.deselect);
  EXPECT_FALSE(result.commit);
}

TEST_F(PanelFixture, TempsInUseFollowTheShapeCount) {
  add(t::square(0, 0, 10));
  open_new("");
  // The kept id goes from none to "drawing-1", matches once, then differs from "drawing-2" after
  // the circle is added and matches again, which gives false, true, false, true.
  frame();
  frame();
  add(t::circle(5, 5, 1));
  frame();
  frame();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].temps_in_use) << "the opener removed the drawing id";
  EXPECT_TRUE(seen[1].temps_in_use);
  EXPECT_FALSE(seen[2].temps_in_use) << "a shape was added";
  EXPECT_TRUE(seen[3].temps_in_use);
}

TEST_F(PanelFixture, SwitchingEditedToolpathsStartsFromTheNewOne) {
  add(t::square(0, 0, 10));
  store.insert({"A", Toolpath::new_for_unit("A", Unit::Millimeter)});
  store.insert({"B", Toolpath::new_for_unit("B", Unit::Millimeter)});
  open_edit("A");
  frame([&](PanelFrame& f) { write_back(f, "A"); });
  frame([&](PanelFrame& f) { write_back(f, "A"); });
  open_edit("B");
  // The shape count has not changed, so the drawing id still matches here and only the switch from
  // A to B can put the temps out of use.
  frame();
  frame();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].temps_in_use);
  EXPECT_TRUE(seen[1].temps_in_use);
  EXPECT_EQ(seen[2].edited_name, "B");
  EXPECT_FALSE(seen[2].temps_in_use) << "A's surviving temps must not become B's values";
  EXPECT_TRUE(seen[3].temps_in_use);
}

TEST_F(PanelFixture, EditAfterACloseStartsFromTheOpenedToolpath) {
  add(t::square(0, 0, 10));
  store.insert({"A", Toolpath::new_for_unit("A", Unit::Millimeter)});
  store.insert({"B", Toolpath::new_for_unit("B", Unit::Millimeter)});
  open_edit("A");
  frame([&](PanelFrame& f) { write_back(f, "A"); });
  // Closes by the body's own request, with no Escape or other tool involved. A's lead length stays
  // under the panel id that B is about to use.
  frame([&](PanelFrame& f) { f.close_request = true; });
  EXPECT_TRUE(memory.contains(temp_id(panel(), Setting::lead_length))) << "leads survive the close";
  open_edit("B");
  frame();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].edited_name, "B");
  EXPECT_FALSE(seen[2].temps_in_use);
}

TEST_F(PanelFixture, NewToolpathResetsOnlyWithoutANameTemp) {
  open_new("");
  // Stands for a value left by an earlier toolpath. No name temp exists yet, so the first frame
  // removes it before the body runs; the 6 written next to a name then has to survive the second
  // frame.
  set_temp(memory, panel(), Setting::finish_depth, 4.0f);
  frame([&](PanelFrame& f) {
    EXPECT_FALSE(memory.contains(temp_id(f.panel, Setting::finish_depth)));
    write_back(f, "Profile 1");
    set_temp(memory, f.panel, Setting::finish_depth, 6.0f);
  });
  frame();
  EXPECT_EQ(read_temp(memory, panel(), Setting::finish_depth, 0.0f), 6.0f);
}

TEST_F(PanelFixture, UnitSwitchCarriesTheTempsOverOnce) {
  open_new("");
  frame([&](PanelFrame& f) {
    write_back(f, "Profile 1");
    set_temp(memory, f.panel, Setting::start_depth, 10.0f);
  });
  const Id mm = panel_id(kColumn, Unit::Millimeter);
  const Id in = panel_id(kColumn, Unit::Inch);

  project.unit = Unit::Inch;
  frame();
  // 10 mm become about 0.3937 in. The comparison is exact, so the conversion has to use this very
  // factor in float.
  EXPECT_EQ(read_temp(memory, in, Setting::start_depth, 0.0f), 10.0f * 0.03937008f);
  EXPECT_EQ(seen.back().panel, in);

  // Changed under the old unit's id after the switch: a second migration would carry it over and
  // turn the inch value into about 0.787.
  set_temp(memory, mm, Setting::start_depth, 20.0f);
  frame();
  EXPECT_EQ(read_temp(memory, in, Setting::start_depth, 0.0f), 10.0f * 0.03937008f) << "no second migration";

  // The way back starts from the inch temps, so 0.5 in has to replace the 20 left under the
  // millimetre id with 12.7.
  set_temp(memory, in, Setting::start_depth, 0.5f);
  project.unit = Unit::Millimeter;
  frame();
  EXPECT_EQ(read_temp(memory, mm, Setting::start_depth, 0.0f), 0.5f * 25.4f);
}

TEST_F(PanelFixture, EqualUnitsNeverMigrate) {
  memory.set(app::slots::toolpath_options_unit, Unit::Millimeter);
  // Planted under the inch panel while the kept unit is already millimetres, so a copy under the
  // millimetre id would show a migration that had no reason to run.
  set_temp(memory, panel_id(kColumn, Unit::Inch), Setting::lead_length, 2.0f);
  open_new("");
  frame();
  EXPECT_FALSE(memory.contains(temp_id(panel_id(kColumn, Unit::Millimeter), Setting::lead_length)));
}

TEST(VcarveSupport, OpenAndClosedShapes) {
  core::drawing::Arc arc;
  arc.radius = 2;
  core::drawing::JoinedPath open_path;
  core::drawing::JoinedPath closed_path;
  closed_path.closed = true;
  struct Case {
    const char* label;
    Shape shape;
    bool cannot;
  };
  // The gaps of 0.0005 and 0.001 hold the closing tolerance from both sides. The two-point
  // polyline has equal ends, so only its point count can rule it out.
  const Case cases[] = {
      {"rectangle", t::rectangle(0, 0, 4, 2), false},
      {"circle", t::circle(0, 0, 1), false},
      {"polyline ends 0.0005 apart", polyline({{0, 0}, {5, 0}, {5, 5}, {0.0005f, 0}}), false},
      {"polyline ends 0.001 apart", polyline({{0, 0}, {5, 0}, {5, 5}, {0.001f, 0}}), true},
      {"two-point polyline", polyline({{0, 0}, {0, 0}}), true},
      {"arc", Shape("arc", 0, arc), true},
      {"open joined path", Shape("p", 0, open_path), true},
      {"closed joined path", Shape("p", 0, closed_path), false},
      {"raster image", Shape("img", 0, core::drawing::RasterImage{}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(vcarve_cannot_cut(c.shape), c.cannot) << c.label;
}

TEST_F(PanelFixture, VcarveKeepsOnlyWhatItCanCut) {
  add(t::rectangle(0, 0, 20, 10));
  add(polyline({{0, 0}, {5, 0}, {5, 5}}));
  // Shape 1 is open, its ends being (0, 0) and (5, 5), and that starts the filter. The filter then
  // also drops 7, which is past the two shapes.
  canvas = {0, 1, 7};
  open_new("VCarve");
  frame();
  EXPECT_TRUE(memory.get_or<bool>(app::slots::vcarve_unsupported_selection, false));
  EXPECT_EQ(seen.back().panel_selection, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(seen.back().unsupported_vcarve_selection);
  EXPECT_EQ(memory.get_or(app::slots::canvas_selected_indices, {}), (std::vector<std::size_t>{0}));
  EXPECT_TRUE(memory.get_or(app::slots::toolpath_panel_is_vcarve, false));
}

TEST_F(PanelFixture, KeepOutShapesNeverReachThePanel) {
  project.layers = {"Layer 1", "Keep-out"};
  project.layer_keep_out = {false, true};
  add(t::square(0, 0, 10));
  add(on_layer(t::circle(0, 0, 3), 1));
  add(t::circle(9, 9, 1));
  // Shape 1 lies on the keep-out layer and goes. Index 9 has no shape and so no layer; it stays
  // because the V-carve filter, which could drop it, does not run for a profile.
  canvas = {0, 1, 2, 9};
  open_new("");
  frame();
  const std::vector<std::size_t> expected = {0, 2, 9};
  EXPECT_EQ(seen.back().panel_selection, expected) << "indices past the shapes stay";
  EXPECT_EQ(memory.get_or(app::slots::canvas_selected_indices, {}), expected);
  EXPECT_EQ(memory.get_or(app::slots::selected_indices, {}), expected);
}

TEST_F(PanelFixture, LayerModeFollowsTheCutOrder) {
  project.layers = {"A", "B", "C"};
  add(on_layer(t::square(0, 0, 1), 0));
  add(on_layer(t::square(2, 0, 1), 2));
  add(on_layer(t::square(4, 0, 1), 1));
  add(on_layer(t::square(6, 0, 1), 0));
  open_new("");
  memory.set(app::slots::vector_selection_mode, "layers");
  memory.set(app::slots::vector_selected_layers, {0, 1});
  // Layers 0 and 1 hold shapes 0, 2 and 3, gathered in that order, and the cut order turns them
  // round. Shape 1 is on layer 2 and stays out.
  memory.set(app::slots::vector_layer_cut_order, {3, 2, 0});
  // Selects the one shape outside the chosen layers, so it would show up if the canvas were still
  // consulted.
  canvas = {1};
  frame();
  EXPECT_EQ(seen.back().panel_selection, (std::vector<std::size_t>{3, 2, 0}));
  EXPECT_EQ(seen.back().vector_selection_mode, "layers");
}

TEST_F(PanelFixture, TitlesOfNewToolpaths) {
  add(t::square(0, 0, 10));
  canvas = {0};
  struct Case {
    const char* mode;
    bool qr;
    const char* title;
  };
  // The last case differs from the earlier LaserOutline one only in its QR code, which alone turns
  // Line into Fill.
  const Case cases[] = {
      {"", false, "New Profile"},
      {"Pocket", false, "New Pocket"},
      {"EndMillInlay", false, "New End Mill Inlay"},
      {"Inlay", false, "New V-Bit Inlay"},
      {"VCarve", false, "New V-Carve"},
      {"Drill", false, "New Drill"},
      {"Fluting", false, "New Fluting"},
      {"LaserOutline", false, "New Line"},
      {"LaserFill", false, "New Fill"},
      {"LaserOutline", true, "New Fill"},
  };
  for (const Case& c : cases) {
    services.qr_shapes.clear();
    if (c.qr) services.qr_shapes.insert(0);
    open_new(c.mode);
    frame();
    EXPECT_EQ(seen.back().title, c.title) << c.mode;
  }
}

TEST_F(PanelFixture, TitlesOfEditedToolpaths) {
  Toolpath image = Toolpath::new_laser("Image 1", "Image");
  // The stored text is not a title word itself; it has to pass through the canonical form to come
  // out as Fill.
  Toolpath fill = Toolpath::new_laser("Fill 1", "Raster Engrave");
  Toolpath pocket = Toolpath::new_for_unit("Pocket 1", Unit::Millimeter);
  pocket.profile_type = app::toolpath_model::ProfileType::Pocket;
  store.insert({"Image 1", image});
  store.insert({"Fill 1", fill});
  store.insert({"Pocket 1", pocket});
  // No operation temp is written in these frames, so the laser titles come from the records.
  // "Gone" is not in the store, so its kind stays at the default, profile.
  const std::pair<const char*, const char*> cases[] = {
      {"Image 1", "Edit Image"}, {"Fill 1", "Edit Fill"}, {"Pocket 1", "Edit Pocket"}, {"Gone", "Edit Profile"}};
  for (const auto& [name, title] : cases) {
    open_edit(name);
    frame();
    EXPECT_EQ(seen.back().title, title) << name;
  }
}

TEST_F(PanelFixture, CompositePocketTestIsMemoised) {
  Toolpath pocket = Toolpath::new_for_unit("P", Unit::Millimeter);
  add(t::square(0, 0, 10));
  add(t::square(0, 0, 4));
  canvas = {0, 1};
  open_new("Pocket");
  frame();
  // Nothing in the key has changed, so this frame has to take the first frame's answer from the
  // memo.
  frame();
  EXPECT_EQ(services.composite_calls, 1);
  EXPECT_TRUE(seen.back().composite_inverted_pocket);
  EXPECT_FALSE(seen.back().all_text);

  add(t::square(0, 0, 1));
  frame();
  EXPECT_EQ(services.composite_calls, 2) << "a new shape";
  // The same two shapes in the other order count as another selection, since the key hashes the
  // indices in sequence.
  canvas = {1, 0};
  frame();
  EXPECT_EQ(services.composite_calls, 3) << "another selection";
  // The fake would answer true, so the false checked below comes from skipping the question and
  // not from an answer.
  canvas = {0};
  frame();
  EXPECT_EQ(services.composite_calls, 3) << "one shape is never composite";
  EXPECT_FALSE(seen.back().composite_inverted_pocket);

  open_new("");
  // The memo now holds the key of {1, 0}, so a pocket would have to ask again for this selection;
  // an unchanged count shows that a profile does not.
  canvas = {0, 1};
  frame();
  EXPECT_EQ(services.composite_calls, 3) << "only pockets ask";
}

TEST_F(PanelFixture, ToolpathKindOfAnEditedToolpath) {
  Toolpath drill = Toolpath::new_drill_for_unit("D", Unit::Millimeter);
  store.insert({"D", drill});
  // No mode text is set in this test, so the drill kind can come only from the record.
  open_edit("D");
  frame();
  EXPECT_TRUE(seen.back().kind == ToolpathKind::drill);
  EXPECT_TRUE(seen.back().no_start_point);
  EXPECT_EQ(seen.back().edited_name, "D");
}

}  // namespace panel_entry_tests
