/*
 * Draws the buttons, switches and painted controls without a window and checks what they recorded.
 * A test passes a body to a headless UI's frame, which runs it against a region, then reads the
 * painter's shapes, the returned Response and the context's tooltips and cursor request. The
 * recorded shapes are those of the latest frame and stand in paint order, so indexes and first
 * matches depend on the order in which a widget paints. Pointer input is set between frames and
 * shows in the next one. Tests of pure geometry call the layout or paint function directly.
 */
#include <gtest/gtest.h>

#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace buttons_tests {

using Kind = Shape::Kind;
using theme::Color32;

Color32 hex(std::uint32_t rgb) { return Color32::hex(rgb); }

// Returns a pointer into the given vector, or nullptr when no shape has that kind. The vector must
// outlive the pointer and stay unchanged, so read the shape before running another frame.
const Shape* first_of(const std::vector<Shape>& shapes, Kind kind) {
  for (const Shape& s : shapes) {
    if (s.kind == kind) return &s;
  }
  return nullptr;
}

TEST(TextButtons, PrimaryButtonColoursInBothThemes) {
  struct Case {
    bool light;
    Color32 text;
    Color32 fill;
  };
  // The flag that picks the theme is also streamed into the failure message, because both cases
  // share the same assertions.
  for (const Case c : {Case{false, hex(0x50C878), hex(0x3E404C)}, Case{true, hex(0xFFFFFF), hex(0x1A1A1B)}}) {
    HeadlessUi ui(c.light);
    Response r;
    ui.frame([&](Region& region) { r = primary_button(region, "Create").add(region); });
    const auto& shapes = ui.painter().shapes();
    const Shape* fill = first_of(shapes, Kind::rect_filled);
    const Shape* text = first_of(shapes, Kind::text);
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(fill->color, c.fill) << c.light;
    EXPECT_EQ(fill->rounding.nw, 8);
    EXPECT_EQ(text->color, c.text) << c.light;
    EXPECT_FLOAT_EQ(text->points, 11.0f);
    EXPECT_EQ(text->text, "Create");
    // A lower bound, not an equality: 24 is the least height, and the button may grow with its
    // text.
    EXPECT_GE(r.rect.height(), 24.0f);
    // Light: a 1-point outline in the fill's colour; dark: the invisible pill stroke paints nothing.
    const Shape* stroke = first_of(shapes, Kind::rect_stroke);
    if (c.light) {
      ASSERT_NE(stroke, nullptr);
      EXPECT_EQ(stroke->color, hex(0x1A1A1B));
    } else {
      EXPECT_EQ(stroke, nullptr);
    }
  }
}

TEST(TextButtons, DangerButtonStaysRedInBothThemes) {
  for (bool light : {false, true}) {
    HeadlessUi ui(light);
    ui.frame([&](Region& region) { add_danger_button(region, "Delete"); });
    const Shape* text = first_of(ui.painter().shapes(), Kind::text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->color, hex(0xDC5050)) << light;
  }
}

// Building a Button must neither paint nor take space, so that a caller can still resize or
// disable it before add.
TEST(TextButtons, ConfiguredButtonsDrawNothingUntilAdded) {
  HeadlessUi ui;
  Rect used;
  ui.frame([&](Region& region) {
    Button p = pill_button(region, "Open");
    Button q = primary_button(region, "Save");
    // Read after both buttons are built; a height of zero shows that neither moved the region's
    // layout on.
    used = region.min_rect();
    (void)p;
    (void)q;
  });
  EXPECT_TRUE(ui.painter().shapes().empty());
  EXPECT_FLOAT_EQ(used.height(), 0.0f);
  Response r;
  // with_min_size takes the larger value on each axis, so a height of 0 leaves the pill's own
  // minimum in place: the result is 120 wide and still 24 high.
  ui.frame([&](Region& region) { r = pill_button(region, "Open").with_min_size({120, 0}).add(region); });
  EXPECT_FLOAT_EQ(r.rect.width(), 120.0f);
  EXPECT_FLOAT_EQ(r.rect.height(), 24.0f);
}

TEST(TextButtons, DisabledButtonNeverClicks) {
  HeadlessUi ui;
  Response r;
  auto body = [&](Region& region) { r = primary_button(region, "Create").with_enabled(false).add(region); };
  ui.click({10, 10}, body);
  EXPECT_FALSE(r.clicked);
  EXPECT_FALSE(r.enabled);
}

