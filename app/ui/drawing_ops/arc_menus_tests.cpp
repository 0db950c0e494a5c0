/*
 * Runs the New Arc panel and the Edit Arc frame without a window and checks what they draw and
 * what they do to the project. The `Panel` fixture calls one show function per pass on a shared
 * frame fixture and keeps the named control rectangles, which its click helper uses to aim the
 * pointer. Tests place drafts, selections and typed texts straight into the fixture's state and
 * memory, so a later step can be reached without clicking through the earlier ones. They then read
 * back the painted texts, the draft, the shapes and the stored keys.
 */
#include "app/ui/drawing_ops/arc_menus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>

#include "app/model/drawing_ops/arc_panel.hpp"
#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {
namespace arc_menus_tests {

namespace d = core::drawing;
using state::ArcDraftState;
using state::PointF32;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::Region;
using Mode = ArcDraftState::Mode;

// A sidebar showing `show` each frame, noting its controls.
struct Panel {
  HeadlessUi ui{false, {800.0f, 2000.0f}};
  project_screen::testing::Frame f;
  std::map<std::string, Rect> controls;
  std::function<bool(Region&, project_screen::FrameState&)> show;
  // Stays true once a pass has reported a change. A click takes several passes, and the one that
  // changed the drawing is not the last.
  bool changed = false;

  // Control recording is a global switch, turned off again by the destructor, so two panels must
  // not be alive at the same time.
  explicit Panel(std::function<bool(Region&, project_screen::FrameState&)> body) : show(std::move(body)) {
    test_state::set_recording(true);
  }
  ~Panel() { test_state::set_recording(false); }

