/*
 * Drives the shape form and the polyline draft panel frame by frame in a headless ImGui window and
 * checks what they paint, what they store and what they do to the drawing. `Form` ties this
 * together: a frame builds a fresh FrameState from the fixture, draws the panel and collects the
 * rectangles of its named controls, which clicks and typing then aim at. What lasts between frames
 * lives in the fixture: texts, drafts and selection in `ui`, slots in `memory`, shapes and undo
 * stack in the project. A typical test adds a shape, selects it, draws one frame so the editor
 * loads its texts, and then overwrites texts or sends input. Undo steps are counted after the
 * shapes are in, because adding a shape leaves a step of its own.
 */
#include "app/ui/drawing_ops/shape_edit_form.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <imgui.h>

#include "app/model/drawing_ops/arc_panel.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/shape_editor_forms.hpp"
#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/document/project/project.hpp"

namespace app::drawing_ops {
namespace shape_edit_form_tests {

namespace d = core::drawing;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::Region;

// The form in a sidebar of `width` points, noting its controls each frame.
struct Form {
  HeadlessUi ui{false, {800.0f, 2400.0f}};
  project_screen::testing::Frame f;
  // Keyed by control name. A name noted twice keeps its last rectangle. `frame` empties the map
  // first, so a control missing from it was not drawn in that frame.
  std::map<std::string, Rect> controls;
  float width = 280.0f;
  // Picks the panel that `body` draws: the polyline draft panel when true, the shape form when
  // false. Set it before the first frame.
  bool polyline_panel = false;
  // Sticky over all frames, since the panel returns true just in the frame that changed the
  // drawing and one `click` may draw further frames after it.
  bool drawing_changed = false;

  // Recording is a switch outside this object, so it has to be on before the first frame and is
  // turned off again at the end. Keep one Form alive at a time: destroying one would stop the
  // recording for the other.
  Form() { test_state::set_recording(true); }
  ~Form() { test_state::set_recording(false); }