TEST(TextButtons, LayerDeleteButtonIsExactlyTheCallersSizeWithItsTooltip) {
  HeadlessUi ui;
  Response r;
  auto body = [&](Region& region) { r = layer_delete_icon_button(region, 14.0f, 10.0f); };
  // The first frame has no pointer over the button, which gives the baseline without a tooltip.
  // The size of 14 × 10 also shows that the usual 24-point minimum does not apply here.
  ui.frame(body);
  EXPECT_FLOAT_EQ(r.rect.width(), 14.0f);
  EXPECT_FLOAT_EQ(r.rect.height(), 10.0f);
  EXPECT_TRUE(ui.context().tooltips().empty());
  // Painted strokes only (no glyph), in the weak text colour.
  EXPECT_TRUE(ui.painter().texts().empty());
  ASSERT_NE(first_of(ui.painter().shapes(), Kind::polyline), nullptr);
  EXPECT_EQ(first_of(ui.painter().shapes(), Kind::polyline)->color, theme::weak_text_color(true));
  // The point lies inside the 14 × 10 button, so the next frame counts as hovered and brings both
  // the tooltip and the hand cursor.
  ui.pointer_at({5, 5});
  ui.frame(body);
  EXPECT_EQ(ui.context().tooltips(), std::vector<std::string>{"Delete layer"});
  EXPECT_EQ(ui.context().cursor_request(), CursorShape::pointing_hand);
}

TEST(Switches, GeometryAndColours) {
  struct Case {
    bool light;
    bool on;
    bool enabled;
    Color32 track;
  };
  // The flags run opposite ways: weak_text_color takes true for dark, while HeadlessUi takes true
  // for light.
  const Color32 weak_dark = theme::weak_text_color(true);
  const Color32 weak_light = theme::weak_text_color(false);
  // Enabled switches take their track colour from the theme and the on state. Disabled ones use
  // the weak text colour scaled by 0.35, whether on or off.
  for (const Case c : {Case{false, true, true, hex(0x3B82F6)}, Case{true, true, true, hex(0x0095FF)},
                       Case{false, false, true, hex(0x373737)}, Case{true, false, true, hex(0xC8C8C8)},
                       Case{false, true, false, scale_color(weak_dark, 0.35f)},
                       Case{true, false, false, scale_color(weak_light, 0.35f)}}) {
    HeadlessUi ui(c.light);
    Response r;
    // The switch takes its flag by reference and the case is const, so it works on a copy.
    bool flag = c.on;
    ui.frame([&](Region& region) { r = visibility_switch(region, flag, c.enabled); });
    EXPECT_NEAR(r.rect.width(), 28.9f, 1e-4f);
    EXPECT_NEAR(r.rect.height(), 15.3f, 1e-4f);
    const auto& shapes = ui.painter().shapes();
    // Guards the indexing below: the track must be shape 0 and the knob shape 1.
    ASSERT_GE(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].color, c.track) << c.light << c.on << c.enabled;
    const Shape& knob = shapes[1];
    EXPECT_EQ(knob.kind, Kind::circle_filled);
    const float knob_x = knob.rect.center().x;
    // The inset is measured from the end the knob rests at: on, its centre is 28.9 − 7.65 = 21.25
    // from the left; off, 7.65. As 7.65 is half the height of 15.3, a knob of radius 5.95 keeps a
    // 1.7 gap at that end, above and below.
    EXPECT_NEAR(c.on ? r.rect.max.x - knob_x : knob_x - r.rect.min.x, 7.65f, 1e-4f);
    EXPECT_NEAR(knob.rect.width(), 2 * 5.95f, 1e-4f);
    // A disabled knob has the full weak colour, unlike its track at 0.35, so the two remain
    // distinct.
    EXPECT_EQ(knob.color, c.enabled ? hex(0xFFFFFF) : (c.light ? weak_light : weak_dark));
    EXPECT_EQ(shapes.size(), c.enabled ? 3u : 2u);  // the ring only when enabled
  }
}

