/*
 * Draws the picture-tracing window frame by frame and turns its widgets into changed settings and
 * a small record of clicks. A frame first lets the artwork commands open or finish a trace, then
 * uploads the preview texture if it is stale, then draws the controls. Only after the window has
 * ended does step_trace_session get the clicks, and its outcome decides on selection, closing and
 * repainting. The texture lives in a static outside the session, so it has to be emptied on both
 * paths that leave no session behind.
 */
#include "app/ui/menus/trace_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/gfx/image_texture.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::menus_view {

using ui_memory::Id;

namespace {

// The two-tone picture of the open window, uploaded once per threshold and
// invert setting. Kept for the run and never destroyed at exit, when the
// OpenGL context may already be gone; emptied when the window closes.
std::unique_ptr<image_texture::ImageTexture>& trace_preview_texture() {
  // Only the outer pointer is left undeleted. Callers reset the inner one, which frees the texture
  // while the program still runs.
  static auto* texture = new std::unique_ptr<image_texture::ImageTexture>();
  return *texture;
}

void refresh_trace_preview_texture(trace_dialog::TraceDialog& d) {
  // No key back means there is nothing to upload, and the texture of an earlier frame stays in
  // use.
  const std::optional<trace_dialog::PreviewTextureKey> wanted = trace_dialog::stale_preview_texture(d);
  if (!wanted) return;
  const trace_dialog::TraceImage& preview = *d.preview_image;
  const std::vector<std::uint8_t> rgba = trace_dialog::two_tone_rgba(preview, wanted->threshold, wanted->invert);
  std::unique_ptr<image_texture::ImageTexture>& texture = trace_preview_texture();
  texture.reset();  // the old one goes first
  // Four bytes per pixel must match exactly, so a 360 x 180 picture needs 259200. The product
  // starts from a size_t so that it is not computed in 32 bits. On a mismatch the texture stays
  // empty and the square shows just its background and outlines.
  if (preview.width > 0 && preview.height > 0 && rgba.size() == std::size_t{preview.width} * preview.height * 4) {
    texture = std::make_unique<image_texture::ImageTexture>(rgba, preview.width, preview.height);
  }
  // Stored even when no texture was made: the key tells which setting was last handled, not that a
  // texture exists.
  d.preview_texture = wanted;
}

// The preview square: the two-tone picture and the preview outlines.
void preview_square(const trace_dialog::TraceDialog& d, bool updating, bool dark) {
  constexpr float side = 360.0f;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(origin, ImVec2(origin.x + side, origin.y + side), ImGui::GetColorU32(ImGuiCol_FrameBg), 4.0f);
  const auto& preview = *d.preview_image;
  // Fits the longer side into the square but enlarges at most four times; the inner max keeps an
  // empty picture from dividing by zero. A 720 x 360 picture gets 0.5 and is drawn 360 x 180,
  // starting 90 below the top. A 20 x 10 picture would get 18, is held to 4 and is drawn 80 x 40.
  const float z = std::min(side / static_cast<float>(std::max<std::uint32_t>(1, std::max(preview.width, preview.height))), 4.0f);
  const ImVec2 corner(origin.x + (side - preview.width * z) / 2.0f, origin.y + (side - preview.height * z) / 2.0f);
  const ImVec2 far_corner(corner.x + preview.width * z, corner.y + preview.height * z);
  if (const auto& texture = trace_preview_texture()) {
    list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->id())), corner, far_corner);
  }
  const ImU32 outline_colour = dark ? IM_COL32(59, 130, 246, 255) : IM_COL32(0, 149, 255, 255);
  // The result holds either outlines or a message; the message is written beside the square by the
  // caller. Outline points are in preview pixels, so they take the same scale and corner as the
  // picture and lie exactly over it.
  if (d.result && std::holds_alternative<std::vector<trace_dialog::Outline>>(*d.result)) {
    for (const auto& outline : std::get<std::vector<trace_dialog::Outline>>(*d.result)) {
      std::vector<ImVec2> points;
      points.reserve(outline.size());
      for (const auto& p : outline) points.emplace_back(corner.x + p.x * z, corner.y + p.y * z);
      list->AddPolyline(points.data(), static_cast<int>(points.size()), outline_colour, ImDrawFlags_Closed, 1.2f);
    }
  }
  if (updating) {
    constexpr float points = 11.0f;
    const char* text = "Updating\u2026";
    ImFont* font = ImGui::GetFont();
    // Measured without wrapping, so that the text can end 8 pixels from the right edge whatever
    // its width.
    const ImVec2 size = font->CalcTextSizeA(points, FLT_MAX, 0.0f, text);
    list->AddText(font, points, ImVec2(origin.x + side - 8.0f - size.x, origin.y + 8.0f),
                  ImGui::GetColorU32(ImGuiCol_TextDisabled), text);
  }
  // Draw list calls do not advance the layout. This reserves the square, without which the next
  // column would be placed over it.
  ImGui::Dummy(ImVec2(side, side));
}

// The last item, for the test state file.
void note_button(const std::string& name) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  test_state::note_control(name, {min.x, min.y, max.x - min.x, max.y - min.y});
}