  // Passes false for `selection_changed` even in the first frame after `select`. The tests still
  // expect the texts of the shape there, so the form has to notice a newly selected shape by
  // itself. A test that needs a forced refill calls the form directly with true.
  void body(Region& r) {
    r.set_max_width(width);
    project_screen::FrameState state = f.state();
    const bool changed = polyline_panel ? show_polyline_inputs(r, state) : show_shape_edit_form(r, state, false);
    drawing_changed = drawing_changed || changed;
  }
  // Merges into the map without emptying it, so after a `click` the map also holds controls from
  // the frame drawn before the click.
  void collect() {
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  void frame() {
    controls.clear();
    ui.frame([&](Region& r) { body(r); });
    collect();
  }
  bool has(const std::string& control) const { return controls.contains(control); }
  // Draws a frame first to learn where the control is now, then clicks its centre. The ASSERT
  // leaves this helper but not the calling test, which goes on after the failure. No frame is
  // drawn after the click itself, so a message that lives for one frame can still be read by the
  // caller. Moving the pointer away keeps it from resting on the control in later frames.
  void click(const std::string& control) {
    frame();
    ASSERT_TRUE(has(control)) << control;
    ui.click(controls[control].center(), [&](Region& r) { body(r); });
    collect();
    ui.pointer_away();
  }
  // Clicks into the field and types `text` at its end.
  void type(const std::string& control, const std::string& text) {
    // The click gives the field the focus. All characters are then queued before one frame, so the
    // field receives them together, as with a paste. Plain ASCII is assumed: a negative char would
    // widen to a huge code point.
    click(control);
    for (const char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
    frame();
    frame();
  }
  // Holds the key for one frame and releases it in the next, so ImGui sees one press and a second
  // call counts as a new one. `kEnter` is just the slot in KeysDown that KeyMap ties to the Enter
  // key.
  void press_enter() {
    constexpr int kEnter = 257;
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnter;
    ImGui::GetIO().KeysDown[kEnter] = true;
    frame();
    ImGui::GetIO().KeysDown[kEnter] = false;
    frame();
  }
  // Compares whole texts and returns the first match, so a sentence that was wrapped into several
  // painted lines is not found here; `painted_line` is for those.
  std::optional<Rect> painted_text(std::string_view text) {
    for (const widgets::Shape& s : ui.painter().of_kind(widgets::Shape::Kind::text)) {
      if (s.text == text) return s.rect;
    }
    return std::nullopt;
  }
  // All painted texts in order, joined by spaces (wrapped lines rejoin).
  std::string painted_words() {
    std::string all;
    for (const widgets::Shape& s : ui.painter().of_kind(widgets::Shape::Kind::text)) {
      if (!all.empty()) all += ' ';
      all += s.text;
    }
    return all;
  }
  // Searches for a part of the joined texts, so it finds wrapped sentences and beginnings of
  // longer ones. Two neighbouring texts are joined as well, so choose a phrase that cannot arise
  // across them.
  bool painted_line(std::string_view line) { return painted_words().find(line) != std::string::npos; }
  // Goes through the undo manager, as an ordinary addition does, and so leaves an undo step.
  void add(d::Shape shape) { f.project().drawing().add_shape(std::move(shape), f.project().undo_manager()); }
  // Sets the shape open in the form and leaves the canvas selection slot alone, which lets tests
  // see whether a save or a cancel writes that slot.
  void select(std::size_t index) { f.ui.selected_shape = index; }
  // Refers into the drawing's own list. To edit, tests copy the shape and hand the copy to
  // `modify_shape`; after a save or a deletion they ask for it again.
  const d::Shape& shape(std::size_t index) { return f.project().drawing().shapes()[index]; }
};

// The centre, rotation and corners keep their defaults, so the X text of a fresh editor reads
// "0.000".
d::Shape rectangle(float width, float height) {
  d::Square square;
  square.width = width;
  square.height = height;
  return d::Shape("Box", 0, square);
}

TEST(EditSquare, EnterDoesNothingAndSaveChangesSavesOneUndoStepAndClosesTheForm) {
  Form form;
  form.add(rectangle(20, 10));
  form.select(0);
  form.frame();
  EXPECT_TRUE(form.painted_text("Edit Square"));
  EXPECT_EQ(form.f.ui.shape_form.width_text, "20.000");
  // Counted after the add, so that the comparison below sees the save alone.
  const std::size_t steps = form.f.project().undo_manager().undo_stack.size();

  // Written straight into the form's state, which skips the character filter and the focus
  // handling of the field.
  form.f.ui.shape_form.width_text = "40";
  form.press_enter();
  EXPECT_EQ(std::get<d::Square>(form.shape(0).geometry).width, 20.0f);
  EXPECT_EQ(form.f.ui.shape_form.width_text, "40");  // the typed text stays

  form.click("shape_form_save");
  EXPECT_EQ(std::get<d::Square>(form.shape(0).geometry).width, 40.0f);
  EXPECT_EQ(form.f.project().undo_manager().undo_stack.size(), steps + 1);
  // The save closes the form but leaves the shape selected on the canvas.
  EXPECT_EQ(form.f.canvas_selection(), std::vector<std::size_t>{0});
  EXPECT_TRUE(form.f.memory.get_or<bool>(slots::toolpaths_updated, false));
  EXPECT_FALSE(form.f.ui.selected_shape);
  // The fallback is the opposite of the expected value, here and for the toolpaths above, so a
  // slot that was never written fails the test instead of passing by accident.
  EXPECT_FALSE(form.f.memory.get_or<bool>(right_column::edit_mode_key(), true));
}

TEST(PolygonEditor, ARefusalForRadiusAndSidesShowsBothLinesInOrder) {
  Form form;
  d::Polygon hexagon;
  hexagon.sides = 6;
  hexagon.radius = 5;
  form.add(d::Shape("Hex", 0, hexagon));
  form.select(0);
  form.frame();
  // Both values are out of range at once: 2 sides are below the minimum of 3, and a radius of 0 is
  // not positive. The form must report both and not stop at the first.
  form.f.ui.shape_form.count_text = "2";
  form.f.ui.shape_form.radius_text = "0";
  form.click("shape_form_save");
  const std::optional<Rect> radius = form.painted_text("Error: Radius must be positive");
  const std::optional<Rect> sides = form.painted_text("Error: Number of sides must be at least 3");
  ASSERT_TRUE(radius);
  ASSERT_TRUE(sides);
  EXPECT_LT(radius->min.y, sides->min.y);
  // A refused save leaves the shape whole; no valid part of the input is taken over.
  EXPECT_EQ(std::get<d::Polygon>(form.shape(0).geometry).sides, 6u);
  // The lines belong to the frame of the refused save only.
  form.frame();
  EXPECT_FALSE(form.painted_text("Error: Radius must be positive"));
  EXPECT_FALSE(form.painted_text("Error: Number of sides must be at least 3"));
}

TEST(NewShapePanels, ARefusedCreateSaysWhyInItsOwnFrameOnly) {
  Form form;
  // The draft itself holds an acceptable inner ratio of 0.5. The refusal comes from the percent
  // text set below, so the texts decide what is created.
  form.f.ui.star_draft = state::StarDraft{5, 0, 0, 10, 0.5f, 0};
  state::ShapeEditForm& texts = form.f.ui.shape_form;
  texts.x_text = "0";
  texts.y_text = "0";
  texts.radius_text = "10";
  texts.count_text = "5";
  texts.rotation_text = "0";
  // Exactly 100 is refused, so the upper limit does not belong to the allowed range.
  texts.inner_percent_text = "100";
  form.click("shape_form_save");
  EXPECT_TRUE(form.painted_text("Error: Inner radius percent must be between 0 and 100"));
  EXPECT_TRUE(form.f.project().drawing().shapes().empty());
  form.frame();
  EXPECT_FALSE(form.painted_text("Error: Inner radius percent must be between 0 and 100"));
  EXPECT_TRUE(form.painted_text("New Star"));
}

// An L of three points whose end does not meet its start. The tests rely on its coordinates: point
// 1 is (10, 0).
d::Shape open_polyline() {
  d::Polyline line;
  line.points = {{0, 0}, {10, 0}, {10, 10}};
  return d::Shape("Path", 0, line);
}

// Opens the editor on the open polyline alone and gives its point texts,
// kept under `texts_key`.
PolylineEditTexts open_polyline_editor(Form& form, ui_memory::TypedId<PolylineEditTexts> texts_key) {
  // The texts come into being when the editor first draws the shape, so the frame has to run
  // before they are read. The result is a copy: a test that changes it must set it back into the
  // slot.
  form.add(open_polyline());
  form.select(0);
  form.frame();
  return form.f.memory.get_or<PolylineEditTexts>(texts_key, {});
}

TEST(PolylineEditor, AnUnchangedSaveAddsNoUndoStepButClosesAndReselects) {
  Form form;
  form.add(open_polyline());
  form.select(0);
  form.frame();
  // An unchanged save must not fill the undo stack with steps that undo nothing, yet it has to
  // close the form just like a real one.
  const std::size_t steps = form.f.project().undo_manager().undo_stack.size();
  form.click("shape_form_save");
  EXPECT_EQ(form.f.project().undo_manager().undo_stack.size(), steps);
  EXPECT_FALSE(form.f.ui.selected_shape);
  // Compares with a filled optional, so a slot that was never written also fails.
  EXPECT_EQ(form.f.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices),
            std::optional<std::vector<std::size_t>>(std::vector<std::size_t>{0}));
}

// Typed point texts stay while the polyline stays as it was; a vertex
// moved elsewhere (on the canvas) reloads every text from the shape.
TEST(PolylineEditor, AMovedVertexReloadsTheTypedTexts) {
  Form form;
  const auto texts_key = slots::polyline_edit_texts.at(0);
  PolylineEditTexts texts = open_polyline_editor(form, texts_key);
  ASSERT_EQ(texts.x.size(), 3u);
  // Differs from the shape's own 0, so the checks can tell a kept text from a reloaded one.
  texts.x[0] = "99";
  form.f.memory.set<PolylineEditTexts>(texts_key, texts);
  form.frame();
  EXPECT_EQ(form.f.memory.get_or<PolylineEditTexts>(texts_key, {}).x[0], "99");

  // Changes the shape behind the editor's back, as a drag on the canvas would. Only point 1 moves,
  // from x 10 to 12, yet the typed "99" of point 0 must give way to "0.000" too: the reload covers
  // the whole list and does not merge.
  d::Shape moved = form.shape(0);
  std::get<d::Polyline>(moved.geometry).points[1].x = 12.0f;
  form.f.project().drawing().modify_shape(0, moved, form.f.project().undo_manager());
  form.frame();
  texts = form.f.memory.get_or<PolylineEditTexts>(texts_key, {});
  EXPECT_EQ(texts.x[0], "0.000");
  EXPECT_EQ(texts.x[1], "12.000");
}

TEST(PolylineEditor, AnEmptyYTextBlocksTheSaveAndTheEditorStaysOpen) {
  Form form;
  const auto texts_key = slots::polyline_edit_texts.at(0);
  PolylineEditTexts texts = open_polyline_editor(form, texts_key);
  ASSERT_EQ(texts.y.size(), 3u);
  texts.y[1] = "";
  form.f.memory.set<PolylineEditTexts>(texts_key, texts);
  const std::size_t steps = form.f.project().undo_manager().undo_stack.size();
  form.click("shape_form_save");
  EXPECT_EQ(form.f.project().undo_manager().undo_stack.size(), steps);
  // This is the telling check. Point 1 already has y 0, so an empty text read as 0 would be an
  // unchanged save: no undo step and the same point, but a closed form. The selection still being
  // there shows that the save was blocked.
  EXPECT_EQ(form.f.ui.selected_shape, std::optional<std::size_t>(0));
  EXPECT_EQ(std::get<d::Polyline>(form.shape(0).geometry).points[1], (d::Point{10, 0}));
}

// The width of 0 refuses the save, but the rotation text is still brought into one turn: 370 - 360
// = 10, written back as "10.000". The form stays open and the shape keeps its width of 20.
TEST(EditSquare, ARefusedSaveSaysNothingButRewritesTheRotation) {
  Form form;
  form.add(rectangle(20, 10));
  form.select(0);
  form.frame();
  form.f.ui.shape_form.width_text = "0";
  form.f.ui.shape_form.rotation_text = "370";
  form.click("shape_form_save");
  form.frame();
  EXPECT_EQ(std::get<d::Square>(form.shape(0).geometry).width, 20.0f);
  EXPECT_EQ(form.f.ui.shape_form.rotation_text, "10.000");
  for (const widgets::Shape& text : form.ui.painter().of_kind(widgets::Shape::Kind::text)) {
    EXPECT_EQ(text.text.find("Error"), std::string::npos) << text.text;
  }
  EXPECT_EQ(form.f.ui.selected_shape, std::optional<std::size_t>(0));
}

TEST(ShapeEditForm, UndoingTheOpenShapesCreationClosesTheFormWithoutDrawing) {
  Form form;
  form.add(rectangle(20, 10));
  form.select(0);
  form.frame();
  ASSERT_TRUE(form.painted_text("Edit Square"));
  // Undoes the add, so the selected index 0 now points past the end of an empty list. The form
  // must check the index before it reads the shape, then drop the selection and leave edit mode.
  ASSERT_TRUE(form.f.project().drawing().undo_last_action(form.f.project().undo_manager()));
  form.frame();
  EXPECT_FALSE(form.painted_text("Edit Square"));
  EXPECT_TRUE(form.ui.painter().of_kind(widgets::Shape::Kind::text).empty());
  EXPECT_FALSE(form.f.ui.selected_shape);
  EXPECT_FALSE(form.f.memory.get_or<bool>(right_column::edit_mode_key(), true));
}

// Two drafts and a selected shape compete here. The square draft wins, the ellipse draft follows
// once the square is gone, and the editor has to wait until no draft is left.
TEST(ShapeEditForm, DraftsComeBeforeTheEditorAndOnlyTheFirstDraftShows) {
  Form form;
  form.add(rectangle(20, 10));
  form.select(0);
  form.f.ui.square_draft.emplace();
  form.f.ui.ellipse_draft.emplace();
  form.frame();
  EXPECT_TRUE(form.painted_text("New Square"));
  EXPECT_TRUE(form.painted_line("Click and drag on the canvas: one corner to the opposite (Shift = square)."));
  EXPECT_FALSE(form.painted_text("New Ellipse"));
  EXPECT_FALSE(form.painted_text("Edit Square"));

  form.f.ui.square_draft.reset();
  form.frame();
  EXPECT_TRUE(form.painted_text("New Ellipse"));
  EXPECT_TRUE(form.painted_line("Click and drag on the canvas to define opposite corners of the ellipse."));
  // The draft panel and the editor of an ellipse label the same rotation differently; the test of
  // the ellipse editor further down checks the other wording.
  EXPECT_TRUE(form.painted_text("Angle (degrees):"));
  EXPECT_FALSE(form.painted_text("Degrees:"));

  // A drafted ellipse that can be seen needs no hint.
  form.f.ui.shape_form.width_text = "4";
  // Two frames are needed: the texts go into the draft after the form has drawn, so the hint can
  // vanish one frame after the text changed at the earliest.
  form.frame();
  form.frame();
  EXPECT_FALSE(form.painted_line("Click and drag on the canvas"));
}

// An arc opens its own editor in the form, with its texts kept per arc.
TEST(ShapeEditForm, AnArcOpensTheArcEditorWhoseUpdateKeepsTheCentreForANewRadius) {
  Form form;
  d::Arc arc;
  arc.radius = 10;
  // A quarter circle around (0, 0) with radius 10, from (10, 0) to (0, 10). These ends give the
  // texts expected below.
  arc.end_angle = std::numbers::pi_v<float> / 2;
  // As built: adding would round the angles to thousandths.
  form.f.project().drawing().add_shape_as_built(d::Shape("Arc 1", 0, arc), form.f.project().undo_manager());
  form.select(0);
  form.frame();
  EXPECT_TRUE(form.painted_text("Edit Arc"));
  // The smallest radius that still reaches both ends is half their distance: 10 * sqrt(2) / 2 =
  // 7.071.
  EXPECT_TRUE(form.painted_line("Minimum: 7.071"));
  EXPECT_EQ(form.f.memory.get<std::string>(slots::arc_editor_start_x.at(0)), "10.000");
  EXPECT_EQ(form.f.memory.get<std::string>(slots::arc_editor_start_y.at(0)), "0.000");
  EXPECT_EQ(form.f.memory.get<std::string>(slots::arc_editor_end_y.at(0)), "10.000");
  ASSERT_TRUE(form.has("arc_radius"));

  // The new radius keeps the centre and the angles and moves the ends outwards, so the end goes
  // from (0, 10) to (0, 20). Holding the ends in place would have moved the centre instead.
  form.f.memory.set(slots::arc_editor_radius.at(0), std::string("20"));
  form.click("arc_update");
  const d::Arc& updated = std::get<d::Arc>(form.shape(0).geometry);
  EXPECT_NEAR(updated.radius, 20.0f, 1e-5f);
  EXPECT_EQ(updated.center_x, 0.0f);
  EXPECT_EQ(updated.center_y, 0.0f);
  EXPECT_NEAR(arc_end_point(updated).y, 20.0f, 1e-4f);
  EXPECT_FALSE(form.f.ui.selected_shape);
  // The update drops the texts of this arc, so opening it again loads them from the changed shape
  // and not from old input.
  EXPECT_FALSE(form.f.memory.contains(slots::arc_editor_radius.at(0)));
}

TEST(ShapeEditForm, AStarOpensTheStarEditorUntilItsPointsNoLongerFormAStar) {
  Form form;
  d::Polyline line;
  // A star has no geometry type of its own: it is a polyline whose points happen to form one, here
  // with 5 points, outer radius 10 and inner ratio 0.5. The form therefore recognises it from its
  // points and must choose the editor anew when they change.
  line.points = star_polyline_points_from_params({5, 0, 0, 10, 0.5f, 0});
  form.add(d::Shape("Star 1", 0, line));
  form.select(0);
  form.frame();
  EXPECT_TRUE(form.painted_text("Edit Star"));
  // A node edit moves one point out of the star.
  d::Shape moved = form.shape(0);
  // Shifting a single point by 3 is enough to break the pattern, so the same shape, still
  // selected, must fall back to the polyline editor.
  std::get<d::Polyline>(moved.geometry).points[1].x += 3.0f;
  form.f.project().drawing().modify_shape(0, moved, form.f.project().undo_manager());
  form.frame();
  EXPECT_FALSE(form.painted_text("Edit Star"));
  EXPECT_TRUE(form.painted_text("Edit Polyline"));
}

// Unlike the other editors, the star editor saves on Enter.
TEST(StarEditor, EnterSavesTheTypedPointCount) {
  Form form;
  d::Polyline line;
  line.points = star_polyline_points_from_params({5, 0, 0, 10, 0.5f, 0});
  form.add(d::Shape("Star 1", 0, line));
  form.select(0);
  form.frame();
  form.f.ui.shape_form.count_text = "6";
  form.press_enter();
  // Reads the star back from the saved points, which proves that the new outline is still
  // recognised as a star and can be opened in this editor again.
  const std::optional<StarParams> saved = star_params_of_shape(form.shape(0));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->points, 6u);
  EXPECT_FALSE(form.f.ui.selected_shape);
}

TEST(NewShapePanels, EnterCreatesTheRectangleAndLeavesTheSelection) {
  Form form;
  form.f.ui.square_draft.emplace();
  // Index 7 belongs to no shape here. It is a marker that must come through unchanged, since
  // creating a shape leaves the canvas selection alone, unlike saving in an editor.
  form.f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {7});
  state::ShapeEditForm& texts = form.f.ui.shape_form;
  texts.x_text = "0";
  texts.y_text = "0";
  texts.width_text = "30";
  texts.height_text = "20";
  texts.corner_radius_texts = {"0", "0", "0", "0"};
  texts.rotation_text = "0";
  form.frame();
  form.press_enter();
  ASSERT_EQ(form.f.project().drawing().shapes().size(), 1u);
  // Named after its kind with the next number, which is 1 in an empty drawing.
  EXPECT_EQ(form.shape(0).name, "Square 1");
  EXPECT_EQ(std::get<d::Square>(form.shape(0).geometry).width, 30.0f);
  EXPECT_FALSE(form.f.ui.square_draft);
  EXPECT_EQ(form.f.canvas_selection(), std::vector<std::size_t>{7});
}

TEST(EditSquare, TypedCharactersAreFilteredByTheFieldsKind) {
  struct Case {
    const char* field;
    const char* typed;
    const char* kept;
  };
  // Traced for the first case: "a" goes, the second point goes but its digits stay, the minus goes
  // because it is not first, and the 6 would be a fourth decimal, leaving "12.345". A width takes
  // no minus at all, while X takes one as its first character. In "x-5" the minus is second in
  // what was typed, so it is dropped even though the "x" before it is dropped too.
  const Case cases[] = {
      {"shape_width", "12a.3.45-6", "12.345"},
      {"shape_width", "-4", "4"},
      {"shape_x", "-4", "-4"},
      {"shape_x", "4-", "4"},
      {"shape_x", "x-5", "5"},  // arrives in one frame, as pasted
      {"shape_rotation", "1-2.3.45678", "12.345"},
  };
  for (const Case& c : cases) {
    Form form;
    form.add(rectangle(20, 10));
    form.select(0);
    form.frame();
    // Emptied so that the result is made of the typed characters alone. The frame that follows
    // shows the empty texts before the click gives a field the focus, and the form must not refill
    // them from the shape.
    form.f.ui.shape_form.width_text.clear();
    form.f.ui.shape_form.x_text.clear();
    form.f.ui.shape_form.rotation_text.clear();
    form.frame();
    form.type(c.field, c.typed);
    const state::ShapeEditForm& texts = form.f.ui.shape_form;
    const std::string& got = std::string(c.field) == "shape_width" ? texts.width_text
                             : std::string(c.field) == "shape_x"   ? texts.x_text
                                                                   : texts.rotation_text;
    EXPECT_EQ(got, c.kept) << c.field << " " << c.typed;
  }
}

// The opposite of the polyline editor, which reloads when its shape changes. Here the typed width
// of 33 and even the outdated X of "0.000" stay after the move to 50, until the form is told that
// the selection changed.
TEST(EditSquare, TypedTextsStayWhenTheShapeMovesAndReloadOnlyWithTheSelection) {
  Form form;
  form.add(rectangle(20, 10));
  form.select(0);
  form.frame();
  form.f.ui.shape_form.width_text = "33";
  d::Shape moved = form.shape(0);
  std::get<d::Square>(moved.geometry).center_x = 50.0f;
  form.f.project().drawing().modify_shape(0, moved, form.f.project().undo_manager());
  form.frame();
  EXPECT_EQ(form.f.ui.shape_form.width_text, "33");
  EXPECT_EQ(form.f.ui.shape_form.x_text, "0.000");

  // Opened again, the editor shows the shape.
  form.ui.frame([&](Region& r) {
    r.set_max_width(form.width);
    project_screen::FrameState state = form.f.state();
    // Called directly because `body` passes false. With true, all texts are filled from the shape
    // again, and the typed 33 is lost.
    show_shape_edit_form(r, state, true);
  });
  EXPECT_EQ(form.f.ui.shape_form.width_text, "20.000");
  EXPECT_EQ(form.f.ui.shape_form.x_text, "50.000");
}

TEST(EllipseEditor, TheRotationIsLabelledDegrees) {
  Form form;
  form.add(d::Shape("e", 0, d::Ellipse{0, 0, 4, 2}));
  form.select(0);
  form.frame();
  EXPECT_TRUE(form.painted_text("Degrees:"));
  EXPECT_FALSE(form.painted_text("Angle (degrees):"));
}

// Inches are shown with four decimals but the field's filter keeps three. Typing 7 after "1.2500"
// gives "1.25007", which is cut to "1.250", so the typed digit disappears along with the last
// zero.
TEST(EditSquare, AnInchFieldLosesItsFourthDecimalWhenEdited) {
  Form form;
  form.f.project().unit = core_types::units::Unit::Inch;
  form.add(rectangle(1.25f, 2.0f));
  form.select(0);
  form.frame();
  EXPECT_EQ(form.f.ui.shape_form.width_text, "1.2500");
  form.type("shape_width", "7");
  EXPECT_EQ(form.f.ui.shape_form.width_text, "1.250");
}

TEST(EditSquare, ASingleRadiusGoesToAllFourCornersCutToTheRectangle) {
  Form form;
  form.add(rectangle(20, 10));
  form.select(0);
  form.frame();
  // Emptied so that the four texts checked below can come from nothing but the single field.
  form.f.ui.shape_form.corner_radius_texts = {"", "", "", ""};
  form.type("corner_radius_single", "9");
  // Every corner took the typed radius and was then cut to the 10 high
  // rectangle.
  for (const std::string& corner : form.f.ui.shape_form.corner_radius_texts) {
    // Checked first because std::stof throws on an empty text. The range is loose on purpose: in a
    // 20 by 10 rectangle two corners share the side of 10, so a typed 9 must end at 5 or less.
    ASSERT_FALSE(corner.empty());
    EXPECT_GT(std::stof(corner), 0.0f) << corner;
    EXPECT_LE(std::stof(corner), 5.0f) << corner;
  }
  // The single field shows the cut value of the first corner.
  EXPECT_EQ(form.f.memory.get_or(slots::single_corner_radius.below(Id("shape_edit_form", 1)), ""),
            form.f.ui.shape_form.corner_radius_texts[0]);
}

TEST(EditSquare, DeleteRemovesTheShapeThroughTheServicesAndClearsTheSelection) {
  Form form;
  form.add(rectangle(20, 10));
  form.select(0);
  form.f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0});
  form.click("shape_form_delete");
  EXPECT_TRUE(form.f.project().drawing().shapes().empty());
  // The fixture's services note each call, so this shows that the form hands the deletion over
  // once and with the right index instead of changing the drawing itself.
  EXPECT_EQ(form.f.services.calls, std::vector<std::string>{"delete 0"});
  EXPECT_FALSE(form.f.ui.selected_shape);
  // The slot is removed, not set to an empty list; index 0 would otherwise point at a shape that
  // is gone.
  EXPECT_FALSE(form.f.memory.contains(slots::canvas_selected_indices));
}