TEST(Switches, ClicksToggleOnlyWhenEnabled) {
  for (bool enabled : {true, false}) {
    HeadlessUi ui;
    bool flag = false;
    Response r;
    bool changed = false;
    auto body = [&](Region& region) {
      r = visibility_switch(region, flag, enabled);
      // Accumulated over every run of the body, so a change reported in one frame is not lost if a
      // later frame reports none.
      changed = changed || r.changed;
    };
    ui.click({10, 7}, body);
    // The flag starts false, so one effective click makes it equal to enabled, and a disabled
    // switch leaves it false.
    EXPECT_EQ(flag, enabled);
    EXPECT_EQ(changed, enabled);
    if (!enabled) {
      EXPECT_EQ(ui.context().cursor_request(), CursorShape::arrow);
    }
  }
}

// The measuring function and the drawn control must agree, since a caller may reserve space from
// the measured width before drawing.
TEST(Switches, CompactWidthIsLabelPlusGapPlusTrack) {
  HeadlessUi ui;
  float width = 0.0f;
  Response r;
  bool flag = false;
  ui.frame([&](Region& region) {
    width = compact_labeled_switch_width(region, "Snap");
    r = compact_labeled_switch(region, "Snap", flag, true);
  });
  EXPECT_NEAR(width, text_width("Snap", 13.0f) + 4.0f + 28.9f, 1e-4f);
  EXPECT_NEAR(r.rect.width(), width, 1e-3f);
}

TEST(Switches, CompactSwitchDisabledGreysTheLabelAndIgnoresClicks) {
  HeadlessUi ui;
  bool flag = false;
  float switch_x = 0.0f;
  auto body = [&](Region& region) {
    // The track fills the last 28.9 points of the width, so 10 points in from the right edge falls
    // on the track and not on the label.
    switch_x = compact_labeled_switch_width(region, "Snap") - 10.0f;
    compact_labeled_switch(region, "Snap", flag, false);
  };
  // This frame must come first: it sets switch_x, which is read as an argument before click can
  // run the body.
  ui.frame(body);
  ui.click({switch_x, 12.0f}, body);
  EXPECT_FALSE(flag);
  EXPECT_EQ(first_of(ui.painter().shapes(), Kind::text)->color, theme::weak_text_color(true));
}

TEST(Switches, NarrowLabeledSwitchGivesTheLabelNoWidthAndStillWorks) {
  HeadlessUi ui;
  bool flag = false;
  bool changed = false;
  auto body = [&](Region& region) {
    region.set_max_width(30.0f);  // less than 28.9 + 8
    // The call stands left of the || on purpose. With the operands swapped, short-circuiting would
    // stop drawing the switch once changed is true.
    changed = labeled_switch(region, "Use tabs", flag) || changed;
  };
  ui.frame(body);
  EXPECT_TRUE(ui.painter().texts().empty());
  const Shape* track = first_of(ui.painter().shapes(), Kind::rect_filled);
  ASSERT_NE(track, nullptr);
  // The centre is computed before click runs the body, so the track pointer is not needed once new
  // frames replace the shapes.
  ui.click(track->rect.center(), body);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(changed);
}

TEST(Switches, WideLabeledSwitchWrapsItsLabelBesideTheSwitch) {
  HeadlessUi ui;
  bool flag = false;
  ui.frame([&](Region& region) {
    region.set_max_width(120.0f);
    labeled_switch(region, "A label long enough to wrap over lines", flag);
  });
  const auto texts = ui.painter().of_kind(Kind::text);
  // Each wrapped line is recorded as a text shape of its own, so more than one shape means the
  // label wrapped. The label's share is 120 − 28.9 − 8 = 83.1.
  ASSERT_GT(texts.size(), 1u);
  for (const Shape& t : texts) EXPECT_LE(t.rect.max.x, 120.0f - 28.9f - 8.0f + 0.01f);
}

TEST(FieldAndSwitch, RowChoiceAndFieldWidth) {
  struct Case {
    float available;
    float label;
    bool one_row;
    float field;
  };
  // needed = 8 + t + 8 + 28.9 + 2; one row from 8 + 60 + needed.
  for (const Case c : {Case{300.0f, 40.0f, true, 118.0f},        // clamped to 118
                       Case{180.0f, 40.0f, true, 180.0f - 86.9f},  // A − needed
                       Case{154.9f, 40.0f, true, 68.0f},           // exactly enough
                       Case{154.0f, 40.0f, false, 118.0f},
                       Case{90.0f, 200.0f, false, 90.0f}}) {
    const FieldAndSwitchLayout l = field_and_switch_layout(c.available, 8.0f, c.label);
    EXPECT_EQ(l.one_row, c.one_row) << c.available;
    EXPECT_NEAR(l.field_width, c.field, 1e-3f) << c.available;
  }
}

