/*
 * Draws the New Text, Edit Text and QR code panels without a window, works them with a simulated
 * pointer and keys, and checks the painted strings, the drafts and the resulting drawing. Controls
 * are found by name: drawing a frame records where each one landed, and later clicks, drags and
 * hovers aim at those rectangles. A control must therefore have been drawn before it can be
 * pointed at. The sidebar fixtures carry the interface, memory and project from frame to frame,
 * while each test supplies the panel call as a body that is run anew for every frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/drawing_ops/qr_code_menu.hpp"
#include "app/ui/drawing_ops/text_menus.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace app::drawing_ops {
namespace text_qr_menus_tests {

using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Rect;
using widgets::Region;

// A sidebar of 280 points that notes the controls each frame.
struct Sidebar {
  HeadlessUi ui{false, {800.0f, 2400.0f}};
  ui_memory::UiMemory memory;
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  input::InputSnapshot input;
  // Names are added or overwritten but never removed, so a control that is no longer drawn keeps
  // its last rectangle. Finding a name here proves that it was drawn at some time, not that it is
  // still shown.
  std::map<std::string, Rect> controls;

  // Recording is switched through test_state, outside this object, and the destructor switches it
  // off again. Two sidebars should not overlap in lifetime: the first one destroyed would stop
  // recording for the other.
  Sidebar() { test_state::set_recording(true); }
  ~Sidebar() { test_state::set_recording(false); }

  // Runs the body in one frame, limited to the sidebar's width, and then files the controls
  // recorded meanwhile under their names. The body must not keep the Region, which is handed over
  // for that call only.
  template <class Body>
  void frame(Body&& body) {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      body(r);
    });
    for (const test_state::NamedRect& c : test_state::take_controls()) {
      controls[c.name] = Rect::from_min_size({c.rect.x, c.rect.y}, {c.rect.width, c.rect.height});
    }
  }
  // Draws a frame first so that the rectangle matches the current state, then clicks its centre
  // with the same body. The body therefore runs more than once per click, and callers must gather
  // its results over several runs. A missing control fails the test, but the assertion returns
  // only from this helper and the caller goes on. The rectangles are not collected again after the
  // click; that waits for the next frame().
  template <class Body>
  void click(const std::string& control, Body&& body) {
    frame(body);
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.click(controls[control].center(), [&](Region& r) {
      r.set_max_width(280.0f);
      body(r);
    });
    ui.pointer_away();
  }
  // Compares whole painted strings, not parts of them, so a caption has to be given with its unit
  // and colon.
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

class TextMenus : public core::fonts::test::FontFixture {};

TEST_F(TextMenus, NewTextShowsItsGroupsAndCreatesOnceItCan) {
  Sidebar s;
  std::optional<TextDraftState> draft = TextDraftState{};
  draft->font = core::fonts::OpenSansRegular{};
  draft->size = 20.0f;
  draft->line_height = 1.0f;
  bool created = false;
  const auto body = [&](Region& r) {
    const TextPanelFrame f{s.input, 0.0, 1};
    // The panel call stands left of || on purpose: the other way round, the panel would no longer
    // be drawn once created is true. The latch is needed because the panel returns true only in
    // the frame that creates the text.
    created = show_text_creation_menu(r, s.memory, draft, s.store.project, f) || created;
  };
  s.frame(body);
  for (const char* wanted : {"New Text", "Text Content", "Font", "Style", "Spacing", "Curve", "Position",
                             "Font Size (mm):", "Letter (mm):", "Line Height:", "Enter text to create",
                             "Click the canvas to place the text cursor, then type."}) {
    EXPECT_TRUE(s.painted(wanted)) << wanted;
  }
  // The disabled button is still recorded under its name, so the click reaches it and shows that
  // nothing happens.
  s.click("new_text_create", body);
  EXPECT_FALSE(created) << "disabled without text";
  // One step is 0.5: 20.0 goes up to 20.5, and two clicks down then give 19.5.
  s.click("text_size_spin_up", body);
  EXPECT_FLOAT_EQ(draft->size, 20.5f) << "one click, one step";
  s.click("text_size_spin_down", body);
  s.click("text_size_spin_down", body);
  EXPECT_FLOAT_EQ(draft->size, 19.5f);

  // With text but no anchor, the missing position is the next thing asked for.
  draft->text = "Hi";
  s.frame(body);
  EXPECT_TRUE(s.painted("Click the canvas to set position"));
  draft->anchored = true;
  draft->anchor = {10.0f, 10.0f};
  s.frame(body);
  EXPECT_TRUE(s.painted("Click the canvas to place the text cursor, then type.")) << "also once placed";
  s.click("new_text_create", body);
  EXPECT_TRUE(created);
  EXPECT_FALSE(draft.has_value());
  ASSERT_EQ(s.store.project.drawing().shapes().size(), 1u);
  EXPECT_EQ(s.store.project.drawing().shapes()[0].name, "Text 1");
}

// A New Text panel over a draft of its own.
struct NewTextPanel : Sidebar {
  std::optional<TextDraftState> draft = TextDraftState{};
  NewTextPanel() {
    draft->font = core::fonts::OpenSansRegular{};
    draft->size = 20.0f;
    draft->line_height = 1.0f;
  }
  void body(Region& r) {
    const TextPanelFrame f{input, 0.0, 1};
    show_text_creation_menu(r, memory, draft, store.project, f);
  }
  // Hides the base template of the same name, hence the qualified call. click() is a member of
  // Sidebar and still uses the base version, so it needs a body passed in.
  void frame() {
    Sidebar::frame([&](Region& r) { body(r); });
  }
  // The first frame finds the control and the second, with the pointer over it, produces the
  // tooltip. The list is copied before the pointer leaves. An unknown name is not reported: the
  // map lookup would add a default rectangle and hover there.
  std::vector<std::string> tooltips_over(const std::string& control) {
    frame();
    ui.pointer_at(controls[control].center());
    frame();
    std::vector<std::string> tips = ui.context().tooltips();
    ui.pointer_away();
    return tips;
  }
};

TEST_F(TextMenus, TheEmptyContentFieldHintsAtTheNextStep) {
  NewTextPanel s;
  s.frame();
  EXPECT_TRUE(s.painted("Click canvas first\u2026"));
  EXPECT_FALSE(s.painted("Type here\u2026"));
  s.draft->anchored = true;
  s.frame();
  EXPECT_TRUE(s.painted("Type here\u2026"));
  EXPECT_FALSE(s.painted("Click canvas first\u2026"));
  s.draft->text = "Hi";
  s.frame();
  EXPECT_FALSE(s.painted("Type here\u2026")) << "no hint over typed text";
}

// Bold needs a bold or bold-italic face, Italic the face that goes with the
// current Bold; a toggle without its face says so on hover and is turned
// off.
TEST_F(TextMenus, StyleTogglesFollowTheFacesTheFontHas) {
  // DejaVu Sans gets a regular and a bold face, DejaVu Serif only a regular one, and neither has
  // an italic.
  use_fonts({{core::fonts::test::dejavu("DejaVuSans.ttf"), "DejaVuSans.ttf", ""},
             {core::fonts::test::dejavu("DejaVuSans-Bold.ttf"), "DejaVuSans-Bold.ttf", ""},
             {core::fonts::test::dejavu("DejaVuSerif.ttf"), "DejaVuSerif.ttf", ""}});
  const std::vector<std::string> no_bold{"This font has no bold face installed"};
  const std::vector<std::string> no_italic{"This font has no italic face installed"};
  struct Case {
    const char* family;
    bool bold, italic;  // after a frame with both on
    std::vector<std::string> bold_tip, italic_tip;
  };
  // Both toggles start on. Serif loses both. Sans keeps Bold, but Italic would then need a
  // bold-italic face, which is not in the list, so it goes off.
  const Case cases[] = {
      {"DejaVu Serif", false, false, no_bold, no_italic},
      {"DejaVu Sans", true, false, {}, no_italic},
  };
  for (const Case& c : cases) {
    NewTextPanel s;
    s.draft->font = core::fonts::SystemFont{c.family, std::nullopt, core::fonts::FontFaceStyle::Regular};
    s.draft->bold = true;
    s.draft->italic = true;
    s.frame();
    EXPECT_EQ(s.draft->bold, c.bold) << c.family;
    EXPECT_EQ(s.draft->italic, c.italic) << c.family;
    EXPECT_EQ(s.tooltips_over("text_style_bold"), c.bold_tip) << c.family;
    EXPECT_EQ(s.tooltips_over("text_style_italic"), c.italic_tip) << c.family;
    s.click("text_style_italic", [&](Region& r) { s.body(r); });
    EXPECT_FALSE(s.draft->italic) << "a disabled toggle does not switch on, " << c.family;
  }
}

// Dragging the bulge slider close to the middle lands exactly on 0, the
// straight baseline; further out it keeps the dragged value.
TEST_F(TextMenus, TheBulgeSliderSnapsToStraightNearTheMiddle) {
  NewTextPanel s;
  s.draft->text = "A bent line of text";
  s.draft->anchored = true;
  s.draft->curved = true;
  s.frame();
  ASSERT_TRUE(s.controls.contains("new_text_bulge"));
  const Rect slider = s.controls["new_text_bulge"];
  const widgets::Vec2 middle = slider.center();
  // Press, move and release each get a frame of their own, so the slider sees them as separate
  // events. The value is read while the button is still down. Every drag starts at the middle of
  // the track, wherever the previous one left the handle.
  const auto drag_to = [&](float dx) {
    s.ui.pointer_at(middle);
    s.frame();
    s.ui.pointer_down();
    s.frame();
    s.ui.pointer_at({middle.x + dx, middle.y});
    s.frame();
    const float value = s.draft->curve_bulge;
    s.ui.pointer_up();
    s.frame();
    s.ui.pointer_away();
    return value;
  };
  // Two points to either side must give exactly 0, not merely a small bulge, so the comparison has
  // no tolerance.
  for (const float dx : {2.0f, -2.0f}) EXPECT_EQ(drag_to(dx), 0.0f) << dx;
  // Forty points is beyond the snapping range, and the sign of the bulge follows the direction of
  // the drag.
  EXPECT_GT(drag_to(40.0f), 0.0f);
  EXPECT_LT(drag_to(-40.0f), 0.0f);
}

// The text editor in a project screen frame: fields edit buffers, and
// "Update Text" writes them as one step and closes the editor.
struct EditorSidebar : Sidebar {
  // The editor works on this frame's project and memory, not on the store and memory inherited
  // from Sidebar. Checks on the shape or its buffers have to go through f.
  project_screen::testing::Frame f;
  bool begin = false;
  EditorSidebar() {
    core::drawing::Text text;
    text.text = "Sign";
    text.font_type = core::fonts::OpenSansRegular{};
    text.font_size = 12.0f;
    text.line_height = 1.0f;
    // The shape lands at index 0, which body() and text() rely on. Adding it is given the undo
    // manager too, so tests compare the undo stack with an earlier size rather than with zero.
    f.project().drawing().add_shape(core::drawing::Shape("Sign", 0, text), f.project().undo_manager());
  }
  bool changed = false;
  void body(Region& r) {
    const TextPanelFrame tf{input, 0.0, 1, begin};
    project_screen::FrameState state = f.state();
    // Latched like the creation result and never reset: a false value means that no frame so far
    // has changed the drawing.
    changed = show_edit_text(r, state, 0, tf) || changed;
  }
  // Needs a shape at index 0, so it must not be called after a delete. std::get throws if that
  // shape is not a text.
  const core::drawing::Text& text() { return std::get<core::drawing::Text>(f.project().drawing().shapes()[0].geometry); }
};

TEST_F(TextMenus, EditTextShowsTheShapesValuesAndUpdatesOnlyOnRequest) {
  EditorSidebar s;
  const auto body = [&](Region& r) { s.body(r); };
  s.frame(body);
  EXPECT_FALSE(s.changed) << "nothing changes by being shown";
  for (const char* wanted : {"Edit Text", "Name", "Text Content", "Font", "Style", "Spacing", "Curve text",
                             "Position", "Update Text", "Delete"}) {
    EXPECT_TRUE(s.painted(wanted)) << wanted;
  }
  // The buffer holds the size as text with three decimals, so 12.0f becomes "12.000".
  EXPECT_EQ(s.f.memory.get<std::string>(slots::text_font_size.at(0)), "12.000");
  for (const char* control : {"text_content", "text_update", "text_delete", "text_center_x", "text_rotation"}) {
    EXPECT_TRUE(s.controls.contains(control)) << control;
  }

  // Typing stays while the shape stays selected; selecting it anew shows
  // the shape's own values again.
  s.f.memory.set<std::string>(slots::text_content.at(0), "typed");
  // The order matters: the pass with begin false must find "typed" before the pass with begin true
  // overwrites it.
  for (const bool begin : {false, true}) {
    s.begin = begin;
    s.frame(body);
    EXPECT_EQ(s.f.memory.get<std::string>(slots::text_content.at(0)), begin ? "Sign" : "typed");
  }
  // Left on, the next frame would refill the buffers from the shape and wipe the values typed
  // below.
  s.begin = false;

  // Typed fields wait for "Update Text".
  s.f.memory.set<std::string>(slots::text_content.at(0), "World");
  s.f.memory.set<std::string>(slots::text_center_x.at(0), "40");
  s.frame(body);
  EXPECT_EQ(s.text().text, "Sign");
  EXPECT_FALSE(s.changed);
  const std::size_t before = s.f.project().undo_manager().undo_stack.size();
  // Gives the final check a selection that the update can be seen to clear.
  s.f.ui.selected_shape = 0;
  s.click("text_update", body);
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(s.text().text, "World");
  EXPECT_EQ(s.text().center_x, 40.0f);
  // Content and position changed together, yet the stack grows by one, so a single undo covers
  // both.
  EXPECT_EQ(s.f.project().undo_manager().undo_stack.size(), before + 1);
  EXPECT_FALSE(s.f.ui.selected_shape) << "the editor closed";
}

TEST_F(TextMenus, EditTextDeleteRemovesTheText) {
  EditorSidebar s;
  const auto body = [&](Region& r) {
    // The body may run again once the text is gone, and the editor would then be asked for a shape
    // at index 0 that no longer exists.
    if (!s.f.project().drawing().shapes().empty()) s.body(r);
  };
  s.click("text_delete", body);
  EXPECT_TRUE(s.f.project().drawing().shapes().empty());
  // The panel asks the frame's services for the deletion, exactly once and with the shape's index.
  EXPECT_EQ(s.f.services.calls, std::vector<std::string>{"delete 0"});
}

TEST(QrCodeMenu, CaptionsCarryTheProjectUnit) {
  for (const auto& [unit, label] : {std::pair{core_types::units::Unit::Millimeter, "mm"},
                                    std::pair{core_types::units::Unit::Inch, "in"}}) {
    Sidebar s;
    s.store.project.machine_type = core_types::machine::MachineType::LaserCutter;
    s.store.project.unit = unit;
    // Made after the unit is set, because the draft is built from the project.
    std::optional<QrCodeDraftState> draft = new_qr_code_draft(s.store.project);
    std::optional<std::size_t> selected;
    bool edit_mode = false;
    s.frame([&](Region& r) {
      show_qr_code_menu(r, s.memory, draft, s.store, s.toolpaths, 3, selected, edit_mode,
                        ui_memory::TypedId<bool>(Id("edit_mode")));
    });
    const std::string unit_text(label);
    // The unit is spliced into the captions, so millimetres must give "Edge size (mm):" and inches
    // "Edge size (in):".
    for (const std::string& wanted : std::vector<std::string>{"QR Code", "Payload Type", "Content", "QR Settings", "Add to drawing",
                                      "Edge size (" + unit_text + "):", "X (" + unit_text + "):",
                                      "Enter text or a URL for the QR code."}) {
      EXPECT_TRUE(s.painted(wanted)) << wanted;
    }
  }
}

TEST(QrCodeMenu, AddsTheCodeWhenValid) {
  Sidebar s;
  s.store.project.machine_type = core_types::machine::MachineType::LaserCutter;
  std::optional<QrCodeDraftState> draft = new_qr_code_draft(s.store.project);
  std::optional<std::size_t> selected;
  bool edit_mode = true;
  bool installed = false;
  const auto body = [&](Region& r) {
    installed = show_qr_code_menu(r, s.memory, draft, s.store, s.toolpaths, 3, selected, edit_mode,
                                  ui_memory::TypedId<bool>(Id("edit_mode"))) || installed;
  };
  s.click("qr_apply", body);
  EXPECT_FALSE(installed) << "disabled while the text is empty";
  draft->payload = "https://example.org";
  s.click("qr_apply", body);
  EXPECT_TRUE(installed);
  EXPECT_FALSE(draft.has_value());
  EXPECT_EQ(s.store.project.drawing().shapes().size(), 1u);
  // Reads the value stored under the id handed to the menu, not the local edit_mode, which started
  // as true.
  EXPECT_EQ(s.memory.get<bool>(Id("edit_mode")), false);
}

TEST(QrCodeDialog, OpensOnRequestAndEscapeClosesIt) {
  Sidebar s;
  s.store.project.machine_type = core_types::machine::MachineType::LaserCutter;
  s.memory.set<bool>(slots::show_qr_code_dialog, true);
  for (int i = 0; i < 3; ++i) {  // the window sizes itself in its first frames
    s.frame([&](Region&) { show_qr_code_dialog_if_needed(s.memory, s.store, s.toolpaths, 3, s.input); });
  }
  EXPECT_TRUE(s.memory.get_or<bool>(slots::qr_code_dialog_open, false));
  EXPECT_TRUE(s.painted("Generate")) << ::testing::PrintToString(s.ui.painter().texts());
  // The snapshot belongs to the test, so the key stays pressed in every later frame until the list
  // is cleared. Without that, the reopened dialog would meet the same Escape again.
  s.input.keys.push_back({input::Key::escape});
  s.frame([&](Region&) { show_qr_code_dialog_if_needed(s.memory, s.store, s.toolpaths, 3, s.input); });
  // Closing removes both entries instead of storing false or an empty draft, which is why the
  // checks ask for their presence.
  EXPECT_FALSE(s.memory.contains(slots::qr_code_dialog_open));
  EXPECT_FALSE(s.memory.contains(slots::qr_code_dialog_draft));
  EXPECT_TRUE(s.store.project.drawing().shapes().empty());
  EXPECT_TRUE(s.memory.get_or<bool>(Id("escape_consumed"), false)) << "the press is the dialog's alone";

  // Opened again: a fresh draft, and the next Escape closes it again.
  s.input.keys.clear();
  s.memory.remove(Id("escape_consumed"));  // as each frame starts
  s.memory.set<bool>(slots::show_qr_code_dialog, true);
  for (int i = 0; i < 3; ++i) {
    s.frame([&](Region&) { show_qr_code_dialog_if_needed(s.memory, s.store, s.toolpaths, 3, s.input); });
  }
  EXPECT_TRUE(s.painted("Generate"));
  s.input.keys.push_back({input::Key::escape});
  s.frame([&](Region&) { show_qr_code_dialog_if_needed(s.memory, s.store, s.toolpaths, 3, s.input); });
  EXPECT_FALSE(s.memory.contains(slots::qr_code_dialog_open));
  EXPECT_TRUE(s.memory.get_or<bool>(Id("escape_consumed"), false));
}

}  // namespace text_qr_menus_tests
}  // namespace app::drawing_ops
