/*
 * Draws the form for a QR code and the two places that host it, a side panel and a modal dialog.
 * Both hand a draft to show_qr_code_form_fields, which edits it in place and returns a message
 * when the draft is not valid; the host then shows the message and holds back its main button. The
 * draft outlives the frame: the panel's caller owns it, while the dialog fetches it at the start
 * of a frame and hands it back at the end. Number fields also keep their typed text in UI memory,
 * apart from the values in the draft.
 */
#include "app/ui/drawing_ops/qr_code_menu.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/dialog_footers.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/pill.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawing_ops {

using namespace app::widgets;
using core::qr_code::QrEcLevel;
using core::qr_code::QrStoredKind;
using core::qr_code::WifiAuthType;
using ui_memory::UiMemory;

namespace {

constexpr float kFieldMaxWidth = 118.0f;
constexpr Color32 kMessageRed{220, 80, 80, 255};

void weak_note(Region& ui, std::string_view text) {
  LabelStyle weak;
  weak.points = 11.0f;
  weak.color = theme::weak_text_color(ui.dark());
  weak.wrap = true;
  label(ui, text, weak);
}

void red_message(Region& ui, std::string_view text) {
  LabelStyle red;
  red.color = kMessageRed;
  red.wrap = true;
  label(ui, text, red);
}

// A square box with a tick and its label; true when clicked.
bool check_box(Region& ui, std::string_view text, bool& on, std::string_view control) {
  // Box and label are one click area, so clicking the text toggles as well. The height is at least
  // the style's interaction height, even though the box is only 14.
  constexpr float kBox = 14.0f;
  constexpr float kGap = 6.0f;
  const Vec2 size{kBox + kGap + text_width(text, 13.0f), std::max(ui.style().spacing.interact_height, kBox)};
  Response r = ui.allocate(size, Sense::click, ui.make_id(control));
  ui.request_cursor(r, CursorShape::pointing_hand);
  note_control(control, r);
  // Toggled before painting, so the tick already shows the new state in the frame of the click.
  if (r.clicked) on = !on;
  if (ui.is_visible(r.rect)) {
    const theme::Visuals& visuals = ui.style().visuals;
    const Rect box = Rect::from_min_size({r.rect.min.x, r.rect.center().y - kBox * 0.5f}, {kBox, kBox});
    ui.painter().rect_stroke(box, r.hovered ? visuals.text : theme::weak_text_color(ui.dark()), Rounding{}, 1.0f);
    if (on) {
      const Color32 tick = theme::accent_color(ui.dark());
      const std::array<Vec2, 3> mark{Vec2{box.min.x + 3.0f, box.center().y},
                                     Vec2{box.min.x + 6.0f, box.max.y - 3.0f}, Vec2{box.max.x - 3.0f, box.min.y + 3.0f}};
      ui.painter().polyline(mark, tick, 2.0f, false);
    }
    ui.painter().text({box.max.x + kGap, r.rect.center().y - text_size(text, 13.0f).y * 0.5f}, 13.0f, visuals.text,
                      text);
  }
  return r.clicked;
}

// A drop-down of fixed choices; `index` takes the clicked one.
template <std::size_t N>
void choice_combo(Region& ui, std::string_view id, std::size_t& index, const std::array<std::string_view, N>& names,
                  float width) {
  // An index past the end is shown as the last choice: with three names, 7 shows entry 2. `index`
  // itself changes only when a row is clicked. N must be at least 1.
  const std::size_t shown = std::min(index, N - 1);
  const PillLayout pill = show_pill_combobox(ui, id, names[shown], width, [&] {
    for (std::size_t i = 0; i < N; ++i) {
      // Copied because ImGui wants a null-terminated string, which a string_view does not promise.
      const std::string name(names[i]);
      if (ImGui::Selectable(name.c_str(), i == shown)) index = i;
    }
  });
  note_control(id, pill.combo);
}

// A number field on `value` whose text lives under `key`.
void number_field(Region& ui, UiMemory& memory, ui_memory::TypedId<std::string> key, float& value, int decimals,
                  float width, std::string_view control) {
  // The text shown comes from memory and may differ from `value`, for instance while a number is
  // half typed. The value is passed on for writing only in frames where the text changed, so just
  // showing a field does not push its rounded text into the draft.
  std::string text = qr_number_field_text(memory, key, value, decimals);
  ui.scope([&](Region& field) {
    field.set_max_width(width);
    const Response r = shape_menu_text_edit_singleline_inner(field, text, false, control);
    note_control(control, r);
    if (r.changed) apply_qr_number_text(memory, key, text, value);
  });
}

// Two captioned columns 8 apart, each field at most 118 wide.
template <class Left, class Right>
void two_columns(Region& ui, std::string_view left_caption, std::string_view right_caption, Left&& left,
                 Right&& right) {
  // A region without a width limit reports an infinite width, which would make the columns
  // infinite too, so 240 is used instead: (240 - 8) / 2 gives columns of 116.
  const float available = std::isfinite(ui.available_width()) ? ui.available_width() : 240.0f;
  // Rounded down to whole units so both columns and the gap fit; the lower limit of 1 keeps the
  // width positive in very narrow regions.
  const float column = std::floor(std::max(1.0f, (available - 8.0f) / 2.0f));
  // Both captions get the height of the taller one, so the two fields below them start on the same
  // line.
  const float caption_height =
      std::max(text_size(left_caption, 13.0f).y, text_size(right_caption, 13.0f).y);
  ui.horizontal([&](Region& row) {
    row.set_item_spacing_x(8.0f);
    row.scope([&](Region& c) {
      c.set_width(column);
      c.scope([&](Region& v) {
        v.set_min_height(caption_height);
        label(v, left_caption);
      });
      // In a panel 300 wide the column is 146, but the field stops at 118; in a column of 116 it
      // takes the full width.
      left(c, std::min(column, kFieldMaxWidth));
    });
    row.scope([&](Region& c) {
      c.set_width(column);
      c.scope([&](Region& v) {
        v.set_min_height(caption_height);
        label(v, right_caption);
      });
      right(c, std::min(column, kFieldMaxWidth));
    });
  });
}

}  // namespace