TEST(FormFooter, TheInternalCornersGoToTheSelectedRectangleOnlyWhenTheFormMayApply) {
  struct Case {
    const char* name;
    bool window_focused;
    bool changed;
    bool checkbox_interaction;
    bool applied;
  };
  // The rule behind the table is (focused or changed) and no switch interaction. The last case has
  // both reasons to apply and is still held back, so the switch takes precedence.
  const Case cases[] = {
      {"a changed text", false, true, false, true},
      {"the window focus", true, false, false, true},
      {"nothing changed", false, false, false, false},
      {"a diameter switch just toggled", true, true, true, false},
  };
  for (const Case& c : cases) {
    Form form;
    form.add(rectangle(20, 10));
    form.select(0);
    form.f.ui.shape_form.internal_corners = {true, true, true, true};
    const std::size_t steps = form.f.project().undo_manager().undo_stack.size();
    // The footer is called on its own, without drawing a frame, so its three flags are exactly
    // those of the case.
    project_screen::FrameState state = form.f.state();
    EXPECT_EQ(apply_shape_form_footer(state, c.window_focused, c.changed, c.checkbox_interaction), c.applied) << c.name;
    EXPECT_EQ(std::get<d::Square>(form.shape(0).geometry).internal_corners[2], c.applied) << c.name;
    // Applying costs one undo step for all four corners together, and a held back footer costs
    // none.
    EXPECT_EQ(form.f.project().undo_manager().undo_stack.size(), steps + (c.applied ? 1 : 0)) << c.name;
  }
}

