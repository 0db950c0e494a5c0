/*
 * Drives the QR code operations on real project, toolpath and interface-memory objects and
 * compares what they leave behind. The path most tests follow runs from a draft through
 * install_qr_code_shapes to a shape plus a record under one group id, and for edits back through
 * qr_draft_for_group into a new draft. Later tests cover the preview, the form texts, the panel
 * and the dialog, which keep their state in UiMemory slots. Tests build their own objects, so they
 * do not depend on running order; inside a test the calls build on each other, and shape indices
 * hold only until the next edit.
 */
#include "app/model/drawing_ops/qr_code.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/qr_payload.hpp"
#include "core/shapes/testing/shape_makers.hpp"
#include "core_types/json/record.hpp"

namespace app::drawing_ops {
namespace qr_code_tests {

using core::drawing::Region;
using core::project_store::ProjectStore;
using core_types::machine::MachineType;
using core_types::units::ReferencePoint;
using core_types::units::Unit;
using ui_memory::Id;
using ui_memory::UiMemory;

// A laser project with a 300 x 200 material, since installing is refused for other machine types.
// The three members are the state that installing a code or using the panel can touch, so a test
// can check each of them afterwards.
struct Bench {
  ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  UiMemory memory;
  Bench() {
    store.project.machine_type = MachineType::LaserCutter;
    store.project.width() = 300;
    store.project.height() = 200;
  }
  core::project_store::Project& project() { return store.project; }
  // Returns the live list, not a copy. A test that compares before and after has to copy it first,
  // and an index into it may mean another shape once a code was edited.
  const std::vector<core::drawing::Shape>& shapes() { return store.project.drawing().shapes(); }
};

// Leaves editing_group unset, so the draft stands for a new code. A test that wants an edit sets
// the group itself or starts from qr_draft_for_group.
QrCodeDraftState text_draft(std::string text, float size = 20, float x = 50, float y = 50) {
  QrCodeDraftState draft;
  draft.payload = std::move(text);
  draft.total_size_mm = size;
  draft.center_x = x;
  draft.center_y = y;
  return draft;
}

// Counts by group id and not by position, so an old shape left behind by an edit shows up as a
// count of 2.
std::size_t group_count(const std::vector<core::drawing::Shape>& shapes, std::uint32_t id) {
  std::size_t n = 0;
  for (const auto& s : shapes) n += s.vector_group_id == id ? 1 : 0;
  return n;
}

// The box of the shape moved by (dx, dy), as a canvas drag leaves it.
void drag(Bench& b, std::size_t index, float dx, float dy) {
  // Changes the shape alone and hands the change to the undo manager. Neither the QR record nor an
  // edit draft is synced here; the tests call the sync functions themselves to see what those do.
  core::drawing::Shape moved = b.shapes()[index].offset(dx, dy);
  b.project().drawing().modify_shape(index, std::move(moved), b.project().undo_manager());
}

TEST(QrCodeGroups, RefusedOutsideLaserProjects) {
  Bench b;
  b.project().machine_type = MachineType::CNCRouter;
  const auto installed = install_qr_code_shapes(b.store, text_draft("hello"), b.toolpaths);
  ASSERT_FALSE(installed.ok());
  // Spelled out instead of using kQrLaserOnlyMessage, so that a changed wording of the constant is
  // noticed here.
  EXPECT_EQ(installed.message(), "QR codes are only available in laser cutter projects.");
  EXPECT_TRUE(b.shapes().empty());
  EXPECT_TRUE(b.project().drawing().qr_code_groups.empty());
}

TEST(QrCodeGroups, FailuresChangeNothing) {
  Bench b;
  // One draft has nothing but spaces to encode, the other has text but no size. Both run on the
  // same bench, so anything the first left behind would also fail the checks of the second.
  for (const QrCodeDraftState& draft : {text_draft("  "), text_draft("hello", 0.0f)}) {
    const auto installed = install_qr_code_shapes(b.store, draft, b.toolpaths);
    EXPECT_FALSE(installed.ok());
    EXPECT_TRUE(b.shapes().empty());
    // A step left by a failed install would give the user an Undo that brings nothing back.
    EXPECT_TRUE(b.project().undo_manager().undo_stack.empty());
  }
}

TEST(QrCodeGroups, ANewCodeTakesTheNextGroupIdAtLeastOne) {
  Bench b;
  // A drawing read from a file whose counter is 0.
  auto stored = core_types::json::to_value(b.project().drawing()).value();
  // Group id 0 must not be handed out, because refresh_qr_form_for_group uses 0 to mean a new
  // code. With the counter at 0 the install takes id 1 and moves the counter on to 2.
  stored.set("next_vector_group_id", core_types::json::Value::unsigned_int(0));
  b.project().drawing() = core_types::json::from_value<core::drawing::Drawing>(stored).value();

  const auto installed = install_qr_code_shapes(b.store, text_draft("hello"), b.toolpaths);
  ASSERT_TRUE(installed.ok()) << installed.message();
  EXPECT_EQ(installed->group_id, 1u);
  EXPECT_EQ(b.project().drawing().next_vector_group_id(), 2u);
  EXPECT_EQ(installed->index, 0u);
  const auto& shape = b.shapes().at(0);
  EXPECT_EQ(shape.vector_group_id, 1u);
  EXPECT_EQ(shape.name, "QR Code: hello");
  EXPECT_TRUE(std::holds_alternative<Region>(shape.geometry));
  ASSERT_TRUE(b.project().drawing().qr_code_groups.contains(1));
  EXPECT_EQ(b.project().drawing().qr_code_groups.at(1).payload, "hello");
  // The shape and its record share one step, so one Undo takes back both.
  EXPECT_EQ(b.project().undo_manager().undo_stack.size(), 1u);
}

// The sheet starts as square, code, square. The first edit takes the code from index 1 and puts it
// at 2, behind the second square; the second edit replaces a code that is already last. Both cases
// must end with three shapes.
TEST(QrCodeGroups, EditingTwiceKeepsTheIdAndOneShapeAtTheEnd) {
  Bench b;
  b.project().drawing().add_shape(core::drawing::testing::square(0, 0, 5), b.project().undo_manager());
  const auto first = install_qr_code_shapes(b.store, text_draft("one"), b.toolpaths);
  ASSERT_TRUE(first.ok());
  b.project().drawing().add_shape(core::drawing::testing::square(20, 0, 5), b.project().undo_manager());
  const std::uint32_t id = first->group_id;

  for (const char* text : {"two", "three"}) {
    // The draft is read anew in each round, because the previous edit replaced both the shape and
    // the record. The dereference relies on the group having both.
    QrCodeDraftState edit = *qr_draft_for_group(b.project(), id);
    edit.payload = text;
    const auto again = install_qr_code_shapes(b.store, edit, b.toolpaths);
    ASSERT_TRUE(again.ok()) << again.message();
    EXPECT_EQ(again->group_id, id);
    EXPECT_EQ(again->index, b.shapes().size() - 1);
    EXPECT_EQ(group_count(b.shapes(), id), 1u);
    EXPECT_EQ(b.shapes().back().vector_group_id, id);
    EXPECT_EQ(b.project().drawing().qr_code_groups.at(id).payload, text);
  }
  EXPECT_EQ(b.shapes().size(), 3u);
}

// The edit used to drop the code from a toolpath that cut it, and undo
// brought the old shape back beside the new record.
TEST(QrCodeGroups, AnEditKeepsItsToolpathAndOneUndoRestoresEverything) {
  Bench b;
  b.project().drawing().add_shape(core::drawing::testing::square(0, 0, 5), b.project().undo_manager());
  const auto code = install_qr_code_shapes(b.store, text_draft("before"), b.toolpaths);
  ASSERT_TRUE(code.ok());
  b.project().drawing().add_shape(core::drawing::testing::square(50, 0, 5), b.project().undo_manager());
  auto fill = toolpath_model::Toolpath::new_for_unit("Fill 1", Unit::Millimeter);
  // The sheet is square 0, code 1, square 2. Fill 1 cuts just the code and Profile 1 just the
  // squares, so the two show separately how the replaced shape and the shapes behind it are
  // renumbered.
  fill.shape_indices = {1};
  b.toolpaths.toolpaths.edit()["Fill 1"] = fill;
  auto other = toolpath_model::Toolpath::new_for_unit("Profile 1", Unit::Millimeter);
  other.shape_indices = {0, 2};
  b.toolpaths.toolpaths.edit()["Profile 1"] = other;
  // Puts both toolpaths into the project before the snapshot below, so that toolpaths_before holds
  // them and can be compared after the undo.
  toolpath_sync::save_toolpaths_to_project(b.store, b.toolpaths);

  // These three are copies on purpose: references would follow the edit and the comparisons after
  // the undo would prove nothing.
  const auto shapes_before = b.shapes();
  const auto groups_before = b.project().drawing().qr_code_groups;
  const auto toolpaths_before = b.project().toolpaths();
  const std::size_t steps = b.project().undo_manager().undo_stack.size();

  QrCodeDraftState edit = *qr_draft_for_group(b.project(), code->group_id);
  edit.payload = "after";
  const auto edited = install_qr_code_shapes(b.store, edit, b.toolpaths);
  ASSERT_TRUE(edited.ok()) << edited.message();
  EXPECT_EQ(edited->index, 2u);
  // Removing the code at 1 moves the second square from 2 to 1, and the new code is added at 2. So
  // Fill 1 goes from {1} to {2} and Profile 1 from {0, 2} to {0, 1}.
  EXPECT_EQ(b.toolpaths.toolpaths.at("Fill 1").shape_indices, std::vector<std::uint64_t>{2});
  EXPECT_EQ(b.toolpaths.toolpaths.at("Profile 1").shape_indices, (std::vector<std::uint64_t>{0, 1}));
  // The toolpaths exist twice, in the interface's store and in the project, and both must name the
  // new index.
  EXPECT_EQ(b.project().toolpaths().at("Fill 1").shape_indices, std::vector<std::uint64_t>{2});
  ASSERT_EQ(b.project().undo_manager().undo_stack.size(), steps + 1) << "one step";

  // undo_last_action hands over the step; apply_batch_undo then applies it to the project and the
  // interface's toolpaths together. The null check has to stop the test, because the step is
  // dereferenced next.
  core::undo_manager::UndoAction* step = b.project().undo_manager().undo_last_action();
  ASSERT_NE(step, nullptr);
  project_screen::toolpath_undo::apply_batch_undo(b.store, b.toolpaths, *step);
  EXPECT_EQ(b.shapes(), shapes_before);
  EXPECT_EQ(b.project().drawing().qr_code_groups, groups_before);
  EXPECT_EQ(b.project().toolpaths(), toolpaths_before);
  EXPECT_EQ(b.toolpaths.toolpaths.at("Fill 1").shape_indices, std::vector<std::uint64_t>{1});
}

TEST(QrCodeGroups, DraftForAGroup) {
  Bench b;
  EXPECT_FALSE(qr_draft_for_group(b.project(), 4).has_value()) << "no record";
  // Turned by 30 degrees so that box and record disagree: the box of a full square of side 20
  // would then be about 27.3 wide, 20 times (cos 30 + sin 30). A draft size of 20 therefore points
  // to the record.
  QrCodeDraftState made = text_draft("hi", 20, 10, 30);
  made.rotation = 30;
  const auto code = install_qr_code_shapes(b.store, made, b.toolpaths);
  ASSERT_TRUE(code.ok());
  const auto box = b.shapes()[0].bounding_box();

  auto draft = qr_draft_for_group(b.project(), code->group_id);
  ASSERT_TRUE(draft.has_value());
  EXPECT_EQ(draft->editing_group, code->group_id);
  EXPECT_EQ(draft->payload, "hi");
  EXPECT_FLOAT_EQ(draft->total_size_mm, 20.0f) << "the record's size";
  EXPECT_FLOAT_EQ(draft->center_x, (box.min_x + box.max_x) / 2);
  EXPECT_FLOAT_EQ(draft->rotation, 30.0f);

  // With 0 in the record, the larger side of the box takes over as it is, without allowing for the
  // turn.
  b.project().drawing().qr_code_groups.at(code->group_id).total_size_mm = 0;
  draft = qr_draft_for_group(b.project(), code->group_id);
  EXPECT_FLOAT_EQ(draft->total_size_mm, std::max(box.max_x - box.min_x, box.max_y - box.min_y));

  // A record alone is not enough for a draft, since the centre and the turn are read from the
  // group's shapes.
  b.project().drawing().qr_code_groups[99] = {};
  EXPECT_FALSE(qr_draft_for_group(b.project(), 99).has_value()) << "no shapes";
}

TEST(QrCodeGroups, RecordsFollowADrag) {
  struct Case {
    float rotation;
    bool size_follows;
  };
  // The box of an unturned code is as large as the code, so its larger side can serve as the size.
  // At 45 degrees the box is wider than the code, and measuring it would make the code grow with a
  // drag; the 7 must stay.
  for (const Case c : {Case{0, true}, Case{45, false}}) {
    Bench b;
    QrCodeDraftState made = text_draft("https://example.org", 20, 0, 0);
    made.rotation = c.rotation;
    const auto code = install_qr_code_shapes(b.store, made, b.toolpaths);
    ASSERT_TRUE(code.ok());
    auto& record = b.project().drawing().qr_code_groups.at(code->group_id);
    record.total_size_mm = 7;  // as if sized differently before: a drag measures it again
    drag(b, 0, 30, -10);
    // Passing 0 steps lets the record follow without joining the undo history, although the drag
    // itself was recorded.
    EXPECT_TRUE(sync_qr_code_groups_after_recorded_move(b.project(), {0}, 0));
    const auto box = b.shapes()[0].bounding_box();
    // The code was centred on 0, 0, so the drag distance is also the expected centre. The
    // tolerance allows for float rounding in the box.
    EXPECT_NEAR(record.center_x, 30.0f, 1e-3) << c.rotation;
    EXPECT_NEAR(record.center_y, -10.0f, 1e-3) << c.rotation;
    EXPECT_FLOAT_EQ(record.center_x, (box.min_x + box.max_x) / 2);
    const float larger = std::max(box.max_x - box.min_x, box.max_y - box.min_y);
    EXPECT_NEAR(record.total_size_mm, c.size_follows ? larger : 7.0f, 1e-4) << c.rotation;
  }
}

TEST(QrCodeGroups, TwoShapesOfOneGroupInOneDragUpdateItOnce) {
  Bench b;
  const auto code = install_qr_code_shapes(b.store, text_draft("abc", 20, 0, 0), b.toolpaths);
  ASSERT_TRUE(code.ok());
  // A second shape of the same group, to its right.
  core::drawing::Shape twin = b.shapes()[0].offset(40, 0);
  b.project().drawing().add_shape(twin, b.project().undo_manager());
  auto& record = b.project().drawing().qr_code_groups.at(code->group_id);
  // The list names shape 0 twice and an index 7 that the sheet does not have; both must do no
  // harm. The centre comes from the box around the whole group, (0 + 40) / 2 = 20, where averaging
  // over the listed shapes would give 40 / 3.
  sync_qr_code_groups_after_recorded_move(b.project(), {0, 1, 0, 7}, 0);
  EXPECT_NEAR(record.center_x, 20.0f, 1e-3) << "the centre of both";

  // A group without record, or a shape of no group, is left alone.
  Bench plain;
  plain.project().drawing().add_shape(core::drawing::testing::square(0, 0, 5), plain.project().undo_manager());
  EXPECT_FALSE(sync_qr_code_groups_after_recorded_move(plain.project(), {0}, 0));
}

TEST(QrCodeGroups, EditDraftFollowsOnlyItsOwnGroup) {
  Bench b;
  const auto code = install_qr_code_shapes(b.store, text_draft("abc", 20, 0, 0), b.toolpaths);
  b.project().drawing().add_shape(core::drawing::testing::square(100, 0, 5), b.project().undo_manager());
  QrCodeDraftState draft = *qr_draft_for_group(b.project(), code->group_id);
  // The code really moves here, but the next call names shape 1 as moved. The draft must stay at
  // 0, which shows that the list of moved shapes decides and not the position of the code.
  drag(b, 0, 10, 0);
  sync_qr_edit_draft_after_shape_drag(b.project(), draft, {1}, b.memory, 3);
  EXPECT_NEAR(draft.center_x, 0.0f, 1e-3) << "another shape moved";
  // Without a match the form texts are not written either, so a number being typed survives the
  // drag of another shape.
  EXPECT_FALSE(b.memory.contains(slots::qr_draft_center_x_form));
  sync_qr_edit_draft_after_shape_drag(b.project(), draft, {0}, b.memory, 3);
  EXPECT_NEAR(draft.center_x, 10.0f, 1e-3);
  EXPECT_EQ(b.memory.get<std::string>(slots::qr_draft_center_x_form), "10.000");
}

TEST(QrCodeGroups, RemovingMetadata) {
  Bench b;
  // Set directly on the drawing, so it leaves no undo step and the single step counted below can
  // only come from the removal.
  b.project().drawing().qr_code_groups[3] = {};
  EXPECT_FALSE(remove_qr_code_group_metadata(b.project(), 4));
  EXPECT_TRUE(remove_qr_code_group_metadata(b.project(), 3));
  EXPECT_TRUE(b.project().drawing().qr_code_groups.empty());
  ASSERT_EQ(b.project().undo_manager().undo_stack.size(), 1u) << "only the removal is recorded";
  // The step is applied to the drawing directly, without the toolpath undo: the record comes back
  // through the drawing's own apply_undo.
  EXPECT_TRUE(b.project().drawing().apply_undo(b.project().undo_manager().undo_stack.back()));
  EXPECT_TRUE(b.project().drawing().qr_code_groups.contains(3)) << "its undo brings the record back";
}

TEST(QrCodePreview, NewCodesOnly) {
  UiMemory memory;
  const auto& key = slots::qr_code_preview_rects;
  update_qr_code_preview(memory, text_draft(""));
  // A stored but empty list means a new code that does not encode yet; a missing key, as at the
  // end of this test, means there is no new code to preview.
  ASSERT_TRUE(memory.get<QrPreviewRects>(key).has_value()) << "kept, empty";
  EXPECT_TRUE(memory.get<QrPreviewRects>(key)->empty());
  update_qr_code_preview(memory, text_draft("hello"));
  EXPECT_FALSE(memory.get<QrPreviewRects>(key)->empty());
  QrCodeDraftState edit = text_draft("hello");
  // An installed code already shows through its shape on the sheet, so the rectangles left by the
  // previous call must go.
  edit.editing_group = 2;
  update_qr_code_preview(memory, edit);
  EXPECT_FALSE(memory.contains(key));
}

TEST(QrCodeForm, Validation) {
  using core::qr_code::QrStoredKind;
  using core::qr_code::WifiAuthType;
  // The text payload stays empty throughout, which shows that a WiFi draft is judged by its own
  // fields and not by the text.
  QrCodeDraftState wifi = text_draft("");
  wifi.kind = QrStoredKind::Wifi;
  wifi.wifi_ssid = "home";
  wifi.wifi_auth = WifiAuthType::NoPassword;
  EXPECT_EQ(validate_qr_draft(wifi), std::nullopt);
  // The same empty password that passed for an open network is refused once the network is
  // secured.
  wifi.wifi_auth = WifiAuthType::Wpa;
  EXPECT_EQ(validate_qr_draft(wifi), "Password is required for secured WiFi networks.");
  EXPECT_EQ(validate_qr_draft(text_draft("x", 0.0f)), "QR size must be greater than zero.");
  EXPECT_EQ(validate_qr_draft(text_draft(" ")), "Enter text or a URL for the QR code.");
  EXPECT_EQ(validate_qr_draft(text_draft("https://example.org")), std::nullopt);
}

TEST(QrCodeForm, WifiPayloadEscapesAndHiddenFlag) {
  using core::qr_code::WifiAuthType;
  const auto open = core::qr_code::format_wifi_qr_payload("a\\b;c,d:e\"f", "", WifiAuthType::NoPassword, false);
  ASSERT_TRUE(open.ok());
  // Without the C++ escapes the name a\b;c,d:e"f becomes a\\b\;c\,d\:e\"f: a backslash goes before
  // each character that has a meaning in the format. An open network has no P field, and H appears
  // only for a hidden one.
  EXPECT_EQ(open.value(), "WIFI:T:nopass;S:a\\\\b\\;c\\,d\\:e\\\"f;;");
  const auto hidden = core::qr_code::format_wifi_qr_payload("n", "p", WifiAuthType::Wpa, true);
  EXPECT_EQ(hidden.value(), "WIFI:T:WPA;S:n;P:p;H:true;;");
}

TEST(QrCodeForm, NewDraftFromTheMaterial) {
  // The size is in the project's unit despite the field name total_size_mm: in an inch project 10
  // mm is expected as about 0.394.
  struct Case {
    float w, h;
    ReferencePoint ref;
    Unit unit;
    float size, x, y;
  };
  // The size is the larger of 10 mm and a quarter of the smaller side: 30 / 4 = 7.5 gives way to
  // 10, 400 / 4 = 100 wins. The centre is measured from the reference point, so it is negative in
  // y from a top corner and negative in x from a right one. In the last row 0.0015 / 2 = 0.00075
  // becomes 0.001.
  const Case cases[] = {
      {200, 30, ReferencePoint::BottomLeft, Unit::Millimeter, 10, 100, 15},
      {600, 400, ReferencePoint::BottomLeft, Unit::Millimeter, 100, 300, 200},
      {40, 40, ReferencePoint::BottomLeft, Unit::Millimeter, 10, 20, 20},  // exactly 10 stays 10
      {300, 200, ReferencePoint::TopLeft, Unit::Millimeter, 50, 150, -100},
      {300, 200, ReferencePoint::TopRight, Unit::Millimeter, 50, -150, -100},
      {300, 200, ReferencePoint::Center, Unit::Millimeter, 50, 0, 0},
      {300, 200, ReferencePoint::BottomRight, Unit::Millimeter, 50, -150, 100},
      // 10 mm, not 10 inches, in an inch project.
      {1, 1, ReferencePoint::BottomLeft, Unit::Inch, 10.0f / 25.4f, 0.5f, 0.5f},
      {4, 4, ReferencePoint::BottomLeft, Unit::Inch, 1, 2, 2},
      {0.0015f, 4, ReferencePoint::BottomLeft, Unit::Inch, 10.0f / 25.4f, 0.001f, 2},  // rounded, not cut
  };
  for (const Case& c : cases) {
    core::project_store::Project project;
    project.width() = c.w;
    project.height() = c.h;
    project.reference_point = c.ref;
    project.unit = c.unit;
    const QrCodeDraftState draft = new_qr_code_draft(project);
    EXPECT_NEAR(draft.total_size_mm, c.size, 1e-5) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(draft.center_x, c.x) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(draft.center_y, c.y) << c.w << "x" << c.h;
    EXPECT_FALSE(draft.editing_group.has_value());
    EXPECT_EQ(draft.ecc, core::qr_code::QrEcLevel::Medium);
  }
  EXPECT_EQ(unit_label(Unit::Inch), "in");
  EXPECT_EQ(unit_label(Unit::Millimeter), "mm");
}

TEST(QrCodeForm, NumberFields) {
  struct Case {
    std::string typed;
    std::string kept;
    float value;  // starting at 7
  };
  // Extra decimals are cut, not rounded, and a dropped character joins its neighbours, so "1-2"
  // reads as 12. "-" and "" are kept as typed but are not numbers, so the value stays 7 while the
  // user is still typing.
  const Case cases[] = {
      {"1.23456", "1.234", 1.234f}, {"-", "-", 7}, {"--1", "-1", -1}, {"1-2", "12", 12},
      {"1.2.3", "1.23", 1.23f},     {"a5b", "5", 5}, {"", "", 7},      {".5", ".5", 0.5f},
  };
  for (const Case& c : cases) {
    UiMemory memory;
    float value = 7;
    const ui_memory::TypedId<std::string> key(Id("field"));
    EXPECT_EQ(apply_qr_number_text(memory, key, c.typed, value), c.kept) << c.typed;
    EXPECT_FLOAT_EQ(value, c.value) << c.typed;
    // The 99 must not show, because a stored text goes before the value. That holds for the empty
    // text too, so a field the user has cleared stays empty.
    EXPECT_EQ(qr_number_field_text(memory, key, 99, 3), c.kept);
  }
  UiMemory empty;
  EXPECT_EQ(qr_number_field_text(empty, ui_memory::TypedId<std::string>(Id("field")), 2.5f, 4), "2.5000")
      << "the value, when nothing typed";
  EXPECT_FALSE(empty.contains(Id("field")));
}

TEST(QrCodeForm, CentreTextsRewrittenOnlyWhenTheGroupChanges) {
  UiMemory memory;
  QrCodeDraftState fresh = text_draft("a", 10, 1, 2);
  // Nothing is remembered yet, so even a new code, whose group counts as 0, gets its texts written
  // the first time.
  EXPECT_TRUE(refresh_qr_form_for_group(memory, fresh, 3));
  EXPECT_EQ(memory.get<std::string>(slots::qr_draft_center_x_form), "1.000");
  // Stands for the user typing into the field; the draft still says 1, so a rewrite would bring
  // back "1.000".
  memory.set<std::string>(slots::qr_draft_center_x_form, "12.5");
  EXPECT_FALSE(refresh_qr_form_for_group(memory, fresh, 3)) << "typing kept";
  EXPECT_EQ(memory.get<std::string>(slots::qr_draft_center_x_form), "12.5");

  QrCodeDraftState edit = text_draft("a", 10, 4, 5);
  edit.editing_group = 6;
  edit.rotation = 15;
  EXPECT_TRUE(refresh_qr_form_for_group(memory, edit, 4));
  EXPECT_EQ(memory.get<std::string>(slots::qr_draft_center_x_form), "4.0000");
  EXPECT_EQ(memory.get<std::string>(slots::qr_draft_rotation_form), "15.0000");
  // The remembered group goes from 6 back to 0, which writes the texts from the draft again: x is
  // "1.000" and the typed 12.5 is gone.
  EXPECT_TRUE(refresh_qr_form_for_group(memory, fresh, 3)) << "back to a new code";

  // The texts go back into a draft when it is installed.
  memory.set<std::string>(slots::qr_draft_center_y_form, "oops");
  // Both centre values differ from the texts, so the result tells them apart: x goes from 0 to the
  // stored 1, while y keeps its 9.
  QrCodeDraftState read = text_draft("a", 10, 0, 9);
  flush_draft_form_inputs(memory, read);
  EXPECT_FLOAT_EQ(read.center_x, 1.0f);
  EXPECT_FLOAT_EQ(read.center_y, 9.0f) << "unreadable text leaves the value";
}

TEST(QrCodePanel, AddAndCancel) {
  Bench b;
  std::optional<QrCodeDraftState> draft = text_draft("hello");
  // The selection, edit mode and preview start out set, so that the checks below can tell clearing
  // them from never having touched them.
  std::optional<std::size_t> selected = 3;
  bool edit_mode = true;
  b.memory.set<QrPreviewRects>(slots::qr_code_preview_rects, {});
  // The slots hold references, so the panel clears these local variables themselves. They have to
  // outlive the call.
  const auto added = apply_qr_panel(b.memory, b.store, b.toolpaths, {draft, selected, edit_mode});
  ASSERT_TRUE(added.ok()) << added.message();
  EXPECT_FALSE(draft.has_value());
  EXPECT_FALSE(selected.has_value());
  EXPECT_FALSE(edit_mode);
  EXPECT_FALSE(b.memory.contains(slots::qr_code_preview_rects));
  EXPECT_EQ(b.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices), std::vector<std::size_t>{0});
  EXPECT_TRUE(b.memory.get_or<bool>(slots::toolpaths_updated, false));
  // install_qr_code_shapes leaves finishing the edit to its caller; this shows that the panel does
  // it.
  EXPECT_TRUE(b.project().has_unsaved_changes);