  void body(Region& r) {
    r.set_max_width(300.0f);
    project_screen::FrameState state = f.state();
    // `show` stands on the left of the `||` because the short circuit would otherwise stop drawing
    // the panel after the first change.
    changed = show(r, state) || changed;
  }
  void collect() {
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // The map and the painter are emptied first, so that the checks after a frame do not find texts
  // or controls left from an earlier one.
  void frame() {
    controls.clear();
    ui.painter().clear();
    ui.frame([&](Region& r) { body(r); });
    collect();
  }
  // Draws once to learn where the control is now, clicks its centre, and draws again with the
  // pointer away so that the checks see the state after the click. A failed ASSERT leaves only
  // this helper; the calling test goes on.
  void click(const std::string& control) {
    frame();
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.click(controls[control].center(), [&](Region& r) { body(r); });
    ui.pointer_away();
    frame();
  }
  // Matches a whole painted text, so leading spaces and check marks have to be spelled out.
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

bool creation_menu(Region& r, project_screen::FrameState& frame) { return show_arc_creation_menu(r, frame); }

TEST(ArcCreationMenu, SetStartPointShowsThePointWithTheUnitsDecimals) {
  for (const auto unit : {core_types::units::Unit::Millimeter, core_types::units::Unit::Inch}) {
    Panel p(creation_menu);
    p.f.project().unit = unit;
    p.f.ui.arc_draft = ArcDraftState{};
    p.frame();
    EXPECT_TRUE(p.painted("Step 1: Start Point"));
    EXPECT_TRUE(p.painted("Arc Creation Mode"));
    // The texts go in after the first frame and before the click, in place of typing. Once the
    // point is taken, both inputs are back at "0.00" for the next step.
    store_arc_input_texts(p.f.memory, {"10", "5"});
    p.click("arc_set_start");
    EXPECT_TRUE(p.painted("\u2713 Start point set"));
    EXPECT_TRUE(p.painted(unit == core_types::units::Unit::Millimeter ? "  (10.000, 5.000)" : "  (10.0000, 5.0000)"));
    EXPECT_TRUE(p.painted("Step 2: End Point"));
    EXPECT_EQ(arc_input_texts(p.f.memory).x, "0.00");
    EXPECT_EQ(arc_input_texts(p.f.memory).y, "0.00");
  }
}

TEST(ArcCreationMenu, CreateArcAddsTheArcAndCancelEndsTheDraft) {
  Panel p(creation_menu);
  // Both ends set and `awaiting_bulge` true put the panel straight at step 3. The bulge (5, 5)
  // with the ends (0, 0) and (10, 0) gives a half circle of radius 5 around (5, 0).
  ArcDraftState draft;
  draft.start = PointF32{0, 0};
  draft.end = PointF32{10, 0};
  draft.awaiting_bulge = true;
  p.f.ui.arc_draft = draft;
  p.frame();
  EXPECT_TRUE(p.painted("\u2713 End point set"));
  EXPECT_TRUE(p.painted("Step 3: Bulge Point"));
  store_arc_input_texts(p.f.memory, {"5", "5"});
  p.click("arc_create");
  ASSERT_EQ(p.f.project().drawing().shapes().size(), 1u);
  EXPECT_EQ(p.f.project().drawing().shapes()[0].name, "Arc 1");
  EXPECT_TRUE(p.changed);
  EXPECT_FALSE(p.f.ui.arc_draft);

  // Cancel is tried on a draft that has only its start. The arc made above is marked as selected
  // in both places that hold a selection, and cancelling has to clear both while leaving the arc
  // in the drawing.
  ArcDraftState half;
  half.start = PointF32{1, 1};
  p.f.ui.arc_draft = half;
  p.f.ui.selected_shape = 0;
  p.f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0});
  p.click("arc_cancel");
  EXPECT_FALSE(p.f.ui.arc_draft);
  EXPECT_EQ(p.f.project().drawing().shapes().size(), 1u);
  EXPECT_FALSE(p.f.ui.selected_shape) << "nothing is left open for editing";
  EXPECT_FALSE(p.f.memory.contains(slots::canvas_selected_indices));
}

TEST(ArcCreationMenu, TypedCoordinatesKeepAtMostThreeDecimals) {
  Panel p(creation_menu);
  p.f.ui.arc_draft = ArcDraftState{};
  p.frame();
  store_arc_input_texts(p.f.memory, {"1.2", "0"});
  p.click("arc_input_x");
  // The characters go into ImGui's input queue and reach the field that the click focused when the
  // next frame starts. Of "34567" only 3 and 4 fit after "1.2"; the rest would exceed three
  // decimals.
  for (const char c : std::string("34567")) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
  p.frame();
  p.frame();
  EXPECT_EQ(arc_input_texts(p.f.memory).x, "1.234");
}

TEST(ArcCreationMenu, ModeRadioRestartsTheDraftInTheOtherMode) {
  Panel p(creation_menu);
  ArcDraftState draft;
  draft.start = PointF32{1, 1};
  p.f.ui.arc_draft = draft;
  // Choosing the mode that is already active must not restart the draft; only the change to the
  // centre mode below drops the start point.
  p.click("arc_mode_three_point");
  ASSERT_TRUE(p.f.ui.arc_draft);
  EXPECT_TRUE(p.f.ui.arc_draft->start) << "the current mode keeps the point";
  p.click("arc_mode_center");
  EXPECT_EQ(p.f.ui.arc_creation_mode, Mode::CenterStartEnd);
  ASSERT_TRUE(p.f.ui.arc_draft);
  EXPECT_FALSE(p.f.ui.arc_draft->start);
  EXPECT_TRUE(p.painted("Step 1: Center Point"));
}

TEST(EditArc, ShowsTheMinimumAndUpdatesOrDeletesTheArc) {
  Panel p([](Region& r, project_screen::FrameState& frame) { return show_edit_arc(r, frame, 0, false); });
  // The angles π and 0 put the ends at x = 0 and x = 10. They are 10 apart, and no arc through
  // both can have a radius below half of that, hence the minimum of 5.000.
  d::Arc arc;
  arc.center_x = 5;
  arc.radius = 5;
  arc.start_angle = std::numbers::pi_v<float>;
  arc.end_angle = 0;
  p.f.project().drawing().add_shape(d::Shape("Arc 1", 0, arc), p.f.project().undo_manager());
  p.frame();
  for (const char* wanted : {"Edit Arc", "Start Point", "End Point", "Radius", "Rotation", "Radius (mm):",
                             "Minimum: 5.000 (based on endpoint distance)"}) {
    EXPECT_TRUE(p.painted(wanted)) << wanted;
  }
  // 12 is above the minimum of 5, so an arc with this radius can still join the same two ends.
  p.f.memory.set(slots::arc_editor_radius.at(0), std::string("12"));
  p.click("arc_update");
  const auto& updated = std::get<d::Arc>(p.f.project().drawing().shapes()[0].geometry);
  EXPECT_NEAR(updated.radius, 12.0f, 1e-4f);
  EXPECT_EQ(p.f.memory.get<std::string>(slots::arc_editor_radius.at(0)), "12.000") << "texts made anew from the arc";

  p.click("arc_delete");
  EXPECT_TRUE(p.f.project().drawing().shapes().empty());
  // The deletion is expected to go through the frame's services, which note it as "delete 0", and
  // the texts kept for that index must go with it.
  EXPECT_EQ(p.f.services.calls, std::vector<std::string>{"delete 0"});
  EXPECT_FALSE(p.f.memory.contains(slots::arc_editor_radius.at(0)));
}

// An Update that would make a degenerate arc keeps the shape but still
// closes the form and forgets the typed texts.
TEST(EditArc, UpdateThatChangesNothingStillClosesTheForm) {
  Panel p([](Region& r, project_screen::FrameState& frame) { return show_edit_arc(r, frame, 0, false); });
  d::Arc arc;
  arc.radius = 10;
  arc.end_angle = std::numbers::pi_v<float> / 2;
  p.f.project().drawing().add_shape(d::Shape("Arc 1", 0, arc), p.f.project().undo_manager());
  // A full copy, so the comparison after each case covers the whole shape and not just its radius.
  const d::Shape before = p.f.project().drawing().shapes()[0];
  struct Typed {
    const char* what;
    std::string end_x;  // empty: the text the editor filled in
    std::string end_y;
    std::string radius;
  };
  // The cases share one panel. Those with empty end texts rely on the previous Update having
  // dropped the typed ones; a leftover "10", "0" would repeat the coincident ends instead of
  // testing the radius.
  for (const Typed& t : {Typed{"coincident ends", "10", "0", "10"}, Typed{"radius 0", "", "", "0"},
                         Typed{"radius 0.005", "", "", "0.005"}}) {
    const auto edit_mode = right_column::edit_mode_key();
    // Set again for each case, since the Update of the case before has ended the edit mode and
    // cleared the selection.
    p.f.memory.set(edit_mode, true);
    p.f.ui.selected_shape = 0;
    // Lets the editor fill in its texts from the arc before some of them are replaced below.
    p.frame();
    if (!t.end_x.empty()) p.f.memory.set(slots::arc_editor_end_x.at(0), t.end_x);
    if (!t.end_y.empty()) p.f.memory.set(slots::arc_editor_end_y.at(0), t.end_y);
    p.f.memory.set(slots::arc_editor_radius.at(0), t.radius);
    p.click("arc_update");
    EXPECT_EQ(p.f.project().drawing().shapes()[0], before) << t.what;
    EXPECT_FALSE(p.f.project().has_unsaved_changes) << t.what;
    EXPECT_FALSE(p.f.ui.selected_shape) << t.what;
    EXPECT_EQ(p.f.memory.get<bool>(edit_mode), std::optional<bool>(false)) << t.what;
  }
}

}  // namespace arc_menus_tests
}  // namespace app::drawing_ops