// Cancel gives up more than the draft: the placement on the canvas and the canvas selection go
// with it, and both slots are removed, not set to false or empty. Creating a shape, in contrast,
// keeps the selection.
TEST(NewShapePanels, CancelDropsTheDraftThePlacementAndTheSelection) {
  Form form;
  form.f.ui.circle_draft = state::CircleDraft{0, 0, 5, false};
  form.f.memory.set<bool>(slots::draft_canvas_place_active, true);
  form.f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0});
  form.click("shape_form_cancel");
  EXPECT_FALSE(form.f.ui.circle_draft);
  EXPECT_FALSE(form.f.memory.contains(slots::draft_canvas_place_active));
  EXPECT_FALSE(form.f.memory.contains(slots::canvas_selected_indices));
  EXPECT_TRUE(form.f.project().drawing().shapes().empty());
}

TEST(DiameterSize, ANarrowSidebarPutsTheSwitchUnderAFieldOfAtMost118) {
  struct Case {
    float width;
    bool under;
  };
  // At 280 and 400 points the switch sits beside the field, at 150 it moves below. The field does
  // not grow past 118 even in the widest sidebar.
  for (const Case c : {Case{280.0f, false}, Case{150.0f, true}, Case{400.0f, false}}) {
    Form form;
    form.width = c.width;
    form.add(d::Shape("c", 0, d::Circle{0, 0, 5}));
    form.select(0);
    form.frame();
    ASSERT_TRUE(form.has("shape_size"));
    const Rect field = form.controls["shape_size"];
    const std::optional<Rect> label = form.painted_text("Use Diameter");
    ASSERT_TRUE(label);
    EXPECT_LE(field.width(), 118.0f) << c.width;
    // Beside the switch the field must stay at least 60 wide to be usable; below it any visible
    // width will do.
    EXPECT_GE(field.width(), c.under ? 1.0f : 60.0f) << c.width;
    // The label counts as below when its top is at or under the bottom edge of the field.
    EXPECT_EQ(label->min.y >= field.max.y, c.under) << c.width;
  }
}