// Changes the draft directly while drawing, then returns the reason it cannot be used, or nothing
// when it is valid. Callers should act on the returned message and not on one from an earlier
// frame.
std::optional<std::string> show_qr_code_form_fields(Region& ui, UiMemory& memory, QrCodeDraftState& draft,
                                                    int decimals, std::string_view unit) {
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Payload Type");
    if (radio_option(group, "Text / URL", draft.kind == QrStoredKind::Text, "qr_kind_text")) {
      draft.kind = QrStoredKind::Text;
    }
    if (radio_option(group, "WiFi", draft.kind == QrStoredKind::Wifi, "qr_kind_wifi")) draft.kind = QrStoredKind::Wifi;
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Content");
    if (draft.kind == QrStoredKind::Text) {
      label(group, "Text or URL:");
      const Response r = shape_menu_text_multiline(group, draft.payload, 3);
      note_control("qr_text", r);
      // Leaves only this group's lambda; the QR settings below are still drawn. The WiFi values
      // stay in the draft, so switching back shows them again.
      return;
    }
    label(group, "Network name (SSID):");
    note_control("qr_wifi_ssid", shape_menu_text_edit_singleline_inner(group, draft.wifi_ssid, false, "qr_wifi_ssid"));
    group.add_space(4.0f);
    label(group, "Password:");
    // The scope keeps the disabled state to this one field. The password is not cleared for an
    // open network, so it returns when another security type is picked.
    group.scope([&](Region& field) {
      field.set_enabled(draft.wifi_auth != WifiAuthType::NoPassword);
      note_control("qr_wifi_password",
                   shape_menu_text_edit_singleline_inner(field, draft.wifi_password, true, "qr_wifi_password"));
    });
    group.add_space(4.0f);
    label(group, "Security:");
    // The position in this list is cast to and from WifiAuthType, so the order must follow the
    // enumerators; reordering either one alone would store the wrong type.
    static constexpr std::array<std::string_view, 3> kAuth{"WPA", "WEP", "Open (no password)"};
    std::size_t auth = static_cast<std::size_t>(draft.wifi_auth);
    choice_combo(group, "qr_wifi_auth", auth, kAuth, group.available_width());
    draft.wifi_auth = static_cast<WifiAuthType>(auth);
    check_box(group, "Hidden network", draft.wifi_hidden, "qr_wifi_hidden");
    group.add_space(4.0f);
    weak_note(group, "Scanning the finished QR code lets phones join this network.");
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "QR Settings");
    label(group, "Error correction:");
    // Tied to the values of QrEcLevel in the same way as the security list is to its enum.
    static constexpr std::array<std::string_view, 4> kEcc{"Low", "Medium", "Quartile", "High"};
    std::size_t ecc = static_cast<std::size_t>(draft.ecc);
    choice_combo(group, "qr_ecc", ecc, kEcc, kFieldMaxWidth);
    draft.ecc = static_cast<QrEcLevel>(ecc);
    group.add_space(4.0f);
    weak_note(group, "Higher levels stay scannable when the code is marked or dirty.");
    group.add_space(8.0f);
    const std::string size_caption = "Edge size (" + std::string(unit) + "):";
    two_columns(
        group, size_caption, "Rotation (\u00b0):",
        [&](Region& col, float width) {
          // GetID depends on ImGui's current ID stack, so this key changes with the window or ID
          // scope the form is drawn in, and the field would then look for its text in another
          // slot. The other three number fields use fixed slots.
          number_field(col, memory, slots::qr_size_field.at(ImGui::GetID("qr_size_input")), draft.total_size_mm,
                       decimals, width, "qr_size_input");
        },
        [&](Region& col, float width) {
          number_field(col, memory, slots::qr_draft_rotation_form, draft.rotation, decimals, width,
                       "qr_rotation_input");
        });
    group.add_space(8.0f);
    LabelStyle strong;
    strong.points = 13.0f;
    label(group, "Centre position", strong);
    // The captions are passed as views of temporary strings. That holds because two_columns draws
    // everything before it returns; it must not keep the views.
    two_columns(
        group, "X (" + std::string(unit) + "):", "Y (" + std::string(unit) + "):",
        [&](Region& col, float width) {
          number_field(col, memory, slots::qr_draft_center_x_form, draft.center_x, decimals, width, "qr_center_x");
        },
        [&](Region& col, float width) {
          number_field(col, memory, slots::qr_draft_center_y_form, draft.center_y, decimals, width, "qr_center_y");
        });
  });
  // Checked after all fields are drawn, so the message already covers this frame's edits.
  std::optional<std::string> message = validate_qr_draft(draft);
  // The preview is for codes not yet in the drawing; while a group is being edited it is not
  // updated.
  if (!draft.editing_group) update_qr_code_preview(memory, draft);
  return message;
}