// Three quarters of a ring, turning with the clock; the running trace asks
// for a repaint every 30 ms, which keeps it moving.
void tracing_spinner() {
  constexpr float side = 16.0f;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The origin is read before this line because Dummy moves the cursor on.
  ImGui::Dummy(ImVec2(side, side));
  const ImVec2 centre(origin.x + side / 2.0f, origin.y + side / 2.0f);
  // Six radians a second is one turn in about 1.05 seconds. The remainder is taken in double,
  // before the cast, so the motion stays smooth after a long run.
  const float start = static_cast<float>(std::fmod(ImGui::GetTime() * 6.0, 2.0 * std::numbers::pi));
  // Nineteen points bound 18 steps of 15 degrees, together 270; the loop's <= fills the last one.
  ImVec2 arc[19];
  for (int k = 0; k <= 18; ++k) {
    const float a = start + static_cast<float>(k) * 1.5f * std::numbers::pi_v<float> / 18.0f;
    arc[k] = ImVec2(centre.x + 6.0f * std::cos(a), centre.y + 6.0f * std::sin(a));
  }
  ImGui::GetWindowDrawList()->AddPolyline(arc, 19, ImGui::GetColorU32(ImGuiCol_CheckMark), ImDrawFlags_None, 2.0f);
}

// The pointing hand over the last item while it is hovered.
void hand_when_hovered() {
  if (ImGui::IsItemHovered()) widgets::frame_context().request_cursor(widgets::CursorShape::pointing_hand);
}

// ImGui does not count a disabled item as hovered, so neither this text nor the hand appears over
// controls greyed out during a trace.
void hover_text(const std::string& text) {
  if (ImGui::IsItemHovered()) widgets::frame_context().show_tooltip(text);
}

// A small window while a chosen picture is decoded, the frames still
// coming.
void show_picture_opening() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Set every frame with the pivot in the middle, so the window stays centred when its automatic
  // size changes.
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  if (ImGui::Begin("Trace image##opening", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                       ImGuiWindowFlags_NoSavedSettings)) {
    tracing_spinner();
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Opening the picture\u2026");
  }
  // ImGui wants End after every Begin, even one that returned false, so it stands outside the if.
  ImGui::End();
  repaint_signal::request_repaint();
}

}  // namespace