// Turning the switch changes the meaning of the number, not the number. The text "10" is saved as
// radius 10 without the switch, and as 10 / 2 = 5 with it.
TEST(DiameterSize, TheSwitchKeepsTheNumberAndTheSavedCircleReadsItByTheSwitch) {
  for (const bool diameter : {false, true}) {
    Form form;
    form.add(d::Shape("c", 0, d::Circle{0, 0, 5}));
    form.select(0);
    form.frame();
    form.f.ui.shape_form.radius_text = "10";
    form.f.ui.shape_form.use_diameter = diameter;
    form.frame();
    EXPECT_TRUE(form.painted_text(diameter ? "Diameter (mm):" : "Radius (mm):"));
    EXPECT_EQ(form.f.ui.shape_form.radius_text, "10");
    form.click("shape_form_save");
    EXPECT_EQ(std::get<d::Circle>(form.shape(0).geometry).radius, diameter ? 5.0f : 10.0f);
  }
}

TEST(EllipseEditor, TheRotationFieldDropsASecondMinusAndLetters) {
  Form form;
  form.add(d::Shape("e", 0, d::Ellipse{0, 0, 4, 2}));
  form.select(0);
  form.frame();
  // The loaded text has to go first: a minus is accepted only as the first character, and typing
  // adds at the end.
  form.f.ui.shape_form.rotation_text = "";
  form.frame();
  form.type("shape_rotation", "-5-a");
  EXPECT_EQ(form.f.ui.shape_form.rotation_text, "-5");
}

