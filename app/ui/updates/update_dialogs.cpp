/*
 * Draws the update window and the message dialog from two slots of the update service,
 * `update_dialog` and `manual_result`, once per frame. Each window is built from the text its slot
 * yields, and what the user chose is collected while drawing and applied to the service after the
 * window has ended. An update still waiting in the service is moved first, so it can appear in the
 * same frame. Both windows share one frame for placing, sizing and closing.
 */
#include "app/ui/updates/update_dialogs.hpp"

#include <imgui.h>

#include <string>

#include "app/model/shell/my_app.hpp"
#include "app/model/widgets/container_rules.hpp"
#include "app/ui/widgets/dialog_footers.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::updates::ui {
namespace {

using widgets::Region;

constexpr float kMinWidth = 320.0f;
constexpr float kMaxWidth = 560.0f;

// A titled window with a close button bound to `open`, neither collapsible
// nor resizable, its centre held on the centre of the screen.
template <class Body>
void dialog_window(const char* title, bool& open, Body&& body) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // The width stays between 320 and 560, while the height limit is so large that the content alone
  // decides the height.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kMinWidth, 0.0f), ImVec2(kMaxWidth, 100000.0f));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin(title, &open, kFlags)) {
    Region root = Region::root();
    body(root);
  }
  // ImGui wants End after each Begin, also when Begin returned false and the body was skipped.
  ImGui::End();
}

}  // namespace

void show_update_dialogs(service::UpdateService& service, ui_memory::UiMemory& memory,
                         const input::InputSnapshot& input, const OpenAddress& open) {
  dialogs::show_pending_update(service);

  if (service.update_dialog) {
    const dialogs::UpdateWindowText text = dialogs::update_window_text(*service.update_dialog);
    bool window_open = true;
    dialogs::UpdateWindowAction action = dialogs::UpdateWindowAction::None;
    dialog_window("Update available", window_open, [&](Region& ui) {
      widgets::label(ui, text.version_line);
      if (!text.message.empty()) {
        ui.add_space(4.0f);
        widgets::LabelStyle weak;
        weak.points = 11.0f;
        weak.color = theme::weak_text_color(ui.dark());
        weak.wrap = true;
        widgets::label(ui, text.message, weak);
      }
      ui.add_space(12.0f);
      // Download can be chosen only when the text carries a download address; Cancel does not
      // depend on it.
      switch (widgets::dialog_footer(ui, {memory, input}, "Cancel", "Download", text.download_address.has_value())) {
        case widgets::container_rules::DialogFooterAction::Primary:
          action = dialogs::UpdateWindowAction::Download;
          break;
        case widgets::container_rules::DialogFooterAction::Cancel:
          action = dialogs::UpdateWindowAction::Close;
          break;
        case widgets::container_rules::DialogFooterAction::None:
          break;
      }
    });
    // ImGui clears `window_open` when the title bar's button is clicked. That counts as Close only
    // if the footer gave no action, so a Download in the same frame is kept.
    if (!window_open && action == dialogs::UpdateWindowAction::None) action = dialogs::UpdateWindowAction::Close;
    dialogs::apply_update_window_action(service, action, open);
  }

  if (const std::optional<dialogs::MessageDialogText> message = dialogs::message_dialog_text(service.manual_result)) {
    show_message_dialog(service, memory, input, message->title, message->message);
  }
}

void show_message_dialog(service::UpdateService& service, ui_memory::UiMemory& memory,
                         const input::InputSnapshot& input, std::string_view title, std::string_view message) {
  bool window_open = true;
  bool close = false;
  // The title is also the window's id: both dialogs of a check are never
  // open at once.
  const std::string id(title);
  // ImGui needs a null-terminated title, which a string_view does not promise, hence the string.
  dialog_window(id.c_str(), window_open, [&](Region& ui) {
    widgets::LabelStyle wrapped;
    wrapped.wrap = true;
    widgets::label(ui, message, wrapped);
    ui.add_space(12.0f);
    close = widgets::dialog_footer_close(ui, {memory, input});
  });
  if (close || !window_open) dialogs::close_message_dialog(service);
}

void UpdateServiceWithDialogs::show_update_dialogs(MyApp& app, const input::InputSnapshot& input) {
  // The `ui::` prefix is needed: inside this method the plain name would find the method itself
  // and hide the free function.
  ui::show_update_dialogs(*this, app.memory(), input, open_);
}

}  // namespace app::updates::ui