  // Cancelling a new code keeps the selection; cancelling an edit drops it.
  draft = text_draft("x");
  selected = 0;
  edit_mode = true;
  cancel_qr_panel(b.memory, {draft, selected, edit_mode});
  EXPECT_FALSE(draft.has_value());
  EXPECT_TRUE(selected.has_value());
  // Now the draft carries a group id, which is what makes the second cancel drop the selected
  // shape, edit mode and the canvas selection left from adding the code.
  draft = qr_draft_for_group(b.project(), added->group_id);
  cancel_qr_panel(b.memory, {draft, selected, edit_mode});
  EXPECT_FALSE(selected.has_value());
  EXPECT_FALSE(edit_mode);
  EXPECT_FALSE(b.memory.contains(slots::canvas_selected_indices));
}

TEST(QrCodeDialog, OpensOnRequestOnlyInLaserProjects) {
  Bench b;
  b.memory.set<bool>(slots::show_qr_code_dialog, true);
  b.project().machine_type = MachineType::CNCRouter;
  EXPECT_FALSE(begin_qr_dialog_frame(b.memory, b.project()).has_value());
  // The request is removed and not kept for later: after the switch back to a laser project the
  // dialog must not open by itself.
  EXPECT_FALSE(b.memory.contains(slots::show_qr_code_dialog));

  b.project().machine_type = MachineType::LaserCutter;
  EXPECT_FALSE(begin_qr_dialog_frame(b.memory, b.project()).has_value()) << "no request";
  b.memory.set<bool>(slots::show_qr_code_dialog, true);
  std::optional<QrCodeDraftState> draft = begin_qr_dialog_frame(b.memory, b.project());
  ASSERT_TRUE(draft.has_value());
  EXPECT_FALSE(b.memory.contains(slots::show_qr_code_dialog));
  // The caller works on its own copy of the draft. The change reaches the next frame only because
  // end_qr_dialog_frame stores it while the dialog is open.
  draft->payload = "https://example.org";
  end_qr_dialog_frame(b.memory, *draft, true);
  EXPECT_FALSE(b.memory.get<QrPreviewRects>(slots::qr_code_preview_rects)->empty());
  // No new request is set here; the dialog stays open through its own flag, and the stored draft
  // comes back instead of a new one.
  draft = begin_qr_dialog_frame(b.memory, b.project());
  ASSERT_TRUE(draft.has_value());
  EXPECT_EQ(draft->payload, "https://example.org") << "kept between frames";

  const auto made = generate_from_qr_dialog(b.memory, b.store, b.toolpaths, *draft);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(b.shapes().size(), 1u);
  // Generating and closing are separate steps: passing false for open is what removes the draft,
  // the flag and the preview.
  end_qr_dialog_frame(b.memory, *draft, false);
  EXPECT_FALSE(b.memory.contains(slots::qr_code_dialog_open));
  EXPECT_FALSE(b.memory.contains(slots::qr_code_dialog_draft));
  EXPECT_FALSE(b.memory.contains(slots::qr_code_preview_rects));
}

}  // namespace qr_code_tests
}  // namespace app::drawing_ops