TEST(StarEditor, AStarOpensItsOwnEditorAndMarksTheOverlay) {
  Form form;
  d::Polyline line;
  line.points = star_polyline_points_from_params({5, 0, 0, 10, 0.5f, 0});
  form.add(d::Shape("Star 1", 0, line));
  form.select(0);
  form.frame();
  EXPECT_TRUE(form.painted_text("Edit Star"));
  EXPECT_TRUE(form.painted_text("Inner Radius (%):"));
  EXPECT_TRUE(form.f.memory.get_or<bool>(slots::star_edit_overlay, false));
  // The percentage is worked out from the polyline's points, so it comes close to 50 but need not
  // match it exactly.
  EXPECT_NEAR(std::stof(form.f.ui.shape_form.inner_percent_text), 50.0f, 0.01f);

  // The canvas previews the star as its texts now describe it.
  form.f.ui.shape_form.inner_percent_text = "30";
  form.f.ui.shape_form.count_text = "";
  form.frame();
  // No draft is passed in, so a result can come only from the star open in the editor. The text
  // "30" becomes the ratio 0.3, while the emptied count falls back to the shape's own 5.
  const std::optional<state::StarDraft> preview = star_preview(std::nullopt, form.f.memory);
  ASSERT_TRUE(preview);
  EXPECT_NEAR(preview->inner_radius, 0.3f, 1e-5);
  EXPECT_EQ(preview->points, 5u);  // an empty count keeps the star's own
  EXPECT_NEAR(preview->outer_radius, 10.0f, 1e-3);

  // Another shape's editor ends the preview.
  form.add(rectangle(20, 10));
  form.select(1);
  form.frame();
  // The preview must not outlive its editor, or the canvas would go on showing a star that is no
  // longer being edited.
  EXPECT_FALSE(star_preview(std::nullopt, form.f.memory));
}

