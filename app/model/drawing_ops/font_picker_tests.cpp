/*
 * Checks the font picker's state functions against a fresh UiMemory in each test, with times
 * passed in as plain numbers so that nothing has to wait. The debounce tests feed hovered fonts
 * frame by frame and read back what was published; the others cover closing and choosing, the
 * draft's font, the scene key and the cached list. The repaint request lives outside UiMemory, so
 * tests that check it first call take_request to clear what earlier code left.
 */
#include "app/model/drawing_ops/font_picker.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace app::drawing_ops {
namespace font_picker_tests {

using core::fonts::SystemFont;
using ui_memory::Id;

// A system font without a file path; the expectations rely on two fonts of the same name comparing
// equal.
FontType family(const char* name) { return SystemFont{name, std::nullopt, core::fonts::FontFaceStyle::Regular}; }

std::optional<FontType> new_preview(const UiMemory& m) { return m.get<FontType>(slots::new_text_font_hover_preview); }

// Runs one table of frames through a single memory, so each row depends on those before it. Gamma,
// first seen at 0.20, has rested 0.17 s at 0.37 and is published at 0.38. Leaving the names at
// 1.00 keeps it published but drops the pending time; the new rest from 1.05 to 1.30 passes the
// debounce, yet asks for no repaint because Gamma is already published.
TEST(FontHoverDebounce, OnlyARestedFontIsPublished) {
  struct Step {
    std::optional<const char*> hovered;
    double time;
    std::optional<const char*> published_after;
    bool repaint;
  };
  // Names crossed quickly publish nothing; a rest of 0.18 s publishes once.
  const Step steps[] = {
      {"Alpha", 0.00, std::nullopt, false}, {"Beta", 0.10, std::nullopt, false},
      {"Gamma", 0.20, std::nullopt, false}, {"Gamma", 0.37, std::nullopt, false},
      {"Gamma", 0.38, "Gamma", true},       {"Gamma", 0.90, "Gamma", false},
      {std::nullopt, 1.00, "Gamma", false}, {"Gamma", 1.05, "Gamma", false},
      {"Gamma", 1.30, "Gamma", false},      {"Delta", 1.40, "Gamma", false},
      {"Delta", 1.58, "Delta", true},
  };
  UiMemory memory;
  repaint_signal::take_request();
  int row = 0;
  for (const Step& s : steps) {
    std::optional<FontType> hovered;
    if (s.hovered) hovered = family(*s.hovered);
    update_debounced_hover_preview(memory, hovered, FontPickerTarget::new_text(), s.time);
    const std::optional<FontType> expected =
        s.published_after ? std::optional<FontType>(family(*s.published_after)) : std::nullopt;
    EXPECT_EQ(published_hover(memory, FontPickerTarget::new_text()), expected) << "row " << row;
    EXPECT_EQ(new_preview(memory), expected) << "row " << row;
    // Reading the request also clears it, so each row sees only what its own frame asked for.
    EXPECT_EQ(repaint_signal::take_request(), s.repaint) << "row " << row;
    ++row;
  }
}

// Doubles near 1000 lie about 1.1e-13 apart, so 1000.18 minus 1000.0 can miss 0.18 by a hair,
// which the slack of 1e-9 absorbs. The target is an edited shape, so the new text must get no
// preview.
TEST(FontHoverDebounce, ARestOfExactlyTheDebounceCountsAtLargeTimes) {
  UiMemory memory;
  const auto target = FontPickerTarget::edit_shape(2);
  update_debounced_hover_preview(memory, family("Alpha"), target, 1000.0);
  update_debounced_hover_preview(memory, family("Alpha"), target, 1000.18);
  EXPECT_EQ(published_hover(memory, target), family("Alpha"));
  const auto preview = memory.get<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->shape_index, 2u);
  EXPECT_EQ(preview->font, family("Alpha"));
  EXPECT_FALSE(new_preview(memory).has_value());
}

// Alpha rests on shape 1 from 0.0 to 0.2 while Beta arrives on shape 2 at 0.1. With one shared
// record Beta would replace Alpha, whose rest would begin again at 0.2 and publish nothing.
TEST(FontHoverDebounce, TargetsKeepTheirOwnPendingRecords) {
  UiMemory memory;
  update_debounced_hover_preview(memory, family("Alpha"), FontPickerTarget::edit_shape(1), 0.0);
  update_debounced_hover_preview(memory, family("Beta"), FontPickerTarget::edit_shape(2), 0.1);
  update_debounced_hover_preview(memory, family("Alpha"), FontPickerTarget::edit_shape(1), 0.2);
  EXPECT_EQ(published_hover(memory, FontPickerTarget::edit_shape(1)), family("Alpha"));
  EXPECT_FALSE(published_hover(memory, FontPickerTarget::edit_shape(2)).has_value());
  EXPECT_FALSE(published_hover(memory, FontPickerTarget::new_text()).has_value());
}