TEST(FieldAndSwitch, TwoRowsPutTheSwitchBelowTheField) {
  HeadlessUi ui;
  bool flag = false;
  Rect field_rect;
  ui.frame([&](Region& region) {
    // Even an empty label would need 8 + 60 + 46.9 = 114.9 for one row, so 100 forces two rows
    // whatever the text measures.
    region.set_max_width(100.0f);
    field_and_switch(region, "A long switch label", flag,
                     [&](Region& row, float w) { field_rect = row.allocate_space({w, 24.0f}); });
  });
  EXPECT_FLOAT_EQ(field_rect.width(), 100.0f);
  // The field callback allocates space without painting, so the first filled rectangle is the
  // switch's track.
  const Shape* track = first_of(ui.painter().shapes(), Kind::rect_filled);
  ASSERT_NE(track, nullptr);
  EXPECT_GT(track->rect.min.y, field_rect.max.y);
}

TEST(PaintedControls, PlaybackPillSizesAndPressedFill) {
  HeadlessUi ui;
  Response with_icon;
  Response without;
  ui.frame([&](Region& region) {
    with_icon = playback_pill_button(region, "Play", PlaybackIcon::play);
    without = playback_pill_button(region, "Play", PlaybackIcon::none);
  });
  EXPECT_NEAR(with_icon.rect.width() - without.rect.width(), 16.0f, 1e-4f);
  EXPECT_FLOAT_EQ(with_icon.rect.height(), 24.0f);

  // This body draws a single pill in the region's corner, so the pointer at (5, 5) is over it.
  auto body = [&](Region& region) { with_icon = playback_pill_button(region, "Play", PlaybackIcon::stop); };
  ui.pointer_at({5, 5});
  ui.frame(body);
  EXPECT_EQ(first_of(ui.painter().shapes(), Kind::rect_filled)->color, scale_color(hex(0x3E404C), 1.04f));
  ui.pointer_down();
  ui.frame(body);
  const Color32 pressed = first_of(ui.painter().shapes(), Kind::rect_filled)->color;
  EXPECT_EQ(pressed, scale_color(scale_color(hex(0x3E404C), 1.04f), 0.96f));
  // The factors compound with rounding at each step: (62, 64, 76, 255) × 1.04 gives (64, 67, 79)
  // with alpha held at 255, then × 0.96 gives (61, 64, 76, 245). Alpha is scaled too, so a pressed
  // pill is slightly translucent.
  EXPECT_EQ(pressed, (Color32{61, 64, 76, 245}));
  EXPECT_EQ(ui.context().cursor_request(), CursorShape::pointing_hand);
}

TEST(PaintedControls, PadlockArchSegments) {
  struct Case {
    bool locked;
    std::size_t arch_points;
    std::size_t lines;
  };
  for (const Case c : {Case{true, 9, 2}, Case{false, 6, 2}}) {
    // The shape functions take a painter and a colour, so they need no region, theme or frame.
    RecordingPainter p;
    paint_padlock(p, {{0, 0}, {20, 20}}, c.locked, hex(0xFFFFFF));
    const auto arch = p.of_kind(Kind::polyline);
    ASSERT_EQ(arch.size(), 1u);
    EXPECT_EQ(arch[0].path.size(), c.arch_points) << c.locked;
    EXPECT_EQ(p.of_kind(Kind::line).size(), c.lines);
    EXPECT_FLOAT_EQ(arch[0].width, 1.2f);
  }
  // Unlocked, the left leg stops short of the arch's centre height.
  RecordingPainter locked;
  RecordingPainter open;
  paint_padlock(locked, {{0, 0}, {20, 20}}, true, hex(0xFFFFFF));
  paint_padlock(open, {{0, 0}, {20, 20}}, false, hex(0xFFFFFF));
  // Index 1 is the left leg because lines are kept in paint order; painting the legs in another
  // order would make this compare the wrong one.
  EXPECT_GT(open.of_kind(Kind::line)[1].rect.max.y, locked.of_kind(Kind::line)[1].rect.max.y);
}