// Returns true only in the frame in which the code was added or the changes were applied;
// cancelling, a failed apply and a missing draft all give false.
bool show_qr_code_menu(Region& ui, UiMemory& memory, std::optional<QrCodeDraftState>& draft,
                       core::project_store::ProjectStore& store, toolpath_sync::ToolpathStore& toolpaths,
                       int decimals, std::optional<std::size_t>& selected_shape, bool& edit_mode,
                       ui_memory::TypedId<bool> edit_mode_key) {
  if (!draft) return false;
  // Read once up front, so the checks after applying or cancelling do not depend on what those
  // calls leave in the draft.
  const bool editing = draft->editing_group.has_value();
  panel_heading(ui, editing ? "Edit QR Code" : "QR Code");
  weak_note(ui, "Use a Fill laser operation so modules engrave solid and the code scans reliably.");
  ui.add_space(kPanelGap);
  // The form skips the preview update while editing, so rectangles left from an earlier new code
  // would otherwise stay on show.
  if (editing) memory.remove(slots::qr_code_preview_rects);
  // Comes before the form because the fields read their texts from memory as they are drawn.
  refresh_qr_form_for_group(memory, *draft, decimals);
  const std::string_view unit = unit_label(store.project.unit);
  const std::optional<std::string> message = show_qr_code_form_fields(ui, memory, *draft, decimals, unit);
  if (message) {
    ui.add_space(kPanelGap);
    red_message(ui, *message);
  }
  ui.add_space(12.0f);
  bool installed = false;
  ui.horizontal([&](Region& row) {
    Response apply = primary_button(row, editing ? "Apply changes" : "Add to drawing").with_enabled(!message).add(row);
    row.request_cursor(apply, CursorShape::pointing_hand);
    note_control("qr_apply", apply);
    Response cancel = add_cancel_button(row, "Cancel");
    note_control("qr_cancel", cancel);
    // The message is tested again besides disabling the button, so an invalid draft cannot reach
    // the drawing through this branch.
    if (apply.clicked && !message) {
      installed = apply_qr_panel(memory, store, toolpaths, {draft, selected_shape, edit_mode}).ok();
      // On failure the edit mode flag is left alone, so the panel does not leave edit mode without
      // having applied anything.
      if (installed) memory.set<bool>(edit_mode_key, false);
    } else if (cancel.clicked) {
      cancel_qr_panel(memory, {draft, selected_shape, edit_mode});
      if (editing) memory.set<bool>(edit_mode_key, false);
    }
  });
  return installed;
}