// The loading text needs both conditions: a filled list shows the font's name even while loading,
// and so does an empty list once loading has ended.
TEST(FontPill, Label) {
  EXPECT_EQ(font_pill_label(true, true, family("Arial")), "Loading fonts\u2026");
  EXPECT_EQ(font_pill_label(false, true, family("Arial")), "Arial  \u25BC");
  EXPECT_EQ(font_pill_label(true, false, core::fonts::OpenSansBold{}), "Open Sans Bold  \u25BC");
}

// The two targets end differently: the new text loses its pending, published and preview records,
// while an edited shape has its hovered font replaced by the current one.
TEST(FontPopup, ClosingWithoutAChoice) {
  UiMemory memory;
  repaint_signal::take_request();
  // New text: the preview goes, with a repaint only when there was one.
  font_popup_closed(memory, FontPickerTarget::new_text(), family("Arial"));
  EXPECT_FALSE(repaint_signal::take_request());
  set_published_hover(memory, FontPickerTarget::new_text(), family("Beta"));
  // Written straight into the slot, since set_published_hover creates no pending record for the
  // close to remove.
  memory.set<PendingFontHover>(slots::font_picker_pending_hover_new, {family("Gamma"), 1.0});
  font_popup_closed(memory, FontPickerTarget::new_text(), family("Arial"));
  EXPECT_TRUE(repaint_signal::take_request());
  EXPECT_FALSE(new_preview(memory).has_value());
  EXPECT_FALSE(published_hover(memory, FontPickerTarget::new_text()).has_value());
  EXPECT_FALSE(pending_hover(memory, FontPickerTarget::new_text()).has_value());

  // Text panel: the canvas shows the panel's current font again.
  const auto edit = FontPickerTarget::edit_shape(4);
  set_published_hover(memory, edit, family("Beta"));
  font_popup_closed(memory, edit, family("Arial"));
  EXPECT_EQ(published_hover(memory, edit), family("Arial"));
  const auto preview = memory.get<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->font, family("Arial"));
}

TEST(FontPopup, ChoosingAFont) {
  UiMemory memory;
  set_published_hover(memory, FontPickerTarget::new_text(), family("Beta"));
  // Cleared after the setup, so the request checked next comes from font_chosen.
  repaint_signal::take_request();
  font_chosen(memory, FontPickerTarget::new_text(), family("Beta"));
  EXPECT_TRUE(repaint_signal::take_request());
  EXPECT_FALSE(new_preview(memory).has_value());
  EXPECT_EQ(new_text_hover_font(memory, family("Beta")), family("Beta"));

  font_chosen(memory, FontPickerTarget::edit_shape(2), family("Gamma"));
  const auto preview = memory.get<canvas_draw::EditTextFontHover>(slots::edit_text_font_hover_preview);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->shape_index, 2u);
  EXPECT_EQ(preview->font, family("Gamma"));
}

// Without the drop, the record from 0.0 would still be held at 5.0 and count as a rest of five
// seconds, publishing Alpha at once.
TEST(FontPopup, WhileClosedNoHoverIsPending) {
  UiMemory memory;
  update_debounced_hover_preview(memory, family("Alpha"), FontPickerTarget::new_text(), 0.0);
  font_popup_not_open(memory, FontPickerTarget::new_text());
  // The debounce starts afresh: a later hover needs its own rest.
  update_debounced_hover_preview(memory, family("Alpha"), FontPickerTarget::new_text(), 5.0);
  EXPECT_FALSE(published_hover(memory, FontPickerTarget::new_text()).has_value());
}

TEST(FontHoverPreview, NewTextFontPrefersThePreview) {
  UiMemory memory;
  EXPECT_EQ(new_text_hover_font(memory, family("Chosen")), family("Chosen"));
  set_published_hover(memory, FontPickerTarget::new_text(), family("Hovered"));
  EXPECT_EQ(new_text_hover_font(memory, family("Chosen")), family("Hovered"));
}