void show_trace_dialog_if_open(MyApp& app, menus::ArtworkCommands& artwork) {
  menus::MenuContext context = app.menu_context();
  // Both calls come before the test of artwork.trace, so a session they set is drawn in this same
  // frame.
  if (artwork.open_finished_trace(context)) show_picture_opening();
  artwork.open_requested_canvas_trace(context);
  if (!artwork.trace) {
    // Also covers a session that was ended somewhere other than in this function; resetting an
    // empty pointer does nothing.
    trace_preview_texture().reset();
    return;
  }
  trace_dialog::TraceSession& session = *artwork.trace;
  trace_dialog::TraceDialog& d = session.dialog;
  const bool escape = app.memory().get_or<bool>(slots::escape_dismiss_dialog, false);
  // Read once, so all controls of the frame agree. A job that the step below starts or ends shows
  // from the next frame on.
  const bool tracing = session.trace_job != nullptr;
  const char* unit = app.state.store.project.unit == core_types::units::Unit::Inch ? "in" : "mm";

  const bool dark = theme::is_dark();
  // Runs ahead of the sliders, so a threshold moved in this frame reaches the picture in the next
  // one at the earliest.
  refresh_trace_preview_texture(d);

  trace_dialog::FrameInput input;
  input.escape = escape;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  if (ImGui::Begin("Trace image", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                       ImGuiWindowFlags_NoSavedSettings)) {
    // 608 is the 360 of the preview, the gap of 8 and the 240 of the switch column, so the text
    // spans both columns.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 608.0f);
    ImGui::TextUnformatted(
        "Dark areas become closed outlines you can cut, fill or carve. Adjust until the preview shows the shapes you "
        "want.");
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::BeginGroup();
    preview_square(d, session.preview_job != nullptr, dark);
    ImGui::EndGroup();
    ImGui::SameLine(0, 8);
    ImGui::BeginGroup();
    ImGui::BeginDisabled(tracing);
    ImGui::PushItemWidth(180);
    ImGui::TextUnformatted("Threshold");
    // SliderInt edits an int, so the setting passes through a local and is written back only when
    // the slider reports a change.
    int threshold = d.settings.threshold;
    if (ImGui::SliderInt("##threshold", &threshold, 1, 255)) d.settings.threshold = static_cast<std::uint8_t>(threshold);
    hover_text("Pixels darker than this are traced.");
    ImGui::SameLine();
    // Measures the full picture, not the preview that the square shows.
    if (ImGui::Button("Auto")) d.settings.threshold = trace_dialog::automatic_threshold(*d.full_image);
    hover_text("Split the picture's dark and light tones.");
    hand_when_hovered();
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::TextUnformatted("Ignore specks");
    int speckle = static_cast<int>(d.settings.speckle);
    if (ImGui::SliderInt("##speckle", &speckle, 1, 60, "%d px")) d.settings.speckle = static_cast<std::uint32_t>(speckle);
    hover_text(trace_dialog::speckle_hover_text(d));
    note_button("trace_speckle_slider");
    ImGui::Dummy(ImVec2(0, 4));
    {
      widgets::Region column = widgets::Region::root();
      column.set_width(240.0f);
      // The switches come from the widget kit, so their region is told of the disabled state as
      // well as ImGui.
      column.set_enabled(!tracing);
      widgets::labeled_switch_with_hover(column, "Smooth curves", "Off follows the pixels with straight lines.",
                                         d.settings.smooth);
      widgets::labeled_switch_with_hover(column, "Trace light areas",
                                         "Invert. Trace the light parts of the picture instead of the dark.",
                                         d.settings.invert);
    }
    if (d.from_file) {
      ImGui::Dummy(ImVec2(0, 8));
      ImGui::Text("Width (%s)", unit);
      ImGui::SameLine();
      char buffer[64];
      // Takes at most 63 bytes, leaving room for the terminator: a text of 70 bytes is cut to 63.
      const std::size_t n = std::min(d.width_text.size(), sizeof buffer - 1);
      std::copy_n(d.width_text.data(), n, buffer);
      buffer[n] = '\0';
      ImGui::SetNextItemWidth(90);
      const bool edited = ImGui::InputText("##width", buffer, sizeof buffer);
      // Called every frame, edited or not. IsItemDeactivated speaks of the latest item, so nothing
      // may be submitted between the input field and this line.
      trace_dialog::commit_width_field(d, buffer, edited, ImGui::IsItemDeactivated());
      char digits[64];
      // to_chars ignores the locale and writes no terminator, so the string is built from the
      // range up to written.ptr: 12.5 gives "12.50". If the number does not fit, the range is
      // empty and the digits are left out.
      const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<double>(d.placement.height),
                                         std::chars_format::fixed, 2);
      const std::string height = "Height " + std::string(digits, written.ec == std::errc() ? written.ptr : digits) +
                                 " " + unit + ", centred on the material.";
      ImGui::TextUnformatted(height.c_str());
    }
    ImGui::PopItemWidth();
    ImGui::EndDisabled();
    ImGui::Dummy(ImVec2(0, 8));
    // Until a first result exists, neither a message nor a count is shown.
    if (d.result) {
      if (const auto* message = std::get_if<std::string>(&*d.result)) {
        // Passed through "%s" so that a percent sign in the message is not read as a format.
        ImGui::TextColored(ImVec4(0.94f, 0.27f, 0.27f, 1.0f), "%s", message->c_str());
      } else {
        const std::size_t count = std::get<std::vector<trace_dialog::Outline>>(*d.result).size();
        ImGui::Text("About %zu outline%s in the preview.", count, count == 1 ? "" : "s");
        // 1500 outlines still pass without the hint; it only advises and does not block the Trace
        // button.
        if (count >= 1501) {
          ImGui::TextColored(dark ? ImVec4(1, 1, 0, 1) : ImVec4(146 / 255.0f, 64 / 255.0f, 14 / 255.0f, 1),
                             "That is a lot of outlines. Raise Ignore specks or move the threshold for a cleaner result.");
        }
      }
    }
    ImGui::EndGroup();
    ImGui::Dummy(ImVec2(0, 8));
    if (tracing) {
      tracing_spinner();
      ImGui::SameLine();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted("Tracing\u2026");
      ImGui::SameLine();
    }
    // Cancel is greyed out together with Trace, while Escape still reaches the session through the
    // input record.
    ImGui::BeginDisabled(tracing);
    if (ImGui::Button("Trace")) input.trace_clicked = true;
    hand_when_hovered();
    note_button("dialog_button_Trace");
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(90, 24))) input.cancel_clicked = true;
    hand_when_hovered();
    note_button("dialog_button_Cancel");
    ImGui::EndDisabled();
  }
  ImGui::End();

  // Runs after End, so the session does not change halfway through drawing.
  const trace_dialog::FrameOutcome outcome = trace_dialog::step_trace_session(session, app.state.store.project, input);
  // An empty selection leaves the present one alone and records no edit. This stands before the
  // close test, so a step that both adds outlines and closes still gets its edit finished.
  if (!outcome.new_selection.empty()) {
    app.memory().set<std::vector<std::size_t>>(slots::canvas_selected_indices, outcome.new_selection);
    project_screen::finish_edit(app.state.store.project, app.memory(), project_screen::Changed::toolpaths);
  }
  if (outcome.close) {
    trace_preview_texture().reset();
    // Marked as used only when the window really closes in a frame with Escape.
    if (escape) app.memory().set<bool>(slots::escape_consumed, true);
    // session and d refer into artwork.trace, so nothing may touch them after this call; hence the
    // immediate return.
    artwork.close_trace(context);
    return;
  }
  if (outcome.repaint_soon) repaint_signal::request_repaint();
}

}  // namespace app::menus_view