// Shows the dialog for as long as begin_qr_dialog_frame yields a draft. Edits go to a local draft,
// so end_qr_dialog_frame must run in each frame that got one or they would be lost. The early
// return comes before anything is pushed, which keeps ImGui's style stack balanced.
void show_qr_code_dialog_if_needed(UiMemory& memory, core::project_store::ProjectStore& store,
                                   toolpath_sync::ToolpathStore& toolpaths, int decimals,
                                   const input::InputSnapshot& input) {
  std::optional<QrCodeDraftState> draft = begin_qr_dialog_frame(memory, store.project);
  if (!draft) return;
  constexpr const char* kTitle = "Generate QR Code";
  // Turns false only on Cancel or after a successful Generate.
  bool open = true;
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0.0f, 0.0f, 0.0f, 64.0f / 255.0f));
  // The draft decides whether the dialog exists; if ImGui has no such popup open while there is a
  // draft, it is opened here.
  if (!ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Placed by its middle in each frame, so it stays centred when a message makes it taller. The
  // width is fixed at 360 and the height of 0 lets ImGui fit the content.
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(360.0f, 0.0f), ImGuiCond_Always);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings;
  // The null pointer means no close button in the title bar. EndPopup may be called only when this
  // returns true, hence its place inside the block.
  if (ImGui::BeginPopupModal(kTitle, nullptr, kFlags)) {
    {
      Region ui = Region::root();
      const std::optional<std::string> message =
          show_qr_code_form_fields(ui, memory, *draft, decimals, unit_label(store.project.unit));
      if (message) {
        ui.add_space(kPanelGap);
        red_message(ui, *message);
      }
      ui.add_space(12.0f);
      std::optional<std::string> failure;
      switch (dialog_footer(ui, {memory, input}, "Cancel", "Generate", !message)) {
        case DialogFooterAction::Cancel:
          open = false;
          break;
        case DialogFooterAction::Primary:
          // An invalid draft is not generated even if the footer reports the main action.
          if (message) break;
          if (auto made = generate_from_qr_dialog(memory, store, toolpaths, *draft); made) {
            open = false;
          } else {
            // `open` stays true here, so the dialog remains with the draft as entered.
            failure = made.message();
          }
          break;
        case DialogFooterAction::None:
          break;
      }
      if (failure) red_message(ui, *failure);
    }  // the region tells the window how much it used before the window ends
    // ImGui closes the popup that is currently being drawn, so this has to come before EndPopup.
    if (!open) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  // Outside the block because the colour was pushed whether or not the popup was drawn.
  ImGui::PopStyleColor();
  end_qr_dialog_frame(memory, *draft, open);
}

}  // namespace app::drawing_ops