// Follows one draft through a whole hover: its own font at first and on the frame the pointer
// arrives, the hovered font after 0.18 s, and its own again after the close. The text must come
// through unchanged.
TEST(FontHoverPreview, TheDraftIsDrawnInARestedFontUntilThePopupCloses) {
  UiMemory memory;
  state::TextDraftState draft;
  draft.text = "Hello";
  draft.font = family("Chosen");
  const auto target = FontPickerTarget::new_text();
  EXPECT_FALSE(text_draft_as_drawn(memory, std::nullopt).has_value());
  EXPECT_EQ(text_draft_as_drawn(memory, draft)->font, family("Chosen"));

  update_debounced_hover_preview(memory, family("Hovered"), target, 1.0);
  EXPECT_EQ(text_draft_as_drawn(memory, draft)->font, family("Chosen")) << "not rested yet";
  update_debounced_hover_preview(memory, family("Hovered"), target, 1.0 + kFontHoverDebounceSeconds);
  const std::optional<state::TextDraftState> hovered = text_draft_as_drawn(memory, draft);
  EXPECT_EQ(hovered->font, family("Hovered"));
  EXPECT_EQ(hovered->text, "Hello");

  font_popup_closed(memory, target, draft.font);
  EXPECT_EQ(text_draft_as_drawn(memory, draft)->font, family("Chosen"));
}

// Removing shape 2's hover has to compare the stored index, find 5 and leave the shared record
// alone; removing shape 5's then clears it.
TEST(FontHoverPreview, RemovingOneShapesHoverLeavesAnothersPreview) {
  UiMemory memory;
  set_published_hover(memory, FontPickerTarget::edit_shape(5), family("Alpha"));
  set_published_hover(memory, FontPickerTarget::edit_shape(2), std::nullopt);
  EXPECT_TRUE(memory.contains(slots::edit_text_font_hover_preview));
  set_published_hover(memory, FontPickerTarget::edit_shape(5), std::nullopt);
  EXPECT_FALSE(memory.contains(slots::edit_text_font_hover_preview));
}

// Keeps each call as readable text instead of hashing it, so keys are compared piece by piece and
// no collision can hide a difference.
struct RecordingHasher {
  std::vector<std::string> fed;
  void u8(std::uint8_t v) { fed.push_back("u8:" + std::to_string(v)); }
  void u64(std::uint64_t v) { fed.push_back("u64:" + std::to_string(v)); }
  void str(std::string_view s) { fed.push_back("str:" + std::string(s)); }
};

// Builds up five states in one memory. The new text's Beta stays published while the edited shape
// is set, so the last two keys differ in a single entry, u64:2 against u64:3.
TEST(FontHoverPreview, SceneKeyFollowsBothRecords) {
  auto key = [](const UiMemory& m) {
    RecordingHasher h;
    hash_font_hover_preview(m, h);
    return h.fed;
  };
  UiMemory memory;
  const auto none = key(memory);
  set_published_hover(memory, FontPickerTarget::new_text(), family("Alpha"));
  const auto new_alpha = key(memory);
  set_published_hover(memory, FontPickerTarget::new_text(), family("Beta"));
  const auto new_beta = key(memory);
  set_published_hover(memory, FontPickerTarget::edit_shape(2), family("Beta"));
  const auto edit_2 = key(memory);
  set_published_hover(memory, FontPickerTarget::edit_shape(3), family("Beta"));
  const auto edit_3 = key(memory);
  const std::vector<std::vector<std::string>> all = {none, new_alpha, new_beta, edit_2, edit_3};
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]) << i << " vs " << j;
  }
}

class FontListCache : public core::fonts::test::FontFixture {};

TEST_F(FontListCache, StoredOnceAfterDiscovery) {
  UiMemory memory;
  // Before discovery nothing is stored, not even an empty list, so the later call can still fill
  // the slot.
  ensure_font_lists_cached(memory, false);
  EXPECT_FALSE(memory.contains(slots::cached_system_font_list));
  EXPECT_TRUE(cached_font_list(memory).empty());
  ensure_font_lists_cached(memory, true);
  const FontList first = memory.get_or<FontList>(slots::cached_system_font_list, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->size(), 2u) << "the embedded faces are always offered";
  ensure_font_lists_cached(memory, true);
  // Compares pointers, not contents: a rebuilt list would sit at another address, because first
  // keeps the old one alive.
  EXPECT_EQ(memory.get_or<FontList>(slots::cached_system_font_list, nullptr), first);
}

}  // namespace font_picker_tests
}  // namespace app::drawing_ops