TEST(NewShapePanels, TypedTextsGoIntoTheDraftAndSaveChangesAddsTheShape) {
  Form form;
  form.f.ui.polygon_draft = state::PolygonDraft{0, 0, 5, false, 6};
  state::ShapeEditForm& texts = form.f.ui.shape_form;
  texts.x_text = "0";
  texts.y_text = "0";
  texts.radius_text = "5";
  texts.count_text = "6";
  texts.rotation_text = "0";
  form.frame();
  EXPECT_TRUE(form.painted_text("New Polygon"));
  // Typed after the "0" already there, so the text becomes "03", which reads as 3. The draft takes
  // it without a save, so the canvas can follow the typing.
  form.type("shape_x", "3");
  EXPECT_EQ(form.f.ui.polygon_draft->center_x, 3.0f);
  form.click("shape_form_save");
  ASSERT_EQ(form.f.project().drawing().shapes().size(), 1u);
  EXPECT_EQ(form.shape(0).name, "Polygon 1");
  // Saving ends the draft; a draft left behind would keep its panel in front of the editor.
  EXPECT_FALSE(form.f.ui.polygon_draft);
}

// ---- polylines ----------------------------------------------------------------

TEST(PolylineDraft, StartsInAngleLengthAndReturnsToStartFromTwoPoints) {
  Form form;
  form.polyline_panel = true;
  // One point is enough to leave the starting step but not enough to return to the start, so that
  // button is absent.
  form.f.ui.polyline_points = std::vector<core::geometry::PointF32>{{1, -2.5f}};
  form.frame();
  EXPECT_TRUE(form.painted_text("Next Point (Angle/Length)"));
  EXPECT_TRUE(form.painted_text("Point 1: (1.00, -2.50)"));
  EXPECT_FALSE(form.has("polyline_return_to_start"));

  form.f.ui.polyline_points->push_back({5, 2});
  form.frame();
  form.click("polyline_return_to_start");
  ASSERT_EQ(form.f.ui.polyline_points->size(), 3u);
  // Returning to the start appends a copy of the first point, going from 2 points to 3, and leaves
  // the draft open for more.
  EXPECT_EQ(form.f.ui.polyline_points->back(), (core::geometry::PointF32{1, -2.5f}));
}

TEST(PolylineDraft, EnterFinishesOnlyFromTwoPointsAndCancelDiscards) {
  Form form;
  form.polyline_panel = true;
  form.f.ui.polyline_points = std::vector<core::geometry::PointF32>{{0, 0}};
  form.frame();
  // One point makes no line. Enter is ignored, and the draft has to survive so that the user can
  // go on.
  form.press_enter();
  EXPECT_TRUE(form.f.project().drawing().shapes().empty());
  ASSERT_TRUE(form.f.ui.polyline_points);

  form.f.ui.polyline_points->push_back({10, 0});
  form.press_enter();
  ASSERT_EQ(form.f.project().drawing().shapes().size(), 1u);
  EXPECT_EQ(form.shape(0).name, "Polyline 1");
  EXPECT_FALSE(form.f.ui.polyline_points);

  form.f.ui.polyline_points = std::vector<core::geometry::PointF32>{{0, 0}, {5, 5}};
  // Set so that the check below can see Cancel clear it; the finished polyline itself must stay in
  // the drawing.
  form.f.ui.selected_shape = 0;
  form.click("polyline_cancel");
  EXPECT_FALSE(form.f.ui.polyline_points);
  EXPECT_EQ(form.f.project().drawing().shapes().size(), 1u);
  EXPECT_FALSE(form.f.ui.selected_shape);
}

TEST(PolylineDraft, CountsThePointsAndFinishesFromTwoAsTheNextPolylineNumber) {
  Form form;
  form.polyline_panel = true;
  form.add(open_polyline());
  d::Polyline star;
  star.points = star_polyline_points_from_params({5, 0, 0, 10, 0.5f, 0});
  form.add(d::Shape("Star 1", 0, star));
  form.frame();
  // Without a draft the panel paints nothing. An absent optional means no draft, while a present
  // but empty list is a draft still waiting for its starting point.
  EXPECT_FALSE(form.painted_text("Status")) << "no draft, no panel";

  form.f.ui.polyline_points = std::vector<core::geometry::PointF32>{{0, 0}};
  form.frame();
  EXPECT_TRUE(form.painted_text("Points: 1"));
  form.press_enter();
  EXPECT_EQ(form.f.project().drawing().shapes().size(), 2u);

  form.f.ui.polyline_points->push_back({0, 10});
  form.click("polyline_finish");
  ASSERT_EQ(form.f.project().drawing().shapes().size(), 3u);
  // The number is the count of polylines plus one. "Path" and "Star 1" are both stored as
  // polylines, so the new one is 2 + 1 = 3, whatever the others are called.
  EXPECT_EQ(form.shape(2).name, "Polyline 3") << "stars are polylines too";
  EXPECT_TRUE(form.drawing_changed);
  form.frame();
  EXPECT_FALSE(form.painted_text("Status"));
}