TEST(PaintedControls, DragHandleDotsAndCursor) {
  for (bool enabled : {true, false}) {
    HeadlessUi ui;
    Response r;
    auto body = [&](Region& region) { r = drag_handle(region, enabled); };
    ui.frame(body);
    ui.pointer_at({7, 7});
    ui.frame(body);
    EXPECT_FLOAT_EQ(r.rect.width(), 14.0f);
    EXPECT_NEAR(r.rect.height(), 15.3f, 1e-4f);
    const auto dots = ui.painter().of_kind(Kind::circle_filled);
    // Two frames have run, yet six dots are expected, because the painter holds just the latest
    // frame.
    ASSERT_EQ(dots.size(), 6u);
    const Color32 weak = theme::weak_text_color(true);
    for (const Shape& d : dots) {
      EXPECT_NEAR(d.rect.width(), 2.7f, 1e-4f);
      EXPECT_EQ(d.color, enabled ? weak : scale_color(weak, 0.35f));
    }
    // The first dot painted belongs to the left column, 3.2 points from the handle's centre.
    EXPECT_NEAR(dots[0].rect.center().x, r.rect.center().x - 3.2f, 1e-4f);
    EXPECT_EQ(ui.context().cursor_request(), enabled ? CursorShape::grab : CursorShape::arrow);
  }
}

TEST(PaintedControls, AlignmentArrowsAndSelectedBackground) {
  struct Case {
    int kind;
    std::size_t heads;
  };
  // Kind 1 points both ways and so has two heads; kinds 0 and 2 have one each.
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 1}}) {
    HeadlessUi ui;
    ui.frame([&](Region& region) { alignment_icon_button(region, true, c.kind, "Align"); });
    EXPECT_EQ(ui.painter().of_kind(Kind::convex).size(), c.heads);
    // The selected background, then the shaft.
    EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled).size(), 2u);
  }
  HeadlessUi ui;
  ui.frame([&](Region& region) { alignment_icon_button(region, false, 0, "Align"); });
  EXPECT_EQ(ui.painter().of_kind(Kind::rect_filled).size(), 1u);  // the shaft only
}

TEST(PaintedControls, EyeSlashOnlyWhenHidden) {
  for (bool visible : {true, false}) {
    HeadlessUi ui;
    ui.frame([&](Region& region) { draw_layer_visibility_eye_icon(region, visible, 16.0f); });
    // The eye's two polylines are painted in both states; hiding the layer adds one line and
    // switches to the weak colour.
    EXPECT_EQ(ui.painter().of_kind(Kind::polyline).size(), 2u);
    EXPECT_EQ(ui.painter().of_kind(Kind::line).size(), visible ? 0u : 1u);
    EXPECT_EQ(ui.painter().of_kind(Kind::polyline)[0].color,
              visible ? theme::text_color(true) : theme::weak_text_color(true));
  }
}

TEST(PaintedControls, SpecChipAndListAddButton) {
  HeadlessUi ui(true);
  Response chip;
  Response add;
  auto body = [&](Region& region) {
    chip = spec_chip(region, "6 mm");
    add = list_add_button(region, "Add tool", 20.0f);
  };
  ui.frame(body);
  // The 12 points are 6 of padding on each side, which the text's left offset confirms below.
  EXPECT_NEAR(chip.rect.width(), text_width("6 mm", 11.0f) + 12.0f, 1e-4f);
  const auto texts = ui.painter().of_kind(Kind::text);
  // The chip's label is the sole text, since the add button paints its plus as two lines.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].color, hex(0x5C6068));
  EXPECT_FLOAT_EQ(texts[0].rect.min.x - chip.rect.min.x, 6.0f);
  const auto lines = ui.painter().of_kind(Kind::line);
  ASSERT_EQ(lines.size(), 2u);
  // The horizontal stroke must be painted first: for a side of 20 it reaches 5 points either way,
  // 10 in all.
  EXPECT_FLOAT_EQ(lines[0].rect.max.x - lines[0].rect.min.x, 10.0f);  // ± side × 0.25
  // Uses the rectangle from the first frame, as the button's position depends on the width of the
  // chip before it.
  ui.pointer_at(add.rect.center());
  ui.frame(body);
  EXPECT_EQ(ui.context().tooltips(), std::vector<std::string>{"Add tool"});
}

}  // namespace buttons_tests
}  // namespace app::widgets