// Each point reads "Point n: (x, y)" with two decimals, and a long draft
// scrolls in a list no taller than 150 points, so the buttons under it stay
// where they are however many points follow.
TEST(PolylineDraft, PointRowsNameTheirNumberAndALongDraftKeepsFinishInPlace) {
  Form form;
  form.polyline_panel = true;
  // 12.3456 is rounded, not cut, to "12.35".
  form.f.ui.polyline_points = std::vector<core::geometry::PointF32>{{1.25f, -2.5f}, {12.3456f, 0}};
  form.frame();
  EXPECT_TRUE(form.painted_text("Point 1: (1.25, -2.50)"));
  EXPECT_TRUE(form.painted_text("Point 2: (12.35, 0.00)"));

  const auto finish_top = [&](std::size_t count) {
    // Grows the list with copies of (3, 4) or shortens it. The position is read after a second
    // frame, so a layout that depends on the frame before has settled.
    form.f.ui.polyline_points->resize(count, {3, 4});
    form.frame();
    form.frame();
    EXPECT_LE(form.controls["polyline_points_list"].height(), 150.0f) << count;
    return form.controls["polyline_finish"].min.y;
  };
  const float forty = finish_top(40);
  // 40 and 120 points both exceed the 150 limit, so the button stays put. Two points stay under
  // it, and the button moves up.
  EXPECT_EQ(finish_top(120), forty);
  EXPECT_GT(forty, finish_top(2)) << "a short list takes only its own height";
}

TEST(PolylineDraft, SetStartPointNeedsBothTextsAndKeepsThem) {
  Form form;
  form.polyline_panel = true;
  form.f.ui.polyline_points = std::vector<core::geometry::PointF32>{};
  form.type("polyline_start_x", "4");
  // Y is still empty, so no point is set. The typed "4" has to stay, so that the user need only
  // add what is missing.
  form.click("polyline_set_start");
  EXPECT_TRUE(form.f.ui.polyline_points->empty());
  EXPECT_EQ(form.f.memory.get_or<PolylineEntryTexts>(Id("polyline_entry_texts"), {}).start_x, "4");
}

// The X and Y cells keep their names from the starting point to the end
// points, so points can be typed into the same two cells throughout.
TEST(PolylineDraft, ThreePointsTypedIntoTheXAndYCellsFinishAsPolylineOne) {
  Form form;
  form.polyline_panel = true;
  form.f.ui.polyline_points = std::vector<core::geometry::PointF32>{};
  form.type("polyline_x", "1");
  form.type("polyline_y", "2");
  form.click("polyline_set_start");
  // Needed because a draft starts in angle and length mode, where the next point is not given by X
  // and Y.
  form.click("polyline_mode_end");
  // Typing adds at the end of a field, so these points come out right only if setting the start
  // and adding a point both empty the two cells. Otherwise the second "30" would turn into "3030".
  for (const auto& [x, y] : {std::pair{"30", "2"}, std::pair{"30", "-15"}}) {
    form.type("polyline_x", x);
    form.type("polyline_y", y);
    form.click("polyline_add_point");
  }
  ASSERT_TRUE(form.f.ui.polyline_points);
  EXPECT_EQ(form.f.ui.polyline_points->size(), 3u);
  form.click("polyline_finish");
  ASSERT_EQ(form.f.project().drawing().shapes().size(), 1u);
  EXPECT_EQ(form.shape(0).name, "Polyline 1");
  const std::vector<core::geometry::PointF32> want{{1, 2}, {30, 2}, {30, -15}};
  EXPECT_EQ(std::get<d::Polyline>(form.shape(0).geometry).points, want);
  EXPECT_FALSE(form.f.ui.polyline_points);
}

TEST(PolylineDraft, MinusIsRefusedInTheLengthAndAcceptedFirstInTheAngle) {
  Form form;
  form.polyline_panel = true;
  form.f.ui.polyline_points = std::vector<core::geometry::PointF32>{{0, 0}};
  form.type("polyline_length", "-3");
  form.type("polyline_angle", "-9-0");
  // The length drops every minus and keeps "3". The angle keeps the leading one and drops the
  // other, so "-9-0" becomes "-90".
  const PolylineEntryTexts texts = form.f.memory.get_or<PolylineEntryTexts>(Id("polyline_entry_texts"), {});
  EXPECT_EQ(texts.length, "3");
  EXPECT_EQ(texts.angle, "-90");
  form.click("polyline_add_point");
  ASSERT_EQ(form.f.ui.polyline_points->size(), 2u);
  // From (0, 0), length 3 at -90 degrees gives y = 3 * sin(-90) = -3. The sign comes from the
  // angle alone.
  EXPECT_NEAR(form.f.ui.polyline_points->back().y, -3.0f, 1e-5);
  form.frame();
  EXPECT_TRUE(form.has("polyline_point_row_1"));

  form.click("polyline_finish");
  EXPECT_FALSE(form.f.ui.polyline_points);
  ASSERT_EQ(form.f.project().drawing().shapes().size(), 1u);
  EXPECT_EQ(form.shape(0).name, "Polyline 1");
}

TEST(PolylineEditor, FiftyPointsScrollInAListNoTallerThan300) {
  Form form;
  d::Polyline line;
  // A zigzag whose y switches between 0 and 1, long enough to overflow the list.
  for (int i = 0; i < 50; ++i) line.points.push_back({static_cast<float>(i), static_cast<float>(i % 2)});
  form.add(d::Shape("Zigzag", 0, line));
  form.select(0);
  form.frame();
  form.frame();
  EXPECT_TRUE(form.painted_text("Points (50)"));
  ASSERT_TRUE(form.has("polyline_points_list"));
  // The lower bound makes sure the list has not collapsed. The editor allows 300 points of height,
  // twice the limit of the draft panel's list.
  EXPECT_GT(form.controls["polyline_points_list"].height(), 100.0f);
  EXPECT_LE(form.controls["polyline_points_list"].height(), 300.0f);
}

}  // namespace shape_edit_form_tests
}  // namespace app::drawing_ops
